#pragma once

/** One early-reflection tap. */
struct ReflectionParameters
{
    float gain = 0.0f;  // linear, may be negative
    float delay = 0.0f; // milliseconds
};
