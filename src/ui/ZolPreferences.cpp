/*
 * Lays out and paints the preferences window in two sections, AUDIO with the morphing switch and
 * ABOUT with two read-only labels, and passes the switch's clicks on to the global settings.
 * resized computes both section rectangles and places the children through rowsFor, and paint
 * draws the captions and field backgrounds from the same rectangles. paint therefore depends on
 * resized having run first.
 */
#include "ui/ZolPreferences.h"
#include "processor/ZolGlobalSettings.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/theme/ZolFont.h"

namespace
{
// The sections span the window width less 10 pixels on each side. The audio section starts at 34
// and is 64 high; the about section starts at 212 and ends 8 pixels above the bottom.
constexpr int sectionX = 10, audioTop = 34, audioHeight = 64, aboutTop = 212, aboutBottomMargin = 8;
// The row offsets are measured from a section's top.
constexpr int rowHeight = 22, firstRowY = 24, secondRowY = 50;
constexpr float titleHeight = 16.0f, noteHeight = 13.0f;

} // namespace

ZolPreferences::Rows ZolPreferences::rowsFor (juce::Rectangle<int> s)
{
    // For a 480-wide section at x 10: left is 14, width 456, the caption takes 100, the value
    // starts at 106 and is 349 wide. For very narrow sections, jmin and jmax keep left at most 20
    // pixels inside the right edge and the width at no less than 0.
    const int left = juce::jmin (s.getX() + 4, s.getRight() - 20);
    const int width = juce::jmax (0, s.getWidth() - 24);
    return {left, width, (int) (width * 0.22), (int) (width * 0.22 + 6), (int) (width * 0.78 - 6)};
}

ZolPreferences::ZolPreferences (ZolGlobalSettings& s) : juce::Component ("ZolPreferences"), settings (s)
{
    closeButton.addListener (this);
    closeButton.setButtonText ("CLOSE");
    addAndMakeVisible (closeButton);

    morphingSwitch.addListener (this);
    morphingSwitch.setClickingTogglesState (true);
    // The switch starts from the current setting and sends no notification, so building the window
    // never writes the setting.
    morphingSwitch.setToggleState (settings.getERMorphing(), juce::dontSendNotification);
    addAndMakeVisible (morphingSwitch);

    supportLabel.setText (supportText, juce::dontSendNotification);
    addAndMakeVisible (supportLabel);
    websiteLabel.setText (websiteText, juce::dontSendNotification);
    addAndMakeVisible (websiteLabel);
}

ZolPreferences::~ZolPreferences()
{
    // The listeners are removed before the members they observe are destroyed.
    closeButton.removeListener (this);
    morphingSwitch.removeListener (this);
}

void ZolPreferences::resized()
{
    const int w = getWidth(), h = getHeight();
    closeButton.setTopLeftPosition (2, 1);
    audioSection = {sectionX, audioTop, w - 2 * sectionX, audioHeight};
    // The about section takes whatever height remains below 212, less the bottom margin.
    aboutSection = {sectionX, aboutTop, w - 2 * sectionX, h - aboutTop - aboutBottomMargin};

    const auto audio = rowsFor (audioSection);
    // The switch sits 2 pixels left of the value column in the first row. In the 480-wide example
    // that puts it at (118, 58).
    morphingSwitch.setTopLeftPosition (audio.left - 2 + audio.valueOffset, audioSection.getY() + firstRowY);

    const auto about = rowsFor (aboutSection);
    // Each label sits 6 pixels inside its drawn background on both sides and 1 pixel below its
    // top, hence the 12 taken off the width.
    const int labelX = about.left + 6 + about.valueOffset, labelWidth = juce::jmax (0, about.valueWidth - 12);
    supportLabel.setBounds (labelX, aboutSection.getY() + firstRowY - 1, labelWidth, rowHeight);
    websiteLabel.setBounds (labelX, aboutSection.getY() + secondRowY - 1, labelWidth, rowHeight);
}

void ZolPreferences::visibilityChanged()
{
    // Under the translucent preset browser it would show through it, ghosted, and miss every click.
    if (isVisible())
        toFront (false);
}

void ZolPreferences::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (ZolColours::windowBackgroundColour);
    g.setColour (ZolColours::windowOutlineColour);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), 1.0f);

    // A 1-pixel border is drawn just above the audio section, below it, and just above the about
    // section.
    for (const int bottom : {audioTop, audioTop + audioHeight, aboutTop})
        ZolDrawMethods::bottomBorder (g, {sectionX, bottom - 1, w - 2 * sectionX, 1});
    ZolDrawMethods::drawWindowTitle (g, "PREFERENCES", {0, 0, w, h});

    const auto audio = rowsFor (audioSection);
    const auto about = rowsFor (aboutSection);
    const int aboutY = aboutSection.getY(), audioY = audioSection.getY();
    // These backgrounds frame the support and website labels, starting 2 pixels above each row.
    ZolDrawMethods::labelBackground (
        g, {about.left + about.valueOffset, aboutY + firstRowY - 2, about.valueWidth, rowHeight}, true);
    ZolDrawMethods::labelBackground (
        g, {about.left + about.valueOffset, aboutY + secondRowY - 2, about.valueWidth, rowHeight}, true);

    g.setColour (ZolColours::windowTextColour);
    g.setFont (ZolFont::withHeight (titleHeight));
    for (const auto& [title, section] : {std::pair{"AUDIO", audioSection}, std::pair{"ABOUT", aboutSection}})
        g.drawText (title, section.translated (8, 4), juce::Justification::topLeft, false);

    // Every caption is right-aligned in the caption column, so it ends next to its value.
    const auto caption = [&g] (const char* text, int x, int y, int width)
    { g.drawText (text, x, y, width, rowHeight, juce::Justification::right, false); };
    caption ("ER Position Morphing", audio.left, audioY + firstRowY, audio.captionWidth);
    caption ("Support", about.left, aboutY + firstRowY, about.captionWidth);
    caption ("Website", about.left, aboutY + secondRowY, about.captionWidth);

    g.setFont (ZolFont::withHeight (noteHeight));
    // The note starts 18 pixels to the right of the switch, in the same row.
    g.drawText ("(This can cause CPU spikes during initialization)", audio.left + 16 + audio.valueOffset,
                audioY + firstRowY, audio.valueWidth, rowHeight, juce::Justification::left, false);
}

void ZolPreferences::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
    {
        // Closing only hides the window; it stays in place and shows the same state when shown
        // again.
        setVisible (false);
        return;
    }
    if (button != &morphingSwitch)
        return;

    // The button toggles itself before it notifies, so its state here is already the one the user
    // chose.
    const bool wanted = morphingSwitch.getToggleState();
    if (settings.getERMorphing() != wanted)
        settings.setERMorphing (wanted);
}
