#include "plugin/StandaloneSettings.h"
#include "framework/LinearXmlReader.h"

namespace
{
constexpr int maxCountDigits = 10;
/** The set-up element and the MIDI inputs inside it. */
constexpr int deviceSetupDepth = 2;
} // namespace

bool StandaloneSettings::isSoundState (const juce::String& stored)
{
    const auto dot = stored.indexOfChar ('.');
    if (dot <= 0 || dot > maxCountDigits)
        return false;
    const auto count = stored.substring (0, dot);
    if (!count.containsOnly ("0123456789"))
        return false;
    // Six bits a character.
    return count.getLargeIntValue() * 8 <= (juce::int64) (stored.length() - dot - 1) * 6;
}

juce::String StandaloneSettings::boundedDeviceSetup (const juce::String& stored)
{
    if (stored.getNumBytesAsUTF8() > (size_t) maxDeviceSetupBytes)
        return {};

    LinearXmlReader::Limits limits;
    limits.maxDepth = deviceSetupDepth;
    limits.maxElements = 1 + maxMidiInputs;
    limits.maxAttributesPerElement = maxAttributesPerElement;
    const auto elements = LinearXmlReader::read (stored.toRawUTF8(), stored.getNumBytesAsUTF8(), limits);
    if (elements.empty())
        return {};

    // Written again, so that JUCE's reader gets its own writer's text: what ours reads past (comments,
    // instructions, text) is not all safe in JUCE's.
    return LinearXmlReader::toText (elements, 0);
}

void StandaloneSettings::removeDamagedValues (juce::PropertySet& settings)
{
    if (settings.containsKey (stateKey) && !isSoundState (settings.getValue (stateKey)))
        settings.removeValue (stateKey);

    if (settings.containsKey (deviceSetupKey))
    {
        const auto setup = boundedDeviceSetup (settings.getValue (deviceSetupKey));
        if (setup.isEmpty())
            settings.removeValue (deviceSetupKey);
        else
            settings.setValue (deviceSetupKey, setup);
    }

    if (settings.containsKey (lastStateFileKey))
    {
        const auto path = settings.getValue (lastStateFileKey);
        if (!juce::File::isAbsolutePath (path) || path.getNumBytesAsUTF8() >= (size_t) maxPathBytes)
            settings.removeValue (lastStateFileKey);
    }
}
