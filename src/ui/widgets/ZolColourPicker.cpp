#include "ui/widgets/ZolColourPicker.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/theme/ZolLookAndFeel.h"
#include "ui/widgets/PressCutShort.h"

namespace
{
/** The swatch's and the handles' face: the colour, a sunken frame and a gloss over the upper part. */
void paintColourFace (juce::Graphics& g, juce::Colour colour, juce::Rectangle<int> r, juce::uint8 glossAlpha)
{
    g.setColour (colour);
    g.fillRect (r);
    ZolDrawMethods::bevelDownSmall (g, r);
    g.setColour (juce::Colours::white.withAlpha (glossAlpha));
    g.fillRect (r.withHeight ((int) (r.getHeight() * 0.55)));
}
} // namespace

ZolColourPicker::ColourHandle::ColourHandle (juce::Colour c) : colour (c) {}

void ZolColourPicker::ColourHandle::paint (juce::Graphics& g)
{
    paintColourFace (g, colour, {1, 1, juce::jmax (getWidth() - 2, 0), juce::jmax (getHeight() - 2, 0)},
                     0x14);
}

ZolColourPicker::ZolColourPicker() : selectedColour (ZolLookAndFeel::Palette::colour1)
{
    for (auto colour : ZolLookAndFeel::Palette::inOrder())
        createColourHandle (colour);
}

ZolColourPicker::~ZolColourPicker()
{
    for (auto* handle : handles)
        handle->removeMouseListener (this);
}

void ZolColourPicker::createColourHandle (juce::Colour colour)
{
    auto* handle = new ColourHandle (colour);
    addAndMakeVisible (handle);
    handle->addMouseListener (this, false);
    handles.add (handle);
}

void ZolColourPicker::paint (juce::Graphics& g)
{
    g.fillAll (ZolColours::windowBackgroundColour);
}

void ZolColourPicker::resized()
{
    const int cellWidth = (int) (getWidth() * 0.25), cellHeight = (int) (getHeight() * 0.25);
    for (int i = 0; i < handles.size(); ++i)
        handles.getUnchecked (i)->setBounds ((i % 4) * cellWidth + 1, (i / 4) * cellHeight + 1,
                                             juce::jmax (cellWidth - 2, 0), juce::jmax (cellHeight - 2, 0));
}

void ZolColourPicker::mouseUp (const juce::MouseEvent& e)
{
    // A press on a handle picks it wherever it is released, but one the host cut short picks nothing.
    if (isPressCutShort (e))
        return;
    for (auto* handle : handles)
        if (e.eventComponent == handle)
        {
            selectedColour = handle->getHandleColour();
            sendChangeMessage();
            return;
        }
}

ColourComponent::ColourPicker::ColourPicker (ColourComponent* ownerToReport) : owner (ownerToReport)
{
    if (ownerToReport != nullptr)
        selectedColour = ownerToReport->getCurrentColour();
    addChangeListener (this);
}

ColourComponent::ColourPicker::~ColourPicker()
{
    removeChangeListener (this);
}

void ColourComponent::ColourPicker::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* swatch = owner.getComponent();
    if (swatch == nullptr || selectedColour == swatch->colour)
        return;

    swatch->colour = selectedColour;
    if (swatch->listener != nullptr)
        swatch->listener->selectedColourChanged();
    // The listener may have removed the swatch's owner, and the swatch with it.
    if (auto* stillThere = owner.getComponent())
        stillThere->repaint();
}

ColourComponent::ColourComponent (ColourListener* listenerToTell) : listener (listenerToTell) {}

ColourComponent::~ColourComponent()
{
    // A picker left open would point at nothing; its pick is dropped anyway, so close it.
    if (auto* box = openBox.getComponent())
        box->dismiss();
}

void ColourComponent::setCurrentColour (juce::Colour newColour)
{
    if (newColour == colour)
        return;
    colour = newColour;
    repaint();
}

juce::CallOutBox& ColourComponent::showPicker()
{
    auto picker = std::make_unique<ColourPicker> (this);
    picker->setSize (pickerSize, pickerSize);
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (picker), getScreenBounds(), nullptr);
    openBox = &box;
    return box;
}

void ColourComponent::paint (juce::Graphics& g)
{
    paintColourFace (g, colour, getLocalBounds(), 0x1c);
}

void ColourComponent::mouseUp (const juce::MouseEvent& e)
{
    // Every press that began on the swatch opens it, wherever it ends, unless the host cut it short.
    if (!isPressCutShort (e))
        showPicker();
}
