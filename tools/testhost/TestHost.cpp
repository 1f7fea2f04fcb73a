// A headless host that loads the built plug-in bundles the way a DAW does (several instances of each
// format in one process), drives them and checks what a host sees. Prints PASS/FAIL lines and ends
// with "N passed, N failed"; the exit code is non-zero when anything failed.

#include "TestHost.h"

#include <algorithm>

namespace testhost
{
// Printed after an unknown option; parse does not read this list, so a new option has to be added
// both here and to parse's chain of keys.
static juce::StringArray supportedArgs()
{
    return {"--vst3",
            "--lv2",
            "--uri",
            "--only",
            "--checks",
            "--instances",
            "--long",
            "--list",
            "--jalv-state",
            "--render-state",
            "--write-impulse-response",
            "--session",
            "--damaged-scene"};
}

// Walks argv from index 1 in key/value pairs. The flags --long and --list take no value, so they
// step back one and the loop's += 2 lands on the next key. For example, with "prog --long --lv2
// X", i=1 reads --long and drops to 0, then i=2 reads --lv2 with value X. An unknown key still
// uses up the word after it as its value.
Options Options::parse (int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; i += 2)
    {
        const juce::String key (argv[i]);
        if (key == "--long" || key == "--list")
        {
            (key == "--long" ? o.longRun : o.list) = true;
            // Undoes one of the two steps the loop takes, so the word right after the flag is read
            // as a key.
            --i; // a flag without a value
            continue;
        }
        // A key in last place has no value: parsing stops there and returns what was read so far.
        if (i + 1 >= argc)
        {
            std::cerr << "option " << key << " needs a value\n";
            break;
        }
        const juce::String value (argv[i + 1]);
        // A key given twice keeps its later value; --instances is clamped to at least 1, so "abc"
        // (read as 0) gives 1.
        if (key == "--vst3")
            o.vst3Bundle = value;
        else if (key == "--lv2")
            o.lv2Folder = value;
        else if (key == "--uri")
            o.lv2Uri = value;
        else if (key == "--jalv-state")
            o.jalvStateFolder = value;
        else if (key == "--render-state")
            o.renderStateFile = value;
        else if (key == "--write-impulse-response")
            o.impulseResponseFile = value;
        else if (key == "--session")
            o.sessionGroups = value;
        else if (key == "--damaged-scene")
            o.damagedScene = value;
        else if (key == "--only")
            o.only = value;
        else if (key == "--checks")
            o.checks = value;
        else if (key == "--instances")
            o.numInstances = juce::jmax (1, value.getIntValue());
        else
            std::cerr << "unknown option " << key << " (known: " << supportedArgs().joinIntoString (" ")
                      << ")\n";
    }
    return o;
}

// The format manager owns both formats; find and runAll look them up by their names "VST3" and
// "LV2".
Host::Host()
{
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());
}

// Linear search by format name; null when no registered format has that name, which find turns
// into an empty result.
juce::AudioPluginFormat* Host::getFormat (const juce::String& name) const
{
    for (auto* f : formats.getFormats())
        if (f->getName() == name)
            return f;
    return nullptr;
}

juce::OwnedArray<juce::PluginDescription> Host::find (const juce::String& formatName, const Options& options)
{
    juce::OwnedArray<juce::PluginDescription> found;
    auto* format = getFormat (formatName);
    if (format == nullptr)
        return found;

    // Any other name that getFormat resolved here is LV2: it registers its folder's bundles first,
    // then the description is looked up by URI.
    if (formatName == "VST3")
    {
        format->findAllTypesForFile (found, options.vst3Bundle);
    }
    else
    {
        // JUCE's LV2 host does not read LV2_PATH; searching the folder loads its bundles.
        format->searchPathsForPlugins (juce::FileSearchPath (options.lv2Folder), false, false);
        format->findAllTypesForFile (found, options.lv2Uri);
    }
    return found;
}

// On failure this prints the format's error and returns null, so every caller has to test the
// result.
std::unique_ptr<juce::AudioPluginInstance> Host::create (const juce::PluginDescription& description,
                                                         double rate, int blockSize)
{
    juce::String error;
    auto instance = formats.createPluginInstance (description, rate, blockSize, error);
    if (instance == nullptr)
        std::cout << "  could not create " << description.name << ": " << error << std::endl;
    return instance;
}

// Only input bus 0 is changed, to the canonical set for that count (1 mono, 2 stereo). Returns
// false when there is no input bus or the plug-in refuses the layout.
bool setInputChannels (juce::AudioPluginInstance& instance, int numInputs)
{
    auto layout = instance.getBusesLayout();
    if (layout.inputBuses.isEmpty())
        return false;
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (numInputs);
    return instance.setBusesLayout (layout);
}

// nextFloat is in [0, 1), so both channels hold uniform noise in [-0.5, 0.5). The same seed gives
// the same signal, so two renders can be compared.
juce::AudioBuffer<float> makeTestSignal (int numSamples, int seed)
{
    juce::AudioBuffer<float> signal (2, numSamples);
    juce::Random random (seed);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            signal.setSample (ch, i, random.nextFloat() - 0.5f);
    return signal;
}

// Output is always two channels. numInputs must be at most 2 and at most the input's channel
// count, because block has two channels. Input channels past numInputs stay zero. A length that is
// not a multiple of the block size ends in a shorter block: 1000 samples at 256 give 256, 256, 256
// and 232.
juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                                 int numInputs, int blockSize)
{
    const int numSamples = input.getNumSamples();
    juce::AudioBuffer<float> output (2, numSamples);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int n = juce::jmin (blockSize, numSamples - start);
        // avoidReallocating keeps the buffer's storage when the last block shrinks; it is cleared
        // next because the old samples are not cleared.
        block.setSize (2, n, false, false, true);
        block.clear();
        for (int ch = 0; ch < numInputs; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);
        instance.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }
    return output;
}

// The expected value is zero for the first delay samples. With delay 3 and gain 0.5, output[5] is
// compared with input[2] * 0.5. The strict > keeps the first index of the largest error, and
// worstIndex stays -1 when every error is zero.
DelayMatch compareDelayed (const juce::AudioBuffer<float>& input, int inputChannel,
                           const juce::AudioBuffer<float>& output, int outputChannel, int delay, float gain)
{
    DelayMatch result;
    for (int i = 0; i < output.getNumSamples(); ++i)
    {
        const float expected = i >= delay ? input.getSample (inputChannel, i - delay) * gain : 0.0f;
        const float error = std::abs (output.getSample (outputChannel, i) - expected);
        if (error > result.maxError)
        {
            result.maxError = error;
            result.worstIndex = i;
        }
    }
    return result;
}

juce::MemoryBlock getState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

// Drops only the parameter the instance reports as its bypass; when that is null, every parameter
// is kept.
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> own;
    for (auto* p : instance.getParameters())
        if (instance.getBypassParameter() != p)
            own.add (p);
    return own;
}

// Names are read at most 64 characters long, so a longer name can never match; the first match
// wins.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}

namespace
{
struct Registered
{
    int order;
    std::string name;
    CheckFunction function;
    bool onlyWhenNamed;
    bool operator<(const Registered& other) const
    {
        return std::tie (order, name) < std::tie (other.order, other.name);
    }
};

// A function-local static is built on first use, so the static CheckRegistration objects of other
// files can register whatever order they are initialised in.
std::vector<Registered>& registry()
{
    static std::vector<Registered> registered;
    return registered;
}
} // namespace

// Re-sorting on every registration keeps the registry ordered by order, then name, before runAll
// reads it. Two groups with the same name are both kept.
CheckRegistration::CheckRegistration (int order, const char* name, CheckFunction function, bool onlyWhenNamed)
{
    auto& all = registry();
    all.push_back ({order, name, function, onlyWhenNamed});
    std::sort (all.begin(), all.end());
}

void listChecks (std::ostream& out)
{
    for (const auto& registered : registry())
        out << registered.name << (registered.onlyWhenNamed ? " (only when named)" : "") << "\n";
}

// An empty --checks means every plain group, and an empty --only means both formats. Both errors
// are written before returning, so one run reports each of them.
bool optionsNameKnownChecks (const Options& options, std::ostream& errors)
{
    // A misspelt name would otherwise run nothing and pass.
    const bool knownChecks =
        options.checks.isEmpty()
        || std::any_of (registry().begin(), registry().end(),
                        [&] (const Registered& r) { return options.checks == juce::String (r.name); });
    const bool knownFormat = options.only.isEmpty() || options.only == "VST3" || options.only == "LV2";
    if (!knownChecks)
        errors << "no group of checks is named \"" << options.checks << "\" (see --list)\n";
    if (!knownFormat)
        errors << "--only takes VST3 or LV2, not \"" << options.only << "\"\n";
    return knownChecks && knownFormat;
}

// Each format gets its own Host and format manager. With no --checks, every group runs except
// those marked only when named; with --checks, only the group of that name runs, marked or not.
// The exit code is 1 when any check failed in either format.
int runAll (const Options& options)
{
    for (const auto& formatName : {juce::String ("VST3"), juce::String ("LV2")})
    {
        if (options.only.isNotEmpty() && options.only != formatName)
            continue;

        Host host;
        const auto found = host.find (formatName, options);
        check (found.size() == 1,
               "[" + formatName + "] plug-in found once (" + juce::String (found.size()) + ")");
        // Several descriptions fail the check above but still run the groups on the first one;
        // none skips the format.
        if (found.isEmpty())
            continue;

        for (const auto& registered : registry())
            if (options.checks.isEmpty() ? !registered.onlyWhenNamed
                                         : options.checks == juce::String (registered.name))
                registered.function (host, *found[0], formatName, options);
    }

    std::cout << numPassedChecks() << " passed, " << numFailedChecks() << " failed" << std::endl;
    return numFailedChecks() == 0 ? 0 : 1;
}
} // namespace testhost
