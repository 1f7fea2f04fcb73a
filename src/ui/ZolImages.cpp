/*
 * Defines the shared skin images and drops all of them at once.
 */
#include "ui/ZolImages.h"

juce::Image ZolImages::backgroundImage, ZolImages::buttonImage, ZolImages::buttonPressedImage,
    ZolImages::buttonLargeImage, ZolImages::onImage, ZolImages::offImage, ZolImages::toggleButtonOff,
    ZolImages::toggleButtonOn, ZolImages::horizontalFaderBackground, ZolImages::horizontalFaderThumb,
    ZolImages::verticalFaderBackground, ZolImages::verticalFaderThumb, ZolImages::knob, ZolImages::knobLight,
    ZolImages::folder, ZolImages::presetFile, ZolImages::stage;

void ZolImages::releaseAll()
{
    // Assigning an empty image drops this reference to each picture; a component still holding its
    // own copy keeps it.
    for (auto* image :
         {&backgroundImage, &buttonImage, &buttonPressedImage, &buttonLargeImage, &onImage, &offImage,
          &toggleButtonOff, &toggleButtonOn, &horizontalFaderBackground, &horizontalFaderThumb,
          &verticalFaderBackground, &verticalFaderThumb, &knob, &knobLight, &folder, &presetFile, &stage})
        *image = juce::Image();
}
