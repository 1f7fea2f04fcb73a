#pragma once

#include "dsp/PanLaw.h"

/** sqrt(x) raised by 3 dB, so that a centred channel reaches each side at almost exactly unity gain.
    A share below the smallest normal float (zero, negative, NaN or denormal) gives 0, one above 1 counts
    as 1: the result is always finite. Safe on the audio thread. */
class PanLaw3dbCompensated : public PanLaw
{
public:
    /** The float nearest to 10^(3/20). */
    static constexpr float compensation = 1.4125376f;

    float calculateValue (float x) const override;
};
