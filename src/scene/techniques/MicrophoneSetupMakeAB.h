#pragma once

class MicrophoneArray;

/** A spaced omni pair: capsules at x = -spacing/2 and +spacing/2 facing along the array, tags left and
    right. The caller sets the technique number. */
void MicrophoneSetupMakeAB (MicrophoneArray& array, float spacing);
