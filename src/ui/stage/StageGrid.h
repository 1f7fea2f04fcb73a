#pragma once

#include "geometry/StageDimensions.h"

#include <juce_graphics/juce_graphics.h>

class StageCanvas;

/** The one-metre grid over a room's stage: its outline and the whole metres inside it, counted from the
    centre line and the front line. Message thread. */
class StageGrid
{
public:
    /** Below this scale the lines would crowd each other, so none are drawn. */
    static constexpr double minimumPixelsPerMetre = 15.0;

    explicit StageGrid (StageCanvas& canvas);

    /** The room's stage the grid covers. */
    void setArea (const StageDimensions& stage) { area = stage; }
    const StageDimensions& getArea() const noexcept { return area; }

    /** The grid's colour byte at a scale: fainter when zoomed out. */
    static juce::uint8 alphaAt (double pixelsPerMetre);

    /** The stage coordinates lines stand at between two edges: both edges and every whole number
        strictly between them. */
    static juce::Array<float> linesBetween (float low, float high);

    void paint (juce::Graphics& g) const;

private:
    StageCanvas& canvas;
    StageDimensions area = placeholderStage;
};
