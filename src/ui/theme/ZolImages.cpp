/*
 * Decodes the embedded skin images and the typeface into shared static slots, and empties them
 * again. loadIfNeeded runs once per load cycle: the background image's validity is its only guard.
 * releaseAll resets every image slot and the typeface pointer, so the next loadIfNeeded decodes
 * everything afresh. ZolImages::Holder pairs the two calls, so nothing else in the program needs
 * to order them.
 */
#include "ui/theme/ZolImages.h"
#include "ui/theme/DeferredPngPixelData.h"
#include "ui/theme/ZolFont.h"

#include "BinaryData.h"

// Every slot starts as the null image and stays so until loadIfNeeded fills it.
juce::Image ZolImages::backgroundImage, ZolImages::buttonImage, ZolImages::buttonPressedImage,
    ZolImages::buttonLargeImage, ZolImages::onImage, ZolImages::offImage, ZolImages::toggleButtonOff,
    ZolImages::toggleButtonOn, ZolImages::horizontalFaderBackground, ZolImages::horizontalFaderThumb,
    ZolImages::verticalFaderBackground, ZolImages::verticalFaderThumb, ZolImages::knob, ZolImages::knobLight,
    ZolImages::folder, ZolImages::presetFile, ZolImages::stage;

void ZolImages::loadIfNeeded()
{
    // The background alone guards the loading: if it failed to decode, the next look and feel tries all
    // again.
    if (backgroundImage.isValid())
        return;

    // The slot is a reference, so the loop below writes straight into the static image.
    struct Skin
    {
        juce::Image& slot;
        const char* data;
        int size;
    };
    const Skin skins[] = {
        {backgroundImage, BinaryData::SkinBackground_png, BinaryData::SkinBackground_pngSize},
        {buttonImage, BinaryData::SkinButton_png, BinaryData::SkinButton_pngSize},
        {buttonPressedImage, BinaryData::SkinButtonPressed_png, BinaryData::SkinButtonPressed_pngSize},
        {buttonLargeImage, BinaryData::SkinButtonLarge_png, BinaryData::SkinButtonLarge_pngSize},
        {onImage, BinaryData::SkinOn_png, BinaryData::SkinOn_pngSize},
        {offImage, BinaryData::SkinOff_png, BinaryData::SkinOff_pngSize},
        {toggleButtonOff, BinaryData::SkinToggleOff_png, BinaryData::SkinToggleOff_pngSize},
        {toggleButtonOn, BinaryData::SkinToggleOn_png, BinaryData::SkinToggleOn_pngSize},
        {horizontalFaderBackground, BinaryData::SkinHorizontalFaderBackground_png,
         BinaryData::SkinHorizontalFaderBackground_pngSize},
        {horizontalFaderThumb, BinaryData::SkinHorizontalFaderThumb_png,
         BinaryData::SkinHorizontalFaderThumb_pngSize},
        {verticalFaderBackground, BinaryData::SkinVerticalFaderBackground_png,
         BinaryData::SkinVerticalFaderBackground_pngSize},
        {verticalFaderThumb, BinaryData::SkinVerticalFaderThumb_png,
         BinaryData::SkinVerticalFaderThumb_pngSize},
        {knob, BinaryData::SkinKnob_png, BinaryData::SkinKnob_pngSize},
        {knobLight, BinaryData::SkinKnobLight_png, BinaryData::SkinKnobLight_pngSize},
    };
    // A PNG that fails to decode leaves its slot as an invalid image; the other skins still load.
    for (const auto& skin : skins)
        skin.slot = juce::ImageFileFormat::loadFrom (skin.data, (size_t) skin.size);
    // No component draws the stage skin: decoded, its 2000 x 1400 pixels with alpha would be 11 MB of
    // every open editor's memory for nothing, so it decodes only if something ever reads it.
    stage = DeferredPngPixelData::load (BinaryData::SkinStage_png, (size_t) BinaryData::SkinStage_pngSize);

    // The typeface reads its zlib stream straight from the embedded bytes.
    juce::MemoryInputStream typeface (BinaryData::ZolTypeface_bin, (size_t) BinaryData::ZolTypeface_binSize,
                                      false);
    // The reference-counted pointer keeps the typeface alive until releaseAll sets it to nullptr.
    ZolFont::largeFont = new juce::CustomTypeface (typeface);
}

// After this call the statics hold nothing until the next loadIfNeeded. A copy of an image that a
// component still holds keeps its own pixels, because juce::Image is a shared handle.
void ZolImages::releaseAll()
{
    // Each entry is a pointer to a static slot, so assigning through it clears the slot itself and
    // not a copy.
    for (auto* image :
         {&backgroundImage, &buttonImage, &buttonPressedImage, &buttonLargeImage, &onImage, &offImage,
          &toggleButtonOff, &toggleButtonOn, &horizontalFaderBackground, &horizontalFaderThumb,
          &verticalFaderBackground, &verticalFaderThumb, &knob, &knobLight, &folder, &presetFile, &stage})
        *image = juce::Image();
    // From here ZolFont::withHeight returns JUCE's default font until the typeface is loaded
    // again.
    ZolFont::largeFont = nullptr;
}
