#pragma once

/** Gain of one side of a stereo pan for a pan share x in [0, 1]. */
class PanLaw
{
public:
    virtual ~PanLaw() = default;
    virtual float calculateValue (float x) const = 0;
};
