#pragma once

#include "ui/binding/PluginInstanceComponent.h"
#include "ui/binding/ButtonAttachment.h"
#include "ui/binding/ParameterBinding.h"
#include "ui/widgets/ZolButton.h"
#include "ui/widgets/ZolColourPicker.h"
#include "ui/widgets/ZolLabel.h"
#include "ui/widgets/ZolMuteButton.h"
#include "ui/widgets/ZolOnOffButton.h"
#include "ui/widgets/ZolSoloButton.h"

/** One row of the instance list, bound for life to one instance and the row it was built for: on/off,
    colour, number, name, group, solo and mute. Pressing anywhere on it selects its row; dragging it
    (unless its name is being edited) moves the instance in the list. Message thread. */
class ZolInstanceListHeaderComponent : public PluginInstanceComponent,
                                       public juce::Label::Listener,
                                       public ColourListener,
                                       public juce::ComboBox::Listener
{
public:
    /** The name the list accepts drops from. */
    static inline const juce::String componentName{"ZOL Instance"};

    ZolInstanceListHeaderComponent (EditorContext& context, PluginInstance& instance, int rowIndex);
    ~ZolInstanceListHeaderComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void labelTextChanged (juce::Label* label) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void selectedColourChanged() override;

    int getRowIndex() const noexcept { return rowIndex; }
    /** The instance's colour as last read; the list paints the selected row with it. */
    juce::Colour getInstanceColour() const noexcept { return instanceColour; }

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Button& getOnOffButton() noexcept { return onOffButton; }
    juce::Button& getSoloButton() noexcept { return soloButton; }
    juce::Button& getMuteButton() noexcept { return muteButton; }
    juce::Button& getColourFrame() noexcept { return colourFrame; }
    ColourComponent& getColourSwatch() noexcept { return colourSwatch; }
    juce::ComboBox& getGroupBox() noexcept { return groupBox; }

private:
    void refresh();

    const int rowIndex;
    juce::Colour instanceColour;
    ZolLabel nameLabel;
    ZolOnOffButton onOffButton;
    ZolSoloButton soloButton;
    ZolMuteButton muteButton;
    ZolButton colourFrame;
    ColourComponent colourSwatch{this};
    juce::ComboBox groupBox;
    ParameterBinding binding;
    ButtonAttachment onOff, solo, mute;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolInstanceListHeaderComponent)
};
