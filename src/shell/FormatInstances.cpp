#include "shell/FormatInstances.h"

#include <mutex>

namespace
{
// Recursive: a tear-down that deletes an object holding an initialiser comes back here.
std::recursive_mutex& initialiserLock()
{
    static std::recursive_mutex lock;
    return lock;
}
} // namespace

LockedJuceInitialiser::LockedJuceInitialiser()
{
    const std::scoped_lock lock (initialiserLock());
    initialiser.emplace();
}

LockedJuceInitialiser::~LockedJuceInitialiser()
{
    const std::scoped_lock lock (initialiserLock());
    initialiser.reset();
}

std::unique_ptr<juce::AudioProcessor> createProcessorOfType (juce::AudioProcessor::WrapperType type,
                                                             juce::AudioProcessor* (*create)())
{
    // A static's guard, held across one store: no thread waits for another under it.
    [[maybe_unused]] static const auto loadedAs = [type]
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
        return type;
    }();
    jassert (loadedAs == type);

    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    std::unique_ptr<juce::AudioProcessor> processor (create());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // The plug-in's createPluginFilter() must return a processor, of the type asked for.
    jassert (processor != nullptr && processor->wrapperType == type);
    return processor;
}
