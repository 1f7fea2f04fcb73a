#pragma once

#include <juce_cryptography/juce_cryptography.h>

/** The block-reading policy of one parameter set: how listeners are told, and whether a block that
    is byte for byte the one applied last is skipped (group sets, whose instances all restore the same
    group block one after another). */
class ParameterSaver
{
public:
    /** Values other than these two notify nobody. */
    enum NotificationHandling
    {
        notifyAll = 0,  ///< every listener once after the block (state restore)
        notifyEach = 1, ///< each value's listeners right after it is stored (preset loading)
        notifyNone = 2  ///< nobody
    };

    ParameterSaver() = default;

    void setSkipIfUnchanged (bool shouldSkip) noexcept { skipIfUnchanged = shouldSkip; }
    bool getSkipIfUnchanged() const noexcept { return skipIfUnchanged; }

    /** Called by the set's reader under its write lock. When skipping is on, digests every byte from
        the stream's position to its end and puts the position back; true when that digest is the one
        of the last block applied, otherwise the digest is remembered (before the block is read, so a
        damaged block offered again is not read twice). Always false when skipping is off. */
    bool isUnchangedSinceLastRead (juce::InputStream& stream);

private:
    bool skipIfUnchanged = false;
    juce::MD5 lastDigest;
};
