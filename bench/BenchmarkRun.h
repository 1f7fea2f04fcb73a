#pragma once

#include "TestHost.h"

namespace bench
{
/** One measured configuration. */
struct BenchmarkConfig
{
    juce::String scene = "typical", format = "VST3";
    double rate = 48000.0;
    int blockSize = 128;
    int numInstances = 1;
    double seconds = 5.0;
    /** Off: render as fast as possible, so that few frames arrive while measuring. */
    bool paced = true;
    /** The same blocks in every run, whatever the machine's timing, for instruction counts: a warm-up of
        a fixed number of blocks, each drag set between the same two blocks, the audio thread waiting for
        it, and the measured blocks and the drags' interval rounded up to whole multiples of 4096
        samples. */
    bool repeatable = false;
    /** The peer's LV2 folder and URI; the scene "peer" loads it (as an LV2) instead of the plug-in. */
    juce::String peerFolder, peerUri;

    bool isPeer() const { return scene == peerScene; }
    static constexpr const char* peerScene = "peer";
};

struct BenchmarkResult
{
    /** CPU time in the render calls over audio time, per instance. */
    double realTimeFactor = 0.0;
    /** Wall time of one block of all instances: 99.9th percentile and worst, milliseconds. */
    double percentileMs = 0.0, worstMs = 0.0;
    double blockMs = 0.0;
    /** Blocks whose rendering took longer than the block lasts. */
    int overruns = 0;
    /** Resident memory of the first instance (library and shared data included) and of each further one. */
    double firstInstanceMB = 0.0, perExtraInstanceMB = 0.0;
    /** Instances that put out no sound during the warm-up: their scene never started. */
    int silentInstances = 0;
};

/** Loads the plug-in and sets up the instances on this (the message) thread, which serves messages
    while an audio thread of its own renders. Returns false
    when the plug-in could not be loaded. */
bool runBenchmark (const BenchmarkConfig& config, const testhost::Options& plugin, BenchmarkResult& result);

/** The machine's own share of late blocks: a steady load of loadMs per block, paced and scheduled like
    the instances' audio thread, with no plug-in. */
bool runReferenceLoad (const BenchmarkConfig& config, double loadMs, BenchmarkResult& result);
} // namespace bench
