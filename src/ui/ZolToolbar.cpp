/*
 * Runs the editor's top toolbar: four screen-size buttons, a help button, a preferences button
 * showing a gear path, and the group buttons. Clicks are handled in buttonClicked: a size button
 * resizes the parent, help asks the desktop opener for the documentation and falls back to a
 * message box, and preferences toggles the editor's preferences window. findEditor locates the
 * editor by name for the latter two.
 */
#include "ui/ZolToolbar.h"
#include "BinaryData.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolFont.h"
#include "ui/ZolUserInterface.h"

// This is the address opened by the help button and quoted in the fallback box.
const char* const ZolToolbar::documentationAddress = "https://quillon-audio.net/lumaris2/";

namespace
{
constexpr int buttonSize = 25, groupButtonsX = 46, symbolInset = 6, symbolSize = 15;
} // namespace

ZolToolbar::PreferencesSymbol::PreferencesSymbol()
{
    // The gear outline is read from embedded binary data, and the stream reads that data in place.
    juce::MemoryInputStream stream (BinaryData::PreferencesSymbol_bin, BinaryData::PreferencesSymbol_binSize,
                                    false);
    symbol.loadPathFromStream (stream);
}

void ZolToolbar::PreferencesSymbol::paint (juce::Graphics& g)
{
    // If no path was loaded, nothing is drawn.
    if (symbol.isEmpty())
        return;
    g.setColour (ZolColours::buttonTextColour);
    g.fillPath (symbol);
}

void ZolToolbar::PreferencesSymbol::resized()
{
    // Keeps the gear's proportions while fitting it to the component.
    symbol.scaleToFit (0.0f, 0.0f, (float) getWidth(), (float) getHeight(), true);
}

// openDocument forwards the address and the outcome callback to desktopOpener.
ZolToolbar::ZolToolbar (UserInterfaceGroupManager& groupManager)
    : groupButtons (groupManager),
      openDocument ([this] (const juce::String& address, DesktopOpener::Outcome outcome)
                    { desktopOpener.open (address, std::move (outcome)); })
{
    setName ("ZolToolbar");
    for (int i = 0; i < 4; ++i)
    {
        addAndMakeVisible (sizeButtons[i]);
        sizeButtons[i]->addListener (this);
        // Each button is labelled with the text of the screen size at the same index.
        sizeButtons[i]->setButtonText (screenSizes[i].text);
    }
    addAndMakeVisible (helpButton);
    helpButton.addListener (this);
    helpButton.setButtonText ("?");

    addAndMakeVisible (preferencesButton);
    preferencesButton.addListener (this);
    // Every click on the gear must reach its button.
    preferencesSymbol.setInterceptsMouseClicks (false, false);
    preferencesButton.addAndMakeVisible (preferencesSymbol);
    // Inside a 25-pixel button, the 15-pixel gear sits 6 pixels from the top left and leaves 4
    // pixels on the right and bottom.
    preferencesSymbol.setBounds (symbolInset, symbolInset, symbolSize, symbolSize);

    addAndMakeVisible (groupButtons);
}

ZolToolbar::~ZolToolbar() = default;

void ZolToolbar::resized()
{
    const int w = getWidth();
    for (int i = 0; i < 4; ++i)
        sizeButtons[i]->setBounds (w - 160 + buttonSize * i, 0, buttonSize, buttonSize);
    helpButton.setBounds (w - 50, 0, buttonSize, buttonSize);
    preferencesButton.setBounds (w - 25, 0, buttonSize, buttonSize);
    // The group buttons start at x 46, just right of the "GROUP" caption, one 25-pixel slot each.
    groupButtons.setBounds (groupButtonsX, 0, ZolGroupButtons::numButtons * buttonSize, buttonSize);
}

void ZolToolbar::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight(), s = sButton.getX();
    g.setColour (ZolColours::moduleTextColour);
    g.setFont (ZolFont::withHeight (16.0f));
    // "SCREEN SIZE" is right-aligned to end 3 pixels left of sButton.
    g.drawText ("SCREEN SIZE", juce::jmin (0, s - 3), 5, juce::jmax (0, s - 3), juce::jmax (0, h - 5),
                juce::Justification::centredRight, false);
    g.drawText ("GROUP", 6, 5, juce::jmax (0, w - 6), juce::jmax (0, h - 5), juce::Justification::centredLeft,
                false);
}

juce::Component* ZolToolbar::findEditor()
{
    // Walks up the ancestors and returns the first one named "ZolUserInterface", or null if there
    // is none.
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (c->getName() == "ZolUserInterface")
            return c;
    return nullptr;
}

void ZolToolbar::buttonClicked (juce::Button* button)
{
    for (int i = 0; i < 4; ++i)
        if (button == sizeButtons[i])
        {
            // The toolbar's direct parent takes the chosen size.
            if (auto* editor = getParentComponent())
                editor->setSize (screenSizes[i].width, screenSizes[i].height);
            return;
        }

    if (button == &helpButton)
        openDocumentation();
    else if (button == &preferencesButton)
        if (auto* editor = dynamic_cast<ZolUserInterface*> (findEditor()))
        {
            auto& preferences = editor->getPreferencesWindow();
            preferences.setVisible (!preferences.isVisible());
        }
}

void ZolToolbar::openDocumentation()
{
    // Without an opener, the box with the address is shown at once.
    if (openDocument == nullptr)
    {
        showWhereTheDocumentationIs();
        return;
    }
    juce::Component::SafePointer<ZolToolbar> toolbar (this);
    openDocument (documentationAddress,
                  [toolbar] (bool opened)
                  {
                      // An editor closed meanwhile leaves nothing to show the box on.
                      if (!opened && toolbar != nullptr)
                          toolbar->showWhereTheDocumentationIs();
                  });
}

void ZolToolbar::showWhereTheDocumentationIs()
{
    // The box is asynchronous, and it is tied to the editor found by findEditor, which is null
    // outside an editor.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, {},
                                            juce::String ("Couldn't open Web Browser\n\n"
                                                          "The documentation can be found at :\n")
                                                + documentationAddress,
                                            {}, findEditor());
}
