/*
 * Shows the stage canvas in the viewport and keeps each group's zoom and view position in that
 * group's values through a ParameterBinding on the selected group. The binding's callback,
 * showShownGroup, reads the group's zoom into the canvas and slider and restores its stored view.
 * onLeavingSet stores what was shown. Wheel steps move the slider and post zoomChanged, which
 * rescales around the view's centre and stores the zoom. The canvas calls updateStageSize on a
 * room change and saveViewPosition after a pan.
 */
#include "ui/stage/StageComponent.h"

#include "framework/StoredNumber.h"
#include "parameters/ZolPluginParameters.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolFont.h"

#include <cmath>

StageComponent::StageComponent (EditorContext& context)
    : juce::Component ("StageComponent"), groups (context.getGroups()), canvas (context),
      binding (context, ParameterBinding::Target::selectedGroup(), {}, [this] { showShownGroup(); })
{
    viewport.setViewedComponent (&canvas, false);
    addAndMakeVisible (viewport);
    // Only now, with every member built, may the canvas's room changes re-place the view.
    canvas.setViewport (&viewport);
    canvas.setStagePanel (this);

    zoomSlider.setRange (StageCanvas::minimumZoom, StageCanvas::maximumZoom, StageCanvas::zoomStep);
    // The first real read of the group's zoom and view; callbacks before this found no viewed
    // component and did nothing.
    showShownGroup();
    // Set only after that first read, so nothing is stored for the group before it has been shown.
    binding.onLeavingSet = [this] { storeZoomAndView(); };
}

StageComponent::~StageComponent()
{
    // Stores what is shown, then clears the canvas's pointers to this panel and the viewport, so
    // nothing the canvas does while being destroyed reaches them.
    storeZoomAndView();
    canvas.setStagePanel (nullptr);
    canvas.setViewport (nullptr);
    viewport.setViewedComponent (nullptr, false);
}

double StageComponent::storedZoom() const
{
    // A missing, zero or damaged zoom would make every metre an undefined number of pixels.
    const auto stored = binding.getValue<juce::var> (ZOL::UserInterface::Zoom);
    // A bool counts as a number: true reads as 1, which rounds to 0 and clamps to 10; void,
    // strings and anything else give the default 20.
    const bool isNumber = stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool();
    return StageCanvas::zoomFromStored (isNumber ? (double) stored : StageCanvas::defaultZoom);
}

std::optional<juce::Point<int>> StageComponent::readViewPosition (const juce::var& stored)
{
    const auto* elements = stored.getArray();
    if (elements == nullptr)
        return std::nullopt;

    constexpr double limit = 1.0e7;
    int xy[2] = {0, 0};
    // Missing elements stay 0 and elements past the second are ignored: [] gives (0, 0) and [120]
    // gives (120, 0). One element that is not a number or lies beyond 1e7 either way rejects the
    // whole value.
    for (int i = 0; i < 2 && i < elements->size(); ++i)
    {
        const auto& element = elements->getReference (i);
        if (!(element.isInt() || element.isInt64() || element.isDouble()))
            return std::nullopt;
        const auto value = (double) element;
        if (!std::isfinite (value) || std::abs (value) > limit)
            return std::nullopt;
        xy[i] = StoredNumber::toInt (value);
    }
    return juce::Point<int> (xy[0], xy[1]);
}

void StageComponent::saveViewPosition()
{
    const auto position = viewport.getViewPosition();
    // Written with setValue, as an edit, unlike the storeViewState calls made when the group is
    // left or the panel closes.
    binding.setValue (ZOL::UserInterface::ViewPosition, juce::Array<juce::var>{position.x, position.y});
}

void StageComponent::storeZoomAndView()
{
    // What is shown, kept for the next time the group is shown; the user's own zooms and pans were
    // stored as edits when they were made.
    const auto position = viewport.getViewPosition();
    binding.storeViewState (ZOL::UserInterface::Zoom, (int) canvas.getPixelsPerMetre());
    binding.storeViewState (ZOL::UserInterface::ViewPosition, juce::Array<juce::var>{position.x, position.y});
}

void StageComponent::setViewPosition (juce::Point<int> position)
{
    if (viewport.getViewedComponent() != nullptr)
        viewport.setViewPosition (position);
}

juce::Point<int> StageComponent::centredOnStageFront() const
{
    // Puts the canvas's centre column and the stage's front line at the view's centre: canvas 1000
    // wide, view 600 wide gives x = 500 - 300 = 200.
    return {(int) (canvas.getWidth() * 0.5) - (int) (viewport.getViewWidth() * 0.5),
            canvas.getFrontLine() - (int) (viewport.getViewHeight() * 0.5)};
}

StageComponent::Layout StageComponent::resizeCanvas()
{
    // shown still holds the old size and scale, since it is replaced only below; only the view
    // position is read live.
    auto before = shown;
    before.view = viewport.getViewPosition();

    const auto ppm = canvas.getPixelsPerMetre();
    const auto& area = canvas.getViewArea();
    // At least the panel's size, so a small room still fills the view: 30 m at 20 pixels per metre
    // is 600, which an 800-wide panel raises to 800.
    canvas.setSize (juce::jmax (getWidth(), (int) (area.width * ppm)),
                    juce::jmax (getHeight(), (int) (area.depth * ppm)));
    shown = {canvas.getWidth(), canvas.getHeight(), ppm, area, {}};
    return before;
}

void StageComponent::keepCentre (const Layout& before)
{
    const int vw = viewport.getViewWidth(), vh = viewport.getViewHeight();
    const double perPixel = 1.0 / before.pixelsPerMetre;
    // Finds the old view centre in metres from the old layout, then puts it at the new view's
    // centre. A 600-wide view at x = 300 on a 1000-wide canvas at 20 has its centre 5 m right of
    // the centre line. At 25 on a 1250-wide canvas, the view goes to 125 + 625 - 300 = 450.
    const int centreX = before.view.x + (int) (vw * 0.5), centreY = before.view.y + (int) (vh * 0.5);
    const auto mx = (float) ((double) (centreX - (int) (before.width * 0.5)) * perPixel);
    const auto my = (float) (perPixel
                             * (double) (centreY
                                         - StageCanvas::frontLineFor (before.height, before.viewArea,
                                                                      before.pixelsPerMetre)));

    const double ppm = canvas.getPixelsPerMetre();
    setViewPosition ({(int) (mx * ppm) + (int) (canvas.getWidth() * 0.5) - (int) (vw * 0.5),
                      (int) (my * ppm) - (int) (vh * 0.5) + canvas.getFrontLine()});
}

void StageComponent::updateStageSize (bool restoreViewPosition)
{
    const auto before = resizeCanvas();
    canvas.update();
    if (!restoreViewPosition)
        return;

    // When nothing usable is stored, as after a room change cleared it, the old centre point is
    // kept instead.
    const auto stored = readViewPosition (binding.getValue<juce::var> (ZOL::UserInterface::ViewPosition));
    if (stored.has_value())
        setViewPosition (*stored);
    else
        keepCentre (before);
}

void StageComponent::resized()
{
    viewport.setBounds (getLocalBounds());
    resizeCanvas();
    canvas.update();

    // The stored or centred view is applied only at the first layout, once the viewport has a size
    // to centre in.
    if (viewPositionRestored)
        return;
    const auto stored = readViewPosition (binding.getValue<juce::var> (ZOL::UserInterface::ViewPosition));
    setViewPosition (stored.has_value() ? *stored : centredOnStageFront());
    viewPositionRestored = true;
}

void StageComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f)
        return;
    const double step = wheel.deltaY > 0.0f ? StageCanvas::zoomStep : -StageCanvas::zoomStep;
    // Several steps before the message loop runs give one zoom, in the group they were made in; a step
    // past either end is none.
    const double before = zoomSlider.getValue();
    zoomSlider.setValue (before + step, juce::dontSendNotification);
    if (zoomSlider.getValue() != before)
        binding.post ([this] { zoomChanged(); });
}

void StageComponent::zoomChanged()
{
    // The scale is set before resizeCanvas, whose returned layout still carries the old scale from
    // shown, which keepCentre needs to find the old centre point.
    canvas.setPixelsPerMetre (zoomSlider.getValue());
    const auto before = resizeCanvas();
    canvas.update();
    keepCentre (before);
    // Stored at once, not only when the editor closes: a host may save its project, and the Standalone
    // saves on quitting, while the editor is still open.
    binding.setValue (ZOL::UserInterface::Zoom, (int) canvas.getPixelsPerMetre());
}

void StageComponent::showShownGroup()
{
    // Nothing is shown before the viewport holds the canvas.
    if (viewport.getViewedComponent() == nullptr)
        return;
    // The zoom comes first, because updateStageSize sizes the canvas from the scale before it
    // restores the view.
    canvas.setPixelsPerMetre (storedZoom());
    zoomSlider.setValue (canvas.getPixelsPerMetre(), juce::dontSendNotification);
    updateStageSize (true);
    repaint();
}

juce::String StageComponent::getCaption() const
{
    return "Group: " + juce::String (groups.getSelectedGroup());
}

void StageComponent::paintOverChildren (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    g.setColour (juce::Colour (0xff2c2e38));
    g.drawRect (0, 0, width, height, 1);

    // An inner shade fading from the frame inwards.
    for (int i = 0; i < 6; ++i)
    {
        // Six rings one pixel apart, fading from alpha 0.08 to 0.005; jmax keeps sizes from going
        // negative on a tiny panel.
        g.setColour (ZolColours::secondaryColour.withAlpha (0.08f - 0.015f * (float) i));
        g.drawRect (1 + i, 1 + i, juce::jmax (0, width - 2 - 2 * i), juce::jmax (0, height - 2 - 2 * i), 1);
    }

    g.setColour (juce::Colours::white);
    g.setFont (ZolFont::withHeight (14.0f));
    g.drawText (getCaption(), juce::Rectangle<int> (3, 2, 200, 18), juce::Justification::centredLeft, true);
}
