// Draws the editor's skins, writes its typeface and the preferences gear into one folder:
//
//   lumaris_theme <RobotoCondensed-Regular.ttf> <output folder>
//
// The output is committed under src/resources/theme, where the build embeds it; the build never runs
// this. Deterministic (no clock, no randomness, no system fonts beyond the one file given), so that a
// second run gives the same bytes and CI can compare a fresh run with what is committed.

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace
{
const juce::String familyName ("Lumaris Condensed");
// The source face narrowed further, so that the fixed captions fit their boxes.
constexpr float condensing = 0.92f;

namespace Theme
{
const juce::Colour gold (0xffffc231);
const juce::Colour amber (0xfff4802a);
const juce::Colour faceTop (0xff3d3f44), faceBottom (0xff2b2d31);
const juce::Colour pressedTop (0xff1c1d20), pressedBottom (0xff25272a);
const juce::Colour edge (0xff0d0e10);
const juce::Colour groove (0xff0b0c0d);
const juce::Colour unlit (0xff6a6a6a);
} // namespace Theme

juce::Colour white (int alpha)
{
    return juce::Colours::white.withAlpha ((juce::uint8) alpha);
}
juce::Colour black (int alpha)
{
    return juce::Colours::black.withAlpha ((juce::uint8) alpha);
}

juce::Image newImage (int width, int height, bool alpha = true)
{
    // Software images only: the same pixels on every machine.
    return juce::Image (alpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true,
                        juce::SoftwareImageType());
}

/** A soft shadow of a shape, built from rings of falling alpha instead of a blur. */
void softShadow (juce::Graphics& g, const juce::Rectangle<float>& shape, float corner,
                 juce::Point<float> offset, int radius, float strength)
{
    for (int i = radius; i >= 1; --i)
    {
        const float t = 1.0f - (float) i / (float) (radius + 1);
        g.setColour (juce::Colours::black.withAlpha (strength * t * t / (float) radius * 2.0f));
        g.fillRoundedRectangle (shape.translated (offset.x, offset.y).expanded ((float) i * 0.5f),
                                corner + (float) i * 0.5f);
    }
}

/** A glow around a path: strokes of growing width and falling alpha. */
void glow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width, int steps,
           float alpha)
{
    for (int i = steps; i >= 1; --i)
    {
        g.setColour (
            colour.withAlpha (alpha * (1.0f - (float) i / (float) (steps + 1)) / (float) steps * 2.0f));
        g.strokePath (path, juce::PathStrokeType (width + 1.6f * (float) i, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }
}

/** The raised face of a button over (x, y, w, h), with its shadow in the skin's margin. */
void buttonFace (juce::Graphics& g, juce::Rectangle<int> face, bool pressed)
{
    const auto f = face.toFloat();
    constexpr float corner = 2.5f;
    if (!pressed)
        softShadow (g, f, corner, {1.0f, 1.5f}, 5, 0.55f);
    else
        softShadow (g, f, corner, {0.0f, 0.5f}, 3, 0.25f);

    // One-pixel dark rim, then the face inside it.
    g.setColour (Theme::edge);
    g.fillRoundedRectangle (f, corner);
    const auto inner = f.reduced (1.0f);
    g.setGradientFill (juce::ColourGradient::vertical (
        pressed ? Theme::pressedTop : Theme::faceTop, inner.getY(),
        pressed ? Theme::pressedBottom : Theme::faceBottom, inner.getBottom()));
    g.fillRoundedRectangle (inner, corner - 1.0f);

    const int x = face.getX() + 2, right = face.getRight() - 2;
    if (!pressed)
    {
        // Crisp light on the top edge, a darker lip at the bottom.
        g.setColour (white (0x40));
        g.fillRect (x, face.getY() + 1, right - x, 1);
        g.setColour (white (0x12));
        g.fillRect (face.getX() + 1, face.getY() + 2, 1, face.getHeight() - 4);
        g.setColour (black (0x50));
        g.fillRect (x, face.getBottom() - 2, right - x, 1);
    }
    else
    {
        // Sunk: the inner shadow falls from the top; a faint catch-light on the bottom edge.
        g.setColour (black (0x90));
        g.fillRect (x, face.getY() + 1, right - x, 1);
        g.setColour (black (0x40));
        g.fillRect (x, face.getY() + 2, right - x, 1);
        g.setColour (white (0x14));
        g.fillRect (x, face.getBottom() - 2, right - x, 1);
    }
}

juce::Image button (bool pressed)
{
    auto image = newImage (29, 29);
    juce::Graphics g (image);
    buttonFace (g, {3, 3, 21, 21}, pressed);
    return image;
}

juce::Image buttonLarge()
{
    auto image = newImage (70, 29);
    juce::Graphics g (image);
    buttonFace (g, {3, 3, 63, 21}, false);
    return image;
}

juce::Path powerSymbol (juce::Point<float> centre, float radius)
{
    juce::Path p;
    const float gap = 0.7f;
    p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, gap, juce::MathConstants<float>::twoPi - gap,
                     true);
    p.startNewSubPath (centre.x, centre.y - radius - 1.2f);
    p.lineTo (centre.x, centre.y - 0.8f);
    return p;
}

juce::Image onOff (bool on)
{
    auto image = newImage (29, 29);
    juce::Graphics g (image);
    const auto symbol = powerSymbol ({13.5f, 14.0f}, 4.6f);
    const juce::PathStrokeType stroke (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    if (on)
    {
        glow (g, symbol, Theme::gold, 1.5f, 4, 0.5f);
        g.setColour (Theme::gold);
    }
    else
    {
        g.setColour (black (0x80));
        g.strokePath (symbol, stroke, juce::AffineTransform::translation (0.0f, 1.0f));
        g.setColour (Theme::unlit);
    }
    g.strokePath (symbol, stroke);
    return image;
}

juce::Image toggle (bool on)
{
    auto image = newImage (16, 16);
    juce::Graphics g (image);
    const juce::Point<float> c (8.0f, 8.0f);
    auto circle = [c] (float r) { return juce::Rectangle<float> (c.x - r, c.y - r, 2.0f * r, 2.0f * r); };

    // The socket: a sunk ring, dark at the top, catching light at the bottom.
    g.setGradientFill (juce::ColourGradient::vertical (black (0xc0), 1.0f, white (0x26), 15.0f));
    g.fillEllipse (circle (7.5f));
    g.setColour (Theme::edge);
    g.fillEllipse (circle (6.5f));
    g.setGradientFill (
        juce::ColourGradient::vertical (juce::Colour (0xff16171a), 2.0f, juce::Colour (0xff26282c), 14.0f));
    g.fillEllipse (circle (5.5f));

    // The lamp, where the hover ring (4.5, 4.5, 7, 7) falls.
    if (on)
    {
        for (int i = 4; i >= 1; --i)
        {
            g.setColour (Theme::gold.withAlpha (0.09f * (float) (5 - i)));
            g.fillEllipse (circle (3.5f + 0.5f * (float) i));
        }
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffff0b8), c.x - 1.0f, c.y - 1.5f,
                                                 juce::Colour (0xffe89a10), c.x + 2.5f, c.y + 3.0f, true));
        g.fillEllipse (circle (3.5f));
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff55575c), c.x - 1.0f, c.y - 1.5f,
                                                 juce::Colour (0xff2c2d31), c.x + 2.5f, c.y + 3.0f, true));
        g.fillEllipse (circle (3.5f));
        g.setColour (black (0x90));
        g.drawEllipse (circle (3.5f), 0.8f);
    }
    g.setColour (white (on ? 0xb0 : 0x30));
    g.fillEllipse (c.x - 1.8f, c.y - 2.4f, 2.0f, 1.4f);
    return image;
}

/** A sunk groove: dark inside, shadowed at its top and left, lit along its bottom and right. */
void grooveAt (juce::Graphics& g, juce::Rectangle<int> r)
{
    const auto f = r.toFloat();
    const float corner = (float) juce::jmin (r.getWidth(), r.getHeight()) * 0.5f;
    g.setColour (white (0x1c));
    g.fillRoundedRectangle (f.translated (0.0f, 1.0f), corner);
    g.setColour (Theme::groove);
    g.fillRoundedRectangle (f, corner);
    g.setColour (black (0x90));
    g.drawRoundedRectangle (f.reduced (0.5f), corner - 0.5f, 1.0f);
}

juce::Image horizontalTrack()
{
    auto image = newImage (128, 11);
    juce::Graphics g (image);
    grooveAt (g, {4, 3, 120, 5});
    // Both faders that use it are bipolar: a mark at the centre of the travel.
    g.setColour (white (0x50));
    g.fillRect (63, 0, 2, 2);
    g.fillRect (63, 9, 2, 2);
    return image;
}

juce::Image verticalTrack()
{
    auto image = newImage (10, 152);
    juce::Graphics g (image);
    grooveAt (g, {3, 3, 4, 146});
    return image;
}

/** A fader cap over cap, with its shadow and grip ridges across the travel and an indicator line. */
void faderCap (juce::Graphics& g, juce::Rectangle<int> cap, bool horizontal)
{
    const auto f = cap.toFloat();
    constexpr float corner = 3.0f;
    softShadow (g, f, corner, {2.5f, 3.5f}, 7, 0.8f);
    g.setColour (Theme::edge);
    g.fillRoundedRectangle (f, corner);
    const auto inner = f.reduced (1.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff5a5d63), inner.getY(),
                                                       juce::Colour (0xff303236), inner.getBottom()));
    g.fillRoundedRectangle (inner, corner - 1.0f);
    g.setColour (white (0x55));
    g.fillRect (cap.getX() + 3, cap.getY() + 1, cap.getWidth() - 6, 1);
    g.setColour (black (0x60));
    g.fillRect (cap.getX() + 3, cap.getBottom() - 2, cap.getWidth() - 6, 1);

    // Ridges in pairs of light and shadow, leaving the middle for the indicator.
    const int centre = horizontal ? cap.getCentreX() : cap.getCentreY();
    for (int offset : {-14, -10, -6, 6, 10, 14})
    {
        const int at = centre + offset - (horizontal ? 0 : 0);
        if (horizontal)
        {
            g.setColour (black (0x70));
            g.fillRect (at, cap.getY() + 5, 1, cap.getHeight() - 10);
            g.setColour (white (0x2a));
            g.fillRect (at + 1, cap.getY() + 5, 1, cap.getHeight() - 10);
        }
        else
        {
            g.setColour (black (0x70));
            g.fillRect (cap.getX() + 5, at, cap.getWidth() - 10, 1);
            g.setColour (white (0x2a));
            g.fillRect (cap.getX() + 5, at + 1, cap.getWidth() - 10, 1);
        }
    }
    g.setColour (Theme::gold);
    if (horizontal)
        g.fillRect (centre, cap.getY() + 3, 1, cap.getHeight() - 6);
    else
        g.fillRect (cap.getX() + 3, centre, cap.getWidth() - 6, 1);
}

juce::Image horizontalThumb()
{
    // The look and feel places the image at (centre - 22, middle - 11): the cap is centred there.
    auto image = newImage (52, 30);
    juce::Graphics g (image);
    faderCap (g, {1, 0, 43, 22}, true);
    return image;
}

juce::Image verticalThumb()
{
    // Placed at (middle - 12, centre - 24).
    auto image = newImage (30, 54);
    juce::Graphics g (image);
    faderCap (g, {0, 1, 25, 47}, false);
    return image;
}

constexpr float knobCentre = 30.0f;

juce::Path ring (float outer, float inner)
{
    juce::Path p;
    p.addEllipse (knobCentre - outer, knobCentre - outer, 2.0f * outer, 2.0f * outer);
    p.addEllipse (knobCentre - inner, knobCentre - inner, 2.0f * inner, 2.0f * inner);
    p.setUsingNonZeroWinding (false);
    return p;
}

juce::Image knob()
{
    auto image = newImage (60, 60);
    juce::Graphics g (image);
    auto circle = [] (float r)
    { return juce::Rectangle<float> (knobCentre - r, knobCentre - r, 2 * r, 2 * r); };

    // The value track: a dark sunk ring from radius 21 to 26 that the light fills.
    g.setGradientFill (juce::ColourGradient::vertical (black (0x70), 2.0f, white (0x1e), 58.0f));
    g.fillPath (ring (27.5f, 19.5f));
    g.setColour (Theme::groove);
    g.fillPath (ring (26.5f, 20.5f));

    // The cap: a soft drop shadow, a dark rim and a brushed top lit from above.
    for (int i = 6; i >= 1; --i)
    {
        g.setColour (black (0x12));
        g.fillEllipse (circle (16.5f + 0.5f * (float) i).translated (0.8f, 1.8f));
    }
    g.setColour (Theme::edge);
    g.fillEllipse (circle (17.0f));
    g.setGradientFill (
        juce::ColourGradient::vertical (juce::Colour (0xff585b61), 13.0f, juce::Colour (0xff26282b), 47.0f));
    g.fillEllipse (circle (16.0f));
    g.setGradientFill (
        juce::ColourGradient::vertical (juce::Colour (0xff3b3d42), 16.0f, juce::Colour (0xff2e3034), 44.0f));
    g.fillEllipse (circle (14.0f));
    g.setColour (white (0x30));
    g.drawEllipse (circle (14.0f), 0.7f);
    return image;
}

juce::Image knobLight()
{
    auto image = newImage (60, 60);
    juce::Graphics g (image);
    // Seen through a pie-shaped clip: a lit band in the knob's track, glowing a little beyond it.
    for (int i = 3; i >= 1; --i)
    {
        g.setColour (Theme::gold.withAlpha (0.10f * (float) (4 - i)));
        g.fillPath (ring (26.0f + (float) i * 0.7f, 21.0f - (float) i * 0.7f));
    }
    juce::ColourGradient light (Theme::gold, knobCentre, knobCentre - 26.0f, Theme::amber, knobCentre,
                                knobCentre + 26.0f, false);
    g.setGradientFill (light);
    g.fillPath (ring (25.5f, 21.5f));
    g.setColour (juce::Colour (0xfffff0c0).withAlpha (0.55f));
    g.drawEllipse (knobCentre - 23.5f, knobCentre - 23.5f, 47.0f, 47.0f, 0.8f);
    return image;
}

juce::Image stage()
{
    // Kept for completeness; nothing draws it.
    auto image = newImage (2000, 1400);
    image.clear (image.getBounds(), juce::Colour (0xff1b1c1e));
    return image;
}

juce::Image background (juce::Typeface::Ptr typeface)
{
    constexpr int width = 1600, height = 1000, header = 56;
    auto image = newImage (width, height, false);
    juce::Graphics g (image);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2a2b2e), (float) header,
                                                       juce::Colour (0xff1d1e20), (float) height));
    g.fillRect (0, header, width, height - header);

    // The header band: a little darker, with a horizontal sheen and a crisp edge below it.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff232427), 0.0f,
                                                       juce::Colour (0xff1a1b1d), (float) header));
    g.fillRect (0, 0, width, header);
    juce::ColourGradient sheen (white (0x00), 0.0f, 0.0f, white (0x00), (float) width, 0.0f, false);
    sheen.addColour (0.5, white (0x0b));
    g.setGradientFill (sheen);
    g.fillRect (0, 0, width, header / 2);
    g.setColour (black (0xa0));
    g.fillRect (0, header - 2, width, 1);
    g.setColour (white (0x14));
    g.fillRect (0, header - 1, width, 1);

    // The word mark, centred: it stays in view at every window width.
    const juce::Font font = juce::Font (typeface).withHeight (16.0f).withHeight (24.0f);
    const juce::String name ("LUMARIS");
    const float tracking = 4.0f;
    juce::GlyphArrangement glyphs;
    float x = 0.0f;
    for (int i = 0; i < name.length(); ++i)
    {
        glyphs.addLineOfText (font, name.substring (i, i + 1), x, 0.0f);
        x += font.getStringWidthFloat (name.substring (i, i + 1)) + tracking;
    }
    const float wordWidth = x - tracking;
    const juce::Font numberFont = font.withHeight (24.0f);
    const float numberWidth = numberFont.getStringWidthFloat ("2");
    const float gap = 10.0f;
    const float left = std::round (((float) width - (wordWidth + gap + numberWidth)) * 0.5f);
    const float baseline = std::round ((float) header * 0.5f + font.getAscent() * 0.5f - 1.0f);

    juce::Path word;
    glyphs.createPath (word);
    word.applyTransform (juce::AffineTransform::translation (left, baseline));
    g.setColour (black (0xa0));
    g.fillPath (word, juce::AffineTransform::translation (0.0f, 1.0f));
    g.setColour (juce::Colour (0xffd9d9d6));
    g.fillPath (word);

    juce::GlyphArrangement number;
    number.addLineOfText (numberFont, "2", left + wordWidth + gap, baseline);
    juce::Path numberPath;
    number.createPath (numberPath);
    glow (g, numberPath, Theme::gold, 0.5f, 3, 0.25f);
    g.setColour (Theme::gold);
    g.fillPath (numberPath);

    // A short gold rule under the mark, fading at its ends.
    const float ruleLeft = left - 24.0f, ruleRight = left + wordWidth + gap + numberWidth + 24.0f;
    juce::ColourGradient rule (Theme::gold.withAlpha (0.0f), ruleLeft, 0.0f, Theme::gold.withAlpha (0.0f),
                               ruleRight, 0.0f, false);
    rule.addColour (0.5, Theme::gold.withAlpha (0.55f));
    g.setGradientFill (rule);
    g.fillRect (juce::Rectangle<float> (ruleLeft, (float) header - 9.0f, ruleRight - ruleLeft, 1.0f));
    return image;
}

/** The source face copied into a custom typeface under our name, narrowed, with its kerning. */
bool writeTypeface (const juce::File& ttf, juce::MemoryBlock& serialised)
{
    juce::MemoryBlock data;
    if (!ttf.loadFileAsData (data))
        return false;
    auto source = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    if (source == nullptr)
        return false;

    juce::CustomTypeface face;
    face.setCharacteristics (familyName, source->getAscent(), false, false, ' ');

    juce::Array<juce::juce_wchar> characters;
    for (juce::juce_wchar c = 32; c <= 126; ++c)
        characters.add (c);
    for (juce::juce_wchar c = 160; c <= 255; ++c)
        characters.add (c);

    const auto narrow = juce::AffineTransform::scale (condensing, 1.0f);
    juce::HashMap<int, float> widths;
    for (auto c : characters)
    {
        juce::Array<int> indexes;
        juce::Array<float> offsets;
        source->getGlyphPositions (juce::String::charToString (c), indexes, offsets);
        if (indexes.isEmpty() || indexes.getFirst() < 0 || offsets.size() < 2)
            return false;
        juce::Path outline;
        source->getOutlineForGlyph (indexes.getFirst(), outline);
        outline.applyTransform (narrow);
        face.addGlyph (c, outline, offsets[1] * condensing);
        widths.set ((int) c, offsets[1]);
    }

    for (auto first : characters)
        for (auto second : characters)
        {
            juce::Array<int> indexes;
            juce::Array<float> offsets;
            source->getGlyphPositions (
                juce::String::charToString (first) + juce::String::charToString (second), indexes, offsets);
            if (offsets.size() < 2)
                continue;
            const float kerning = offsets[1] - widths[(int) first];
            if (std::abs (kerning) > 1.0e-4f)
                face.addKerningPair (first, second, kerning * condensing);
        }

    juce::MemoryOutputStream out (serialised, false);
    return face.writeToStream (out);
}

/** The preferences gear in a 512 unit square: eight flat-tipped teeth from three o'clock on, a round hole. */
juce::Path gear()
{
    constexpr float centre = 256.0f, tip = 258.0f, tipHalfWidth = 32.0f, root = 192.0f, rootHalfAngle = 0.26f,
                    hole = 128.0f;
    const float tipHalfAngle = std::asin (tipHalfWidth / tip);
    const float step = juce::MathConstants<float>::twoPi / 8.0f;
    // JUCE's angles here run like the screen: from three o'clock, clockwise.
    auto at = [] (float radius, float angle)
    { return juce::Point<float> (centre + radius * std::cos (angle), centre + radius * std::sin (angle)); };

    juce::Path p;
    p.setUsingNonZeroWinding (true);
    for (int tooth = 0; tooth < 8; ++tooth)
    {
        const float a = (float) tooth * step;
        const auto rootStart = at (root, a - rootHalfAngle);
        if (tooth == 0)
            p.startNewSubPath (rootStart);
        p.lineTo (at (tip, a - tipHalfAngle));
        p.lineTo (at (tip, a + tipHalfAngle));
        p.lineTo (at (root, a + rootHalfAngle));

        // The root arc to the next tooth as one cubic.
        const float from = a + rootHalfAngle, to = a + step - rootHalfAngle;
        const float k = 4.0f / 3.0f * std::tan ((to - from) / 4.0f) * root;
        const auto end = at (root, to);
        const juce::Point<float> c1 (at (root, from).x - k * std::sin (from),
                                     at (root, from).y + k * std::cos (from));
        const juce::Point<float> c2 (end.x + k * std::sin (to), end.y - k * std::cos (to));
        p.cubicTo (c1, c2, end);
    }
    p.closeSubPath();

    // The hole, traced the other way round so that non-zero winding leaves it open.
    juce::Path circle;
    circle.addEllipse (centre - hole, centre - hole, 2.0f * hole, 2.0f * hole);
    p.addPath (circle, juce::AffineTransform::scale (1.0f, -1.0f, centre, centre));
    return p;
}

bool writeFile (const juce::File& file, const void* data, size_t size)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && out.write (data, size);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream bytes;
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, bytes) && writeFile (file, bytes.getData(), bytes.getDataSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: lumaris_theme <RobotoCondensed-Regular.ttf> <output folder>\n";
        return 2;
    }
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto ttf = cwd.getChildFile (argv[1]);
    const auto folder = cwd.getChildFile (argv[2]);
    folder.createDirectory();

    juce::MemoryBlock typeface;
    if (!writeTypeface (ttf, typeface))
    {
        std::cerr << "cannot read the typeface " << ttf.getFullPathName()
                  << " (tools/scripts/setup.sh installs it)\n";
        return 1;
    }
    juce::MemoryInputStream typefaceStream (typeface, false);
    const juce::Typeface::Ptr ownFace (new juce::CustomTypeface (typefaceStream));

    juce::MemoryOutputStream gearBytes;
    gear().writePathToStream (gearBytes);

    const std::pair<const char*, std::function<juce::Image()>> skins[] = {
        {"SkinBackground", [&] { return background (ownFace); }},
        {"SkinButton", [] { return button (false); }},
        {"SkinButtonPressed", [] { return button (true); }},
        {"SkinButtonLarge", [] { return buttonLarge(); }},
        {"SkinOn", [] { return onOff (true); }},
        {"SkinOff", [] { return onOff (false); }},
        {"SkinToggleOff", [] { return toggle (false); }},
        {"SkinToggleOn", [] { return toggle (true); }},
        {"SkinHorizontalFaderBackground", [] { return horizontalTrack(); }},
        {"SkinHorizontalFaderThumb", [] { return horizontalThumb(); }},
        {"SkinVerticalFaderBackground", [] { return verticalTrack(); }},
        {"SkinVerticalFaderThumb", [] { return verticalThumb(); }},
        {"SkinKnob", [] { return knob(); }},
        {"SkinKnobLight", [] { return knobLight(); }},
        {"SkinStage", [] { return stage(); }},
    };

    bool ok = writeFile (folder.getChildFile ("ZolTypeface.bin"), typeface.getData(), typeface.getSize())
              && writeFile (folder.getChildFile ("PreferencesSymbol.bin"), gearBytes.getData(),
                            gearBytes.getDataSize());
    for (const auto& [name, draw] : skins)
        ok = writePng (draw(), folder.getChildFile (juce::String (name) + ".png")) && ok;
    std::cout << (ok ? "wrote " : "failed to write ") << folder.getFullPathName() << "\n";
    return ok ? 0 : 1;
}
