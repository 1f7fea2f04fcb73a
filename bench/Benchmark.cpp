// Measures the plug-in as a host runs it: K instances in one process rendering on one thread, against a
// peer (a plain early-reflection plug-in a user might insert instead) at the same rate, block size and
// K, measured in the same run. Each configuration runs in a child process of its own, so that resident
// memory is measured from a clean start; every row is repeated, interleaved with the peer's, and the
// table prints medians, spreads and ratios to the peer. See docs/performance.md.
#include "BenchmarkRun.h"

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <map>

namespace bench
{
namespace
{
// Holds one command line, for the parent sweep and for each child it launches alike. The defaults
// ask for 2 scenes, 2 formats, 2 rates, 3 block sizes and 3 values of K, each measured over 3
// repeats.
struct Arguments
{
    // The plug-in's VST3 bundle, LV2 folder and URI; parse fails unless all three are given, and
    // childArguments forwards them to every child.
    testhost::Options plugin;
    // Only the first format is swept over every combination. Any later format is a cross-check
    // that configurations() keeps to 48 kHz, 128 samples and K of at most 16.
    juce::StringArray scenes{"typical", "worst"}, formats{"VST3", "LV2"};
    juce::Array<double> rates{48000.0, 96000.0};
    juce::Array<int> blockSizes{64, 128, 512}, instanceCounts{1, 16, 64};
    // Seconds of audio measured per configuration, after the warm-up; a callgrind run uses 2
    // unless --seconds is given.
    double seconds = 3.0;
    int repeats = 3;
    double referenceMs = 0.0; // child of the reference row: the steady load per block
    // child is set by --child, which only childArguments passes; paced is cleared by --unpaced;
    // withPeer is cleared by --no-peer.
    bool child = false, callgrind = false, paced = true, withPeer = true;
    juce::String peerFolder = "/usr/lib/lv2", peerUri = "urn:dragonfly:early";
    // The plug-in's FFT plans, kept from run to run (one configuration only): read, and written after the
    // run.
    juce::String wisdomFile, wisdomOutFile;
};

// Used only in the install hint that printPeerMissing prints.
constexpr const char* peerPackage = "dragonfly-reverb-lv2";

// Printed whenever parse fails, after which main exits with code 2.
void printUsage()
{
    std::cerr
        << "usage: lumaris_bench --vst3 <bundle> --lv2 <folder> --uri <uri> [--scene typical|worst|peer]\n"
           "       [--format VST3|LV2] [--rate 48000,96000] [--block 64,128,512] [--instances 1,16,64]\n"
           "       [--seconds S] [--repeats R] [--peer-lv2 <folder>] [--peer-uri <uri>] [--no-peer]\n"
           "       [--callgrind] [--fftw-wisdom <file>] [--fftw-wisdom-out <file>]\n"
           "Without a choice every scene, rate, block size (64, 128, 512) and K = 1, 16, 64 are measured\n"
           "on the VST3 (rates, block sizes and K take comma-separated lists),\n"
           "with the LV2 measured at 48 kHz and 128-sample blocks as a cross-check; each configuration\n"
           "is measured R times (default 3), interleaved with the peer (default urn:dragonfly:early\n"
           "from /usr/lib/lv2) at the same rate, block size and K. --callgrind renders one\n"
           "configuration (default: worst, 48 kHz, 128, K = 1, 2 s) in this process. --fftw-wisdom\n"
           "makes the plug-in's FFT plans those kept in the file, so that instruction counts compare\n"
           "exactly from run to run; --fftw-wisdom-out writes the plans after the run, those measured\n"
           "in it added. Both need the VST3's test build, whose seams reach the FFTW inside it.\n";
}

/** A comma-separated list of positive numbers, e.g. "128,512"; false (and no change) if any is not. */
template <typename Number>
bool parseList (const juce::String& text, juce::Array<Number>& values)
{
    // Items are gathered in a local list, so a bad item leaves values untouched. For example,
    // "128,x" parses "x" as 0 and fails, and the defaults stay.
    juce::Array<Number> parsed;
    // An empty text gives no items and is caught by the isEmpty check below.
    for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
    {
        const double v = item.trim().getDoubleValue();
        // Written as !(v > 0.0) so that zero, negatives and NaN are all refused.
        if (!(v > 0.0))
            return false;
        // For int lists the cast drops any fraction, so "128.7" becomes 128.
        parsed.add ((Number) v);
    }
    if (parsed.isEmpty())
        return false;
    values = parsed;
    return true;
}

// Keys without a value are handled first; every other key takes the next argument as its value. An
// unknown key, a bad value or a missing value makes the parse fail, and main then prints the
// usage.
bool parse (int argc, char** argv, Arguments& a)
{
    // These record whether the user chose a value, so the callgrind defaults below do not
    // overwrite that choice.
    bool secondsGiven = false, formatGiven = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String key (argv[i]);
        // --child and --callgrind are flags: they set their field and take no value.
        if (key == "--child" || key == "--callgrind")
        {
            (key == "--child" ? a.child : a.callgrind) = true;
            continue;
        }
        if (key == "--unpaced")
        {
            a.paced = false;
            continue;
        }
        if (key == "--no-peer")
        {
            a.withPeer = false;
            continue;
        }
        // A key that needs a value but comes last fails the parse.
        if (i + 1 >= argc)
            return false;
        // Advancing i here consumes the value, so the loop does not read it again as a key.
        const juce::String value (argv[++i]);
        if (key == "--vst3")
            a.plugin.vst3Bundle = value;
        else if (key == "--lv2")
            a.plugin.lv2Folder = value;
        else if (key == "--uri")
            a.plugin.lv2Uri = value;
        else if (key == "--scene" && (value == "typical" || value == "worst" || value == "peer"))
            a.scenes = {value};
        else if (key == "--format" && (value == "VST3" || value == "LV2"))
        {
            // formatGiven keeps a callgrind run from forcing VST3 over a format the user chose.
            a.formats = {value};
            formatGiven = true;
        }
        else if (key == "--rate" && parseList (value, a.rates))
            continue;
        else if (key == "--block" && parseList (value, a.blockSizes))
            continue;
        else if (key == "--instances" && parseList (value, a.instanceCounts))
            continue;
        else if (key == "--reference" && value.getDoubleValue() > 0.0)
            a.referenceMs = value.getDoubleValue();
        else if (key == "--repeats" && value.getIntValue() > 0)
            a.repeats = value.getIntValue();
        else if (key == "--peer-lv2")
            a.peerFolder = value;
        else if (key == "--peer-uri")
            a.peerUri = value;
        else if (key == "--fftw-wisdom")
            a.wisdomFile = value;
        else if (key == "--fftw-wisdom-out")
            a.wisdomOutFile = value;
        else if (key == "--seconds" && value.getDoubleValue() > 0.0)
        {
            a.seconds = value.getDoubleValue();
            secondsGiven = true;
        }
        else
            return false;
    }
    // Each list that still holds more than one entry, whether the default or a user's list of
    // several, is cut to one value. A single value the user gave is kept.
    if (a.callgrind)
    {
        // One fixed configuration unless chosen: the instruction counts are compared run to run.
        if (a.scenes.size() > 1)
            a.scenes = {"worst"};
        // The default formats list has two entries, so it is checked through formatGiven rather
        // than its size.
        if (!formatGiven)
            a.formats = {"VST3"};
        if (a.rates.size() > 1)
            a.rates = {48000.0};
        if (a.blockSizes.size() > 1)
            a.blockSizes = {128};
        if (a.instanceCounts.size() > 1)
            a.instanceCounts = {1};
        // A callgrind run renders 2 s unless --seconds was given, whatever the sweep's default is.
        if (!secondsGiven)
            a.seconds = 2.0;
    }
    // All three are required in every mode, the child and reference runs included.
    return a.plugin.vst3Bundle.isNotEmpty() && a.plugin.lv2Folder.isNotEmpty()
           && a.plugin.lv2Uri.isNotEmpty();
}

/** A seam of the VST3's test build (src/shell/PausePoint.h) that reads or writes the FFT plans of the
    FFTW inside the library; null when the bundle's library has none. The library is loaded here, ahead
    of the host, whose own load then finds it loaded, so that plans read now are there for the first
    instance's planning. */
using WisdomSeam = int (*) (const char* file);
// Opens every .so under the bundle's Contents folder, at any depth, with RTLD_NOW | RTLD_LOCAL and
// looks the name up in each. The first library that exports the name gives the result and stays
// loaded.
WisdomSeam wisdomSeam (const juce::String& vst3Bundle, const char* name)
{
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File (vst3Bundle).getChildFile ("Contents"), true, "*.so"))
        if (auto* library = dlopen (entry.getFile().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL))
            if (auto* seam = dlsym (library, name))
                return reinterpret_cast<WisdomSeam> (seam);
    // Null when no library exports the name; main then refuses --fftw-wisdom and
    // --fftw-wisdom-out.
    return nullptr;
}

/** Whether an LV2 bundle in the folder declares the URI: the peer is installed. */
bool peerInstalled (const Arguments& a)
{
    // Not recursive and directories only: each immediate subfolder is taken to be an LV2 bundle.
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File (a.peerFolder), false, "*", juce::File::findDirectories))
    {
        const auto manifest = entry.getFile().getChildFile ("manifest.ttl");
        // The URI is matched with the angle brackets it has in Turtle, so a peerUri of "urn:x"
        // matches the text "<urn:x>" anywhere in the manifest.
        if (manifest.existsAsFile() && manifest.loadFileAsString().contains ("<" + a.peerUri + ">"))
            return true;
    }
    return false;
}

// Builds the single line a child prints for its result: "ROW" and 13 space-separated fields, read
// back by parseRow in the parent. Scene and format must therefore hold no spaces.
juce::String rowLine (const BenchmarkConfig& c, const BenchmarkResult& r)
{
    return "ROW " + c.scene + " " + c.format + " " + juce::String (c.rate) + " " + juce::String (c.blockSize)
           + " " + juce::String (c.numInstances) + " " + juce::String (r.realTimeFactor, 6) + " "
           + juce::String (r.percentileMs, 4) + " " + juce::String (r.worstMs, 4) + " "
           + juce::String (r.blockMs, 4) + " " + juce::String (r.overruns) + " "
           + juce::String (r.firstInstanceMB, 3) + " " + juce::String (r.perExtraInstanceMB, 3) + " "
           + juce::String (r.silentInstances);
}

// Reverses rowLine. Any line that does not have exactly 14 tokens beginning with ROW is refused,
// which lets measureInChild skip the child's other output. Numeric fields are not validated, and
// text that is not a number reads as 0.
bool parseRow (const juce::String& line, BenchmarkConfig& c, BenchmarkResult& r)
{
    auto t = juce::StringArray::fromTokens (line, " ", "");
    if (t.size() != 14 || t[0] != "ROW")
        return false;
    c.scene = t[1];
    c.format = t[2];
    c.rate = t[3].getDoubleValue();
    c.blockSize = t[4].getIntValue();
    c.numInstances = t[5].getIntValue();
    r.realTimeFactor = t[6].getDoubleValue();
    r.percentileMs = t[7].getDoubleValue();
    r.worstMs = t[8].getDoubleValue();
    r.blockMs = t[9].getDoubleValue();
    r.overruns = t[10].getIntValue();
    r.firstInstanceMB = t[11].getDoubleValue();
    r.perExtraInstanceMB = t[12].getDoubleValue();
    r.silentInstances = t[13].getIntValue();
    return true;
}

// One child's result, tagged with its repeat index so that it can be paired with the peer row and
// the machine row of the same repeat.
struct Row
{
    BenchmarkConfig config;
    BenchmarkResult result;
    int repeat = 0;
};

// Builds one configuration from the shared arguments plus the chosen scene, format, rate, block
// size and K.
BenchmarkConfig makeConfig (const Arguments& a, const juce::String& scene, const juce::String& format,
                            double rate, int blockSize, int k)
{
    BenchmarkConfig c;
    c.scene = scene;
    // The peer is only ever an LV2 bundle, so its scene always takes the LV2 format, whatever
    // format was passed.
    c.format = scene == BenchmarkConfig::peerScene ? "LV2" : format;
    c.rate = rate;
    c.blockSize = blockSize;
    c.numInstances = k;
    c.seconds = a.seconds;
    c.paced = a.paced;
    // Only a callgrind run renders repeatably. childArguments does not forward --callgrind, so
    // sweep children always render on the wall clock.
    c.repeatable = a.callgrind;
    c.peerFolder = a.peerFolder;
    c.peerUri = a.peerUri;
    return c;
}

/** The configurations of one repeat: all combinations on the first format, each with the peer at the
    same rate, block size and K, and the cross-check on the other formats. Odd repeats run each
    combination in the reverse order, so that neither side always goes first. */
std::vector<BenchmarkConfig> configurations (const Arguments& a, bool withPeer, int repeat = 0)
{
    std::vector<BenchmarkConfig> all;
    for (double rate : a.rates)
        for (int blockSize : a.blockSizes)
            for (int k : a.instanceCounts)
            {
                // One group shares a rate, block size and K, so the peer and our scenes are
                // measured back to back under the same machine conditions.
                std::vector<BenchmarkConfig> group;
                // The peer goes first unless the user chose --scene peer, in which case the scenes
                // loop below already adds it.
                if (withPeer && !a.scenes.contains (BenchmarkConfig::peerScene))
                    group.push_back (makeConfig (a, BenchmarkConfig::peerScene, "LV2", rate, blockSize, k));
                for (const auto& format : a.formats)
                    for (const auto& scene : a.scenes)
                    {
                        // A format counts as a cross-check only when several formats are listed
                        // and it is not the first.
                        const bool crossCheck = a.formats.size() > 1 && format != a.formats[0];
                        // With the defaults, 18 groups each hold the peer and 2 VST3 scenes, and
                        // only the groups (48 kHz, 128, K 1) and (48 kHz, 128, K 16) add the 2 LV2
                        // scenes. That gives 18 × 3 + 4 = 58 configurations per repeat.
                        if (crossCheck
                            && (scene == BenchmarkConfig::peerScene || rate != 48000.0 || blockSize != 128
                                || k > 16))
                            continue;
                        group.push_back (makeConfig (a, scene, format, rate, blockSize, k));
                    }
                // Repeat 0 runs the peer first and repeat 1 runs it last, so drift in the
                // machine's state does not favour either side.
                if (repeat % 2 == 1)
                    std::reverse (group.begin(), group.end());
                all.insert (all.end(), group.begin(), group.end());
            }
    return all;
}

// Re-runs this executable with --child and one value for each list. The child's configurations()
// then yields exactly one configuration, which main takes with front(). Repeats, callgrind and the
// wisdom files are not forwarded.
juce::StringArray childArguments (const Arguments& a, const BenchmarkConfig& c)
{
    juce::StringArray args{
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
        "--child",
        "--vst3",
        a.plugin.vst3Bundle,
        "--lv2",
        a.plugin.lv2Folder,
        "--uri",
        a.plugin.lv2Uri,
        "--peer-lv2",
        a.peerFolder,
        "--peer-uri",
        a.peerUri,
        "--scene",
        c.scene,
        "--format",
        c.format,
        "--rate",
        juce::String (c.rate),
        "--block",
        juce::String (c.blockSize),
        "--instances",
        juce::String (c.numInstances),
        "--seconds",
        juce::String (c.seconds)};
    // Only the non-default is passed on; a child is paced unless told otherwise.
    if (!c.paced)
        args.add ("--unpaced");
    return args;
}

// Matches the one configuration the late-block target judges: VST3, worst, 48 kHz, 128 samples, K
// 64. Main follows each such row with a machine reference run.
bool isManyWorst (const BenchmarkConfig& c)
{
    return c.format == "VST3" && c.scene == "worst" && c.rate == 48000.0 && c.numInstances == 64
           && c.blockSize == 128;
}

/** Runs one configuration in a child process and adds the row it prints. */
void measureInChild (const juce::StringArray& args, int repeat, std::vector<Row>& rows)
{
    juce::ChildProcess child;
    // If the child cannot be started, this is skipped and only the failure line below is printed.
    if (child.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        // Collects the child's combined stdout and stderr.
        const auto output = child.readAllProcessOutput();
        // The first ROW line wins; any later ones are ignored.
        for (const auto& line : juce::StringArray::fromLines (output))
        {
            Row row;
            if (parseRow (line.trim(), row.config, row.result))
            {
                row.repeat = repeat;
                rows.push_back (row);
                return;
            }
        }
        // Without a ROW line, the whole output is echoed so that the child's own error message is
        // seen.
        std::cout << output.trim() << std::endl;
    }
    std::cout << "  failed (exit code " << child.getExitCode() << ")" << std::endl;
}

// Compares only the five fields that identify a row, so rows from different repeats of the same
// configuration match.
bool sameConfiguration (const BenchmarkConfig& x, const BenchmarkConfig& y)
{
    return x.scene == y.scene && x.format == y.format && x.rate == y.rate && x.blockSize == y.blockSize
           && x.numInstances == y.numInstances;
}

// Median, lowest and highest of a set of values, plus how many there were; a count of 0 leaves
// every field at zero.
struct Spread
{
    double median = 0.0, low = 0.0, high = 0.0;
    int count = 0;
};

// Takes the values by copy, so sorting them leaves the caller's vector as it was.
Spread spreadOf (std::vector<double> values)
{
    Spread s;
    s.count = (int) values.size();
    if (values.empty())
        return s;
    std::sort (values.begin(), values.end());
    const size_t n = values.size();
    // An odd count takes the middle value, so {3, 1, 2} gives 2; an even count averages the two
    // middle values, so {1, 2, 3, 4} gives 2.5.
    s.median = n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    s.low = values.front();
    s.high = values.back();
    return s;
}

/** One configuration over all repeats. */
struct Summary
{
    // The configuration of the first row seen for it.
    BenchmarkConfig config;
    // Points into the rows vector, so that vector must not change while these summaries are in
    // use; main leaves it alone after summarise.
    std::vector<const Row*> runs;
    Spread realTimeFactor;
    /** Our real-time factor over the peer's measured in the same repeat at the same rate, block size
        and K; count 0 without a peer. */
    Spread peerRatio;
};

// Groups rows by sameConfiguration in the order they were first seen, so the table follows the
// order of the first repeat. It then computes the real-time-factor spread and the ratio to the
// peer for each group.
std::vector<Summary> summarise (const std::vector<Row>& rows)
{
    std::vector<Summary> summaries;
    for (const auto& row : rows)
    {
        auto found =
            std::find_if (summaries.begin(), summaries.end(),
                          [&] (const Summary& s) { return sameConfiguration (s.config, row.config); });
        if (found == summaries.end())
        {
            summaries.push_back ({row.config, {}, {}, {}});
            // Refetched after push_back, since the insertion may move the vector.
            found = summaries.end() - 1;
        }
        found->runs.push_back (&row);
    }

    for (auto& s : summaries)
    {
        std::vector<double> factors, ratios;
        for (const auto* run : s.runs)
        {
            factors.push_back (run->result.realTimeFactor);
            // Peer and machine rows get no ratio; their count stays 0 and the table prints "-".
            if (s.config.isPeer() || s.config.scene == "machine")
                continue;
            // Pairs each run with the peer rows of the same repeat, rate, block size and K;
            // configurations() puts one peer in each group. A peer whose factor is not positive is
            // skipped so that nothing is divided by it. For example, ours at 0.004 against the
            // peer at 0.008 gives 0.5.
            for (const auto& other : rows)
                if (other.config.isPeer() && other.repeat == run->repeat && other.config.rate == s.config.rate
                    && other.config.blockSize == s.config.blockSize
                    && other.config.numInstances == s.config.numInstances
                    && other.result.realTimeFactor > 0.0)
                    ratios.push_back (run->result.realTimeFactor / other.result.realTimeFactor);
        }
        s.realTimeFactor = spreadOf (factors);
        s.peerRatio = spreadOf (ratios);
    }
    return summaries;
}

// Lists each repeat's overrun count in order, so three repeats might give "0/2/0".
juce::String overrunList (const Summary& s)
{
    juce::StringArray counts;
    for (const auto* run : s.runs)
        counts.add (juce::String (run->result.overruns));
    return counts.joinIntoString ("/");
}

void printTable (const std::vector<Summary>& summaries)
{
    std::printf ("\n%-8s %-6s %5s %5s %3s  %-26s %-19s %6s  %8s %8s %-9s  %8s %8s %6s\n", "scene", "format",
                 "kHz", "block", "K", "RTF/inst median (range)", "x peer (range)", "core %", "p99.9 ms",
                 "worst ms", "over", "MB first", "MB/extra", "silent");
    for (const auto& s : summaries)
    {
        // Across repeats, the table shows the median p99.9 and the median first-instance MB, the
        // highest worst-block time and the highest MB per extra instance, and the sum of silent
        // instances.
        std::vector<double> percentiles, firstMB, extraMB;
        double worstMs = 0.0;
        int silent = 0;
        for (const auto* run : s.runs)
        {
            percentiles.push_back (run->result.percentileMs);
            firstMB.push_back (run->result.firstInstanceMB);
            extraMB.push_back (run->result.perExtraInstanceMB);
            worstMs = juce::jmax (worstMs, run->result.worstMs);
            silent += run->result.silentInstances;
        }
        const auto& c = s.config;
        const auto& f = s.realTimeFactor;
        const auto factors = juce::String::formatted ("%.5f (%.5f-%.5f)", f.median, f.low, f.high);
        const auto ratio = s.peerRatio.count == 0
                               ? juce::String ("-")
                               : juce::String::formatted ("%.2f (%.2f-%.2f)", s.peerRatio.median,
                                                          s.peerRatio.low, s.peerRatio.high);
        // Core % is 100 × median factor × K, so 0.002 at K 64 gives 12.8 % of one core. The kHz
        // column is the rate divided by 1000.
        std::printf ("%-8s %-6s %5.1f %5d %3d  %-26s %-19s %6.2f  %8.4f %8.4f %-9s  %8.2f %8.3f %6d\n",
                     c.scene.toRawUTF8(), c.format.toRawUTF8(), c.rate / 1000.0, c.blockSize, c.numInstances,
                     factors.toRawUTF8(), ratio.toRawUTF8(), 100.0 * f.median * c.numInstances,
                     spreadOf (percentiles).median, worstMs, overrunList (s).toRawUTF8(),
                     spreadOf (firstMB).median, spreadOf (extraMB).high, silent);
    }
    std::printf (
        "RTF/inst: CPU time in the render calls over audio time, per instance (real-time factor), median\n"
        "and range over the repeats; x peer: that over the peer's in the same repeat at the same rate,\n"
        "block size and K (median and range of the paired ratios); core %%: all K instances' share of one\n"
        "core; p99.9 (median) and worst (highest): wall time to render one block of all K instances; over:\n"
        "blocks that took longer than they last, per repeat; MB first: resident memory the first instance\n"
        "added (the library was loaded before); MB/extra: that of each further instance (highest);\n"
        "silent: instances whose scene never started sounding in the warm-up (should be 0); peer: the\n"
        "peer plug-in with its defaults; machine: a steady load of the 64 worst instances' mean block\n"
        "time, paced alike, without the plug-in.\n\n");
}

// Prints one target line. "not measured" takes precedence over the outcome, and "met" is padded to
// the width of "MISSED" so the figures line up.
void verdict (const char* what, bool measured, bool met, const juce::String& figures)
{
    std::printf ("target %-70s %s %s\n", what,
                 !measured ? "not measured"
                 : met     ? "met   "
                           : "MISSED",
                 figures.toRawUTF8());
}

/** The highest median ratio to the peer of one scene at one rate, blocks 128 and 512 (or 64 alone),
    K 16 and 64. */
void ratioTarget (const char* what, const std::vector<Summary>& summaries, const juce::String& scene,
                  double rate, double limit, bool smallBlocks = false)
{
    // highest starts at 0. With no qualifying summary the figures stay empty and the line reads
    // "not measured", whatever the limit.
    double highest = 0.0;
    juce::StringArray figures;
    for (const auto& s : summaries)
    {
        const auto& c = s.config;
        const bool judgedBlock = smallBlocks ? c.blockSize == 64 : (c.blockSize == 128 || c.blockSize == 512);
        // Only VST3 rows of the chosen scene and rate that have a peer ratio are judged, at the
        // chosen blocks and at K 16 or 64.
        if (c.format != "VST3" || c.scene != scene || c.rate != rate || s.peerRatio.count == 0 || !judgedBlock
            || (c.numInstances != 16 && c.numInstances != 64))
            continue;
        // Each configuration contributes its median, and the largest one decides. For example,
        // 128/16 at 0.6 and 512/64 at 0.8 give 0.8, which misses a limit of 0.75.
        highest = juce::jmax (highest, s.peerRatio.median);
        figures.add (juce::String (c.blockSize) + "/" + juce::String (c.numInstances) + ": "
                     + juce::String (s.peerRatio.median, 2));
    }
    const auto text = "(median x peer, block/K: " + figures.joinIntoString (", ") + ")";
    // The blocks-of-64 lines only report the figures; the limit passed for them is not used.
    if (smallBlocks)
        std::printf ("report %-70s %s\n", what, figures.isEmpty() ? "not measured" : text.toRawUTF8());
    else
        verdict (what, !figures.isEmpty(), highest <= limit, text);
}

void printTargets (const std::vector<Row>& rows, const std::vector<Summary>& summaries)
{
    int silent = 0;
    double extraMB = 0.0;
    bool haveMemory = false;
    // Unpacks each Row into its config, result and repeat.
    for (const auto& [c, r, repeat] : rows)
    {
        silent += r.silentInstances;
        if (c.format == "VST3" && !c.isPeer() && c.numInstances > 1) // at every rate
        {
            extraMB = juce::jmax (extraMB, r.perExtraInstanceMB);
            haveMemory = true;
        }
    }
    // Silent instances are summed over every row, so one silent instance in any repeat fails this
    // target.
    verdict ("every instance sounding (its scene running) when measured", !rows.empty(), silent == 0,
             "(" + juce::String (silent) + " silent)");
    ratioTarget ("typical <= 0.75 x peer per instance at 48 kHz (128/512, K 16/64)", summaries, "typical",
                 48000.0, 0.75);
    ratioTarget ("worst <= 2 x peer per instance at 48 kHz (128/512, K 16/64)", summaries, "worst", 48000.0,
                 2.0);
    ratioTarget ("typical <= 0.75 x peer per instance at 96 kHz (128/512, K 16/64)", summaries, "typical",
                 96000.0, 0.75);
    // Blocks of 64 are reported, with no target of their own yet.
    for (const char* scene : {"typical", "worst"})
        for (double rate : {48000.0, 96000.0})
            ratioTarget ((juce::String (scene) + " x peer per instance at " + juce::String (rate / 1000.0, 0)
                          + " kHz, blocks of 64 (K 16/64), no target")
                             .toRawUTF8(),
                         summaries, scene, rate, 0.0, true);
    // extraMB is the highest per-extra-instance figure over every VST3 row of our scenes with K
    // above 1; rows with K 1 always report 0 and are left out.
    verdict ("resident memory <= 2 MB per additional instance, any rate", haveMemory, extraMB <= 2.0,
             "(highest " + juce::String (extraMB, 3) + " MB)");

    // A late block is ours only where the machine's own steady load of the same mean had none.
    int judged = 0, late = 0, measured = 0;
    juce::StringArray figures;
    for (const auto& row : rows)
    {
        // Only the K 64 worst rows at 48 kHz and 128 samples are judged here.
        if (!isManyWorst (row.config))
            continue;
        ++measured;
        // Finds the machine row of the same repeat. Main runs one right after each such row, and
        // that configuration occurs once per repeat.
        auto machine = std::find_if (rows.begin(), rows.end(),
                                     [&] (const Row& m)
                                     { return m.config.scene == "machine" && m.repeat == row.repeat; });
        // -1 marks a missing machine row; only a machine row with no overruns lets the repeat be
        // judged.
        const int machineLate = machine != rows.end() ? machine->result.overruns : -1;
        figures.add (juce::String (row.result.overruns) + " late, machine "
                     + (machineLate >= 0 ? juce::String (machineLate) : juce::String ("not measured")));
        if (machineLate == 0)
        {
            ++judged;
            // A judged repeat counts as late once if it had any overrun, however many.
            late += row.result.overruns > 0 ? 1 : 0;
        }
    }
    const auto what = "no late block of 64 worst at 48 kHz/128 (where the machine has none)";
    // Separates "measured, but every machine row was late" from the case where nothing was
    // measured, which verdict prints as not measured.
    if (measured > 0 && judged == 0)
        std::printf ("target %-70s %s (%s)\n", what,
                     "not judged: the machine's own row was late in every repeat",
                     figures.joinIntoString ("; ").toRawUTF8());
    else
        verdict (what, judged > 0, late == 0,
                 "(" + juce::String (judged) + " of " + juce::String (measured) + " repeats judged; "
                     + figures.joinIntoString ("; ") + ")");
}

// Called before the sweep and again after the targets, so the notice is still visible at the end
// of a long output.
void printPeerMissing (const Arguments& a)
{
    std::cout << "\nPEER MISSING: no LV2 bundle in " << a.peerFolder << " declares " << a.peerUri
              << ". Install it (apt-get install " << peerPackage
              << ", or tools/scripts/setup.sh); without it no ratio is measured and the ratio targets are "
                 "not judged.\n"
              << std::endl;
}
} // namespace
} // namespace bench

// Runs in one of three modes: a machine reference child (--child with --reference), a single
// in-process run (a child, or --callgrind), or the parent sweep, which launches children and
// prints the table and the targets.
int main (int argc, char** argv)
{
    // Sets up JUCE's message manager, which the runs use to host the plug-ins and to dispatch
    // messages.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    bench::Arguments a;
    if (!bench::parse (argc, argv, a))
    {
        bench::printUsage();
        // Exit code 2 means bad arguments; 1 means a failed run or nothing measured.
        return 2;
    }

    // This branch is reached only from the parent, which adds --reference after an isManyWorst
    // row.
    if (a.child && a.referenceMs > 0.0)
    {
        // The child's one-entry lists yield one configuration, and withPeer false keeps the peer
        // from being put in front of it.
        auto config = bench::configurations (a, false).front();
        // Relabelled so that summarise keeps it apart from the plug-in's row and printTargets can
        // find it by the scene "machine". K 1 makes its core % the load's own share.
        config.scene = "machine";
        config.format = "-";
        config.numInstances = 1;
        bench::BenchmarkResult result;
        // loadMs is the parent's RTF × K × blockMs. For example, 0.002 × 64 × 2.6667 ms (128
        // samples at 48 kHz) gives 0.3413 ms of steady work per block.
        bench::runReferenceLoad (config, a.referenceMs, result);
        std::cout << bench::rowLine (config, result) << std::endl;
        return 0;
    }

    if (a.child || a.callgrind)
    {
        // The plug-in plans its transforms with its own FFTW, which takes kept plans instead of measuring
        // them again: the plans measured on a busy machine differ from process to process, and under
        // valgrind they would be measured on its timings.
        const auto config = bench::configurations (a, false).front();
        // Both seams are looked up if either file is given, and both must exist.
        const bool keepsPlans = a.wisdomFile.isNotEmpty() || a.wisdomOutFile.isNotEmpty();
        const auto importPlans =
            keepsPlans ? bench::wisdomSeam (a.plugin.vst3Bundle, "lumaris_test_fft_wisdom_import") : nullptr;
        const auto exportPlans =
            keepsPlans ? bench::wisdomSeam (a.plugin.vst3Bundle, "lumaris_test_fft_wisdom_export") : nullptr;
        // The peer scene's configuration is always LV2, so it is refused here as well.
        if (keepsPlans && (config.format != "VST3" || importPlans == nullptr || exportPlans == nullptr))
        {
            std::cerr << "--fftw-wisdom and --fftw-wisdom-out reach the plug-in's FFTW through the seams of"
                         " the VST3's test build (build/Lumaris2_test_artefacts), not "
                      << config.format << " " << a.plugin.vst3Bundle << "\n";
            return 1;
        }
        // A failed import is fatal only when no output file is asked for. With --fftw-wisdom-out,
        // an input file that cannot be read is tolerated, so a first run can create it.
        if (a.wisdomFile.isNotEmpty() && importPlans (a.wisdomFile.toRawUTF8()) == 0
            && a.wisdomOutFile.isEmpty())
        {
            std::cerr << "no FFT plans could be read from " << a.wisdomFile << "\n";
            return 1;
        }
        bench::BenchmarkResult result;
        if (!bench::runBenchmark (config, a.plugin, result))
            return 1;
        // Plans are written only after a successful run, so the file also holds the plans measured
        // in it.
        if (a.wisdomOutFile.isNotEmpty() && exportPlans (a.wisdomOutFile.toRawUTF8()) == 0)
        {
            std::cerr << "the FFT plans could not be written to " << a.wisdomOutFile << "\n";
            return 1;
        }
        // The ROW line comes last, so any failure above leaves none and the parent reports that
        // child as failed.
        std::cout << bench::rowLine (config, result) << std::endl;
        return 0;
    }

    // The peer is measured only when it is wanted and a bundle in the peer folder declares its
    // URI.
    const bool withPeer = a.withPeer && bench::peerInstalled (a);
    if (a.withPeer && !withPeer)
        bench::printPeerMissing (a);
    // If the only scene asked for is the peer and it is missing, there is nothing to measure.
    if (!withPeer && a.scenes.contains (bench::BenchmarkConfig::peerScene))
        return 1;

    std::vector<bench::Row> rows;
    // Repeats form the outer loop, so every configuration is measured once before any is measured
    // again, and the repeats are spread over the whole run.
    for (int repeat = 0; repeat < a.repeats; ++repeat)
        for (const auto& config : bench::configurations (a, withPeer, repeat))
        {
            std::cout << "repeat " << repeat + 1 << "/" << a.repeats << ": measuring " << config.scene << " "
                      << config.format << " " << config.rate << " Hz, " << config.blockSize
                      << " samples, K = " << config.numInstances << " ..." << std::endl;
            bench::measureInChild (bench::childArguments (a, config), repeat, rows);

            // Late blocks are partly the machine's: the same share of the block as a steady load, no
            // plug-in, right after the row it stands for.
            if (!rows.empty() && bench::isManyWorst (rows.back().config)
                && bench::sameConfiguration (rows.back().config, config))
            {
                // Taken from the row just added, which is the isManyWorst row of this
                // configuration.
                const auto& r = rows.back().result;
                std::cout << "repeat " << repeat + 1 << "/" << a.repeats
                          << ": measuring a steady load of the same mean on this machine ..." << std::endl;
                // The same child arguments plus --reference send the child into the machine
                // reference branch.
                auto args = bench::childArguments (a, config);
                args.addArray (
                    {"--reference", juce::String (r.realTimeFactor * config.numInstances * r.blockMs, 4)});
                // Given the same repeat index, so that printTargets pairs this machine row with
                // its plug-in row.
                bench::measureInChild (args, repeat, rows);
            }
        }

    // Every child failed or printed no ROW line.
    if (rows.empty())
        return 1;
    const auto summaries = bench::summarise (rows);
    bench::printTable (summaries);
    bench::printTargets (rows, summaries);
    if (a.withPeer && !withPeer)
        bench::printPeerMissing (a);
    return 0;
}
