/*
 * Runs the shared host-wait rows against a VST3 plug-in by implementing testhost::HostWaitHost
 * over a fixed array of slots. Each slot holds a RawInstance, the id of its "Output Gain"
 * parameter, a prepared flag and an EditorFrame. runHostWaitRow builds one host per call and hands
 * it to testhost::runHostWaitRow, which drives make, prepare, play, save, restore and the editor
 * calls slot by slot. Slot 0's frame serves the run loop for every editor, so it must open before
 * any later slot's editor and close after them. A single ComponentHandler member is given to every
 * instance's controller.
 */
#include "Vst3HostWait.h"

#include "ComponentStateStream.h"
#include "EditorFrame.h"
#include "HostWaitRows.h"
#include "ParameterChangeList.h"
#include "RawInstance.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace vst3caller
{
namespace
{
using namespace Steinberg;

// Samples per block, used both for prepare and as the length of every channel buffer in play.
constexpr int blockSize = 512;

/** The host's component handler, as every host installs one: takes each call on whatever thread the
    plug-in makes it, holding nothing. */
class ComponentHandler : public Vst::IComponentHandler
{
public:
    virtual ~ComponentHandler() = default;

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid)
            || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *object = static_cast<Vst::IComponentHandler*> (this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // Reference counts stay at 1 because the handler is a member of Vst3Host, never deleted
    // through release.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    // Every call from the plug-in is accepted and dropped, so the host records no edits or
    // restarts.
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
};

class Vst3Host : public testhost::HostWaitHost
{
public:
    explicit Vst3Host (const PluginModule& m) : module (m) {}

    ~Vst3Host() override
    {
        closeEditors();
        for (int slot = 0; slot < numSlots; ++slot)
            dispose (slot);
    }

    // Replaces whatever the slot held. It returns false when the instance is invalid or lacks an
    // "Output Gain" parameter, leaving that instance in the slot for dispose or the destructor.
    bool make (int slot) override
    {
        dispose (slot);
        auto& s = slots[slot];
        s.instance = std::make_unique<RawInstance> (module);
        if (!s.instance->isValid() || !s.instance->findParameter (u"Output Gain", s.gain))
            return false;
        s.instance->getController().setComponentHandler (&handler);
        return true;
    }

    void dispose (int slot) override
    {
        auto& s = slots[slot];
        // The editor frame is reset before the instance whose controller it was opened on.
        s.frame.reset();
        s.instance.reset();
        s.prepared = false;
    }

    // Repeated calls are harmless: a prepared slot returns true without preparing again, and an
    // empty slot returns false.
    bool prepare (int slot) override
    {
        auto& s = slots[slot];
        if (!s.prepared && s.instance != nullptr)
            s.prepared = s.instance->prepare (blockSize);
        return s.prepared;
    }

    void unprepare (int slot) override
    {
        auto& s = slots[slot];
        if (s.instance != nullptr)
            s.instance->stop();
        s.prepared = false;
    }

    bool play (int slot, int seed) override
    {
        auto& s = slots[slot];
        if (s.instance == nullptr || !s.prepared)
            return false;
        // Channels 0 and 1 are the stereo input, filled with 0.25. Channels 2 and 3 are the
        // output, zeroed and reached through pointers + 2.
        std::vector<float> channels[4];
        float* pointers[4];
        for (int c = 0; c < 4; ++c)
        {
            channels[c].assign (blockSize, c < 2 ? 0.25f : 0.0f);
            pointers[c] = channels[c].data();
        }
        ParameterChangeList changes, outputChanges;
        // The gain at sample 0 takes one of five values by seed; for example, seed 7 gives 0.3 +
        // 0.1 * 2 = 0.5. Sample 200 then moves it to 0.6.
        changes.add (s.gain, 0, 0.3 + 0.1 * (seed % 5));
        changes.add (s.gain, 200, 0.6);
        Vst::AudioBusBuffers input, output;
        input.numChannels = output.numChannels = 2;
        input.channelBuffers32 = pointers;
        output.channelBuffers32 = pointers + 2;
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;
        data.inputParameterChanges = &changes;
        data.outputParameterChanges = &outputChanges;
        if (s.instance->process (data) != kResultOk)
            return false;
        // Only the two output channels are checked, and any NaN or infinity fails the play.
        for (int c = 2; c < 4; ++c)
            for (const float sample : channels[c])
                if (!std::isfinite (sample))
                    return false;
        return true;
    }

    juce::MemoryBlock save (int slot) override
    {
        auto& s = slots[slot];
        // An empty slot saves as an empty block.
        return s.instance != nullptr ? s.instance->getState() : juce::MemoryBlock();
    }

    /** As hosts restore: the component's state, then the controller told of it (JUCE's answers what the
        SDK's base class does, not implemented, having read the values from the processor). */
    bool restore (int slot, const juce::MemoryBlock& chunk) override
    {
        auto& s = slots[slot];
        if (s.instance == nullptr || !s.instance->setState (chunk))
            return false;
        testhost::ComponentStateStream stream (chunk);
        s.instance->getController().setComponentState (&stream);
        return true;
    }

    /** The first editor's frame serves the run loop of both. */
    bool openEditor (int slot) override
    {
        auto& s = slots[slot];
        // A later slot's editor needs slot 0's frame, which is passed in to serve its run loop.
        if (s.instance == nullptr || (slot > 0 && slots[0].frame == nullptr))
            return false;
        s.frame = std::make_unique<EditorFrame> (slot > 0 ? slots[0].frame.get() : nullptr);
        return s.frame->open (s.instance->getController());
    }

    bool isShowingEditor (int slot) override
    {
        return slots[slot].frame != nullptr && slots[slot].frame->isShowingEditor();
    }

    unsigned long hostWindow (int slot) override
    {
        return slots[slot].frame != nullptr ? slots[slot].frame->getWindowId() : 0;
    }

    void serve() override
    {
        // Pumps slot 0's frame for 2 ms per call; it does nothing while no first editor is open.
        if (slots[0].frame != nullptr)
            slots[0].frame->serve (std::chrono::milliseconds (2));
    }

    void closeEditors() override
    {
        // The frame serving the run loop goes last.
        for (int slot = numSlots - 1; slot >= 0; --slot)
            slots[slot].frame.reset();
    }

private:
    struct Slot
    {
        std::unique_ptr<RawInstance> instance;
        Vst::ParamID gain = 0;
        bool prepared = false;
        std::unique_ptr<EditorFrame> frame;
    };

    const PluginModule& module;
    ComponentHandler handler; // outlives every instance
    // numSlots comes from HostWaitHost. Every slot starts empty and unprepared.
    Slot slots[numSlots];
};
} // namespace

bool runHostWaitRow (const PluginModule& module, const std::string& row, const std::string& snapshotTool)
{
    // When the row returns, the host's destructor closes the editors and then disposes every slot.
    Vst3Host host (module);
    return testhost::runHostWaitRow (host, "vst3", row, snapshotTool);
}

std::string hostWaitRowNames()
{
    return testhost::hostWaitRowNames ("vst3");
}
} // namespace vst3caller
