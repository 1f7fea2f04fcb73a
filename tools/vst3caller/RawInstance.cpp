/*
 * Builds one plug-in instance by hand from a loaded module. The component comes from the first
 * audio-effect class, and the edit controller from the class id the component names; both are
 * initialised with one static host context, connected to each other, and the component is queried
 * for its audio processor. Every failing step returns early and leaves isValid() false. Teardown
 * stops processing and disconnects before either side is terminated and released. prepare() and
 * stop() keep the active flag, which pairs each activation with one deactivation.
 */
#include "RawInstance.h"

#include "ComponentStateStream.h"

#include <pluginterfaces/vst/ivsthostapplication.h>

#include <cstring>

namespace vst3caller
{
using namespace Steinberg;

namespace
{
/** The host context the plug-in is initialised with: a name, and no objects to create. */
class HostApplication : public Vst::IHostApplication
{
public:
    virtual ~HostApplication() = default;

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IHostApplication::iid)
            || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // The context is a single static for the process, so it keeps no count: both calls answer 1
    // and nothing is ever freed.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char16_t text[] = u"lumaris_vst3caller";
        // sizeof covers the terminator, so the copied name ends with a zero.
        std::memcpy (name, text, sizeof (text));
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kNotImplemented;
    }
};

HostApplication hostApplication;

template <typename Interface>
Interface* query (FUnknown* object)
{
    void* result = nullptr;
    // A failed query yields null rather than whatever the plug-in wrote into result.
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

bool sameTitle (const Vst::String128 title, const char16_t* wanted)
{
    int i = 0;
    // Compares at most 127 units, then requires the title to end there. Wanted "Gain" matches a
    // title of "Gain" followed by 0, but not "Gain2", where title[4] is '2'.
    for (; wanted[i] != 0 && i < 127; ++i)
        if ((char16_t) title[i] != wanted[i])
            return false;
    return title[i] == 0;
}
} // namespace

RawInstance::RawInstance (const PluginModule& module)
{
    TUID classId{};
    auto* factory = module.getFactory();
    // On any failure here controller and processor stay null, so isValid() is false.
    if (factory == nullptr || !module.findClass (kVstAudioEffectClass, classId)
        || factory->createInstance (classId, Vst::IComponent::iid, (void**) &component) != kResultOk
        || component == nullptr)
        return;
    if (component->initialize (&hostApplication) != kResultOk)
        return;

    TUID controllerId{};
    if (component->getControllerClassId (controllerId) != kResultOk
        || factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller)
               != kResultOk
        || controller == nullptr)
    {
        // Cleared so that no later call reaches a controller that was never initialised.
        controller = nullptr;
        return;
    }
    if (controller->initialize (&hostApplication) != kResultOk)
    {
        controller->release();
        controller = nullptr;
        return;
    }
    componentConnection = query<Vst::IConnectionPoint> (component);
    controllerConnection = query<Vst::IConnectionPoint> (controller);
    // Connected both ways only when both sides offer a connection point; disconnect() undoes it
    // under the same condition.
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->connect (controllerConnection);
        controllerConnection->connect (componentConnection);
    }
    // The reference this query adds is given back in releaseComponent(). A component without a
    // processor leaves isValid() false.
    processor = query<Vst::IAudioProcessor> (component);
}

RawInstance::~RawInstance()
{
    // The controller goes first, while the component it is connected to still exists.
    releaseController();
    releaseComponent();
}

void RawInstance::disconnect()
{
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }
    // Each pointer holds its own reference from query(). It is released even when only one side
    // was found, and clearing both makes a second call do nothing.
    for (auto* connection : {componentConnection, controllerConnection})
        if (connection != nullptr)
            connection->release();
    componentConnection = controllerConnection = nullptr;
}

void RawInstance::releaseController()
{
    // stop() and disconnect() do nothing after their first call, so the controller and the
    // component can be released in either order.
    stop();
    disconnect();
    if (controller != nullptr)
    {
        controller->terminate();
        controller->release();
        controller = nullptr;
    }
}

void RawInstance::releaseComponent()
{
    stop();
    disconnect();
    if (processor != nullptr)
        processor->release();
    processor = nullptr;
    if (component != nullptr)
    {
        component->terminate();
        component->release();
        component = nullptr;
    }
}

bool RawInstance::findParameter (const char16_t* title, Vst::ParamID& id) const
{
    // The first parameter whose title matches wins; with no controller the answer is false.
    for (int32 i = 0; controller != nullptr && i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info{};
        if (controller->getParameterInfo (i, info) == kResultOk && sameTitle (info.title, title))
        {
            id = info.id;
            return true;
        }
    }
    return false;
}

bool RawInstance::findBypassParameter (Vst::ParamID& id) const
{
    for (int32 i = 0; controller != nullptr && i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info{};
        // Only the kIsBypass flag counts here, not the title; the first flagged parameter wins.
        if (controller->getParameterInfo (i, info) == kResultOk
            && (info.flags & Vst::ParameterInfo::kIsBypass) != 0)
        {
            id = info.id;
            return true;
        }
    }
    return false;
}

juce::MemoryBlock RawInstance::getState() const
{
    testhost::ComponentStateStream stream;
    // An empty block stands for failure, so a state of no bytes can't be told apart from a failed
    // getState().
    if (component == nullptr || component->getState (&stream) != kResultOk)
        return {};
    return stream.getBytes();
}

bool RawInstance::setState (const juce::MemoryBlock& state)
{
    testhost::ComponentStateStream stream (state);
    return component != nullptr && component->setState (&stream) == kResultOk;
}

bool RawInstance::prepare (int maxBlockSize, double rate)
{
    if (!isValid())
        return false;
    // Stopping first lets prepare() be called again, e.g. with a new block size: setupProcessing
    // runs while the component is inactive, before setActive(true).
    stop();
    Vst::SpeakerArrangement stereoIn = Vst::SpeakerArr::kStereo, stereoOut = Vst::SpeakerArr::kStereo;
    // E.g. prepare(512) asks for real-time processing of 32-bit blocks of at most 512 samples at
    // 48000 Hz.
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlockSize, rate};
    // The plug-in must answer kResultTrue to one stereo bus each way, or prepare() fails.
    if (processor->setBusArrangements (&stereoIn, 1, &stereoOut, 1) != kResultTrue
        || processor->setupProcessing (setup) != kResultOk)
        return false;
    // The results of activateBus are not checked; only setActive decides.
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    if (component->setActive (true) != kResultOk)
        return false;
    // active is set before setProcessing, whose result is not checked, so stop() still deactivates
    // even if processing never started.
    active = true;
    processor->setProcessing (true);
    return true;
}

void RawInstance::stop()
{
    // The flag makes stop() do nothing before a successful prepare() or when already stopped, so
    // processor and component are only called while active.
    if (!active)
        return;
    processor->setProcessing (false);
    component->setActive (false);
    active = false;
}
} // namespace vst3caller
