#pragma once

#include "ui/theme/ZolLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Every widget of the editor's kit in every state it can show, with the theme's frames, fields,
    captions, menu and colours, on one sheet: for looking at the theme as a whole. */
class WidgetSheet : public juce::Component
{
public:
    static constexpr int width = 980, height = 760;

    WidgetSheet();
    ~WidgetSheet() override;

    void paint (juce::Graphics& g) override;

private:
    template <typename Widget>
    Widget& add (juce::Rectangle<int> bounds);
    void addButtonRows();
    void addFaders();
    void addLabels();

    ZolLookAndFeel lookAndFeel;
    juce::OwnedArray<juce::Component> widgets;
};
