#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PluginInstance;
class StageCanvas;

/** Something the stage shows as a child of its canvas: the group's microphone array, or one instance's
    sound sources. The canvas owns its items and tells them when its size, scale or room changed and when
    the editor's selection moved. Message thread, or a host thread holding it. */
class StageItem : public juce::Component
{
public:
    /** The canvas's size, scale or room changed: redraw and move to the item's place on the stage. */
    virtual void stageLayoutChanged() = 0;

    /** The editor's selected instance changed. */
    virtual void selectionChanged() {}

    /** The instance whose sound sources this item shows; null for the microphone array. */
    virtual PluginInstance* getInstance() const { return nullptr; }
};

/** Where the canvas gets its items from. */
namespace StageItems
{
/** The shown group's microphone array on the canvas. */
std::unique_ptr<StageItem> createMicrophoneItem (StageCanvas& canvas);

/** One instance's sound sources on the canvas. */
std::unique_ptr<StageItem> createSoundSourceItem (StageCanvas& canvas, PluginInstance& instance);
} // namespace StageItems
