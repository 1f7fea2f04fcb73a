#include "framework/AutomatableParameter.h"
#include "framework/PluginParameters.h"
#include "framework/ScopedMessageThreadLock.h"

#include <cmath>
#include <thread>

namespace
{
juce::String hostIdentifier (int id)
{
    const auto code = (juce::uint32) id;
    const char text[] = {(char) (code >> 24), (char) (code >> 16), (char) (code >> 8), (char) code, 0};
    return juce::String (text);
}

// Hosts key saved automation on the id and this hint; it stays 1 for the parameters published so far.
constexpr int hostVersionHint = 1;

double clampedDefault (const Parameter& d)
{
    const auto value = (double) d.defaultValue;
    return std::isnan (value) ? d.minimum : juce::jlimit (d.minimum, d.maximum, value);
}
} // namespace

AutomatableParameter::AutomatableParameter (const Parameter& d, PluginParameters& owner)
    : juce::AudioProcessorParameterWithID (
        juce::ParameterID{hostIdentifier (d.id), hostVersionHint}, d.name,
        juce::AudioProcessorParameterWithIDAttributes().withLabel (d.label)),
      descriptor (d), parameters (&owner), minimum (d.minimum), maximum (d.maximum), skew ((double) d.skew),
      defaultPlain (clampedDefault (d)), mirror (normalise (defaultPlain)), plain (defaultPlain)
{
}

float AutomatableParameter::normalise (double plainValue) const noexcept
{
    if (std::isnan (plainValue))
        plainValue = defaultPlain;

    const auto b = juce::jlimit (0.0, 1.0, (plainValue - minimum) / (maximum - minimum));
    return (float) (skew == 1.0 ? b : std::pow (b, skew));
}

double AutomatableParameter::denormalise (float normalisedValue) const noexcept
{
    if (std::isnan (normalisedValue))
        return defaultPlain;

    const auto n = (double) juce::jlimit (0.0f, 1.0f, normalisedValue);
    const auto x = (n <= 0.0 || skew == 1.0) ? n : std::exp (std::log (n) / skew);
    return minimum + (maximum - minimum) * x;
}

double AutomatableParameter::toPlain (const juce::var& value) const noexcept
{
    const auto plain = (double) value;
    return std::isnan (plain) ? defaultPlain : juce::jlimit (minimum, maximum, plain);
}

float AutomatableParameter::getValue() const
{
    return mirror.load (std::memory_order_relaxed);
}

void AutomatableParameter::setValue (float newValue)
{
    if (std::isnan (newValue))
        return;

    const auto clamped = juce::jlimit (0.0f, 1.0f, newValue);
    hostWritesStarted.fetch_add (1);
    plain.store (denormalise (clamped));
    reachParameterStorePoint (ParameterStorePoint::hostWriteHalfway);
    mirror.store (clamped);
    hostWritesFinished.fetch_add (1);

    auto* set = parameters.load();
    if (set == nullptr)
        return;

    // Hosts write here on their render thread: told apart without a lock. JUCE counts a holder of the
    // plug-in's MessageThreadLock as the message thread too.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (holdsMessageThread()
        || (messageManager != nullptr && messageManager->currentThreadHasLockedMessageManager()))
    {
        // A host's UI thread writes outside the plug-in's dispatch: host threads may be restoring meanwhile.
        const ScopedMessageThreadLock lock;
        // Any write still waiting from another thread is older than this one; the mirror holds the latest.
        pendingHostWrite.store (false);
        set->storeHostWrite (*this);
    }
    else
    {
        pendingHostWrite.store (true);
    }
}

bool AutomatableParameter::takePendingHostWrite() noexcept
{
    return pendingHostWrite.exchange (false);
}

bool AutomatableParameter::mirrorStoredValue (double plainValue) noexcept
{
    const auto n = normalise (plainValue);
    bool moved = false;
    for (;;)
    {
        // Stored again until no host write overlapped the two stores, which would leave the plain value
        // of one beside the mirror of the other. A host write takes nanoseconds and comes once a block.
        const auto finished = hostWritesFinished.load();
        const auto started = hostWritesStarted.load();
        if (started != finished)
        {
            reachParameterStorePoint (ParameterStorePoint::storeWaitsForHostWrite);
            std::this_thread::yield();
            continue;
        }
        plain.store (plainValue);
        reachParameterStorePoint (ParameterStorePoint::storedValueHalfway);
        moved = mirror.exchange (n) != n || moved;
        if (hostWritesStarted.load() == started)
            return moved;
    }
}

void AutomatableParameter::detachFromSet() noexcept
{
    parameters.store (nullptr);
}

float AutomatableParameter::getDefaultValue() const
{
    return normalise (defaultPlain);
}

juce::String AutomatableParameter::getName (int maximumStringLength) const
{
    return maximumStringLength <= 0 ? juce::String() : descriptor.name.substring (0, maximumStringLength);
}

juce::String AutomatableParameter::getLabel() const
{
    return descriptor.label;
}

juce::String AutomatableParameter::getText (float normalisedValue, int) const
{
    const auto plain = denormalise (normalisedValue);
    const auto tenths = (juce::int64) std::floor (std::abs (plain) * 10.0 + 0.5);
    // A negative value keeps its sign even when it rounds to zero.
    return juce::String (plain < 0.0 ? "-" : "") + juce::String (tenths / 10) + "."
           + juce::String (tenths % 10);
}

float AutomatableParameter::getValueForText (const juce::String& text) const
{
    auto t = text.trimCharactersAtStart (" \t\n\v\f\r");

    const auto& unit = descriptor.label;
    if (t.endsWith (unit))
        t = unit.length() >= t.length() ? juce::String() : t.dropLastCharacters (unit.length());

    while (t.startsWithChar ('+'))
        t = t.substring (1).trimCharactersAtStart (" \t\n\v\f\r");

    return normalise (t.initialSectionContainingOnly ("0123456789.,-").getDoubleValue());
}

void AutomatableParameter::setValueUnnormalizedNotifyingHost (double plainValue)
{
    setValueNotifyingHost (normalise (plainValue));
}
