#pragma once

#include "framework/ParameterListener.h"
#include "framework/PluginParameters.h"
#include "ui/ZolColourPicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** A mouse event on a component, as JUCE hands it to a mouse listener of that component. */
inline juce::MouseEvent mouseEventOn (juce::Component& component, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> where (2.0f, 2.0f);
    return juce::MouseEvent (
        juce::Desktop::getInstance().getMainMouseSource(), where, {}, juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component,
        now, where, now, 1, dragged);
}

/** The picker a call-out box shows. */
inline ColourComponent::ColourPicker* pickerIn (juce::Component* box)
{
    if (box != nullptr)
        for (auto* child : box->getChildren())
            if (auto* picker = dynamic_cast<ColourComponent::ColourPicker*> (child))
                return picker;
    return nullptr;
}

/** Records which of the watched parameters of one set are written with notification, in order. */
class WriteLog
{
public:
    WriteLog (PluginParameters& parameters, std::initializer_list<const Parameter*> watched)
    {
        for (auto* descriptor : watched)
        {
            recorders.push_back (std::make_unique<Recorder> (*this, descriptor->id));
            parameters.addListener (recorders.back().get());
        }
    }

    juce::Array<int> ids;

private:
    struct Recorder : ParameterListener
    {
        Recorder (WriteLog& owner, int id) : log (owner), watchedId (id) { parameterIds.add (id); }
        void parameterChanged() override { log.ids.add (watchedId); }
        WriteLog& log;
        const int watchedId;
    };

    std::vector<std::unique_ptr<Recorder>> recorders;
};
