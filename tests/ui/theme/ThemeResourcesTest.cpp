/*
 * Checks the theme's shared skins and typeface: each skin decodes to its expected size and alpha
 * channel, the button skins keep a translucent margin, the typeface covers printable ASCII and
 * Latin-1, and fixed captions fit their layout boxes. A second group, built on EditorFixture,
 * checks how long the shared resources live. A second editor reuses the decoded images and
 * typeface, clearing every editor and processor empties them, and the next editor decodes them
 * again. The stage skin is backed by DeferredPngPixelData, which gives its size and format at once
 * and decodes its pixels only when they are first read; the last test checks this on PNGs it
 * writes itself.
 */
#include "EditorFixture.h"
#include "theme/ThemeFixture.h"

#include "BinaryData.h"

#include "ui/theme/DeferredPngPixelData.h"
#include "ui/theme/ZolFont.h"
#include "ui/theme/ZolImages.h"

using ThemeResources = ThemeFixture;

TEST_F (ThemeResources, EverySkinDecodesToItsSizeAndAlpha)
{
    struct Case
    {
        const char* name;
        // A reference binds each case to the shared image itself rather than a copy, so the checks
        // see the very object the theme exposes.
        const juce::Image& image;
        int width, height;
        bool alpha;
    };
    const Case cases[] = {
        {"background", ZolImages::backgroundImage, 1600, 1000, false},
        {"button", ZolImages::buttonImage, 29, 29, true},
        {"button pressed", ZolImages::buttonPressedImage, 29, 29, true},
        {"button large", ZolImages::buttonLargeImage, 70, 29, true},
        {"on", ZolImages::onImage, 29, 29, true},
        {"off", ZolImages::offImage, 29, 29, true},
        {"toggle off", ZolImages::toggleButtonOff, 16, 16, true},
        {"toggle on", ZolImages::toggleButtonOn, 16, 16, true},
        {"horizontal track", ZolImages::horizontalFaderBackground, 128, 11, true},
        {"horizontal thumb", ZolImages::horizontalFaderThumb, 52, 30, true},
        {"vertical track", ZolImages::verticalFaderBackground, 10, 152, true},
        {"vertical thumb", ZolImages::verticalFaderThumb, 30, 54, true},
        {"knob", ZolImages::knob, 60, 60, true},
        {"knob light", ZolImages::knobLight, 60, 60, true},
        {"stage", ZolImages::stage, 2000, 1400, true},
    };
    for (const auto& c : cases)
    {
        // SCOPED_TRACE adds the case's name to every failure in this iteration, so one loop still
        // reports which skin failed.
        SCOPED_TRACE (c.name);
        // ASSERT rather than EXPECT because an invalid image has no size worth comparing; the
        // first such skin ends the whole test.
        ASSERT_TRUE (c.image.isValid());
        EXPECT_EQ (c.image.getWidth(), c.width);
        EXPECT_EQ (c.image.getHeight(), c.height);
        EXPECT_EQ (c.image.hasAlphaChannel(), c.alpha);
    }
    // Unlike every skin in the table, these two are expected to hold no image under this fixture.
    EXPECT_FALSE (ZolImages::folder.isValid());
    EXPECT_FALSE (ZolImages::presetFile.isValid());
}

TEST_F (ThemeResources, ButtonSkinsLeaveTheirShadowMarginTranslucentAndTheirFaceOpaque)
{
    // Neighbouring buttons overlap by four pixels: only the face may cover what lies beneath.
    for (const auto* skin : {&ZolImages::buttonImage, &ZolImages::buttonPressedImage})
    {
        // (13, 13) lies inside the 29 by 29 face, so it must be fully opaque.
        EXPECT_EQ (skin->getPixelAt (13, 13).getAlpha(), 0xff);
        // (27, 27) lies in the shadow margin near the bottom-right corner and must be under half
        // opacity, so an overlapping neighbour still shows through.
        EXPECT_LT (skin->getPixelAt (27, 27).getAlpha(), 0x80);
        // The top-left corner is fully transparent.
        EXPECT_EQ (skin->getPixelAt (0, 0).getAlpha(), 0);
    }
}

TEST_F (ThemeResources, TypefaceIsOursAndCoversLatin1)
{
    // ASSERT because every later line dereferences largeFont.
    ASSERT_NE (ZolFont::largeFont, nullptr);
    EXPECT_EQ (ZolFont::largeFont->getName(), "Lumaris Condensed");

    juce::String missing;
    // Records each code whose one-character string does not map to exactly one glyph numbered like
    // the character itself, so the test expects glyph numbers to equal character codes.
    auto check = [&] (juce::juce_wchar c)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        ZolFont::largeFont->getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
        // A character without a glyph of its own comes back as the default character.
        if (glyphs.size() != 1 || glyphs[0] != (int) c)
            missing << (int) c << " ";
    };
    // Printable ASCII, from space to tilde.
    for (juce::juce_wchar c = 32; c <= 126; ++c)
        check (c);
    // Latin-1 from the no-break space up to 255; codes 127 to 159 are control characters and are
    // not checked.
    for (juce::juce_wchar c = 160; c <= 255; ++c)
        check (c);
    // Missing codes are collected first, so one failure lists all of them at once.
    EXPECT_TRUE (missing.isEmpty()) << "no glyph for " << missing;

    juce::Path a;
    // A non-empty outline for 'A' shows the typeface carries drawable glyph shapes and not just a
    // character map.
    ZolFont::largeFont->getOutlineForGlyph ('A', a);
    EXPECT_FALSE (a.isEmpty());
}

TEST_F (ThemeResources, FixedCaptionsFitTheirBoxes)
{
    struct Case
    {
        const char* text;
        float height;
        float boxWidth;
    };
    // Boxes the layouts give these texts: headline bands right of a module's switch, text boxes, the
    // toolbar's caption, the button faces.
    const Case cases[] = {
        {"DIRECT SIGNAL", 16, 92},
        {"EARLY REFL", 16, 78},
        {"ER Position Morphing", 16, 122},
        {"ABSORPTION", 14, 60},
        {"HEIGHT", 12, 33},
        {"-100.0db", 14, 46},
        {"GROUP", 16, 40},
        {"CLOSE", 16, 63},
        {"SAVE AS", 16, 63},
        {"XL", 16, 21},
        {"8", 16, 21},
    };
    for (const auto& c : cases)
    {
        // The caption's width at the case's font height must not exceed its box; for example,
        // "HEIGHT" at height 12 must fit within 33 pixels.
        const auto width = ZolFont::withHeight (c.height).getStringWidthFloat (c.text);
        EXPECT_LE (width, c.boxWidth) << c.text;
    }
}

using ThemeLoading = EditorFixture;

TEST_F (ThemeLoading, ASecondEditorDecodesNothingAndAFreshProcessAgain)
{
    // EditorFixture owns the processors and editors made here, in its processors and editors
    // lists.
    auto& first = addProcessor();
    openEditor (first);
    // Copies keep the first decode alive, so a new decode cannot land at the same address.
    const juce::Image background = ZolImages::backgroundImage, knob = ZolImages::knob;
    const juce::Typeface::Ptr typeface = ZolFont::largeFont;
    ASSERT_TRUE (background.isValid());
    ASSERT_NE (typeface, nullptr);

    // The second editor must find the resources already decoded by the first.
    auto& second = addProcessor (3);
    openEditor (second);
    // Equal pixel-data pointers mean the shared image still wraps the first decode and not a new
    // one.
    EXPECT_EQ (ZolImages::backgroundImage.getPixelData(), background.getPixelData());
    EXPECT_EQ (ZolImages::knob.getPixelData(), knob.getPixelData());
    EXPECT_EQ (ZolFont::largeFont, typeface);

    // Once every editor and processor is gone, the shared images and typeface are expected empty,
    // while the local copies keep the old pixel data alive.
    editors.clear();
    processors.clear();
    EXPECT_FALSE (ZolImages::backgroundImage.isValid());
    EXPECT_FALSE (ZolImages::knob.isValid());
    EXPECT_EQ (ZolFont::largeFont, nullptr);

    // A fresh editor must decode again; because the copies still hold the old data, a new decode
    // cannot reuse its address, so these inequalities are meaningful.
    openEditor (addProcessor());
    ASSERT_TRUE (ZolImages::backgroundImage.isValid());
    EXPECT_NE (ZolImages::backgroundImage.getPixelData(), background.getPixelData());
    EXPECT_NE (ZolImages::knob.getPixelData(), knob.getPixelData());
    EXPECT_NE (ZolFont::largeFont, typeface);
}

TEST_F (ThemeLoading, TheStageSkinHoldsNoPixelsUntilTheyAreRead)
{
    auto& editor = openEditor (addProcessor());
    // At full editor size, so the snapshot draws every component at its layout size.
    editor.setSize (1600, 1000);
    // Drawing the whole editor once; the stage skin must still be undecoded afterwards.
    editor.createComponentSnapshot (editor.getLocalBounds());

    // No component draws the stage skin, so a drawn editor has not decoded it.
    auto* deferred = dynamic_cast<DeferredPngPixelData*> (ZolImages::stage.getPixelData());
    // The dynamic_cast yields null, and this assertion stops the test, if the stage image is not
    // backed by DeferredPngPixelData.
    ASSERT_NE (deferred, nullptr);
    EXPECT_FALSE (deferred->isDecoded());

    // A plain decode of the same embedded PNG serves as the reference.
    const auto direct =
        juce::ImageFileFormat::loadFrom (BinaryData::SkinStage_png, (size_t) BinaryData::SkinStage_pngSize);
    ASSERT_TRUE (direct.isValid());
    // Formats must match so that rows can be compared byte for byte with the same pixel stride.
    ASSERT_EQ (ZolImages::stage.getFormat(), direct.getFormat());
    const juce::Image::BitmapData read (ZolImages::stage, juce::Image::BitmapData::readOnly),
        expected (direct, juce::Image::BitmapData::readOnly);
    int differingRows = 0;
    // Each row compares width times pixelStride bytes, for example 2000 * 4 bytes for an ARGB
    // image 2000 pixels wide; reading the stage skin's pixels here is what is expected to decode
    // it.
    for (int y = 0; y < direct.getHeight(); ++y)
        differingRows += std::memcmp (read.getLinePointer (y), expected.getLinePointer (y),
                                      (size_t) (direct.getWidth() * expected.pixelStride))
                         != 0;
    EXPECT_EQ (differingRows, 0);
    EXPECT_TRUE (deferred->isDecoded());
}

TEST (DeferredPng, ShowsTheSizeFormatAndPixelsOfItsPngBeforeAndAfterDecoding)
{
    struct Case
    {
        juce::Image::PixelFormat format;
        int width, height;
    };
    // Sides past 255 catch a header read in the wrong byte order.
    const Case cases[] = {{juce::Image::RGB, 3, 5},
                          {juce::Image::ARGB, 7, 2},
                          {juce::Image::ARGB, 300, 1},
                          {juce::Image::RGB, 1, 260}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // A cleared software image of the case's format and size.
        juce::Image original (c.format, c.width, c.height, true, juce::SoftwareImageType());
        // Every pixel gets an opaque colour from its coordinates, for example (2, 1) becomes red
        // 74, green 11 and blue 3. The uint8 casts wrap, so x * 37 repeats once it passes 255.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                original.setPixelAt (x, y,
                                     juce::Colour ((juce::uint8) (x * 37), (juce::uint8) (y * 11),
                                                   (juce::uint8) (x + y), (juce::uint8) 0xff));
        juce::MemoryOutputStream png;
        // Encodes the image as PNG in memory; the deferred loader reads these bytes.
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (original, png));

        // The format and bounds checks that follow run before any pixel is read, so they must come
        // from the PNG header alone.
        const auto image = DeferredPngPixelData::load (png.getData(), png.getDataSize());
        auto* deferred = dynamic_cast<DeferredPngPixelData*> (image.getPixelData());
        ASSERT_NE (deferred, nullptr);
        EXPECT_EQ (image.getFormat(), c.format);
        EXPECT_EQ (image.getBounds(), original.getBounds());
        EXPECT_FALSE (deferred->isDecoded());

        int differing = 0;
        // Reading every pixel must give back the original colours, and that first read is what
        // decodes the image.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                differing += image.getPixelAt (x, y) != original.getPixelAt (x, y);
        EXPECT_EQ (differing, 0);
        EXPECT_TRUE (deferred->isDecoded());
    }

    // Bytes without a PNG signature give an invalid image instead of a deferred one.
    const char notAPng[] = "GIF89a, or anything else";
    EXPECT_FALSE (DeferredPngPixelData::load (notAPng, sizeof (notAPng)).isValid());
}
