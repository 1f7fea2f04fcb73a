/*
 * Shows the preset browser as a panel over the editor: three file-list columns drill down from the
 * preset folder, and a details pane shows and edits the chosen preset file. A selection in the
 * first two columns arrives as a change message from a FileSelectionBroadcaster, which points the
 * next column's list at the chosen folder. Selections and clicks in columns two and three feed the
 * details pane, and a double-click loads the file into the instance. The panel is a child of the
 * editor root and listens to it so that it stays above the header's "..." button.
 */
#include "ui/presets/ZolPresetMenu.h"
#include "shell/PresetManager.h"
#include "parameters/ZolPluginParameters.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolDrawMethods.h"

namespace
{
/** The module band the editor keeps between the instance list and the group column. */
constexpr int moduleBandLeft = 310, moduleBandMargins = 570;
// The panel is at most preferredHeight tall and ends gapAboveButton pixels above the button.
constexpr int preferredHeight = 400, gapAboveButton = 6;
// Columns are 180 wide on a 182 pitch, so they start at x 5, 187 and 369 and the last ends at 549;
// the details pane starts at 554.
constexpr int columnTop = 33, columnWidth = 180, columnPitch = 182, firstColumnX = 5, detailsX = 554,
              bottomMargin = 5;

bool isSameFolder (const juce::File& a, const juce::File& b)
{
    // Paths are compared ignoring case, so a folder spelled in another case counts as the one
    // already listed.
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}

bool isFolder (const juce::File& f)
{
    // An empty File is ruled out before isDirectory() is asked.
    return f != juce::File() && f.isDirectory();
}

/** The instance's preset when it is a preset file below the folder; no file otherwise. */
juce::File presetOf (const PluginParameters& parameters, const juce::File& presetFolder)
{
    // Only an absolute path names a file: the value comes from a host's saved state.
    const auto path = parameters.getValue<juce::String> (ZOL::PluginInstance::Preset);
    // A relative or empty path gives an empty File, which fails the checks below.
    const auto preset = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    // All three checks must pass: the preset extension, an existing file, and a place anywhere
    // below the preset folder; otherwise the menu starts with no preset.
    if (preset.hasFileExtension (PresetManager::fileExtension) && preset.existsAsFile()
        && preset.isAChildOf (presetFolder))
        return preset;
    return {};
}
} // namespace

ZolPresetMenu::ZolPresetMenu (PluginInstance& instance, juce::Component& button, juce::Component& root,
                              const juce::File& folder)
    : PluginInstanceComponent (instance), presetMenuButton (&button), editorRoot (&root),
      presetFolder (folder), preset (presetOf (instance.getParameters(), folder)),
      preselection (preselectionFor (folder, preset))
{
    setName ("ZolPresetMenu");

    details.onTextsSaved = [this] (const Preset& saved)
    {
        // The instance's own preset keeps the texts the next save writes: they must be the new ones.
        auto& current = getPluginInstance().getPresetManager().getCurrentPreset();
        // Only the instance's current preset is updated, and only when the saved file is that same
        // file.
        if (current.file == saved.file)
        {
            current.instrument = saved.instrument;
            current.library = saved.library;
            current.microphonePosition = saved.microphonePosition;
        }
    };

    // Column 1 feeds only broadcaster1; column 2 feeds this menu for the details pane and
    // broadcaster2 for column 3; column 3 feeds only this menu.
    column1.addListener (&broadcaster1);
    column2.addListener (this);
    column2.addListener (&broadcaster2);
    column3.addListener (this);
    closeButton.addListener (this);
    closeButton.setButtonText ("CLOSE");
    addAndMakeVisible (closeButton);
    // Listening to the editor root makes componentMovedOrResized() place the panel again whenever
    // the root moves or changes size.
    editorRoot->addComponentListener (this);
    broadcaster1.addChangeListener (this);
    broadcaster2.addChangeListener (this);
    for (auto* column : {&column1, &column2, &column3})
    {
        column->setRowHeight (rowHeight);
        addAndMakeVisible (column);
    }
    addAndMakeVisible (details);

    // The details pane shows the current preset straight away, without waiting for any column
    // listing.
    if (preset != juce::File())
        details.setFile (preset);
    // A column whose folder is still being listed keeps the file and chooses it once the listing ends,
    // whenever that is.
    for (auto [column, file] :
         {std::pair (&column1, preselection.column1), std::pair (&column2, preselection.column2),
          std::pair (&column3, preselection.column3)})
        if (file != juce::File())
            column->setSelectedFile (file);
    // The scan thread starts last, after every column and list has been set up; the lists do their
    // listing on it.
    scanThread.startThread (juce::Thread::Priority::normal);
}

ZolPresetMenu::~ZolPresetMenu()
{
    // editorRoot is checked before the listener is removed.
    if (editorRoot != nullptr)
        editorRoot->removeComponentListener (this);
    broadcaster1.removeChangeListener (this);
    broadcaster2.removeChangeListener (this);
    column1.removeListener (&broadcaster1);
    column2.removeListener (this);
    column2.removeListener (&broadcaster2);
    column3.removeListener (this);
    closeButton.removeListener (this);
    // The members go in reverse order: the columns and lists leave the scan thread before it stops.
}

void ZolPresetMenu::showOrHide (std::unique_ptr<ZolPresetMenu>& menu, PluginInstance& instance,
                                juce::Component& presetMenuButton, const juce::File& presetFolder)
{
    if (menu != nullptr)
    {
        // An existing menu is only toggled; it is never rebuilt here.
        menu->setVisible (!menu->isVisible());
        return;
    }

    // Without an editor root above the button, no menu is made and menu stays null.
    auto* root = findEditorRoot (presetMenuButton.getParentComponent());
    if (root == nullptr)
        return;

    menu = std::make_unique<ZolPresetMenu> (instance, presetMenuButton, *root, presetFolder);
    // The panel goes into the root, not the header, so it is placed in the editor's coordinates;
    // place() then sizes it from the button's position.
    menu->setVisible (true);
    root->addAndMakeVisible (*menu);
    menu->place();
}

juce::Component* ZolPresetMenu::findEditorRoot (juce::Component* start)
{
    for (auto* c = start; c != nullptr; c = c->getParentComponent())
        if (c->getName() == "ZolUserInterface")
            return c;
    return nullptr;
}

juce::Rectangle<int> ZolPresetMenu::boundsFor (int editorWidth, int buttonTop)
{
    // The panel is centred in the module band, which starts at 310 and is editorWidth - 570 wide.
    // With buttonTop 500, y is 500 - 6 - 400 = 94 and the height is 400; with buttonTop 200, y
    // clamps to 0 and the height is 194.
    const int x = moduleBandLeft + (int) (((editorWidth - moduleBandMargins) - panelWidth) / 2.0);
    const int y = juce::jmax (buttonTop - gapAboveButton - preferredHeight, 0);
    return {x, y, panelWidth, juce::jmax (0, buttonTop - gapAboveButton - y)};
}

void ZolPresetMenu::place()
{
    if (editorRoot == nullptr || presetMenuButton == nullptr)
        return;
    // The button's top-left is converted into the root's coordinates, because the button sits deep
    // inside the strip.
    const int buttonTop = editorRoot->getLocalPoint (presetMenuButton, juce::Point<int>()).y;
    setBounds (boundsFor (editorRoot->getWidth(), buttonTop));
}

void ZolPresetMenu::componentMovedOrResized (juce::Component&, bool, bool)
{
    // Any move or resize of the editor root places the panel again.
    place();
}

juce::Rectangle<int> ZolPresetMenu::columnBounds (int index) const
{
    // Every box runs from columnTop to bottomMargin above the panel's bottom edge.
    const int h = getHeight() - columnTop - bottomMargin;
    if (index < 3)
        return {firstColumnX + index * columnPitch, columnTop, columnWidth, h};
    const int w = getWidth();
    // With width 900, the details pane spans x 554 to 895, a width of 341; below a width of 559
    // its width clamps to 0 and its x becomes width - 5.
    return {juce::jmin (w - bottomMargin, detailsX), columnTop, juce::jmax (w - detailsX - bottomMargin, 0),
            h};
}

void ZolPresetMenu::resized()
{
    // The close button keeps its own size and is only moved to the top-left corner.
    closeButton.setBounds (2, 1, closeButton.getWidth(), closeButton.getHeight());
    column1.setBounds (columnBounds (0));
    column2.setBounds (columnBounds (1));
    column3.setBounds (columnBounds (2));
    details.setBounds (columnBounds (3));
}

void ZolPresetMenu::paint (juce::Graphics& g)
{
    // A translucent background (alpha 0xcc), then each of the four boxes bevelled and darkened
    // with black at alpha 0x4c.
    g.fillAll (ZolColours::windowBackgroundColour.withAlpha ((juce::uint8) 0xcc));
    g.setColour (ZolColours::windowOutlineColour);
    g.drawRect (getLocalBounds(), 1);
    for (int i = 0; i < 4; ++i)
        ZolDrawMethods::bevelDown (g, columnBounds (i));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
    for (int i = 0; i < 4; ++i)
        g.fillRect (columnBounds (i));
    ZolDrawMethods::drawWindowTitle (g, "PRESETS", getLocalBounds());
}

void ZolPresetMenu::paintOverChildren (juce::Graphics&) {}

void ZolPresetMenu::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
        setVisible (false);
}

void ZolPresetMenu::selectionChanged()
{
    // Column 3's selection wins, and column 2's is used when that is empty; folders are never sent
    // to the details pane.
    auto chosen = column3.getSelectedFile();
    if (chosen == juce::File())
        chosen = column2.getSelectedFile();
    if (chosen != juce::File() && !chosen.isDirectory())
        details.setFile (chosen);
}

void ZolPresetMenu::fileClicked (const juce::File& file, const juce::MouseEvent&)
{
    // A single click on a file shows it right away, without waiting for the selection to change.
    if (!file.isDirectory())
        details.setFile (file);
}

void ZolPresetMenu::fileDoubleClicked (const juce::File& file)
{
    if (file.isDirectory())
        return;
    // A file that is not a preset loads nothing; the details pane already says why.
    getPluginInstance().getPresetManager().loadPreset (file);
    // The menu hides after any double-clicked file, whether it loaded or not.
    setVisible (false);
}

void ZolPresetMenu::browserRootChanged (const juce::File&) {}

void ZolPresetMenu::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &broadcaster1)
    {
        // Choosing in column 1 points list2 at the choice, with both folders and files, and
        // empties list3; when list2 already shows that folder, nothing below it is reset.
        const auto chosen = column1.getSelectedFile();
        if (!isSameFolder (chosen, list2.getDirectory()))
        {
            list2.setDirectory (chosen, true, true);
            list3.clear();
        }
    }
    else if (source == &broadcaster2)
    {
        const auto chosen = column2.getSelectedFile();
        if (isFolder (chosen))
        {
            // Listed afresh, keeping a chosen preset chosen once it is listed again.
            const auto kept =
                isSameFolder (chosen, list3.getDirectory()) ? column3.getSelectedFile() : juce::File();
            // Column 3 lists files only; refresh() reads the folder again even when setDirectory()
            // kept the same folder, so added or removed presets show up.
            list3.setDirectory (chosen, false, true);
            list3.refresh();
            if (kept != juce::File())
                column3.setSelectedFile (kept);
        }
        else
            list3.clear();
    }
}

bool ZolPresetMenu::isListing() const
{
    // True while any of the three lists is still reading its folder.
    return list1.isStillLoading() || list2.isStillLoading() || list3.isStillLoading();
}

ZolPresetMenu::Preselection ZolPresetMenu::preselectionFor (const juce::File& presetFolder,
                                                            const juce::File& preset)
{
    // Only a preset that sits directly in a subfolder of the preset folder, or one level deeper,
    // gets a preselection; any other depth returns an empty Preselection.
    if (preset == juce::File())
        return {};
    const auto folderOfPreset = preset.getParentDirectory();
    const auto above = folderOfPreset.getParentDirectory();
    if (above == presetFolder)
        return {folderOfPreset, {}, folderOfPreset, preset, {}};
    if (above.getParentDirectory() == presetFolder)
        return {above, folderOfPreset, above, folderOfPreset, preset};
    return {};
}

juce::DirectoryContentsList& ZolPresetMenu::listing (juce::DirectoryContentsList& list,
                                                     const juce::File& folder, bool folders, bool files)
{
    // An empty folder leaves the list as it was; the list is returned either way, so the call can
    // be chained.
    if (folder != juce::File())
        list.setDirectory (folder, folders, files);
    return list;
}

juce::FileListComponent& ZolPresetMenu::getColumn (int number) noexcept
{
    // Any number other than 1 or 2 gives column 3.
    return number == 1 ? column1 : number == 2 ? column2 : column3;
}

juce::DirectoryContentsList& ZolPresetMenu::getList (int number) noexcept
{
    // Any number other than 1 or 2 gives list3.
    return number == 1 ? list1 : number == 2 ? list2 : list3;
}
