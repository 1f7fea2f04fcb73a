// Damaged projects never break the host. The byte recipes of tests/DamagedSceneRecipes.h (scenes of more
// sources and capsules than any real one, a routing of 16384 x 16384 levels, capsule and array axes of
// length 1e4, editor sizes no window can have) are set through each format's own state call, as a host
// restores a project, and noise is rendered in real time: the restore and two seconds of audio take at
// most 15 s of wall time and 1 GB of memory, every sample is finite, and the output is no louder than
// the same scene undamaged.
//
// `--damaged-scene NAME` plays one recipe (NAME.undamaged its twin) and prints its figures, for a
// measurement of one case per process (under /usr/bin/time -v, say); `--damaged-scene list` names them.
#include "DamagedSceneRecipes.h"
#include "PluginChunk.h"
#include "RealTimeNoise.h"
#include "TestHost.h"

namespace testhost
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr double audioSeconds = 2.0;
constexpr double wallLimitSeconds = 15.0;
constexpr juce::int64 memoryLimitBytes = (juce::int64) 1 << 30;
/** For the noise's own spread between two scenes. */
constexpr double loudnessToleranceDb = 0.5;

struct Played
{
    bool loaded = false;
    double restoreSeconds = 0.0;
    RenderedNoise rendered;
    juce::int64 peakBytes = 0, growthBytes = 0;
};

Played play (Host& host, const juce::PluginDescription& description, const juce::MemoryBlock& chunk)
{
    Played played;
    auto instance = host.create (description, rate, blockSize);
    if (instance == nullptr)
        return played;
    instance->prepareToPlay (rate, blockSize);
    const auto state = withPluginChunk (getState (*instance), chunk);
    if (state.isEmpty())
        return played;

    resetPeakResident();
    const auto residentBefore = residentBytes();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    instance->setStateInformation (state.getData(), (int) state.getSize());
    played.restoreSeconds = (juce::Time::getMillisecondCounterHiRes() - start) * 0.001;
    played.rendered = renderNoiseInRealTime (*instance, rate, blockSize, audioSeconds, blockSize);
    played.peakBytes = peakResidentBytes();
    played.growthBytes = played.peakBytes - residentBefore;
    played.loaded = true;
    instance->releaseResources();
    return played;
}

juce::String figures (const Played& p)
{
    const auto dB = [] (double gain)
    { return juce::String (juce::Decibels::gainToDecibels (gain, -200.0), 1); };
    return "restore " + juce::String (p.restoreSeconds * 1000.0, 1) + " ms, " + juce::String (audioSeconds, 1)
           + " s of audio in " + juce::String (p.rendered.wallSeconds, 2) + " s, "
           + juce::String (p.rendered.health.nonFinite) + " non-finite, peak " + dB (p.rendered.health.peak)
           + " dBFS, level " + juce::String (p.rendered.lastSecondDb(), 1) + " dBFS, peak memory "
           + juce::String ((double) p.peakBytes / (1 << 20), 0) + " MB (+"
           + juce::String ((double) p.growthBytes / (1 << 20), 0) + " MB)";
}
} // namespace

static void runDamagedSceneChecks (Host& host, const juce::PluginDescription& description,
                                   const juce::String& formatName, const Options&)
{
    for (const auto& recipe : DamagedSceneRecipes::all())
    {
        const juce::String what =
            "[" + formatName + "] damaged scene " + recipe.name + " (" + recipe.what + ")";
        const auto undamaged = play (host, description, recipe.undamaged);
        const auto damaged = play (host, description, recipe.damaged);
        if (!undamaged.loaded || !damaged.loaded)
        {
            check (false, what + ": instance and state");
            continue;
        }
        check (damaged.restoreSeconds + damaged.rendered.wallSeconds < wallLimitSeconds
                   && damaged.growthBytes < memoryLimitBytes,
               what + ": loads and plays within 15 s and 1 GB (" + figures (damaged) + ")");
        check (damaged.rendered.health.clean() && damaged.rendered.health.peak > 0.0f
                   && damaged.rendered.lastSecondDb()
                          <= undamaged.rendered.lastSecondDb() + loudnessToleranceDb,
               what + ": plays finite and not subnormal, no louder than the scene undamaged (level "
                   + juce::String (damaged.rendered.lastSecondDb(), 1) + " dBFS, undamaged "
                   + juce::String (undamaged.rendered.lastSecondDb(), 1) + " dBFS)");
    }
}

static const CheckRegistration registration (76, "damaged scenes", runDamagedSceneChecks);

int playDamagedScene (const Options& options)
{
    const auto recipes = DamagedSceneRecipes::all();
    const auto name = options.damagedScene.upToFirstOccurrenceOf (".undamaged", false, false);
    const bool twin = options.damagedScene.endsWith (".undamaged");
    const auto recipe =
        std::find_if (recipes.begin(), recipes.end(), [&] (const auto& r) { return name == r.name; });
    if (recipe == recipes.end())
    {
        for (const auto& r : recipes)
            std::cout << r.name << "\t" << r.what << "\n";
        return options.damagedScene == "list" ? 0 : 2;
    }

    Host host;
    int failures = 0;
    for (const juce::String format : {"VST3", "LV2"})
    {
        if (options.only.isNotEmpty() && options.only != format)
            continue;
        const auto found = host.find (format, options);
        const auto played =
            found.isEmpty() ? Played() : play (host, *found[0], twin ? recipe->undamaged : recipe->damaged);
        std::cout << format << " " << options.damagedScene << ": "
                  << (played.loaded ? figures (played) : juce::String ("not loaded")) << std::endl;
        failures += played.loaded ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
} // namespace testhost
