#include "shell/HostParameterRelay.h"

#include "framework/ScopedMessageThreadLock.h"

HostParameterRelay::HostParameterRelay (juce::Array<juce::AudioProcessorParameter*> list, Tell tellListener)
    : parameters (list.begin(), list.end()), tell (std::move (tellListener)),
      applied (std::make_unique<std::atomic<bool>[]> (parameters.size()))
{
    for (size_t i = 0; i < parameters.size(); ++i)
        applied[i].store (false);
    startTimer (periodMs);
}

HostParameterRelay::~HostParameterRelay()
{
    // From another thread, stopTimer() may return while the callback still runs on the message thread.
    const ScopedMessageThreadLock messageThread;
    stopTimer();
}

void HostParameterRelay::apply (int index, float value) noexcept
{
    if (!juce::isPositiveAndBelow (index, (int) parameters.size()))
        return;

    auto& parameter = *parameters[(size_t) index];
    if (parameter.getValue() == value)
        return;

    parameter.setValue (value);
    applied[(size_t) index].store (true, std::memory_order_release);
    anyApplied.store (true, std::memory_order_release);
}

void HostParameterRelay::tellListeners()
{
    if (!anyApplied.exchange (false, std::memory_order_acq_rel))
        return;

    for (size_t i = 0; i < parameters.size(); ++i)
        if (applied[i].exchange (false, std::memory_order_acq_rel))
            tell (*parameters[i], parameters[i]->getValue());
}

void HostParameterRelay::timerCallback()
{
    tellListeners();
}
