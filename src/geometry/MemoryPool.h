#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <new>

/** A bump allocator: hands out pieces from large blocks and frees them all at once when it is deleted.
    Not thread-safe; only the builder of an image-room tree or geometry takes memory from it. */
class MemoryPool
{
public:
    /** Every piece is a multiple of this, so that the next piece stays aligned for any record. */
    static constexpr size_t pieceAlignment = alignof (std::max_align_t);

    /** The creator decides whether to obtain the first block at once (allocateNewHeapBlock). */
    explicit MemoryPool (size_t initialBlockSize) : blockSize (initialBlockSize) {}
    ~MemoryPool();

    MemoryPool (const MemoryPool&) = delete;
    MemoryPool& operator= (const MemoryPool&) = delete;

    /** Obtains a block of blockSize bytes and makes it current; the rest of the previous block is
        abandoned. Throws std::bad_alloc when the C allocator fails. */
    void allocateNewHeapBlock();

    /** A piece of n bytes (rounded up to pieceAlignment). A request larger than what is left opens a new
        block, raising the block size for good when n exceeds it. Zero bytes gives nullptr. */
    void* allocate (size_t n);

    /** Raw storage for count objects of T; the caller constructs them. */
    template <typename T>
    T* allocateArray (size_t count)
    {
        static_assert (alignof (T) <= pieceAlignment, "pool pieces are not aligned for this type");
        return static_cast<T*> (allocate (count * sizeof (T)));
    }

    static constexpr size_t roundUp (size_t n) { return (n + pieceAlignment - 1) & ~(pieceAlignment - 1); }

    size_t getBlockSize() const { return blockSize; }
    size_t getBytesLeft() const { return bytesLeft; }
    int getNumBlocks() const { return blocks.size(); }

private:
    size_t blockSize;
    size_t bytesLeft = 0;
    char* currentBlock = nullptr;
    juce::Array<void*> blocks;
};
