#pragma once

#include <juce_core/juce_core.h>

/** A linear per-sample ramp. A plain value: owners zero it ({}), then set rate and proportional.

    While samplesLeft is below 1 the value in force is target, whatever current holds. Stepped on the
    audio thread only; other threads hand new targets over through RampTarget. */
struct SmoothValue
{
    float current;
    float target;
    float rate; // ramp length in samples; when proportional, samples per unit of change
    bool proportional;
    int samplesLeft;
    float step;

    bool isRunning() const noexcept { return samplesLeft >= 1; }

    /** Starts a ramp from the value reached so far; an equal target leaves a running ramp alone. */
    void setTarget (float value) noexcept
    {
        if (value == target)
            return;

        if (samplesLeft < 1)
            current = target;

        target = value;
        const float length = proportional ? std::abs (value - current) * rate : rate;
        samplesLeft = juce::roundToInt (length);

        // A ramp that rounds to no samples takes the value at once; dividing by zero would leave an
        // infinite or NaN step behind.
        if (samplesLeft < 1)
        {
            snapToTarget();
            return;
        }

        step = (value - current) / (float) samplesLeft;
    }

    float nextValue() noexcept
    {
        if (samplesLeft > 0)
        {
            // The last step lands on the target exactly: accumulated rounding would otherwise leave a
            // fade to silence a hair above or below zero.
            current = --samplesLeft > 0 ? current + step : target;
            return current;
        }
        return target;
    }

    void snapToTarget() noexcept
    {
        current = target;
        samplesLeft = 0;
        step = 0.0f;
    }
};
