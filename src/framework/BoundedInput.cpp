#include "framework/BoundedInput.h"

#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace
{
constexpr size_t chunkBytes = 16384;

BoundedInput::FileRead classify (const struct stat& status, size_t maxBytes)
{
    if (!S_ISREG (status.st_mode))
        return BoundedInput::FileRead::notRegular;
    if (status.st_size < 0 || (juce::uint64) status.st_size > (juce::uint64) maxBytes)
        return BoundedInput::FileRead::tooLarge;
    return BoundedInput::FileRead::ok;
}

class ScopedDescriptor
{
public:
    explicit ScopedDescriptor (int d) : descriptor (d) {}
    ~ScopedDescriptor()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }
    int get() const noexcept { return descriptor; }

private:
    int descriptor;
    JUCE_DECLARE_NON_COPYABLE (ScopedDescriptor)
};
} // namespace

BoundedInput::FileRead BoundedInput::readRegularFile (const juce::File& file, size_t maxBytes,
                                                      juce::MemoryBlock& bytes)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return FileRead::missing;

    struct stat status = {};
    if (::stat (path.toRawUTF8(), &status) != 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            return FileRead::missing;
        // A link to itself, or a chain too long to follow, stays so: the path is wrong, not the moment.
        return errno == ELOOP ? FileRead::notRegular : FileRead::unreadable;
    }
    if (const auto kind = classify (status, maxBytes); kind != FileRead::ok)
        return kind;

    // Non-blocking, in case the path was swapped for a pipe since: the opened file is checked again.
    const ScopedDescriptor in (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.get() < 0)
        return errno == ENOENT ? FileRead::missing : FileRead::unreadable;
    if (::fstat (in.get(), &status) != 0)
        return FileRead::unreadable;
    if (const auto kind = classify (status, maxBytes); kind != FileRead::ok)
        return kind;

    // The file may grow while it is read: never more than one byte past the bound is taken.
    juce::MemoryOutputStream out (bytes, false);
    char chunk[chunkBytes];
    for (;;)
    {
        const auto wanted = std::min (sizeof (chunk), maxBytes + 1 - out.getDataSize());
        const auto got = ::read (in.get(), chunk, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return FileRead::unreadable;
        if (got == 0)
            break;
        out.write (chunk, (size_t) got);
        if (out.getDataSize() > maxBytes)
            return FileRead::tooLarge;
    }
    out.flush();
    return FileRead::ok;
}

bool BoundedInput::inflate (const void* compressed, size_t numBytes, size_t maxBytes, juce::MemoryBlock& text)
{
    // zlib itself: JUCE's stream reads a cut stream and a wrong checksum as a plain end.
    z_stream stream = {};
    if (inflateInit (&stream) != Z_OK)
        return false;

    juce::MemoryOutputStream out (text, false);
    unsigned char chunk[8192];
    const auto* next = static_cast<const unsigned char*> (compressed);
    size_t left = numBytes;
    int result = Z_OK;
    while (result == Z_OK)
    {
        const auto given = (uInt) std::min (left, (size_t) std::numeric_limits<uInt>::max());
        stream.next_in = const_cast<unsigned char*> (next);
        stream.avail_in = given;
        stream.next_out = chunk;
        stream.avail_out = (uInt) sizeof (chunk);
        result = ::inflate (&stream, Z_NO_FLUSH);
        next += given - stream.avail_in;
        left -= given - stream.avail_in;

        const auto got = sizeof (chunk) - stream.avail_out;
        if (out.getDataSize() + got > maxBytes)
        {
            result = Z_MEM_ERROR;
            break;
        }
        out.write (chunk, got);
        // No progress with all the input given: the stream was cut.
        if (result == Z_BUF_ERROR || (result == Z_OK && got == 0 && left == 0))
            break;
    }
    inflateEnd (&stream);
    out.flush();
    return result == Z_STREAM_END;
}
