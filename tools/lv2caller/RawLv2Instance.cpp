#include "RawLv2Instance.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <cstring>

namespace lv2caller
{
UridMap::UridMap()
{
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle h, const char* uri)
    { return static_cast<UridMap*> (h)->map (uri); };
}

LV2_URID UridMap::map (const char* uri)
{
    const std::lock_guard<std::mutex> guard (lock);
    for (std::size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return (LV2_URID) (i + 1);
    uris.emplace_back (uri);
    return (LV2_URID) uris.size();
}

namespace
{
constexpr std::size_t atomBufferBytes = 1 << 16;
} // namespace

RawLv2Instance::RawLv2Instance (const LV2_Descriptor& d, UridMap& map, const PortIndices& p,
                                const char* bundlePath, double sampleRate, int maxBlockLength)
    : descriptor (d), uridMap (map), ports (p), maxBlock (maxBlockLength), nominalBlock (maxBlockLength),
      sequenceSize ((std::int32_t) atomBufferBytes), controlBuffer (atomBufferBytes / 8),
      notifyBuffer (atomBufferBytes / 8)
{
    atomChunk = map.map (LV2_ATOM__Chunk);
    atomFloat = map.map (LV2_ATOM__Float);
    atomString = map.map (LV2_ATOM__String);
    atomUrid = map.map (LV2_ATOM__URID);
    patchSet = map.map (LV2_PATCH__Set);
    patchProperty = map.map (LV2_PATCH__property);
    patchValue = map.map (LV2_PATCH__value);
    stateString = map.map ((std::string (descriptor.URI) + ":StateString").c_str());
    lv2_atom_forge_init (&forge, map.getFeature());

    const auto atomInt = map.map (LV2_ATOM__Int);
    options = {{LV2_OPTIONS_INSTANCE, 0, map.map (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t),
                atomInt, &maxBlock},
               {LV2_OPTIONS_INSTANCE, 0, map.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (std::int32_t),
                atomInt, &nominalBlock},
               {LV2_OPTIONS_INSTANCE, 0, map.map (LV2_BUF_SIZE__sequenceSize), sizeof (std::int32_t), atomInt,
                &sequenceSize},
               {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};

    const LV2_Feature mapFeature{LV2_URID__map, map.getFeature()};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, options.data()};
    const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* const features[] = {&mapFeature, &optionsFeature, &boundedFeature, nullptr};

    handle = descriptor.instantiate (&descriptor, sampleRate, bundlePath, features);
    if (handle == nullptr)
        return;

    descriptor.connect_port (handle, ports.control, controlBuffer.data());
    descriptor.connect_port (handle, ports.notify, notifyBuffer.data());
    descriptor.connect_port (handle, ports.latency, &latency);
    descriptor.connect_port (handle, ports.freeWheeling, &freeWheeling);
    descriptor.connect_port (handle, ports.enabled, &enabledValue);
    if (descriptor.activate != nullptr)
        descriptor.activate (handle);
}

RawLv2Instance::~RawLv2Instance()
{
    if (handle == nullptr)
        return;
    if (descriptor.deactivate != nullptr)
        descriptor.deactivate (handle);
    descriptor.cleanup (handle);
}

std::string RawLv2Instance::saveState (CallCounts* counts)
{
    const auto* state =
        descriptor.extension_data != nullptr
            ? static_cast<const LV2_State_Interface*> (descriptor.extension_data (LV2_STATE__interface))
            : nullptr;
    if (state == nullptr)
        return {};

    struct Saved
    {
        LV2_URID key, type;
        std::string text;
    } saved{stateString, atomString, {}};

    const auto store = [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type,
                           uint32_t) -> LV2_State_Status
    {
        auto& s = *static_cast<Saved*> (h);
        if (key == s.key && type == s.type)
            s.text.assign (static_cast<const char*> (value),
                           strnlen (static_cast<const char*> (value), size));
        return LV2_STATE_SUCCESS;
    };
    const auto save = [&] { state->save (handle, store, &saved, 0, nullptr); };
    if (counts != nullptr)
        *counts = CallWatch::watch (save);
    else
        save();
    return saved.text;
}

bool RawLv2Instance::restoreState (const std::string& text)
{
    const auto* state =
        descriptor.extension_data != nullptr
            ? static_cast<const LV2_State_Interface*> (descriptor.extension_data (LV2_STATE__interface))
            : nullptr;
    if (state == nullptr)
        return false;

    struct Stored
    {
        LV2_URID key, type;
        const std::string& text;
    } stored{stateString, atomString, text};

    const auto retrieve = [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
                              uint32_t* flags) -> const void*
    {
        const auto& s = *static_cast<const Stored*> (h);
        if (key != s.key)
            return nullptr;
        *size = s.text.size() + 1;
        *type = s.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return s.text.c_str();
    };
    return state->restore (handle, retrieve, &stored, 0, nullptr) == LV2_STATE_SUCCESS;
}

void RawLv2Instance::writeEvents (LV2_URID parameter, const std::vector<ParameterPoint>& points)
{
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (controlBuffer.data()),
                               atomBufferBytes);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    for (const auto& point : points)
    {
        lv2_atom_forge_frame_time (&forge, point.frame);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, patchSet);
        lv2_atom_forge_key (&forge, patchProperty);
        lv2_atom_forge_urid (&forge, parameter);
        lv2_atom_forge_key (&forge, patchValue);
        lv2_atom_forge_float (&forge, point.value);
        lv2_atom_forge_pop (&forge, &object);
    }
    lv2_atom_forge_pop (&forge, &sequence);

    // The output port holds its capacity until the plug-in writes its sequence there.
    auto* notify = reinterpret_cast<LV2_Atom*> (notifyBuffer.data());
    notify->size = (std::uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
    notify->type = atomChunk;
}

CallCounts RawLv2Instance::run (const std::vector<float>* input, std::vector<float>* output,
                                std::size_t start, int numSamples, LV2_URID parameter,
                                const std::vector<ParameterPoint>& points, bool enabled)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        descriptor.connect_port (handle, ports.audioIn[ch], const_cast<float*> (input[ch].data() + start));
        descriptor.connect_port (handle, ports.audioOut[ch], output[ch].data() + start);
    }
    enabledValue = enabled ? 1.0f : 0.0f;
    writeEvents (parameter, points);
    return CallWatch::watch ([&] { descriptor.run (handle, (std::uint32_t) numSamples); });
}
} // namespace lv2caller
