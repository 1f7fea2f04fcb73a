#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The round handle that moves a stage item. It covers the whole item but takes the mouse only inside
    its circle; a drag repeats every 10 ms while the button is held, so a pointer held still keeps
    writing the same place. */
class PositionControl : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The pointer's position on the screen. */
        virtual void positionChanged (juce::Point<int> screenPosition) = 0;
        virtual juce::Colour getPositionControlColour() = 0;
        virtual bool getIsSelected() { return false; }
    };

    static constexpr int autoRepeatMs = 10;

    explicit PositionControl (Listener& owner) : listener (&owner) {}

    /** The circle, in the item's pixels. */
    juce::Path path;

    bool hitTest (int x, int y) override { return path.contains ((float) x, (float) y); }
    void paint (juce::Graphics& g) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent&) override { repaint(); }

    /** A colour lightened towards white, as the handles outline themselves. */
    static juce::Colour brightened (juce::Colour colour, bool selected);

private:
    Listener* listener;

    JUCE_DECLARE_NON_COPYABLE (PositionControl)
};
