#pragma once

#include "ui/theme/ZolFont.h"
#include "ui/theme/ZolImages.h"
#include "ui/theme/ZolLookAndFeel.h"

#include <gtest/gtest.h>

/** A look and feel without instances, as the default of the process while a test runs; the theme is
    released with it. */
class ThemeFixture : public ::testing::Test
{
protected:
    ThemeFixture() { juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get()); }

    ~ThemeFixture() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        lookAndFeel.reset();
    }

    /** The component as it draws itself on a transparent image of its size. */
    static juce::Image render (juce::Component& component)
    {
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
        return image;
    }

    std::unique_ptr<ZolLookAndFeel> lookAndFeel = std::make_unique<ZolLookAndFeel>();
};
