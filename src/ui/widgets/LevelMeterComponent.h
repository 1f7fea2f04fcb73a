#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A narrow column of segments showing one level in dB, green at the bottom through yellow to red at
    the top. It keeps the last level it was given: no timer, decay or hold of its own; its owner feeds
    it. Message thread. */
class LevelMeterComponent : public juce::Component
{
public:
    static constexpr int numSegments = 33, meterWidth = 18, meterHeight = 166;
    static constexpr double minimumLevelDb = -100.0, maximumLevelDb = 0.0;

    LevelMeterComponent();
    ~LevelMeterComponent() override = default;

    /** The number of segments lit, from the bottom, for a level in dB. The fourth power of the level's
        place in the range spreads the loud end over most of the column. */
    static int litSegments (double levelDb) noexcept;

    /** Shows the level, limited to the meter's range, and repaints. */
    void setLevel (double levelDb);
    double getLevel() const noexcept { return level; }

    void paint (juce::Graphics& g) override;

private:
    double minimumLevel = minimumLevelDb, maximumLevel = maximumLevelDb, level = minimumLevelDb;
    juce::Path segments;
    juce::ColourGradient gradient;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterComponent)
};
