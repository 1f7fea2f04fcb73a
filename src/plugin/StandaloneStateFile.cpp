#include "plugin/StandaloneStateFile.h"
#include "framework/BoundedInput.h"
#include "framework/SettingsFile.h"
#include "shell/StateHandler.h"

static_assert (StandaloneStateFile::maxBytes * 4 / 3 < SettingsFile::maxFileBytes,
               "a state the Standalone loads fits its settings file");

bool StandaloneStateFile::read (const juce::File& file, juce::MemoryBlock& chunk)
{
    juce::MemoryBlock bytes;
    if (BoundedInput::readRegularFile (file, maxBytes, bytes) != BoundedInput::FileRead::ok)
        return false;
    // The processor ignores a chunk that does not open with its magic number; refused here, JUCE's
    // message says the file was not loaded.
    juce::MemoryInputStream stream (bytes, false);
    if (!StateHandler::readMagicNumber (stream))
        return false;
    chunk = std::move (bytes);
    return true;
}
