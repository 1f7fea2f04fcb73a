#pragma once

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ibstream.h>

namespace testhost
{
/** A host's memory stream for a VST3 component's state, over bytes the test chooses: it hands the plug-in
    exactly these bytes through IComponent::setState, and takes what IComponent::getState writes, with no
    helper of JUCE's hosting in between. Lives on the caller's stack: the reference count only counts. */
class ComponentStateStream : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    ComponentStateStream() = default;
    explicit ComponentStateStream (const juce::MemoryBlock& contents) : bytes (contents) {}
    virtual ~ComponentStateStream() = default;

    const juce::MemoryBlock& getBytes() const { return bytes; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes,
                                         Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode,
                                        Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

private:
    juce::MemoryBlock bytes;
    Steinberg::int64 position = 0;
    int references = 1;
};
} // namespace testhost
