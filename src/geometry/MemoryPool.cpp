/*
 * Bump allocation: each piece is cut from the current block at the next rounded offset, and every
 * block stays allocated until the pool is destroyed.
 */
#include "geometry/MemoryPool.h"

#include <cstdlib>

MemoryPool::~MemoryPool()
{
    for (auto* block : blocks)
        std::free (block);
}

void MemoryPool::allocateNewHeapBlock()
{
    // malloc (0) may legitimately return null, so an empty block is never requested.
    void* block = std::malloc (blockSize > 0 ? blockSize : 1);
    if (block == nullptr)
        throw std::bad_alloc();

    blocks.add (block);
    currentBlock = static_cast<char*> (block);
    bytesLeft = blockSize;
}

void* MemoryPool::allocate (size_t n)
{
    if (n == 0)
        return nullptr;

    n = roundUp (n);
    if (n > bytesLeft)
    {
        blockSize = juce::jmax (blockSize, n);
        allocateNewHeapBlock();
    }

    // This offset is right because blockSize only changes just before a new block of that size
    // opens.
    void* piece = currentBlock + (blockSize - bytesLeft);
    bytesLeft -= n;
    return piece;
}
