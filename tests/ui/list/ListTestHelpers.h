/*
 * Test helpers for the list views: a mouse event built for a given component, a lookup of the
 * colour picker in a call-out box, and WriteLog, which records the ids of watched parameters as
 * their changes are notified. The WriteCase builders pair an action on a view's control with the
 * ids it is expected to write, in order, and a check of what the parameter set holds afterwards.
 * They are templates, so any view offering the named accessor methods fits.
 */
#pragma once

#include "framework/ParameterListener.h"
#include "framework/PluginParameters.h"
#include "parameters/ZolPluginParameters.h"
#include "ui/widgets/ZolColourPicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** A mouse event on a component, as JUCE hands it to a mouse listener of that component. */
inline juce::MouseEvent mouseEventOn (juce::Component& component, bool dragged = false)
{
    // The event is at (2, 2) in the component, which is both its event component and its
    // originator, with one click; dragged sets the drag flag.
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
    // Only direct children are searched; the first picker found is returned, or null if the box is
    // null or has no picker.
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
    // Each watched descriptor gets its own Recorder, added as a listener of the set, so the id of
    // each write lands in ids in notification order.
    WriteLog (PluginParameters& parameters, std::initializer_list<const Parameter*> watched)
    {
        for (auto* descriptor : watched)
        {
            recorders.push_back (std::make_unique<Recorder> (*this, descriptor->id));
            parameters.addListener (recorders.back().get());
        }
    }

    // Public so a test can compare it with a WriteCase's written list.
    juce::Array<int> ids;

private:
    struct Recorder : ParameterListener
    {
        Recorder (WriteLog& owner, int id) : log (owner), watchedId (id) { watch (id); }
        void parameterChanged() override { log.ids.add (watchedId); }
        WriteLog& log;
        const int watchedId;
    };

    // Held by unique_ptr so each Recorder keeps its address while the vector grows, as the
    // parameter set holds it as a listener.
    std::vector<std::unique_ptr<Recorder>> recorders;
};

/** One edit an instance's controls make: the parameters it writes, in order, and what it leaves. */
struct WriteCase
{
    // The label shown when a case fails.
    const char* what;
    std::function<void()> act;
    // The parameter ids act is expected to write, in order.
    juce::Array<int> written;
    // True when the set holds what act should leave.
    std::function<bool()> holds;
};

// The edits the list row and the strip's header share; View is either of them.
template <typename View>
WriteCase soloOnCase (View& view, PluginParameters& parameters)
{
    using namespace ZOL::PluginInstance;
    // Synchronous notification runs the button's handler before act returns, so the write happens
    // within act.
    return {"S on",
            [&view] { view.getSoloButton().setToggleState (true, juce::sendNotificationSync); },
            {Solo.id},
            [&parameters] { return parameters.getValue<bool> (Solo); }};
}

template <typename View>
WriteCase muteOnCase (View& view, PluginParameters& parameters)
{
    using namespace ZOL::PluginInstance;
    return {"M on",
            [&view] { view.getMuteButton().setToggleState (true, juce::sendNotificationSync); },
            {Mute.id},
            [&parameters] { return parameters.getValue<bool> (Mute); }};
}

template <typename View>
WriteCase switchedOffCase (View& view, PluginParameters& parameters)
{
    using namespace ZOL::PluginInstance;
    return {"off",
            [&view] { view.getOnOffButton().setToggleState (false, juce::sendNotificationSync); },
            {Bypass.id},
            [&parameters] { return parameters.getValue<bool> (Bypass); }};
}

template <typename View>
WriteCase renameCase (View& view, PluginParameters& parameters, const char* name)
{
    using namespace ZOL::PluginInstance;
    return {"rename",
            [&view, name]
            {
                // Types through the label's own editor; hideEditor with false keeps the typed
                // text, which commits the rename.
                view.getNameLabel().showEditor();
                view.getNameLabel().getCurrentTextEditor()->setText (name);
                view.getNameLabel().hideEditor (false);
            },
            {Name.id, Renamed.id},
            [&parameters, name] {
                return parameters.getValue<juce::String> (Name) == name
                       && parameters.getValue<bool> (Renamed);
            }};
}

/** Leaves the picker open in openBox. */
template <typename View>
WriteCase colourCase (View& view, PluginParameters& parameters,
                      juce::Component::SafePointer<juce::Component>& openBox)
{
    using namespace ZOL::PluginInstance;
    return {"colour ed1c24",
            [&view, &openBox]
            {
                // Kept in the caller's SafePointer, which turns null if the box is deleted, and
                // left open for the test to close.
                openBox = &view.getColourSwatch().showPicker();
                auto* picker = pickerIn (openBox);
                // Releasing the mouse on the first handle is the pick this case expects to write
                // Colour and ChangedColour.
                picker->mouseUp (mouseEventOn (*picker->getHandles()[0]));
                picker->dispatchPendingMessages();
            },
            {Colour.id, ChangedColour.id},
            [&parameters]
            {
                return parameters.getValue<juce::String> (Colour) == "ffed1c24"
                       && parameters.getValue<bool> (ChangedColour);
            }};
}
