#pragma once

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <array>
#include <cstdint>

namespace vst3caller
{
/** The parameter changes a host hands one process() call, in storage fixed at compile time: filling
    and reading them allocates nothing, so the calling thread's heap calls are the plug-in's alone.
    Lives on the caller's side for the whole call; the reference count only counts. Counts the points
    the plug-in reads, a cost that does not depend on the machine's speed. */
class ParameterChangeList : public Steinberg::Vst::IParameterChanges
{
public:
    static constexpr int maxQueues = 8;
    static constexpr int maxPoints = 1024;

    class Queue : public Steinberg::Vst::IParamValueQueue
    {
    public:
        virtual ~Queue() = default;

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return numPoints; }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                                Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset,
                                                Steinberg::Vst::ParamValue value,
                                                Steinberg::int32& index) override;

    private:
        friend class ParameterChangeList;
        struct Point
        {
            Steinberg::int32 offset;
            Steinberg::Vst::ParamValue value;
        };
        Steinberg::Vst::ParamID id = 0;
        Steinberg::int32 numPoints = 0;
        std::int64_t reads = 0;
        std::array<Point, maxPoints> points{};
    };

    virtual ~ParameterChangeList() = default;

    void clear() { numQueues = 0; }

    /** Calls to getPoint() on the queues since the list was last cleared. */
    std::int64_t pointReads() const;

    /** Appends a point to the parameter's queue; false when the list is full. Points must come in order
        of their offsets within a queue, as hosts give them. */
    bool add (Steinberg::Vst::ParamID id, Steinberg::int32 offset, double value);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return numQueues; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

private:
    std::array<Queue, maxQueues> queues{};
    Steinberg::int32 numQueues = 0;
};
} // namespace vst3caller
