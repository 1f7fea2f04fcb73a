/*
 * Owns a float array from FFTW's allocator. Moves hand the pointer over, and setSize reallocates
 * only when the size changes.
 */
#include "dsp/FloatBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <fftw3.h>

FloatBuffer::~FloatBuffer()
{
    release();
}

FloatBuffer::FloatBuffer (FloatBuffer&& other) noexcept : data (other.data), size (other.size)
{
    // The source is left empty, so its destructor frees nothing.
    other.data = nullptr;
    other.size = 0;
}

FloatBuffer& FloatBuffer::operator= (FloatBuffer&& other) noexcept
{
    if (this != &other)
    {
        release();
        data = other.data;
        size = other.size;
        other.data = nullptr;
        other.size = 0;
    }
    return *this;
}

void FloatBuffer::setSize (int newSize)
{
    newSize = juce::jmax (0, newSize);
    if (newSize != size)
    {
        release();
        if (newSize > 0)
        {
            // FFTW's allocator gives arrays aligned for its SIMD code. A failed allocation throws.
            data = fftwf_alloc_real ((size_t) newSize);
            if (data == nullptr)
                throw std::bad_alloc();
            size = newSize;
        }
    }
    // Clears even when the size is unchanged, so setSize always leaves zeros.
    clear();
}

void FloatBuffer::clear() noexcept
{
    if (size > 0)
        juce::FloatVectorOperations::clear (data, size);
}

void FloatBuffer::release() noexcept
{
    if (data != nullptr)
        fftwf_free (data);
    data = nullptr;
    size = 0;
}
