#pragma once

#include "dsp/ConvolutionBlock.h"

#include <memory>

/** A block convolver (FFT size N, latency N/2) that adds into its output and takes its spectrum from a
    table of precomputed spectra, one row per transform block as the Modulator chooses.

    The table is written only while the owner is silent, so the audio thread takes no lock. */
template <typename Modulator>
class Convolver
{
public:
    /** Not on the audio thread: sizes the convolver and a zeroed table of numRows spectra of N floats. */
    void prepare (int fftSize, int numRows, int hostBlockSize)
    {
        block.prepare (fftSize, hostBlockSize);
        table.setSize (numRows * fftSize);
        sharedTable.reset();
        modulator.rowLength = fftSize;
        keepRowsInTable();
    }

    /** Not on the audio thread, with the owner silent: reads its spectra from a read-only table that
        other convolvers of the same FFT size may share, instead of its own, which is freed. Null goes
        back to an empty own table. */
    void useSharedTable (std::shared_ptr<const FloatBuffer> shared)
    {
        table.setSize (0);
        sharedTable = std::move (shared);
        keepRowsInTable();
    }

    /** The table of spectra, row after row, each in ZolFFT's packed layout; filled by the owner. */
    float* getTable() noexcept { return table.getData(); }
    float* getRow (int row) noexcept { return table.getData() + row * modulator.rowLength; }
    int getNumRows() const noexcept
    {
        const int size = sharedTable != nullptr ? sharedTable->getSize() : table.getSize();
        return modulator.rowLength > 0 ? size / modulator.rowLength : 0;
    }
    /** The row that processAdd reads, from the shared table when there is one. */
    const float* getRowInUse (int row) const noexcept
    {
        const float* rows = sharedTable != nullptr ? sharedTable->getData() : table.getData();
        return rows + row * modulator.rowLength;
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
                         [this, numRows] { return getRowInUse (modulator.nextRow (numRows)); });
    }

    /** Silence and a new random start; the walk keeps its rows. */
    void releaseResources() noexcept { block.reset(); }

    int getFFTSize() const noexcept { return block.getFFTSize(); }
    int getPosition() const noexcept { return block.getPosition(); }

private:
    void keepRowsInTable() noexcept
    {
        const int last = juce::jmax (0, getNumRows() - 1);
        modulator.currentRow = juce::jlimit (0, last, modulator.currentRow);
        modulator.targetRow = juce::jlimit (0, last, modulator.targetRow);
    }

    ConvolutionBlock block;
    FloatBuffer table;
    std::shared_ptr<const FloatBuffer> sharedTable;
    Modulator modulator;
};
