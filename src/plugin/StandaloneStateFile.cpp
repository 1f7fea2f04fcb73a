#include "plugin/StandaloneStateFile.h"
#include "framework/BoundedInput.h"
#include "framework/SettingsFile.h"

static_assert (StandaloneStateFile::maxBytes * 4 / 3 < SettingsFile::maxFileBytes,
               "a state the Standalone loads fits its settings file");

bool StandaloneStateFile::read (const juce::File& file, juce::MemoryBlock& chunk)
{
    juce::MemoryBlock bytes;
    if (BoundedInput::readRegularFile (file, maxBytes, bytes) != BoundedInput::FileRead::ok)
        return false;
    chunk = std::move (bytes);
    return true;
}
