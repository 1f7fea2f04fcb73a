#pragma once

#include "ui/binding/PluginInstanceComponent.h"
#include "ui/presets/FileSelectionBroadcaster.h"
#include "ui/presets/ZolPresetComponent.h"
#include "ui/widgets/ZolButtonLarge.h"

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
                      public juce::ChangeListener
{
public:
    static constexpr int panelWidth = 800, rowHeight = 18;

    /** The button is the one that opens the panel, which sits above it; the editor root is the editor
        window the panel lies in and follows. */
    ZolPresetMenu (PluginInstance& instance, juce::Component& presetMenuButton, juce::Component& editorRoot,
                   const juce::File& presetFolder);
    ~ZolPresetMenu() override;

    /** The one call that opens the browser over a preset folder (the editor context's) from a button of
        an instance's header: the first call builds it as a child of the editor holding the button and
        shows it; later calls hide or show that same browser. Nothing happens when the button is not
        inside an editor. */
    static void showOrHide (std::unique_ptr<ZolPresetMenu>& menu, PluginInstance& instance,
                            juce::Component& presetMenuButton, const juce::File& presetFolder);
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

    /** Columns and lists 1 to 3. */
    juce::FileListComponent& getColumn (int number) noexcept;
    juce::DirectoryContentsList& getList (int number) noexcept;
    ZolPresetComponent& getDetails() noexcept { return details; }
    juce::Button& getCloseButton() noexcept { return closeButton; }
    bool isListing() const;

private:
    /** What the columns open on for a preset: the folders lists 2 and 3 show and the file each column
        chooses; all none unless the preset lies one or two folders below the preset folder. */
    struct Preselection
    {
        juce::File folder2, folder3, column1, column2, column3;
    };
    static Preselection preselectionFor (const juce::File& presetFolder, const juce::File& preset);
    void place();
    juce::Rectangle<int> columnBounds (int index) const;
    /** Points the list at its folder before its column is built on it. */
    static juce::DirectoryContentsList& listing (juce::DirectoryContentsList& list, const juce::File& folder,
                                                 bool folders, bool files);

    juce::Component::SafePointer<juce::Component> presetMenuButton;
    juce::Component::SafePointer<juce::Component> editorRoot;
    juce::File presetFolder, preset;
    Preselection preselection;
    juce::WildcardFileFilter folderFilter{"*.zol2preset", "*", {}};
    juce::WildcardFileFilter fileFilter{"*.zol2preset", {}, {}};
    juce::TimeSliceThread scanThread{"ZolDirectoryScanThread"};
    juce::DirectoryContentsList list1{&folderFilter, scanThread}, list2{&folderFilter, scanThread},
        list3{&fileFilter, scanThread};
    FileSelectionBroadcaster broadcaster1, broadcaster2;
    // A column that learns of a new folder from its list's change message drops what was chosen in it
    // before, and that message may come after the folder is listed (a busy message thread): the columns
    // are built on lists that already name their folders, so the only messages they get add files.
    juce::FileListComponent column1{listing (list1, presetFolder, true, false)},
        column2{listing (list2, preselection.folder2, true, true)},
        column3{listing (list3, preselection.folder3, false, true)};
    ZolPresetComponent details;
    ZolButtonLarge closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolPresetMenu)
};
