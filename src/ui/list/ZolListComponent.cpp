/*
 * Implements the editor's left column. ZolInstanceListComponent is its own list model: it reads
 * its rows from the instance database, reuses a row component only while it shows the same
 * instance, and rebuilds whenever the database reports an addition, deletion or reorder. The
 * selected row and the editor's selection are kept in step both ways, with refreshingContent
 * silencing the row-to-selection direction during a rebuild. A row dropped on the list moves its
 * instance by writing a new position index. ZolListGlobalControls keeps one binding per instance
 * to show and set bypass, solo and mute for all of them, and ZolListComponent lays both out and
 * hands the up and down arrows to the list.
 */
#include "ui/list/ZolListComponent.h"
#include "parameters/ZolPluginParameters.h"
#include "ui/binding/EditorContext.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/list/ZolInstanceListHeaderComponent.h"

namespace
{
// The same button size and pitch as each row, so the global buttons line up with the row buttons.
constexpr int buttonSize = 29, buttonPitch = 25;

// Fills the row at alpha 0x19 and draws three 1 px rings stepping inward, fading from 0x66 at the
// edge to 0x19; for a 200×30 row the rings are 200×30 at 0, 198×28 at 1 and 196×26 at 2.
void fillHighlight (juce::Graphics& g, juce::Colour colour, int width, int height)
{
    g.setColour (colour.withAlpha ((juce::uint8) 0x19));
    g.fillRect (0, 0, width, height);
    const juce::uint8 alphas[] = {0x66, 0x3f, 0x19};
    for (int ring = 0; ring < 3; ++ring)
    {
        g.setColour (colour.withAlpha (alphas[ring]));
        g.drawRect (ring, ring, width - 2 * ring, height - 2 * ring, 1);
    }
}
} // namespace

//==============================================================================
ZolInstanceListComponent::ZolInstanceListComponent (EditorContext& c)
    : juce::ListBox ({}, nullptr), context (c), database (c.getDatabase()), selection (c.getSelection())
{
    setRowHeight (rowHeight);
    setOutlineThickness (2);
    setMultipleSelectionEnabled (false);
    database.addListener (this);
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    setModel (this);
    selection.addListener (this);
    // Selects the row of whatever instance is already selected, before any change is reported.
    selectionChanged();
}

ZolInstanceListComponent::~ZolInstanceListComponent()
{
    database.removeListener (this);
    selection.removeListener (this);
    // The ListBox base is torn down after this object's model part, so the model is detached
    // first.
    setModel (nullptr);
}

void ZolInstanceListComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x0c));
    ZolDrawMethods::bevelDown (g, getLocalBounds());
}

void ZolInstanceListComponent::resized()
{
    juce::ListBox::resized();
    // getSelectedRow returns -1 when nothing is selected, and then nothing scrolls.
    if (const int row = getSelectedRow (0); row >= 0)
        scrollToEnsureRowIsOnscreen (row);
}

int ZolInstanceListComponent::getNumRows()
{
    return database.getNumInstances();
}

ZolInstanceListHeaderComponent* ZolInstanceListComponent::getRowComponent (int row) const
{
    // nullptr when the row has no component, such as a row out of view.
    return dynamic_cast<ZolInstanceListHeaderComponent*> (getComponentForRowNumber (row));
}

void ZolInstanceListComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                                                 bool rowIsSelected)
{
    if (rowIsSelected)
        if (auto* component = getRowComponent (row))
            fillHighlight (g, component->getInstanceColour().withAlpha (1.0f), width, height);
    ZolDrawMethods::bevelUpSmall (g, {0, 0, width, height});
}

juce::Component* ZolInstanceListComponent::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The list box hands over the old component: it is deleted on every path that does not release
    // it, including a row past the end.
    std::unique_ptr<juce::Component> old (existing);
    auto* instance = row < getNumRows() ? database.getInstance (row) : nullptr;
    if (instance == nullptr)
        return nullptr;

    // A component is reused only while it shows the same instance, because a row stays bound to
    // its instance for life.
    if (auto* header = dynamic_cast<ZolInstanceListHeaderComponent*> (old.get()))
        if (&header->getPluginInstance() == instance)
            return old.release();

    return new ZolInstanceListHeaderComponent (context, *instance, row);
}

void ZolInstanceListComponent::refreshContent()
{
    {
        // Restored to false when the scope ends; while set, selectedRowsChanged writes nothing,
        // since a row may briefly stand for another instance.
        const juce::ScopedValueSetter<bool> refreshing (refreshingContent, true);
        updateContent();
    }
    // The rows moved under the selected one: select the selected instance's row again.
    selectionChanged();
}

void ZolInstanceListComponent::pluginWasAdded (PluginInstance&)
{
    refreshContent();
}

void ZolInstanceListComponent::pluginWasDeleted (PluginInstance&)
{
    refreshContent();
}

void ZolInstanceListComponent::pluginOrderChanged()
{
    refreshContent();
}

int ZolInstanceListComponent::rowOf (const PluginInstance* instance) const
{
    // A linear scan in position order: nullptr or an unlisted instance gives -1.
    if (instance != nullptr)
        for (int row = 0; row < database.getNumInstances(); ++row)
            if (database.getInstance (row) == instance)
                return row;
    return -1;
}

void ZolInstanceListComponent::selectedRowsChanged (int)
{
    if (refreshingContent)
        return;

    // A selected row becomes the editor's selection; with no row selected, the list selects its
    // own instance's row again, which calls back here and selects that instance.
    const int row = getSelectedRow (0);
    if (row >= 0)
        selection.setSelectedInstance (database.getInstance (row));
    else
        selectRow (rowOf (&selection.getOwnInstance()), false, true);
}

void ZolInstanceListComponent::selectionChanged()
{
    const int row = rowOf (selection.getSelectedInstance());
    // Selecting the row calls selectedRowsChanged, which writes the same instance back to the
    // selection.
    selectRow (row, false, true);
    if (row >= 0)
        scrollToEnsureRowIsOnscreen (row);

    // The focus follows the new row only when it is already inside the list, so a selection made
    // elsewhere never takes the focus; getRowComponent(-1) gives nullptr.
    if (hasKeyboardFocus (true))
        if (auto* component = getRowComponent (row))
            component->grabKeyboardFocus();
}

void ZolInstanceListComponent::returnKeyPressed (int row)
{
    // Return opens the selected row's name editor unless it is already open or the row has no
    // component.
    if (auto* component = getRowComponent (row))
        if (!component->getNameLabel().isBeingEdited())
            component->getNameLabel().showEditor();
}

bool ZolInstanceListComponent::movesSelection (const juce::KeyPress& key)
{
    for (int code : {juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::pageUpKey,
                     juce::KeyPress::pageDownKey, juce::KeyPress::homeKey, juce::KeyPress::endKey})
        if (key.isKeyCode (code))
            return true;
    return false;
}

bool ZolInstanceListComponent::keyPressed (const juce::KeyPress& key)
{
    // Any other key, Return included, goes to the list box unchanged.
    if (!movesSelection (key))
        return juce::ListBox::keyPressed (key);

    const auto modifiers = key.getModifiers();
    // A modifier makes the key pass up to the parents and the host.
    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown()
        || modifiers.isCommandDown())
        return false;
    // A held button may be dragging a control of the shown instance or group: a new selection would
    // move the control's binding under the drag. The key is taken, so that it reaches nothing else.
    if (ParameterBinding::isMouseHeld())
        return true;
    return juce::ListBox::keyPressed (key);
}

bool ZolInstanceListComponent::isInterestedInDragSource (const SourceDetails& details)
{
    auto* source = details.sourceComponent.get();
    return source != nullptr && source->getName() == ZolInstanceListHeaderComponent::componentName;
}

int ZolInstanceListComponent::positionIndexForInsertion (int insertionIndex) const
{
    // With 5 rows, insertion 3 takes the position index of the instance in row 2, insertion 0 or
    // -1 gives first, 5 or more gives last.
    const int rows = database.getNumInstances();
    if (insertionIndex <= 0)
        return PluginInstance::positionFirst;
    if (insertionIndex >= rows)
        return PluginInstance::positionLast;
    auto* above = database.getInstance (insertionIndex - 1);
    return above != nullptr ? above->getPositionIndex() : PluginInstance::positionLast;
}

void ZolInstanceListComponent::itemDropped (const SourceDetails& details)
{
    auto* row = dynamic_cast<ZolInstanceListHeaderComponent*> (details.sourceComponent.get());
    if (row == nullptr)
        return;

    auto& moved = row->getPluginInstance();
    const int newIndex = positionIndexForInsertion (
        getInsertionIndexForPosition (details.localPosition.x, details.localPosition.y));
    // Dropping a row just below itself gives its own index: from row 2, insertion 3 reads row 2's
    // index back, so nothing is written.
    if (newIndex == moved.getPositionIndex())
        return;

    // The write re-sorts the list at once, and the rebuilt rows may no longer hold the dropped one: the
    // list writes through a binding of its own.
    ParameterBinding (context, ParameterBinding::Target::instance (moved), {})
        .setValue (ZOL::PluginInstance::PositionIndex, newIndex);
}

//==============================================================================
ZolListGlobalControls::ZolListGlobalControls (EditorContext& c) : context (c)
{
    soloButton.setButtonText ("S");
    muteButton.setButtonText ("M");
    for (auto* button : std::initializer_list<juce::Button*>{&onOffButton, &soloButton, &muteButton})
    {
        // A click flips the state before buttonClicked reads it.
        button->setClickingTogglesState (true);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    auto& database = context.getDatabase();
    // Instances present before the list starts listening get their bindings here; later ones
    // arrive through pluginWasAdded.
    for (int i = 0; i < database.getNumInstances(); ++i)
        pluginWasAdded (*database.getInstance (i));
    database.addListener (this);
    // Needed on its own when there are no instances, as pluginWasAdded then never runs.
    refresh();
}

ZolListGlobalControls::~ZolListGlobalControls()
{
    context.getDatabase().removeListener (this);
}

void ZolListGlobalControls::resized()
{
    onOffButton.setTopLeftPosition (0, 0);
    muteButton.setTopLeftPosition (getWidth() - buttonSize, 0);
    // For a 276 px wide strip, mute sits at 247 and solo at 222.
    soloButton.setTopLeftPosition (muteButton.getX() - buttonPitch, 0);
}

void ZolListGlobalControls::pluginWasAdded (PluginInstance& instance)
{
    // Any change to solo, mute or bypass of this instance refreshes all three buttons.
    bindings.add (new ParameterBinding (
        context, ParameterBinding::Target::instance (instance),
        {&ZOL::PluginInstance::Solo, &ZOL::PluginInstance::Mute, &ZOL::PluginInstance::Bypass},
        [this] { refresh(); }));
    refresh();
}

void ZolListGlobalControls::pluginWasDeleted (PluginInstance& instance)
{
    // The scan runs backwards so a removal skips no entry; every binding on the deleted instance's
    // parameters goes.
    for (int i = bindings.size(); --i >= 0;)
        if (bindings.getUnchecked (i)->getParameters() == &instance.getParameters())
            bindings.remove (i);
    refresh();
}

void ZolListGlobalControls::refresh()
{
    // With no instances all three stay off; on/off lights when any instance is not bypassed.
    bool anyOn = false, anySoloed = false, anyMuted = false;
    for (auto* binding : bindings)
    {
        anyOn = anyOn || !binding->getValue<bool> (ZOL::PluginInstance::Bypass);
        anySoloed = anySoloed || binding->getValue<bool> (ZOL::PluginInstance::Solo);
        anyMuted = anyMuted || binding->getValue<bool> (ZOL::PluginInstance::Mute);
    }
    // No notification, so showing a state never calls buttonClicked.
    onOffButton.setToggleState (anyOn, juce::dontSendNotification);
    soloButton.setToggleState (anySoloed, juce::dontSendNotification);
    muteButton.setToggleState (anyMuted, juce::dontSendNotification);
}

void ZolListGlobalControls::buttonClicked (juce::Button* button)
{
    const bool on = button->getToggleState();
    const Parameter* descriptor = button == &onOffButton  ? &ZOL::PluginInstance::Bypass
                                  : button == &soloButton ? &ZOL::PluginInstance::Solo
                                  : button == &muteButton ? &ZOL::PluginInstance::Mute
                                                          : nullptr;
    if (descriptor == nullptr)
        return;
    // On/off writes the inverse to Bypass: switched on, every instance gets Bypass false. Each
    // write calls refresh() through its binding, so the buttons go back to showing whether any
    // instance is on, soloed or muted.
    const bool value = button == &onOffButton ? !on : on;
    for (auto* binding : bindings)
        binding->setValue (*descriptor, value);
}

//==============================================================================
ZolListComponent::ZolListComponent (EditorContext& context) : list (context), globalControls (context)
{
    setName ("ZolListComponent");
    addAndMakeVisible (list);
    addAndMakeVisible (globalControls);
}

ZolListComponent::~ZolListComponent() = default;

void ZolListComponent::paint (juce::Graphics& g)
{
    ZolDrawMethods::bevelUp (g, getLocalBounds());
}

void ZolListComponent::resized()
{
    // The buttons sit 2 px further in than the list, matching its 2 px outline, and end at y 40,
    // where the list starts.
    globalControls.setBounds (12, 10, getWidth() - 24, 30);
    list.setBounds (10, 40, getWidth() - 20, getHeight() - 50);
}

bool ZolListComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Only the arrows come from anywhere in the editor; the other keys that move the selection reach
    // the list once it has the focus, and from elsewhere go on to the host.
    const bool arrow = key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey);
    // Any other key returns false without reaching the list; arrows still pass through the list's
    // modifier and held-mouse checks.
    return arrow && list.keyPressed (key);
}
