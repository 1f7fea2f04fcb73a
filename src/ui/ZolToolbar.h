#pragma once

#include "ui/DesktopOpener.h"
#include "ui/binding/UserInterfaceGroupManager.h"
#include "ui/widgets/ZolButton.h"
#include "ui/widgets/ZolGroupButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The strip across the top of the editor: "GROUP" and the group buttons on the left; "SCREEN SIZE",
    the four size buttons, help and the preferences button on the right. Message thread. */
class ZolToolbar : public juce::Component, public juce::Button::Listener
{
public:
    /** The preferences button's gear. */
    class PreferencesSymbol : public juce::Component
    {
    public:
        PreferencesSymbol();
        void paint (juce::Graphics& g) override;
        void resized() override;
        const juce::Path& getPath() const noexcept { return symbol; }

    private:
        juce::Path symbol;
    };

    /** Opens an address in the user's browser, then tells on the message thread whether that worked. */
    using DocumentOpener = std::function<void (const juce::String& address, DesktopOpener::Outcome outcome)>;

    /** The project's own documentation page, which the help button opens. */
    static const char* const documentationAddress;

    struct ScreenSize
    {
        const char* text;
        int width, height;
    };
    static constexpr ScreenSize screenSizes[]{
        {"S", 1200, 700}, {"M", 1350, 800}, {"L", 1500, 900}, {"XL", 1600, 1000}};

    explicit ZolToolbar (UserInterfaceGroupManager& groupManager);
    ~ZolToolbar() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;

    /** Replaces the system's browser (tests). */
    void setDocumentOpener (DocumentOpener opener) { openDocument = std::move (opener); }

    juce::Button& getSizeButton (int index) { return *sizeButtons[index]; }
    juce::Button& getHelpButton() noexcept { return helpButton; }
    juce::Button& getPreferencesButton() noexcept { return preferencesButton; }
    ZolGroupButtons& getGroupButtons() noexcept { return groupButtons; }
    const DesktopOpener& getDesktopOpener() const noexcept { return desktopOpener; }
    PreferencesSymbol& getPreferencesSymbol() noexcept { return preferencesSymbol; }

private:
    juce::Component* findEditor();
    void openDocumentation();
    void showWhereTheDocumentationIs();

    ZolButton sButton, mButton, lButton, xlButton, helpButton, preferencesButton;
    ZolButton* const sizeButtons[4]{&sButton, &mButton, &lButton, &xlButton};
    ZolGroupButtons groupButtons;
    PreferencesSymbol preferencesSymbol;
    DesktopOpener desktopOpener;
    DocumentOpener openDocument;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolToolbar)
};
