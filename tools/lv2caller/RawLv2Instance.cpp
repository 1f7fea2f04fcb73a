/*
 * Drives an LV2 plug-in through its C descriptor alone. The constructor maps the URIDs that the
 * forge and the state code need, builds the options array, maps a buffer followed by a page that
 * may not be touched, instantiates the plug-in, connects the fixed ports and activates it. Each
 * run() connects the audio pointers, then writeEvents forges a patch:Set sequence into
 * controlBuffer, may append a malformed tail, copies the sequence so that it ends against the
 * guard page, and marks the notify buffer past the output capacity so that
 * outputStayedWithinCapacity can check it afterwards. State passes as one string under a key
 * derived from the plug-in URI.
 */
#include "RawLv2Instance.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace lv2caller
{
UridMap::UridMap()
{
    // The C callback gets this object back through the handle, so the feature only works while
    // this UridMap stays at the address it had when the feature was taken.
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle h, const char* uri)
    { return static_cast<UridMap*> (h)->map (uri); };
}

// A linear search under the lock. A URID is the 1-based index, so the first URI gets 1 and 0 is
// never returned. A URI seen before gets its first URID back, and a new one is appended: with two
// URIs stored, a third gets 3.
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
// The size of each atom buffer in bytes; the 64-bit vectors hold atomBufferBytes / 8 words.
constexpr std::size_t atomBufferBytes = 1 << 16;
// What the output port holds past its capacity, which a plug-in must not write.
constexpr std::uint8_t outsideCapacityMark = 0xa5;

/** Where the output port's marked bytes begin: past the capacity, and never over the atom header the
    host writes. */
std::size_t outsideCapacity (std::uint32_t capacity)
{
    // Clamps to the range [sizeof (LV2_Atom), atomBufferBytes]. A capacity of 100 gives 100. A
    // capacity of 3 gives 8, so the header stays unmarked. A capacity of 70000 gives 65536, which
    // marks nothing.
    return std::min (atomBufferBytes, std::max ((std::size_t) capacity, sizeof (LV2_Atom)));
}
} // namespace

// The sequence size advertised to the plug-in is the whole buffer. The default output capacity is
// the buffer minus one atom header, 65528 bytes.
RawLv2Instance::RawLv2Instance (const LV2_Descriptor& d, UridMap& map, const PortIndices& p,
                                const char* bundlePath, double sampleRate, int maxBlockLength)
    : descriptor (d), uridMap (map), ports (p), maxBlock (maxBlockLength), nominalBlock (maxBlockLength),
      sequenceSize ((std::int32_t) atomBufferBytes),
      outputCapacity ((std::uint32_t) (atomBufferBytes - sizeof (LV2_Atom))),
      controlBuffer (atomBufferBytes / 8), notifyBuffer (atomBufferBytes / 8)
{
    atomChunk = map.map (LV2_ATOM__Chunk);
    atomFloat = map.map (LV2_ATOM__Float);
    atomString = map.map (LV2_ATOM__String);
    atomUrid = map.map (LV2_ATOM__URID);
    patchSet = map.map (LV2_PATCH__Set);
    patchProperty = map.map (LV2_PATCH__property);
    patchValue = map.map (LV2_PATCH__value);
    atomObject = map.map (LV2_ATOM__Object);
    // The state string is saved and restored under the plug-in URI with ":StateString" appended.
    stateString = map.map ((std::string (descriptor.URI) + ":StateString").c_str());
    lv2_atom_forge_init (&forge, map.getFeature());

    const auto atomInt = map.map (LV2_ATOM__Int);
    // With noBlockLength both block-length options are left out. The sequence size is always
    // added, followed by the zero-key entry that ends the array.
    if (maxBlockLength != noBlockLength)
        options = {{LV2_OPTIONS_INSTANCE, 0, map.map (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t),
                    atomInt, &maxBlock},
                   {LV2_OPTIONS_INSTANCE, 0, map.map (LV2_BUF_SIZE__nominalBlockLength),
                    sizeof (std::int32_t), atomInt, &nominalBlock}};
    options.push_back ({LV2_OPTIONS_INSTANCE, 0, map.map (LV2_BUF_SIZE__sequenceSize), sizeof (std::int32_t),
                        atomInt, &sequenceSize});
    options.push_back ({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});

    // One more page is mapped after the buffer and made inaccessible, so a read past the end of
    // the handed-over sequence faults.
    const auto pageSize = (std::size_t) sysconf (_SC_PAGESIZE);
    void* pages = mmap (nullptr, atomBufferBytes + pageSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // On failure both guarded and handle stay null, and isValid() reports false.
    if (pages == MAP_FAILED)
        return;
    guarded = static_cast<std::uint8_t*> (pages);
    mprotect (guarded + atomBufferBytes, pageSize, PROT_NONE);

    // These features exist on the stack only for the instantiate call. The options they point to
    // are members whose values live in maxBlock, nominalBlock and sequenceSize.
    const LV2_Feature mapFeature{LV2_URID__map, map.getFeature()};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, options.data()};
    const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* const features[] = {&mapFeature, &optionsFeature, &boundedFeature, nullptr};

    handle =
        guarded != nullptr ? descriptor.instantiate (&descriptor, sampleRate, bundlePath, features) : nullptr;
    if (handle == nullptr)
        return;

    // The control-rate ports point at members, so their values persist between runs. The atom and
    // audio ports are connected again before each run.
    descriptor.connect_port (handle, ports.control, controlBuffer.data());
    descriptor.connect_port (handle, ports.notify, notifyBuffer.data());
    descriptor.connect_port (handle, ports.latency, &latency);
    descriptor.connect_port (handle, ports.freeWheeling, &freeWheeling);
    descriptor.connect_port (handle, ports.enabled, &enabledValue);
    activate();
}

// The activate from construction is paired with a deactivate before cleanup. The unmapped length
// repeats the length that was mapped.
RawLv2Instance::~RawLv2Instance()
{
    if (handle != nullptr)
    {
        deactivate();
        descriptor.cleanup (handle);
    }
    if (guarded != nullptr)
        munmap (guarded, atomBufferBytes + (std::size_t) sysconf (_SC_PAGESIZE));
}

void RawLv2Instance::restart()
{
    deactivate();
    activate();
}

// The active flag makes repeated calls do nothing, so the plug-in sees each transition once. Both
// descriptor callbacks are optional.
void RawLv2Instance::activate()
{
    if (active || handle == nullptr)
        return;
    if (descriptor.activate != nullptr)
        descriptor.activate (handle);
    active = true;
}

void RawLv2Instance::deactivate()
{
    if (!active)
        return;
    if (descriptor.deactivate != nullptr)
        descriptor.deactivate (handle);
    active = false;
}

// Returns an empty string when the plug-in has no state interface. The store callback keeps only a
// string-typed value under stateString, cut at its first NUL or at its size. It accepts every
// other key and drops it. If the key is stored twice, the later value wins.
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
    // When counts is given, CallWatch observes the save call alone.
    const auto save = [&] { state->save (handle, store, &saved, 0, nullptr); };
    if (counts != nullptr)
        *counts = CallWatch::watch (save);
    else
        save();
    return saved.text;
}

// Returns false without a state interface. The retrieve callback answers only stateString, with
// the text's size including its terminating NUL ("abc" gives 4). Any other key gets null. The
// result is true only when restore reports success.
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

// The forge writes a sequence into controlBuffer. Each event is a patch:Set object at its frame,
// holding the property as a URID and the value as a float.
void RawLv2Instance::writeEvents (LV2_URID parameter, const std::vector<ParameterPoint>& points,
                                  AtomDamage damage)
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
    appendDamage (damage);

    // The sequence is handed over with its last byte right in front of the guard page.
    const auto* written = reinterpret_cast<const LV2_Atom*> (controlBuffer.data());
    // The header plus the body. An empty sequence has an 8-byte body, so it makes 16 bytes, copied
    // to start 16 bytes before the guard page.
    const auto numBytes = sizeof (LV2_Atom) + written->size;
    std::memcpy (guarded + atomBufferBytes - numBytes, written, numBytes);
    descriptor.connect_port (handle, ports.control,
                             damage == AtomDamage::inputUnconnected ? nullptr
                                                                    : guarded + atomBufferBytes - numBytes);

    // The output port holds its capacity until the plug-in writes its sequence there.
    auto* notify = reinterpret_cast<LV2_Atom*> (notifyBuffer.data());
    // The chunk type and the size tell the plug-in how much it may write. The marks begin at
    // outsideCapacity, so the header itself is never marked.
    notify->size = outputCapacity;
    notify->type = atomChunk;
    auto* notifyBytes = reinterpret_cast<std::uint8_t*> (notifyBuffer.data());
    std::fill (notifyBytes + outsideCapacity (outputCapacity), notifyBytes + atomBufferBytes,
               outsideCapacityMark);
    descriptor.connect_port (handle, ports.notify,
                             damage == AtomDamage::outputUnconnected ? nullptr : notifyBuffer.data());
}

// True when no byte from the capacity to the end of the buffer changed after writeEvents marked
// it. When the capacity is at or beyond the buffer, the range is empty and the result is true.
bool RawLv2Instance::outputStayedWithinCapacity() const noexcept
{
    const auto* notifyBytes = reinterpret_cast<const std::uint8_t*> (notifyBuffer.data());
    return std::all_of (notifyBytes + outsideCapacity (outputCapacity), notifyBytes + atomBufferBytes,
                        [] (std::uint8_t byte) { return byte == outsideCapacityMark; });
}

// Appends raw words after the forged body and grows the sequence size, so the malformed event
// comes last. None and the two unconnected cases append nothing.
void RawLv2Instance::appendDamage (AtomDamage damage)
{
    // A last event at frame 0 in words of 32 bits: its frame, its atom header, then its body (an object's
    // id and type, then properties as key, context, value header and value).
    float half = 0.5f;
    // The bit pattern of the float 0.5, which becomes the float value in uridValueWithoutBody.
    std::uint32_t halfBits = 0;
    std::memcpy (&halfBits, &half, sizeof (halfBits));
    std::vector<std::uint32_t> words;
    switch (damage)
    {
    case AtomDamage::eventPastSequence:
        // The event's atom claims a body of 4128 bytes, but only 32 follow: the object's id and
        // type, then a complete patch:property URID property.
        words = {0, 0, 32 + 4096, atomObject, 0, patchSet, patchProperty, 0, 4, atomUrid, patchSet, 0};
        break;
    case AtomDamage::eventHeaderCutShort:
        // Only the 64-bit frame time, with no atom header after it.
        words = {0, 0};
        break;
    case AtomDamage::propertyCutShort:
        // The object's 16 bytes hold its id, its type, one key and one context, so the property
        // ends before its value header.
        words = {0, 0, 16, atomObject, 0, patchSet, patchProperty, 0};
        break;
    case AtomDamage::uridValueWithoutBody:
        // The 48-byte object holds its id and type, a complete float patch:value property, and
        // then a patch:property whose URID value header has size 0 and no body.
        words = {0,         0,        48, atomObject,    0, patchSet, patchValue, 0, 4,
                 atomFloat, halfBits, 0,  patchProperty, 0, 0,        atomUrid};
        break;
    default:
        return;
    }
    auto* sequence = reinterpret_cast<LV2_Atom*> (controlBuffer.data());
    // The words are copied right after the current body; sequence + 1 skips the 8-byte atom
    // header.
    std::memcpy (reinterpret_cast<std::uint8_t*> (sequence + 1) + sequence->size, words.data(),
                 words.size() * sizeof (std::uint32_t));
    sequence->size += (std::uint32_t) (words.size() * sizeof (std::uint32_t));
}

// input and output must each point at two channel vectors holding at least start + numSamples
// samples. Only descriptor.run is inside the watch; connecting ports and writing events happen
// before it.
CallCounts RawLv2Instance::run (const std::vector<float>* input, std::vector<float>* output,
                                std::size_t start, int numSamples, LV2_URID parameter,
                                const std::vector<ParameterPoint>& points, bool enabled, AtomDamage damage)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        descriptor.connect_port (handle, ports.audioIn[ch], const_cast<float*> (input[ch].data() + start));
        descriptor.connect_port (handle, ports.audioOut[ch], output[ch].data() + start);
    }
    // The enabled port reads the float 1 or 0.
    enabledValue = enabled ? 1.0f : 0.0f;
    writeEvents (parameter, points, damage);
    return CallWatch::watch ([&] { descriptor.run (handle, (std::uint32_t) numSamples); });
}
} // namespace lv2caller
