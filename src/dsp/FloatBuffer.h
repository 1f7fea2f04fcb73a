#pragma once

#include <juce_core/juce_core.h>

/** An aligned float array (aligned for the FFT's vector code). Reallocated only when another size is
    asked for, and zeroed on every size request. Sized off the audio thread only. */
class FloatBuffer
{
public:
    FloatBuffer() = default;
    explicit FloatBuffer (int initialSize) { setSize (initialSize); }
    ~FloatBuffer();

    FloatBuffer (FloatBuffer&& other) noexcept;
    FloatBuffer& operator= (FloatBuffer&& other) noexcept;

    /** Resizes when the size differs, then zeroes every element. A size below 1 frees the array. */
    void setSize (int newSize);

    void clear() noexcept;

    float* getData() noexcept { return data; }
    const float* getData() const noexcept { return data; }
    int getSize() const noexcept { return size; }

    float& operator[] (int index) noexcept { return data[index]; }
    float operator[] (int index) const noexcept { return data[index]; }

private:
    void release() noexcept;

    float* data = nullptr;
    int size = 0;

    JUCE_DECLARE_NON_COPYABLE (FloatBuffer)
};
