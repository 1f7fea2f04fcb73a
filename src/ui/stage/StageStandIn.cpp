/*
 * Shows the selected group's instances as a row of numbered circles under a caption, adding and
 * removing marker children as the group manager reports instances through the listener calls. Each
 * marker keeps a reference to its instance, and getShownInstances reads these back in marker
 * order.
 */
#include "ui/stage/StageStandIn.h"
#include "processor/ZolPluginParameters.h"

namespace
{
constexpr int markerSize = 36, markerGap = 12;
}

/** One instance on the stand-in stage: a circle with the instance's place in the list. */
class StageStandIn::Marker : public juce::Component
{
public:
    explicit Marker (PluginInstance& i) : juce::Component ("StageMarker"), instance (i)
    {
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override
    {
        const auto circle = getLocalBounds().toFloat().reduced (2.0f);
        g.setColour (juce::Colour (0xffd8c48a));
        g.fillEllipse (circle);
        g.setColour (juce::Colours::black);
        g.setFont (14.0f);
        g.drawText (juce::String (instance.getPositionIndex() + 1), getLocalBounds(),
                    juce::Justification::centred, false);
    }

    PluginInstance& instance;
};

StageStandIn::StageStandIn (UserInterfaceGroupManager& groupManager)
    : juce::Component ("StageComponent"), groups (groupManager)
{
    // Registered before the update request so that any instances the update reports reach this
    // component.
    groups.addInstancesInSelectedGroupListener (this);
    groups.updateInstancesInSelectedGroup();
}

StageStandIn::~StageStandIn()
{
    // Unregistered so that the manager stops calling a destroyed listener.
    groups.removeInstancesInSelectedGroupListener (this);
}

juce::Array<PluginInstance*> StageStandIn::getShownInstances() const
{
    juce::Array<PluginInstance*> shown;
    for (auto* marker : markers)
        shown.add (&marker->instance);
    return shown;
}

void StageStandIn::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x60));
    g.setFont (13.0f);
    g.drawText ("StageComponent: group " + juce::String (groups.getSelectedGroup()),
                getLocalBounds().reduced (8, 4), juce::Justification::topLeft, true);
}

void StageStandIn::resized()
{
    // Markers run left to right as 36-pixel squares with 12-pixel gaps, below a 24-pixel strip
    // left for the caption.
    auto row = getLocalBounds().reduced (markerGap).withTrimmedTop (24);
    for (auto* marker : markers)
    {
        marker->setBounds (row.removeFromLeft (markerSize).withHeight (markerSize));
        row.removeFromLeft (markerGap);
    }
}

void StageStandIn::clearInstances()
{
    markers.clear();
}

void StageStandIn::addInstance (PluginInstance& instance)
{
    addAndMakeVisible (markers.add (new Marker (instance)));
    resized();
}

void StageStandIn::removeInstance (PluginInstance& instance)
{
    // Walks backwards so that removing an entry does not skip the next one, and removes every
    // marker for the instance.
    for (int i = markers.size(); --i >= 0;)
        if (&markers.getUnchecked (i)->instance == &instance)
            markers.remove (i);
    resized();
}
