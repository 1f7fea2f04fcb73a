// What a host sees of the five automatable parameters, and that its writes reach the instance.
#include "DispatchMessages.h"
#include "PluginChunk.h"
#include "TestHost.h"

#include <cmath>

namespace testhost
{
namespace
{
struct Expected
{
    const char* id;
    const char* name;
    const char* unit;
    double minimum, maximum, skew;
};

// Written out here from the plug-in's documentation, not read from its code.
const Expected expectedParameters[] = {
    {"GoLR", "GainOffset LR", "db", -20.0, 20.0, 1.0},
    {"DoLR", "DelayOffset LR", "ms", -15.0, 15.0, 1.0},
    {"DSLe", "DirectSignal Level", "db", -100.0, 12.0, (double) 2.2f},
    {"ERLe", "Early Reflections Level", "db", -100.0, 12.0, (double) 2.2f},
    {"PiOG", "Output Gain", "db", -100.0, 12.0, (double) 2.2f},
};

double plainOf (const Expected& e, double n)
{
    return e.minimum + (e.maximum - e.minimum) * std::pow (n, 1.0 / e.skew);
}

float normalisedOf (const Expected& e, double plain)
{
    return (float) std::pow ((plain - e.minimum) / (e.maximum - e.minimum), e.skew);
}

juce::uint32 vst3Id (const char* code)
{
    juce::uint32 hash = 0; // JUCE's String::hashCode, top bit cleared
    for (auto* c = code; *c != 0; ++c)
        hash = 31 * hash + (juce::uint32) (juce::uint8) *c;
    return hash & 0x7fffffff;
}

/** The values of the instance block at the start of the plug-in's chunk, by identifier. */
std::map<int, juce::var> instanceValues (const juce::MemoryBlock& hostState)
{
    std::map<int, juce::var> values;
    const auto chunk = pluginChunk (hostState);
    juce::MemoryInputStream in (chunk, false);
    if (in.readInt() != stateMagic)
        return values;
    for (int i = in.readInt(); --i >= 0 && !in.isExhausted();)
    {
        const int id = in.readInt();
        values[id] = juce::var::readFromStream (in);
    }
    return values;
}

void processOneBlock (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    instance.processBlock (block, midi);
}

/** Processes blocks until the instance's state holds the plain values (host writes are handed to the
    plug-in's message thread, so they arrive a little later); false when only a fault keeps them away. */
bool waitForStateValues (juce::AudioPluginInstance& instance, const std::map<int, double>& wanted)
{
    return dispatchMessagesUntil (
        [&]
        {
            processOneBlock (instance);
            const auto values = instanceValues (getState (instance));
            bool all = true;
            for (const auto& [id, plain] : wanted)
            {
                const auto found = values.find (id);
                all = all && found != values.end() && std::abs ((double) found->second - plain) < 1.0e-4;
            }
            return all;
        });
}

} // namespace

static void runParameterChecks (Host& host, const juce::PluginDescription& description,
                                const juce::String& formatName, const Options&)
{
    const juce::String tag = "[" + formatName + "] parameters:";
    auto a = host.create (description, 48000.0, 256);
    auto b = host.create (description, 48000.0, 256);
    check (a != nullptr && b != nullptr, tag + " two instances load");
    if (a == nullptr || b == nullptr)
        return;
    a->prepareToPlay (48000.0, 256);
    b->prepareToPlay (48000.0, 256);

    const auto params = ownParameters (*a);
    check (params.size() == 5, tag + " exactly five published (" + juce::String (params.size()) + ")");
    if (params.size() != 5)
        return;

    std::map<int, juce::AudioProcessorParameter*> byIndex; // host order as the plug-in publishes it
    for (int i = 0; i < 5; ++i)
    {
        const auto& e = expectedParameters[i];
        const juce::String ptag = tag + " " + juce::String (i) + " " + e.id;
        // VST3 ids are JUCE's hash of the text id; JUCE's LV2 host lists parameters by URI, not in order.
        const auto hostId = formatName == "VST3" ? juce::String (vst3Id (e.id)) : juce::String (":") + e.id;
        juce::AudioProcessorParameter* p = nullptr;
        for (auto* candidate : params)
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (candidate))
                if (formatName == "VST3" ? hosted->getParameterID() == hostId
                                         : hosted->getParameterID().endsWith (hostId))
                    p = candidate;
        check (p != nullptr, ptag + " published with the host id " + hostId);
        if (p == nullptr)
            return;
        if (formatName == "VST3")
            check (p == params[i], ptag + " at host index " + juce::String (i));
        byIndex[i] = p;

        const float expectedDefault = normalisedOf (e, 0.0);
        check (p->getName (100) == e.name, ptag + " named \"" + p->getName (100) + "\"");
        check (std::abs (p->getDefaultValue() - expectedDefault) < 1.0e-5f,
               ptag + " default " + juce::String (p->getDefaultValue(), 7));
        check (std::abs (p->getValue() - expectedDefault) < 1.0e-5f, ptag + " starts at its default");
        check (p->isAutomatable(), ptag + " automatable");

        // LV2 carries no units or texts of its own: the host prints the normalised value.
        if (formatName == "VST3")
        {
            check (p->getLabel() == e.unit, ptag + " unit \"" + p->getLabel() + "\"");
            const auto low = juce::String (e.minimum, 1), high = juce::String (e.maximum, 1);
            check (p->getText (0.0f, 16) == low && p->getText (1.0f, 16) == high,
                   ptag + " range shown as " + p->getText (0.0f, 16) + " to " + p->getText (1.0f, 16));
            check (std::abs (p->getValueForText ("-6 " + juce::String (e.unit)) - normalisedOf (e, -6.0))
                       < 1.0e-5f,
                   ptag + " reads the text -6 " + e.unit);
        }
    }

    // Host automation reaches the instance's values, and a state round trip brings them back.
    const std::map<int, float> writes{{0, 0.25f}, {2, 0.9f}};
    std::map<int, double> wanted;
    for (const auto& [index, n] : writes)
    {
        byIndex[index]->setValueNotifyingHost (n);
        wanted[fourCC (expectedParameters[index].id)] = plainOf (expectedParameters[index], n);
    }
    check (waitForStateValues (*a, wanted), tag + " host automation changes the instance's values");

    const auto saved = getState (*a);
    b->setStateInformation (saved.getData(), (int) saved.getSize());
    check (waitForStateValues (*b, wanted), tag + " restored state holds the automated values");
    const auto restoredParams = ownParameters (*b);
    const auto indexInB = params.indexOf (byIndex[0]) >= 0; // same layout in both instances
    bool hostSeesRestored = restoredParams.size() == 5 && indexInB;
    for (const auto& [index, n] : writes)
    {
        auto* p = restoredParams[params.indexOf (byIndex[index])];
        hostSeesRestored = hostSeesRestored && std::abs (p->getValue() - n) < 1.0e-5f;
    }
    check (hostSeesRestored, tag + " the host sees the restored values");

    a->releaseResources();
    b->releaseResources();
}

static const CheckRegistration registration (20, "parameters", runParameterChecks);
} // namespace testhost
