#pragma once

#include "shell/Preset.h"
#include "ui/widgets/ZolLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The preset browser's details pane: the chosen preset's name and its three free texts, which the user
    edits here and which are then written back into that preset file. A file that is not a preset is
    named with the reason instead, and nothing typed is ever written into it. Message thread. */
class ZolPresetComponent : public juce::Component, public juce::Label::Listener
{
public:
    /** What the pane shows for the file it was last given. */
    enum class Shown
    {
        nothing,
        preset,
        notAPreset,
        unreadable
    };

    ZolPresetComponent();
    ~ZolPresetComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** A committed edit of one of the three texts: all three are written into the shown preset file. */
    void labelTextChanged (juce::Label* label) override;
    /** A field takes at most Preset::maxFieldCharacters, so that whatever is typed or pasted is saved
        into a file that reads back. */
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;

    /** Shows a file; the same file again (compared ignoring case) changes nothing. */
    void setFile (const juce::File& file);

    Shown getShown() const noexcept { return shown; }
    /** The line the pane shows in place of the texts when the file is not a preset; empty otherwise. */
    juce::String getNotice() const;

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    ZolLabel& getInstrumentLabel() noexcept { return instrumentLabel; }
    ZolLabel& getLibraryLabel() noexcept { return libraryLabel; }
    ZolLabel& getMicrophonePositionLabel() noexcept { return microphonePositionLabel; }

    /** Told after edited texts were written into the shown file. */
    std::function<void (const Preset&)> onTextsSaved;

private:
    void showTexts (bool isPreset);

    Preset preset;
    juce::Label nameLabel;
    ZolLabel instrumentLabel, libraryLabel, microphonePositionLabel;
    juce::File shownFile;
    Shown shown = Shown::nothing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolPresetComponent)
};
