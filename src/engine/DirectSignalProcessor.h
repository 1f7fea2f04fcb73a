#pragma once

#include "engine/DirectSignalGeneratorBase.h"

#include <memory>

struct SoundSourceRenderBuffer;

/** Holds the direct-signal generator that the last render set-up chose: positioned, unpositioned or
    none. */
class DirectSignalProcessor : public AudioProcessingComponent, public RoomRenderComponent
{
public:
    enum Kind
    {
        inactive = 0,
        positioned = 1,
        unpositioned = 2
    };

    DirectSignalProcessor() = default;
    ~DirectSignalProcessor() override;

    void initialize() override;
    void releaseResources() override;

    /** Room simulator silent: picks the generator for the frame's set-up and rebuilds it. */
    void initializeRenderSetup (const SoundSourceRenderBuffer& frame) override;
    void handleNewRenderFrame (const SoundSourceRenderBuffer& frame) override;

    /** The generator in use; null before the first render set-up. Changes only while silent. */
    DirectSignalGeneratorBase* getGenerator() const noexcept { return generator.get(); }

    static Kind kindFor (const SoundSourceRenderBuffer& frame) noexcept;

    /** The propagation time of the frame's shortest direct path in samples, computed and stored in the
        frame when it does not hold it yet. Message thread. */
    static int directOffsetOf (const SoundSourceRenderBuffer& frame, int sampleRate);

private:
    Kind kind = inactive;
    std::unique_ptr<DirectSignalGeneratorBase> generator;
};
