// Scaffolding until the real stage items exist: a plain marker at the microphone array's place and one
// per instance at its sound sources' place, read when the layout changes. They draw no handles, take no
// mouse clicks (so drags on them pan the stage) and do not follow later moves of the array or sources.

#include "framework/PluginInstance.h"
#include "framework/PluginParameters.h"
#include "processor/ZolPluginParameters.h"
#include "scene/MicrophoneArray.h"
#include "scene/SoundSourceArray.h"
#include "ui/stage/StageCanvas.h"
#include "ui/stage/StageItem.h"

namespace
{
// Side in pixels of both marker squares; the constructor sets it once, and layout changes only
// move the centre.
constexpr int markerSize = 18;

class PlaceholderItem : public StageItem
{
public:
    explicit PlaceholderItem (StageCanvas& c) : canvas (c)
    {
        setInterceptsMouseClicks (false, false);
        setSize (markerSize, markerSize);
    }

    void stageLayoutChanged() override
    {
        // The stage position is read anew on each layout change and converted by the canvas, so
        // the marker's centre, not its corner, lands on that point.
        setCentrePosition (canvas.toPixels (stagePosition()));
        repaint();
    }

protected:
    // Each marker's place on the stage floor, with the height dropped.
    virtual juce::Point<float> stagePosition() const = 0;

    StageCanvas& canvas;
};

class MicrophoneMarker final : public PlaceholderItem
{
public:
    MicrophoneMarker (StageCanvas& c, UserInterfaceGroupManager& g) : PlaceholderItem (c), groups (g)
    {
        setName ("MicrophoneSetupControl");
    }

    void paint (juce::Graphics& g) override
    {
        const auto box = getLocalBounds().toFloat().reduced (3.0f);
        g.setColour (juce::Colour (0xff363636));
        g.fillRect (box);
        g.setColour (juce::Colours::white);
        g.drawRect (box, 1.0f);
    }

private:
    juce::Point<float> stagePosition() const override
    {
        // With no selected group, the default-constructed array's position is used.
        MicrophoneArray array;
        if (auto* parameters = groups.getSelectedGroupParameters())
            array.loadFromVar (parameters->getValue<juce::var> (ZOL::Microphone::Setup));
        const auto p = array.getPosition (canvas.getStageDimensions());
        return {p.x, p.y};
    }

    UserInterfaceGroupManager& groups;
};

class SoundSourceMarker final : public PlaceholderItem
{
public:
    SoundSourceMarker (StageCanvas& c, PluginInstance& i) : PlaceholderItem (c), instance (i)
    {
        setName ("SoundSourceComponent");
    }

    PluginInstance* getInstance() const override { return &instance; }

    void paint (juce::Graphics& g) override
    {
        const auto colour = juce::Colour::fromString (
            instance.getParameters().getValue<juce::String> (ZOL::PluginInstance::Colour));
        // The stored colour's alpha is overridden so the disc is always opaque, and the number
        // uses a contrasting colour so it stays readable on it.
        g.setColour (colour.withAlpha (1.0f));
        g.fillEllipse (getLocalBounds().toFloat().reduced (2.0f));
        g.setColour (colour.contrasting());
        g.setFont (11.0f);
        // Shows the instance's index counting from one.
        g.drawText (juce::String (instance.getPositionIndex() + 1), getLocalBounds(),
                    juce::Justification::centred, false);
    }

private:
    juce::Point<float> stagePosition() const override
    {
        SoundSourceArray array;
        // Parsed from the instance's setup parameter on each call, so the marker is only as
        // current as the last layout change.
        array.loadFromVar (instance.getParameters().getValue<juce::var> (ZOL::SoundSource::Setup));
        const auto p = array.getPosition (canvas.getStageDimensions());
        return {p.x, p.y};
    }

    PluginInstance& instance;
};
} // namespace

std::unique_ptr<StageItem> StageItems::createMicrophoneItem (StageCanvas& canvas,
                                                             UserInterfaceGroupManager& groups)
{
    // The caller owns the returned marker; the group manager must outlive it, since the marker
    // keeps a reference to it.
    return std::make_unique<MicrophoneMarker> (canvas, groups);
}

std::unique_ptr<StageItem> StageItems::createSoundSourceItem (StageCanvas& canvas, PluginInstance& instance)
{
    // The instance must outlive the marker, which keeps a reference and reads its parameters when
    // painting and laying out.
    return std::make_unique<SoundSourceMarker> (canvas, instance);
}
