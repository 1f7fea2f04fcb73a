#include "framework/BoundedInput.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        return errno == ENOENT || errno == ENOTDIR ? FileRead::missing : FileRead::unreadable;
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
    juce::MemoryInputStream in (compressed, numBytes, false);
    juce::GZIPDecompressorInputStream inflater (in);
    juce::MemoryOutputStream out (text, false);
    char chunk[8192];

    for (;;)
    {
        const int got = inflater.read (chunk, (int) sizeof (chunk));
        if (got <= 0)
            break;
        if (out.getDataSize() + (size_t) got > maxBytes)
            return false;
        out.write (chunk, (size_t) got);
    }
    out.flush();
    return true;
}
