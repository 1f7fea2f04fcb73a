#pragma once

#include "framework/PluginInstanceComponent.h"
#include "ui/FileSelectionBroadcaster.h"
#include "ui/ZolButtonLarge.h"
#include "ui/ZolPresetComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The preset browser of one instance: a panel over the module band of the editor with three columns
    walking down the preset folder (its folders; the chosen folder's folders and presets; the chosen
    sub-folder's presets), a details pane and CLOSE. A double-click on a preset loads it into the
    instance and hides the panel. The panel is a child of the editor but belongs to whoever opened it
    (the instance's header), which keeps it until it goes. Folders are listed on the panel's own scan
    thread; everything else runs on the message thread. */
class ZolPresetMenu : public PluginInstanceComponent,
                      public juce::ComponentListener,
                      public juce::Button::Listener,
                      public juce::FileBrowserListener,
                      public juce::ChangeListener,
                      public juce::Timer
{
public:
    static constexpr int panelWidth = 800, rowHeight = 18, preselectIntervalMs = 20;

    /** The button is the one that opens the panel, which sits above it; the editor root is the editor
        window the panel lies in and follows. */
    ZolPresetMenu (PluginInstance& instance, juce::Component& presetMenuButton, juce::Component& editorRoot,
                   const juce::File& presetFolder);
    ~ZolPresetMenu() override;

    /** The one call that opens the browser from a button of an instance's header: the first call builds
        it as a child of the editor holding the button and shows it; later calls hide or show that same
        browser. Nothing happens when the button is not inside an editor. */
    static void showOrHide (std::unique_ptr<ZolPresetMenu>& menu, PluginInstance& instance,
                            juce::Component& presetMenuButton);
    /** The same, over another preset folder. */
    static void showOrHide (std::unique_ptr<ZolPresetMenu>& menu, PluginInstance& instance,
                            juce::Component& presetMenuButton, const juce::File& presetFolder);

    /** The user's preset folder as the global settings name it; no file without a global processor. */
    static juce::File defaultPresetFolder();
    /** The editor window a component lies in: its first ancestor named "ZolUserInterface". */
    static juce::Component* findEditorRoot (juce::Component* start);
    /** Centred over the module band of an editor of that width, ending 6 pixels above the button's top
        (in editor coordinates), 400 high when there is room. */
    static juce::Rectangle<int> boundsFor (int editorWidth, int buttonTop);

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** The editor moved or changed size: follows it. */
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void buttonClicked (juce::Button* button) override;

    void selectionChanged() override;
    void fileClicked (const juce::File& file, const juce::MouseEvent& event) override;
    void fileDoubleClicked (const juce::File& file) override;
    void browserRootChanged (const juce::File& newRoot) override;

    /** A column's selection settled: the next column follows it. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** Waits for the listing to end, then selects the instance's preset in the columns. */
    void timerCallback() override;

    /** Columns and lists 1 to 3. */
    juce::FileListComponent& getColumn (int number) noexcept;
    juce::DirectoryContentsList& getList (int number) noexcept;
    ZolPresetComponent& getDetails() noexcept { return details; }
    juce::Button& getCloseButton() noexcept { return closeButton; }
    const juce::File& getPresetFolder() const noexcept { return presetFolder; }
    bool isListing() const;

private:
    void place();
    juce::Rectangle<int> columnBounds (int index) const;

    juce::Component::SafePointer<juce::Component> presetMenuButton;
    juce::Component::SafePointer<juce::Component> editorRoot;
    juce::String preselectFile;
    juce::File presetFolder;
    juce::WildcardFileFilter folderFilter{"*.zol2preset", "*", {}};
    juce::WildcardFileFilter fileFilter{"*.zol2preset", {}, {}};
    juce::TimeSliceThread scanThread{"ZolDirectoryScanThread"};
    juce::DirectoryContentsList list1{&folderFilter, scanThread}, list2{&folderFilter, scanThread},
        list3{&fileFilter, scanThread};
    FileSelectionBroadcaster broadcaster1, broadcaster2;
    juce::FileListComponent column1{list1}, column2{list2}, column3{list3};
    ZolPresetComponent details;
    ZolButtonLarge closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolPresetMenu)
};
