#pragma once

#include <juce_core/juce_core.h>

/** Walks at random through a table of spectra, at most one row per transform block, so that a filter's
    colour drifts slowly between its two responses. */
class ImpulseResponseModulator
{
public:
    /** Audio thread, once per transform block: the row to use for this block. */
    int nextRow (int numRows) noexcept
    {
        if (numRows < 1)
            return 0;
        if (currentRow == targetRow)
            targetRow = random.nextInt (numRows);
        if (currentRow < targetRow)
            ++currentRow;
        else if (currentRow > targetRow)
            --currentRow;
        return currentRow;
    }

    int currentRow = 0;
    int rowLength = 0; // floats per spectrum
    int targetRow = 0;
    juce::Random random; // seeded randomly at construction
};
