#pragma once

#include "framework/PluginInstanceDatabase.h"
#include "framework/PluginInstanceSelection.h"
#include "ui/binding/ParameterBinding.h"
#include "ui/widgets/ZolMuteButton.h"
#include "ui/widgets/ZolOnOffButton.h"
#include "ui/widgets/ZolSoloButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ZolInstanceListHeaderComponent;

/** Every instance of the process, one row each in position order. Keeps its selected row and the
    editor's selection in step both ways and moves an instance when a row is dropped elsewhere.

    Message thread, but for pluginWasAdded() and pluginWasDeleted(), which arrive on host threads holding
    the message thread; the list acts on them at once. */
class ZolInstanceListComponent : public juce::ListBox,
                                 public juce::ListBoxModel,
                                 public PluginInstanceDatabase::Listener,
                                 public PluginInstanceSelection::Listener,
                                 public juce::DragAndDropContainer,
                                 public juce::DragAndDropTarget
{
public:
    static constexpr int rowHeight = 30;

    explicit ZolInstanceListComponent (EditorContext& context);
    ~ZolInstanceListComponent() override;

    void paint (juce::Graphics& g) override;
    /** Keeps the selected row in view when the window's size changes. */
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int row, bool isSelected, juce::Component* existing) override;

    void pluginWasAdded (PluginInstance& instance) override;
    void pluginWasDeleted (PluginInstance& instance) override;
    void pluginOrderChanged() override;

    void selectedRowsChanged (int lastRowSelected) override;
    void selectionChanged() override;
    void returnKeyPressed (int lastRowSelected) override;

    /** The list's keys: Return, and the arrows, Page Up, Page Down, Home and End, which move the
        selection without a modifier and never while a mouse button is held (a drag on any control
        stays in its instance and group). */
    bool keyPressed (const juce::KeyPress& key) override;
    /** Whether a key moves the list's selection. */
    static bool movesSelection (const juce::KeyPress& key);

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    /** The position index a row dropped at the insertion index takes: first (insertion 0 or -1), last
        (insertion at the end) or the index of the instance above the insertion point. */
    int positionIndexForInsertion (int insertionIndex) const;

    /** The row shown for an instance; -1 when it is not listed. */
    int rowOf (const PluginInstance* instance) const;

    ZolInstanceListHeaderComponent* getRowComponent (int row) const;

private:
    void refreshContent();

    EditorContext& context;
    PluginInstanceDatabase& database;
    PluginInstanceSelection& selection;
    // While the content is refreshed the selected row may briefly stand for another instance.
    bool refreshingContent = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolInstanceListComponent)
};

/** On/off, solo and mute of every instance at once; each shows whether any instance is on, soloed or
    muted. Message thread, but for the database's calls (see ZolInstanceListComponent). */
class ZolListGlobalControls : public juce::Component,
                              public juce::Button::Listener,
                              public PluginInstanceDatabase::Listener
{
public:
    explicit ZolListGlobalControls (EditorContext& context);
    ~ZolListGlobalControls() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void pluginWasAdded (PluginInstance& instance) override;
    void pluginWasDeleted (PluginInstance& instance) override;
    void buttonClicked (juce::Button* button) override;

    juce::Button& getOnOffButton() noexcept { return onOffButton; }
    juce::Button& getSoloButton() noexcept { return soloButton; }
    juce::Button& getMuteButton() noexcept { return muteButton; }

private:
    void refresh();

    EditorContext& context;
    ZolOnOffButton onOffButton;
    ZolSoloButton soloButton;
    ZolMuteButton muteButton;
    // One per connected instance.
    juce::OwnedArray<ParameterBinding> bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolListGlobalControls)
};

/** The editor's left column: the global buttons above the instance list. Also the editor's key listener
    for the up and down arrows, which move the list's selection from anywhere in the editor. Message
    thread. */
class ZolListComponent : public juce::Component, public juce::KeyListener
{
public:
    explicit ZolListComponent (EditorContext& context);
    ~ZolListComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originator) override;

    ZolInstanceListComponent& getList() noexcept { return list; }
    ZolListGlobalControls& getGlobalControls() noexcept { return globalControls; }

private:
    ZolInstanceListComponent list;
    ZolListGlobalControls globalControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolListComponent)
};
