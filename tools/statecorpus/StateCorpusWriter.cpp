// Writes the two made (not found) damaged state chunks of tests/fuzz/state-corpus: a new instance's state
// with its group's output level at 1000 dB, and one with the first microphone mixer channel's pan a
// subnormal float. Both once played Inf or NaN; the unit tests and the test host restore them. Run by
// hand when the chunk layout changes, then commit what it writes:
//   build/tools/statecorpus/lumaris_state_corpus tests/fuzz/state-corpus
#include "DispatchMessages.h"
#include "PluginChunk.h"
#include "TemporaryHome.h"
#include "framework/PluginParameters.h"
#include "processor/ZolAudioProcessor.h"
#include "processor/ZolGlobalProcessor.h"
#include "parameters/ZolPluginParameters.h"
#include "scene/MicrophoneMixerParameters.h"

#include <iostream>

namespace
{
bool write (const juce::File& file, const juce::MemoryBlock& bytes)
{
    if (file.replaceWithData (bytes.getData(), bytes.getSize()))
        return true;
    std::cerr << "cannot write " << file.getFullPathName() << "\n";
    return false;
}

int run (const juce::File& folder)
{
    std::unique_ptr<ZolAudioProcessor> processor (ZolAudioProcessor::createInstance());
    processor->prepareToPlay (48000.0, 256);
    const int group = ZOL::PluginInstance::validGroupNumber (
        processor->getInstanceParameters().getValue<int> (ZOL::PluginInstance::Group));
    auto& groupParameters = *ZolGlobalProcessor::getInstance()->getGroupParameters (group);

    // The group's mixer gets one channel per capsule of the default array when its scene first renders.
    MicrophoneMixerParameters mixer;
    const bool rendered = dispatchMessagesUntil (
        [&]
        {
            mixer.readFromPluginParameters (groupParameters);
            return mixer.channels.size() == 2;
        });
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    processor->releaseResources();

    testhost::Block instanceBlock, groupBlock;
    juce::MemoryBlock rest;
    if (!rendered || !testhost::splitChunk (state, instanceBlock, groupBlock, rest))
    {
        std::cerr << "the new instance's state has no mixer of two channels, or does not split\n";
        return 1;
    }

    auto loud = groupBlock;
    testhost::setBlockValue (loud, ZOL::Global::OutputGain.id, 1000.0);

    // The stored channel as bytes: the pan's bit pattern 0x00000123, which the reader flushes to zero.
    auto channel = *mixer.channels[0].toVar().getBinaryData();
    const juce::uint32 subnormalPan = 0x00000123;
    channel.copyFrom (&subnormalPan, 4, 4);
    auto panned = groupBlock;
    testhost::setBlockValue (
        panned, ZOL::MicrophoneMixer::Parameters.id,
        juce::var (juce::Array<juce::var>{juce::var (channel), mixer.channels[1].toVar()}));

    const bool ok = folder.createDirectory()
                    && write (folder.getChildFile ("nonfinite-group-output-gain-1000db"),
                              testhost::joinChunk (instanceBlock, loud, rest))
                    && write (folder.getChildFile ("nonfinite-mixer-pan-subnormal"),
                              testhost::joinChunk (instanceBlock, panned, rest));
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr
            << "usage: lumaris_state_corpus FOLDER   (the kept chunks live in tests/fuzz/state-corpus)\n";
        return 2;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // A new instance reads and writes its settings under the home folder: never the user's.
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    return run (folder);
}
