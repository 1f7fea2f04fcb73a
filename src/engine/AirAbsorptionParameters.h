#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** The instance's air-absorption setting, stored in ZOL::RoomSimulator::AirAbsorption as a block of
    9 bytes: the amount's IEEE 754 bit pattern as a little-endian int64, then 0 or 1 for off. */
struct AirAbsorptionParameters
{
    static constexpr size_t blockSize = 9;
    static constexpr double maximumAmount = 100.0;

    double amount = 0.0; // percent; signed
    bool off = false;

    juce::var toVar() const;

    /** A void value gives {0, on}; a short block reads its missing bytes as 0, a value that is not a
        byte block as an empty block, and a stored amount that is not finite as 0. Any non-zero off byte
        means off. */
    static AirAbsorptionParameters fromVar (const juce::var& value);

    /** The amount the engine uses: limited to ±100 %, so that no stored value designs a filter far
        outside the range the setting offers. */
    double getLimitedAmount() const noexcept
    {
        return std::isnan (amount) ? 0.0 : juce::jlimit (-maximumAmount, maximumAmount, amount);
    }

    bool operator== (const AirAbsorptionParameters& o) const noexcept
    {
        return amount == o.amount && off == o.off;
    }
    bool operator!= (const AirAbsorptionParameters& o) const noexcept { return !(*this == o); }
};
