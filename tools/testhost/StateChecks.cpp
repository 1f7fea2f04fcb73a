// Projects keep every group's room, microphones and mixer in the states of the instances that use the
// group: save several instances in different groups, close them all (the server goes with the last),
// open new ones, restore, and every instance and group value must come back byte for byte.
#include "PluginChunk.h"
#include "TestHost.h"

namespace testhost
{
namespace
{
/** The instance's state with its group, name and its group's seating plan changed. */
juce::MemoryBlock editedState (juce::AudioPluginInstance& instance, int group, const juce::String& name,
                               int seating)
{
    const auto hostState = getState (instance);
    Block instanceBlock, groupBlock;
    juce::MemoryBlock rest;
    if (!splitChunk (pluginChunk (hostState), instanceBlock, groupBlock, rest))
        return {};
    setBlockValue (instanceBlock, fourCC ("ZGrp"), group);
    setBlockValue (instanceBlock, fourCC ("PiNa"), name);
    setBlockValue (groupBlock, fourCC ("Seat"), seating);
    return withPluginChunk (hostState, joinChunk (instanceBlock, groupBlock, rest));
}

std::vector<std::unique_ptr<juce::AudioPluginInstance>>
openInstances (Host& host, const juce::PluginDescription& d, int count)
{
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < count; ++i)
        if (auto instance = host.create (d, 48000.0, 256))
        {
            instance->prepareToPlay (48000.0, 256);
            instances.push_back (std::move (instance));
        }
    return instances;
}

void restore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    instance.setStateInformation (state.getData(), (int) state.getSize());
}
} // namespace

static void runStateChecks (Host& host, const juce::PluginDescription& description,
                            const juce::String& formatName, const Options&)
{
    const juce::String tag = "[" + formatName + "] project:";
    const int groups[] = {1, 3, 3, 8};
    constexpr int count = (int) std::size (groups);

    std::vector<juce::MemoryBlock> saved;
    {
        auto instances = openInstances (host, description, count);
        if ((int) instances.size() != count)
        {
            check (false, tag + " instances open");
            return;
        }
        for (int i = 0; i < count; ++i)
        {
            const auto state =
                editedState (*instances[(size_t) i], groups[i], "Track " + juce::String (i + 1), i + 2);
            check (!state.isEmpty(), tag + " instance " + juce::String (i + 1) + " state edited");
            restore (*instances[(size_t) i], state);
        }
        for (auto& instance : instances)
            saved.push_back (pluginChunk (getState (*instance)));
    } // every instance closes here

    for (int i = 0; i < count; ++i)
    {
        Block instanceBlock, groupBlock;
        juce::MemoryBlock rest;
        const bool split = splitChunk (saved[(size_t) i], instanceBlock, groupBlock, rest);
        check (split && instanceBlock.size() == 22 && groupBlock.size() == 9,
               tag + " instance " + juce::String (i + 1) + " saved 22 instance and 9 group values");
    }
    // Each group kept the seating plan of the last chunk restored into it; groups 1, 3 and 8 differ.
    const auto seatingOf = [] (const juce::MemoryBlock& chunk)
    {
        Block instanceBlock, groupBlock;
        juce::MemoryBlock rest;
        splitChunk (chunk, instanceBlock, groupBlock, rest);
        for (const auto& [id, value] : groupBlock)
            if (id == fourCC ("Seat"))
                return (int) value;
        return -1;
    };
    check (seatingOf (saved[0]) == 2 && seatingOf (saved[1]) == 4 && seatingOf (saved[2]) == 4
               && seatingOf (saved[3]) == 5,
           tag + " each group holds the seating plan last restored into it");

    auto reopened = openInstances (host, description, count);
    if ((int) reopened.size() != count)
    {
        check (false, tag + " instances reopen");
        return;
    }
    // Hosts restore from the saved host states; rebuild them around the saved chunks.
    for (int i = 0; i < count; ++i)
        restore (*reopened[(size_t) i],
                 withPluginChunk (getState (*reopened[(size_t) i]), saved[(size_t) i]));

    for (int i = 0; i < count; ++i)
    {
        const auto restored = pluginChunk (getState (*reopened[(size_t) i]));
        const auto& expected = saved[(size_t) i];
        check (restored == expected, tag + " instance " + juce::String (i + 1) + " (group "
                                         + juce::String (groups[i])
                                         + ") restores its instance and group values byte for byte");
    }
}

static const CheckRegistration registration (30, "project state", runStateChecks);
} // namespace testhost
