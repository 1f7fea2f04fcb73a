/*
 * Serves a VST3 component state as an in-memory IBStream. Reads, writes and seeks move one
 * position over a growable MemoryBlock, and the sizeable-stream calls report or reset its length.
 */
#include "ComponentStateStream.h"

namespace testhost
{
using namespace Steinberg;

tresult PLUGIN_API ComponentStateStream::queryInterface (const TUID iid, void** object)
{
    // FUnknown is answered with the IBStream pointer, and each successful query adds a reference.
    if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        *object = static_cast<IBStream*> (this);
    else if (FUnknownPrivate::iidEqual (iid, ISizeableStream::iid))
        *object = static_cast<ISizeableStream*> (this);
    else
    {
        *object = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

tresult PLUGIN_API ComponentStateStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    const auto available = (int64) bytes.getSize() - position;
    // Reads at most what is left: with 10 bytes, position 8 and a request of 5, two bytes are
    // copied and the position becomes 10. A negative request copies none.
    const auto count = (int32) juce::jlimit ((int64) 0, available, (int64) juce::jmax (0, numBytes));
    if (count > 0)
        std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + position, (size_t) count);
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = count;
    return kResultOk;
}

tresult PLUGIN_API ComponentStateStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;
    if ((int64) bytes.getSize() < position + numBytes)
        bytes.setSize ((size_t) (position + numBytes), true);
    bytes.copyFrom (buffer, (size_t) position, (size_t) numBytes);
    position += numBytes;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API ComponentStateStream::seek (int64 pos, int32 mode, int64* result)
{
    // Any mode other than set or current counts from the end. A target below zero is refused, but
    // one past the end is allowed.
    const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) bytes.getSize();
    if (base + pos < 0)
        return kInvalidArgument;
    position = base + pos;
    if (result != nullptr)
        *result = position;
    return kResultTrue;
}

tresult PLUGIN_API ComponentStateStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = position;
    return kResultTrue;
}

tresult PLUGIN_API ComponentStateStream::getStreamSize (int64& size)
{
    size = (int64) bytes.getSize();
    return kResultOk;
}

tresult PLUGIN_API ComponentStateStream::setStreamSize (int64 size)
{
    if (size < 0)
        return kInvalidArgument;
    bytes.setSize ((size_t) size, true);
    return kResultOk;
}
} // namespace testhost
