// Preset files named in a project. A host has no way of its own to make the plug-in save or load a
// preset (that is the editor's job); what reaches the plug-in through the host is the instance's
// preset path inside its saved state. Restoring a state that names a preset must keep the path and
// change no value, and a path naming a file that is no preset (hostile, huge, a pipe, a folder) must
// leave the instance running and unchanged.
#include "FaultLimit.h"
#include "PluginChunk.h"
#include "TestHost.h"

#include <future>
#include <sys/stat.h>
#include <thread>

namespace testhost
{
namespace
{
const char* const notCarried[] = {"PreN", "PoSi", "ZGrp", "PCCo", "PiRe"};

bool carried (int id)
{
    for (auto* code : notCarried)
        if (fourCC (code) == id)
            return false;
    return true;
}

/** A preset file as the format describes it, written here with JUCE's zlib and XML classes. */
juce::MemoryBlock presetFile (const Block& instanceBlock, const juce::String& instrument)
{
    juce::MemoryOutputStream data;
    Block values;
    for (const auto& entry : instanceBlock)
        if (carried (entry.first))
            values.push_back (entry);
    data.writeInt ((int) values.size());
    for (const auto& [id, value] : values)
    {
        data.writeInt (id);
        value.writeToStream (data);
    }

    juce::XmlElement element ("Preset");
    element.setAttribute ("PresetData", data.getMemoryBlock().toBase64Encoding());
    element.setAttribute ("Instrument", instrument);
    element.setAttribute ("Library", "Test host");
    element.setAttribute ("Microphone-Position", "Close");

    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream deflater (out);
        element.writeTo (deflater, juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }
    return out.getMemoryBlock();
}

juce::MemoryBlock deflated (const juce::String& text)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream deflater (out);
        deflater << text;
    }
    return out.getMemoryBlock();
}

juce::MemoryBlock deflatedZeros (size_t numBytes)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream deflater (out);
        const juce::HeapBlock<char> zeros (65536, true);
        for (size_t done = 0; done < numBytes; done += 65536)
            deflater.write (zeros, 65536);
    }
    return out.getMemoryBlock();
}

Block instanceBlockOf (const juce::MemoryBlock& chunk)
{
    Block instanceBlock, groupBlock;
    juce::MemoryBlock rest;
    splitChunk (chunk, instanceBlock, groupBlock, rest);
    return instanceBlock;
}

/** Restores a state; a restore that does not come back (the plug-in's message thread stuck reading a
    file) ends the run with a failure instead of hanging it. The host restores on its message thread, so
    the watch runs beside it. */
void restoreOrGiveUp (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state,
                      const juce::String& what)
{
    std::promise<void> finished;
    std::thread watchdog (
        [&what, done = finished.get_future()]
        {
            if (readyWithin (done, std::chrono::seconds (30)))
                return;
            std::cout << "FAIL: " << what << ": the restore did not come back" << std::endl;
            std::_Exit (1);
        });
    instance.setStateInformation (state.getData(), (int) state.getSize());
    finished.set_value();
    watchdog.join();
}

/** Plays on in real time, as a host does, while the plug-in's message thread follows the restored path
    (it looks every 100 ms). Pacing, not a wait: the host cannot see that look, as no value changes. */
void processFor (juce::AudioPluginInstance& instance, int milliseconds)
{
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        block.clear();
        instance.processBlock (block, midi);
        juce::Thread::sleep (5);
    }
}
} // namespace

static void runPresetChecks (Host& host, const juce::PluginDescription& description,
                             const juce::String& formatName, const Options&)
{
    const juce::String tag = "[" + formatName + "] presets:";
    const juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    folder.createDirectory();

    auto source = host.create (description, 48000.0, 256);
    auto target = host.create (description, 48000.0, 256);
    check (source != nullptr && target != nullptr, tag + " two instances load");
    if (source == nullptr || target == nullptr)
        return;
    source->prepareToPlay (48000.0, 256);
    target->prepareToPlay (48000.0, 256);

    // The source instance's values, as the preset it would save holds them.
    const auto sourceHostState = getState (*source);
    Block sourceInstance, sourceGroup;
    juce::MemoryBlock rest;
    check (splitChunk (pluginChunk (sourceHostState), sourceInstance, sourceGroup, rest),
           tag + " source state read");
    setBlockValue (sourceInstance, fourCC ("PiNa"), "Preset source");
    setBlockValue (sourceInstance, fourCC ("PiMu"), true);
    const auto presetPath = folder.getChildFile ("Source.zol2preset");
    const auto presetBytes = presetFile (sourceInstance, "Violin");
    presetPath.replaceWithData (presetBytes.getData(), presetBytes.getSize());

    // The target's project names that preset.
    const auto targetHostState = getState (*target);
    Block targetInstance, targetGroup;
    check (splitChunk (pluginChunk (targetHostState), targetInstance, targetGroup, rest),
           tag + " target state read");
    setBlockValue (targetInstance, fourCC ("PreN"), presetPath.getFullPathName());
    setBlockValue (targetInstance, fourCC ("PiNa"), "Target");
    const auto namingState = withPluginChunk (targetHostState, joinChunk (targetInstance, targetGroup, rest));
    restoreOrGiveUp (*target, namingState, tag + " preset named");
    processFor (*target, 400);

    const auto afterFollowUp = instanceBlockOf (pluginChunk (getState (*target)));
    check (blockValue (afterFollowUp, fourCC ("PreN")).toString() == presetPath.getFullPathName(),
           tag + " the restored preset path is kept");
    check (blockValue (afterFollowUp, fourCC ("PiNa")).toString() == "Target"
               && !(bool) blockValue (afterFollowUp, fourCC ("PiMu")),
           tag + " naming a preset in a project changes no value");

    // Paths a project may name that hold no preset.
    const auto fifo = folder.getChildFile ("Pipe.zol2preset");
    const bool haveFifo = mkfifo (fifo.getFullPathName().toRawUTF8(), 0600) == 0;
    check (haveFifo, tag + " a named pipe to offer");
    folder.getChildFile ("Folder.zol2preset").createDirectory();

    const std::pair<const char*, juce::MemoryBlock> hostile[] = {
        {"Bomb.zol2preset", deflatedZeros (64 * 1024 * 1024)},
        {"Huge.zol2preset", deflated ("<Preset PresetData=\"2000000000.AAAA\" Instrument=\"x\"/>")},
        {"Negative.zol2preset", deflated ("<Preset PresetData=\"-1.AAAA\"/>")},
        {"Nested.zol2preset", deflated (juce::String::repeatedString ("<a>", 200000))},
        {"Entities.zol2preset",
         deflated ("<!DOCTYPE P [<!ENTITY a \"&a;&a;\">]><P PresetData=\"0.\" I=\"&a;\"/>")},
        {"Garbage.zol2preset", juce::MemoryBlock ("\x78\x9c\xff\xff\xff\xff", 6)},
    };
    juce::StringArray paths{
        fifo.getFullPathName(), folder.getChildFile ("Folder.zol2preset").getFullPathName(),
        folder.getChildFile ("Missing.zol2preset").getFullPathName(), "relative.zol2preset"};
    for (const auto& [name, bytes] : hostile)
    {
        const auto f = folder.getChildFile (name);
        f.replaceWithData (bytes.getData(), bytes.getSize());
        paths.add (f.getFullPathName());
    }

    for (const auto& path : paths)
    {
        const juce::String what =
            tag + " a project naming " + juce::File::createFileWithoutCheckingPath (path).getFileName();
        setBlockValue (targetInstance, fourCC ("PreN"), path);
        const auto state = withPluginChunk (targetHostState, joinChunk (targetInstance, targetGroup, rest));
        restoreOrGiveUp (*target, state, what);
        processFor (*target, 250);
        // A second restore needs the plug-in's message thread: it fails to come back if the file hung it.
        restoreOrGiveUp (*target, state, what);
        const auto block = instanceBlockOf (pluginChunk (getState (*target)));
        check (blockValue (block, fourCC ("PreN")).toString() == path
                   && blockValue (block, fourCC ("PiNa")).toString() == "Target",
               what + " keeps running with its values unchanged");
    }

    if (haveFifo)
        fifo.deleteFile();
    source->releaseResources();
    target->releaseResources();
}

static const CheckRegistration registration (60, "presets", runPresetChecks);
} // namespace testhost
