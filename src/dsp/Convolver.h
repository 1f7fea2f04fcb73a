#pragma once

#include "dsp/ConvolutionBlock.h"

/** A block convolver (FFT size N, latency N/2) that adds into its output and takes its spectrum from a
    table of precomputed spectra, one row per transform block as the Modulator chooses.

    The table is written only while the owner is silent, so the audio thread takes no lock. */
template <typename Modulator> class Convolver
{
public:
    /** Not on the audio thread: sizes the convolver and a zeroed table of numRows spectra of N floats. */
    void prepare (int fftSize, int numRows, int hostBlockSize)
    {
        block.prepare (fftSize, hostBlockSize);
        table.setSize (numRows * fftSize);
        modulator.rowLength = fftSize;
        modulator.currentRow = juce::jlimit (0, juce::jmax (0, numRows - 1), modulator.currentRow);
        modulator.targetRow = juce::jlimit (0, juce::jmax (0, numRows - 1), modulator.targetRow);
    }

    /** The table of spectra, row after row, each in ZolFFT's packed layout; filled by the owner. */
    float* getTable() noexcept { return table.getData(); }
    float* getRow (int row) noexcept { return table.getData() + row * modulator.rowLength; }
    int getNumRows() const noexcept
    {
        return modulator.rowLength > 0 ? table.getSize() / modulator.rowLength : 0;
    }
    ZolFFT& getFFT() noexcept { return block.getFFT(); }
    Modulator& getModulator() noexcept { return modulator; }

    /** Audio thread: convolves a block and adds the result to out. */
    void processAdd (const float* in, float* out, int numSamples) noexcept
    {
        const int numRows = getNumRows();
        if (numSamples < 1 || block.getFFTSize() == 0 || numRows == 0)
            return;

        block.run<true> (in, out, numSamples,
                         [this, numRows] { return getRow (modulator.nextRow (numRows)); });
    }

    /** Silence and a new random start; the walk keeps its rows. */
    void releaseResources() noexcept { block.reset(); }

    int getFFTSize() const noexcept { return block.getFFTSize(); }
    int getPosition() const noexcept { return block.getPosition(); }

private:
    ConvolutionBlock block;
    FloatBuffer table;
    Modulator modulator;
};
