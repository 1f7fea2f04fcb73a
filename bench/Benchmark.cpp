// Measures the plug-in as a host runs it: K instances in one process rendering on one thread. Each
// configuration runs in a child process of its own, so that resident memory is measured from a clean
// start; the table and the targets are printed at the end. See README, "Performance".
#include "BenchmarkRun.h"

#include <cstdio>

namespace bench
{
namespace
{
struct Arguments
{
    testhost::Options plugin;
    juce::StringArray scenes{"typical", "worst"}, formats{"VST3", "LV2"};
    juce::Array<double> rates{48000.0, 96000.0};
    juce::Array<int> blockSizes{128, 512}, instanceCounts{1, 16, 64};
    double seconds = 5.0;
    double referenceMs = 0.0; // child of the reference row: the steady load per block
    bool child = false, callgrind = false, paced = true;
};

void printUsage()
{
    std::cerr
        << "usage: lumaris_bench --vst3 <bundle> --lv2 <folder> --uri <uri> [--scene typical|worst]\n"
           "       [--format VST3|LV2] [--rate 48000|96000] [--block 128|512] [--instances K]\n"
           "       [--seconds S] [--callgrind]\n"
           "Without a choice every scene, rate, block size and K = 1, 16, 64 are measured on the VST3,\n"
           "with the LV2 measured at 48 kHz and 128-sample blocks as a cross-check. --callgrind renders\n"
           "one configuration (default: worst, 48 kHz, 128, K = 1, 2 s) in this process.\n";
}

bool parse (int argc, char** argv, Arguments& a)
{
    bool secondsGiven = false, formatGiven = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String key (argv[i]);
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
        if (i + 1 >= argc)
            return false;
        const juce::String value (argv[++i]);
        if (key == "--vst3")
            a.plugin.vst3Bundle = value;
        else if (key == "--lv2")
            a.plugin.lv2Folder = value;
        else if (key == "--uri")
            a.plugin.lv2Uri = value;
        else if (key == "--scene" && (value == "typical" || value == "worst"))
            a.scenes = {value};
        else if (key == "--format" && (value == "VST3" || value == "LV2"))
        {
            a.formats = {value};
            formatGiven = true;
        }
        else if (key == "--rate" && value.getDoubleValue() > 0.0)
            a.rates = {value.getDoubleValue()};
        else if (key == "--block" && value.getIntValue() > 0)
            a.blockSizes = {value.getIntValue()};
        else if (key == "--instances" && value.getIntValue() > 0)
            a.instanceCounts = {value.getIntValue()};
        else if (key == "--reference" && value.getDoubleValue() > 0.0)
            a.referenceMs = value.getDoubleValue();
        else if (key == "--seconds" && value.getDoubleValue() > 0.0)
        {
            a.seconds = value.getDoubleValue();
            secondsGiven = true;
        }
        else
            return false;
    }
    if (a.callgrind)
    {
        // One fixed configuration unless chosen: the instruction counts are compared run to run.
        if (a.scenes.size() > 1)
            a.scenes = {"worst"};
        if (!formatGiven)
            a.formats = {"VST3"};
        if (a.rates.size() > 1)
            a.rates = {48000.0};
        if (a.blockSizes.size() > 1)
            a.blockSizes = {128};
        if (a.instanceCounts.size() > 1)
            a.instanceCounts = {1};
        if (!secondsGiven)
            a.seconds = 2.0;
    }
    return a.plugin.vst3Bundle.isNotEmpty() && a.plugin.lv2Folder.isNotEmpty()
           && a.plugin.lv2Uri.isNotEmpty();
}

juce::String rowLine (const BenchmarkConfig& c, const BenchmarkResult& r)
{
    return "ROW " + c.scene + " " + c.format + " " + juce::String (c.rate) + " " + juce::String (c.blockSize)
           + " " + juce::String (c.numInstances) + " " + juce::String (r.realTimeFactor, 6) + " "
           + juce::String (r.percentileMs, 4) + " " + juce::String (r.worstMs, 4) + " "
           + juce::String (r.blockMs, 4) + " " + juce::String (r.overruns) + " "
           + juce::String (r.firstInstanceMB, 3) + " " + juce::String (r.perExtraInstanceMB, 3) + " "
           + juce::String (r.silentInstances);
}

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

struct Row
{
    BenchmarkConfig config;
    BenchmarkResult result;
};

/** The configurations of one run: all combinations on the first format, the cross-check on the others. */
std::vector<BenchmarkConfig> configurations (const Arguments& a)
{
    std::vector<BenchmarkConfig> all;
    for (const auto& format : a.formats)
        for (const auto& scene : a.scenes)
            for (double rate : a.rates)
                for (int blockSize : a.blockSizes)
                    for (int k : a.instanceCounts)
                    {
                        const bool crossCheck = a.formats.size() > 1 && format != a.formats[0];
                        if (crossCheck && (rate != 48000.0 || blockSize != 128 || k > 16))
                            continue;
                        all.push_back ({scene, format, rate, blockSize, k, a.seconds, a.paced});
                    }
    return all;
}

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
    if (!c.paced)
        args.add ("--unpaced");
    return args;
}

bool isManyWorst (const BenchmarkConfig& c)
{
    return c.format == "VST3" && c.scene == "worst" && c.rate == 48000.0 && c.numInstances == 64
           && c.blockSize == 128;
}

/** Runs one configuration in a child process and adds the row it prints. */
void measureInChild (const juce::StringArray& args, std::vector<Row>& rows)
{
    juce::ChildProcess child;
    if (child.start (args, juce::ChildProcess::wantStdOut))
        for (const auto& line : juce::StringArray::fromLines (child.readAllProcessOutput()))
        {
            Row row;
            if (parseRow (line.trim(), row.config, row.result))
            {
                rows.push_back (row);
                return;
            }
        }
    std::cout << "  failed (exit code " << child.getExitCode() << ")" << std::endl;
}

void printTable (const std::vector<Row>& rows)
{
    std::printf ("\n%-8s %-6s %6s %6s %4s  %-10s %7s  %-10s %-10s %9s %5s  %9s %9s %6s\n", "scene", "format",
                 "kHz", "block", "K", "RTF/inst", "core %", "p99.9 ms", "worst ms", "block ms", "over",
                 "MB first", "MB/extra", "silent");
    for (const auto& [c, r] : rows)
        std::printf ("%-8s %-6s %6.1f %6d %4d  %-10.5f %7.2f  %-10.4f %-10.4f %9.4f %5d  %9.2f %9.3f %6d\n",
                     c.scene.toRawUTF8(), c.format.toRawUTF8(), c.rate / 1000.0, c.blockSize, c.numInstances,
                     r.realTimeFactor, 100.0 * r.realTimeFactor * c.numInstances, r.percentileMs, r.worstMs,
                     r.blockMs, r.overruns, r.firstInstanceMB, r.perExtraInstanceMB, r.silentInstances);
    std::printf (
        "RTF/inst: CPU time in the render calls over audio time, per instance (real-time factor); core %%:\n"
        "all K instances' share of one core; p99.9 and worst: wall time to render one block of all\n"
        "K instances; over: blocks that took longer than they last; MB first: resident memory the first\n"
        "instance added (the library was loaded before); MB/extra: that of each further instance;\n"
        "silent: instances whose scene never started sounding in the warm-up (should be 0); machine: a\n"
        "steady load of the 64 worst instances' mean block time, paced alike, without the plug-in.\n\n");
}

void printTargets (const std::vector<Row>& rows)
{
    auto verdict = [] (const char* what, bool measured, bool met, const juce::String& figures)
    {
        std::printf ("target %-58s %s %s\n", what,
                     !measured ? "not measured"
                     : met     ? "met   "
                               : "MISSED",
                     figures.toRawUTF8());
    };

    double typical = 0.0, worst = 0.0, extraMB = 0.0, share = 0.0;
    int overruns = 0, machineOverruns = -1;
    bool haveTypical = false, haveWorst = false, haveMany = false, haveMemory = false;
    for (const auto& [c, r] : rows)
    {
        if (c.scene == "machine")
            machineOverruns = r.overruns;
        if (c.format != "VST3")
            continue;
        if (c.numInstances > 1) // at every rate
        {
            extraMB = juce::jmax (extraMB, r.perExtraInstanceMB);
            haveMemory = true;
        }
        if (c.rate != 48000.0)
            continue;
        if (c.scene == "typical")
        {
            typical = juce::jmax (typical, r.realTimeFactor);
            haveTypical = true;
        }
        else
        {
            worst = juce::jmax (worst, r.realTimeFactor);
            haveWorst = true;
            if (isManyWorst (c))
            {
                share = r.realTimeFactor * 64.0;
                overruns = r.overruns;
                haveMany = true;
            }
        }
    }
    int silent = 0;
    for (const auto& row : rows)
        silent += row.result.silentInstances;
    verdict ("every instance sounding (its scene running) when measured", !rows.empty(), silent == 0,
             "(" + juce::String (silent) + " silent)");
    verdict ("typical <= 0.004 RTF per instance at 48 kHz", haveTypical, typical <= 0.004,
             "(highest " + juce::String (typical, 5) + ")");
    verdict ("worst <= 0.012 RTF per instance at 48 kHz", haveWorst, worst <= 0.012,
             "(highest " + juce::String (worst, 5) + ")");
    verdict ("64 worst at 128 samples within 70 % of a core, no overrun", haveMany,
             share <= 0.7 && overruns == 0,
             "(" + juce::String (100.0 * share, 1) + " %, " + juce::String (overruns) + " overruns"
                 + (machineOverruns >= 0 ? "; the machine's steady load: " + juce::String (machineOverruns)
                                         : juce::String())
                 + ")");
    verdict ("resident memory <= 2 MB per additional instance, any rate", haveMemory, extraMB <= 2.0,
             "(highest " + juce::String (extraMB, 3) + " MB)");
}
} // namespace
} // namespace bench

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    bench::Arguments a;
    if (!bench::parse (argc, argv, a))
    {
        bench::printUsage();
        return 2;
    }

    if (a.child && a.referenceMs > 0.0)
    {
        auto config = bench::configurations (a).front();
        config.scene = "machine";
        config.format = "-";
        config.numInstances = 1;
        bench::BenchmarkResult result;
        bench::runReferenceLoad (config, a.referenceMs, result);
        std::cout << bench::rowLine (config, result) << std::endl;
        return 0;
    }

    if (a.child || a.callgrind)
    {
        const auto config = bench::configurations (a).front();
        bench::BenchmarkResult result;
        if (!bench::runBenchmark (config, a.plugin, result))
            return 1;
        std::cout << bench::rowLine (config, result) << std::endl;
        return 0;
    }

    std::vector<bench::Row> rows;
    for (const auto& config : bench::configurations (a))
    {
        std::cout << "measuring " << config.scene << " " << config.format << " " << config.rate << " Hz, "
                  << config.blockSize << " samples, K = " << config.numInstances << " ..." << std::endl;
        bench::measureInChild (bench::childArguments (a, config), rows);
    }

    // Late blocks are partly the machine's: the same share of the block as a steady load, no plug-in.
    for (const auto& [c, r] : std::vector<bench::Row> (rows))
        if (bench::isManyWorst (c))
        {
            std::cout << "measuring a steady load of the same mean on this machine ..." << std::endl;
            auto args = bench::childArguments (a, c);
            args.addArray ({"--reference", juce::String (r.realTimeFactor * c.numInstances * r.blockMs, 4)});
            bench::measureInChild (args, rows);
        }

    if (rows.empty())
        return 1;
    bench::printTable (rows);
    bench::printTargets (rows);
    return 0;
}
