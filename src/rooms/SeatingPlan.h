#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The seating areas shown on the stage, in stage metres (x across the stage, y into it). */
class SeatingPlan
{
public:
    struct Area
    {
        juce::Path path;
        juce::Colour colour;
    };

    /** Appends a copy of path as the new last area. */
    void addArea (const juce::Path& path, juce::Colour colour) { areas.push_back ({path, colour}); }

    /** Releases every area. */
    void clear() { areas.clear(); }

    int getNumAreas() const { return (int) areas.size(); }
    const Area& getArea (int index) const { return areas[(size_t) index]; }

private:
    std::vector<Area> areas;
};
