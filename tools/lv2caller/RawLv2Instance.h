#pragma once

#include "CallWatch.h"

#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace lv2caller
{
using testhost::CallCounts;
using testhost::CallWatch;

/** The host's URI map: a URID is the URI's place in the list plus one. Safe from any thread; the
    plug-in maps its URIs when it is instantiated, not in run(). */
class UridMap
{
public:
    UridMap();

    LV2_URID map (const char* uri);
    LV2_URID_Map* getFeature() noexcept { return &mapFeature; }

private:
    std::mutex lock;
    std::vector<std::string> uris;
    LV2_URID_Map mapFeature;
};

/** Where the plug-in's ports are, from its Turtle description. */
struct PortIndices
{
    std::uint32_t audioIn[2]{}, audioOut[2]{};
    std::uint32_t control = 0, notify = 0, latency = 0, freeWheeling = 0, enabled = 0;
};

/** A patch:Set of one parameter at a frame of a run, in the parameter's own range. */
struct ParameterPoint
{
    std::int64_t frame = 0;
    float value = 0.0f;
};

/** What a run's atom ports hold, beyond the patch:Set points: a port left unconnected, or a sequence
    ending in a malformed event (what the run is given before it is well formed). */
enum class AtomDamage
{
    none,
    outputUnconnected,
    inputUnconnected,
    eventPastSequence,    ///< the last event's size runs past the sequence
    eventHeaderCutShort,  ///< the sequence ends inside an event's header
    propertyCutShort,     ///< an object ends inside a property's header
    uridValueWithoutBody, ///< an object's last value is a URID of size 0
};

/** One instance of the plug-in, driven through its descriptor as a host without any plug-in library
    of its own does: instantiated with the URI map, the options (the largest block, the usual one) and
    bounded block lengths, its ports connected by index, its state through the state interface. The
    input sequence lies right in front of a page the process may not read, so that a read past its end
    crashes instead of going unseen. */
class RawLv2Instance
{
public:
    /** A maxBlockLength for a host that names none (neither the largest nor the usual block). */
    static constexpr int noBlockLength = -1;

    RawLv2Instance (const LV2_Descriptor& descriptor, UridMap& map, const PortIndices& ports,
                    const char* bundlePath, double sampleRate, int maxBlockLength);
    ~RawLv2Instance();

    RawLv2Instance (const RawLv2Instance&) = delete;
    RawLv2Instance& operator= (const RawLv2Instance&) = delete;

    /** Deactivates and activates the instance, as a host does when the transport jumps. */
    void restart();

    /** Activates the instance when it is not (it is once made); deactivates it when it is. */
    void activate();
    void deactivate();

    bool isValid() const noexcept { return handle != nullptr; }

    /** The state string the plug-in saves; the save is watched when `counts` is given. */
    std::string saveState (CallCounts* counts = nullptr);
    bool restoreState (const std::string& text);

    /** Runs `numSamples` frames of the stereo input from `start` into the output at `start`, with the
        patch:Set points of one parameter (frames relative to the run) and the enabled port's value;
        the whole run() call is watched. */
    CallCounts run (const std::vector<float>* input, std::vector<float>* output, std::size_t start,
                    int numSamples, LV2_URID parameter, const std::vector<ParameterPoint>& points,
                    bool enabled, AtomDamage damage = AtomDamage::none);

    float getReportedLatency() const noexcept { return latency; }

    /** The room every later run gives the output sequence port, in bytes from its atom header on (the
        whole buffer a plug-in's forge writes, which the port's atom size tells it); by default nearly
        64 KiB. The bytes past it are marked before each run. */
    void setOutputCapacity (std::uint32_t bytes) noexcept { outputCapacity = bytes; }

    /** The output sequence port as the last run left it. */
    const LV2_Atom& getOutput() const noexcept
    {
        return *reinterpret_cast<const LV2_Atom*> (notifyBuffer.data());
    }

    /** Whether the last run left every byte of the output port past its capacity as it was marked. */
    bool outputStayedWithinCapacity() const noexcept;

    /** The instance itself, as an editor with instance access gets it. */
    LV2_Handle getHandle() const noexcept { return handle; }

private:
    void writeEvents (LV2_URID parameter, const std::vector<ParameterPoint>& points, AtomDamage damage);
    void appendDamage (AtomDamage damage);

    const LV2_Descriptor& descriptor;
    UridMap& uridMap;
    const PortIndices ports;
    LV2_Handle handle = nullptr;

    std::int32_t maxBlock, nominalBlock, sequenceSize;
    std::uint32_t outputCapacity;
    std::vector<LV2_Options_Option> options;

    // Atom buffers aligned to 64 bits, as the atom port needs; the input is written in the first and
    // handed over at the end of the guarded one.
    std::vector<std::uint64_t> controlBuffer, notifyBuffer;
    std::uint8_t* guarded = nullptr;
    LV2_Atom_Forge forge{};
    float latency = 0.0f, freeWheeling = 0.0f, enabledValue = 1.0f;
    bool active = false;

    LV2_URID atomChunk, atomFloat, atomString, atomUrid, atomObject, patchSet, patchProperty, patchValue,
        stateString;
};
} // namespace lv2caller
