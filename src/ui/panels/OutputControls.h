#pragma once

#include "framework/LevelListener.h"
#include "ui/binding/PluginInstanceComponent.h"
#include "ui/binding/ParameterBinding.h"
#include "ui/binding/SliderAttachment.h"
#include "ui/widgets/LevelMeterComponent.h"

/** The OUTPUT module of one instance: its output gain (a host parameter) and a meter per output
    channel showing the peak of the last block the instance processed. Message thread. */
class OutputControls : public PluginInstanceComponent
{
public:
    /** Feeds the two meters from the instance's output level every tick; a meter drops to the floor at
        once when no block was processed since the previous tick. */
    class LevelUpdater : public LevelListener
    {
    public:
        static constexpr int periodMs = 120;

        LevelUpdater (LevelMeterComponent& left, LevelMeterComponent& right);
        ~LevelUpdater() override;

        void levelChanged() override;

    private:
        LevelMeterComponent* leftMeter;
        LevelMeterComponent* rightMeter;

        JUCE_DECLARE_NON_COPYABLE (LevelUpdater)
    };

    static constexpr int meterGap = 2, meterTop = 31;

    OutputControls (EditorContext& context, PluginInstance& instance);
    ~OutputControls() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider& getGainFader() noexcept { return gainFader; }
    LevelMeterComponent& getLeftMeter() noexcept { return leftMeter; }
    LevelMeterComponent& getRightMeter() noexcept { return rightMeter; }
    LevelUpdater& getLevelUpdater() noexcept { return levelUpdater; }

private:
    juce::Slider gainFader;
    LevelMeterComponent leftMeter, rightMeter;
    ParameterBinding binding;
    SliderAttachment gain;
    // Last, so that it stops and leaves the meter's broadcaster before the meters go.
    LevelUpdater levelUpdater;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputControls)
};
