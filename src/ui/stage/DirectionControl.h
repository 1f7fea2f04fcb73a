#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The triangular handle that turns a stage item; a double click resets the item's direction. It covers
    the whole item but takes the mouse only inside its triangle. */
class DirectionControl : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The pointer's position on the screen. */
        virtual void directionChanged (juce::Point<int> screenPosition) = 0;
        virtual juce::Colour getDirectionControlColour() = 0;
        virtual bool getIsSelected() { return false; }
        virtual void resetDirection() = 0;
    };

    explicit DirectionControl (Listener& owner) : listener (&owner) {}

    /** The triangle, in the item's pixels. */
    juce::Path path;

    bool hitTest (int x, int y) override { return path.contains ((float) x, (float) y); }
    void paint (juce::Graphics& g) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent&) override { repaint(); }

private:
    Listener* listener;

    JUCE_DECLARE_NON_COPYABLE (DirectionControl)
};
