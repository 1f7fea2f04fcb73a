#include "ui/presets/ZolPresetComponent.h"
#include "shell/PresetManager.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/theme/ZolFont.h"
#include "ui/theme/ZolLookAndFeel.h"

namespace
{
constexpr float captionHeight = 14.0f;
constexpr int fieldPitch = 51;

/** The preset's text a row shows; row 0 is the instrument. */
const char* const captions[] = {"INSTRUMENT", "LIBRARY", "MICROPHONE POSITION"};

Preset emptyPreset()
{
    Preset p;
    p.setFileExtension (PresetManager::fileExtension);
    return p;
}

/** The reader's word for a file it could not open (a pipe, a device, a file without read access): such a
    file is never opened here, as opening a pipe would wait for a writer. */
const juce::String couldNotOpen ("File could not be opened");
} // namespace

ZolPresetComponent::ZolPresetComponent() : preset (emptyPreset())
{
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setEditable (false, false, false);
    addAndMakeVisible (nameLabel);

    for (auto* label : {&instrumentLabel, &libraryLabel, &microphonePositionLabel})
    {
        // Typing starts on a double-click only, so that a click to look never starts an edit; leaving
        // the field keeps what was typed.
        label->setEditable (false, true, false);
        label->setColour (juce::TextEditor::textColourId, ZolLookAndFeel::Colours::font);
        label->addListener (this);
        addAndMakeVisible (label);
    }
}

ZolPresetComponent::~ZolPresetComponent()
{
    for (auto* label : {&instrumentLabel, &libraryLabel, &microphonePositionLabel})
        label->removeListener (this);
}

juce::String ZolPresetComponent::getNotice() const
{
    switch (shown)
    {
    case Shown::notAPreset:
        return "NOT A PRESET FILE";
    case Shown::unreadable:
        return "FILE COULD NOT BE READ";
    case Shown::nothing:
    case Shown::preset:
        break;
    }
    return {};
}

void ZolPresetComponent::setFile (const juce::File& file)
{
    if (file.getFullPathName().equalsIgnoreCase (shownFile.getFullPathName()))
        return;

    shownFile = file;
    auto read = emptyPreset();
    const auto result = read.loadFromFile (file);
    if (result.wasOk())
    {
        preset = std::move (read);
        shown = Shown::preset;
    }
    else
    {
        // The earlier preset must not stay behind the name of this file: an edit would go into it.
        preset = emptyPreset();
        shown = result.getErrorMessage() == couldNotOpen ? Shown::unreadable : Shown::notAPreset;
    }

    nameLabel.setText (file.getFileNameWithoutExtension(), juce::dontSendNotification);
    instrumentLabel.setText (preset.instrument, juce::dontSendNotification);
    libraryLabel.setText (preset.library, juce::dontSendNotification);
    microphonePositionLabel.setText (preset.microphonePosition, juce::dontSendNotification);
    showTexts (shown == Shown::preset);
    repaint();
}

void ZolPresetComponent::showTexts (bool isPreset)
{
    for (auto* label : {&instrumentLabel, &libraryLabel, &microphonePositionLabel})
        label->setVisible (isPreset);
}

void ZolPresetComponent::labelTextChanged (juce::Label*)
{
    if (shown != Shown::preset || preset.file == juce::File())
        return;

    preset.instrument = instrumentLabel.getText();
    preset.library = libraryLabel.getText();
    preset.microphonePosition = microphonePositionLabel.getText();
    auto target = preset.file;
    // A failed write keeps the old file whole (the preset saves through a temporary file); the fields
    // keep what was typed.
    if (preset.saveToFile (target).wasOk() && onTextsSaved != nullptr)
        onTextsSaved (preset);
}

void ZolPresetComponent::editorShown (juce::Label*, juce::TextEditor& editor)
{
    editor.setInputRestrictions (Preset::maxFieldCharacters);
}

void ZolPresetComponent::resized()
{
    const int w = getWidth();
    nameLabel.setBounds (8, 6, w - 16, 20);
    const int fieldWidth = juce::jmax (w - 20, 0);
    instrumentLabel.setBounds (10, 61, fieldWidth, ZolLabel::nameHeight);
    libraryLabel.setBounds (10, 61 + fieldPitch, fieldWidth, ZolLabel::nameHeight);
    microphonePositionLabel.setBounds (10, 61 + 2 * fieldPitch, fieldWidth, ZolLabel::nameHeight);
}

void ZolPresetComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int boxWidth = juce::jmax (w - 12, 0);
    ZolDrawMethods::labelBackground (g, {6, 4, boxWidth, 24}, true);

    g.setColour (ZolColours::moduleLabelTextColour);
    g.setFont (ZolFont::withHeight (captionHeight));

    const auto notice = getNotice();
    if (notice.isNotEmpty())
    {
        g.setColour (ZolColours::mainColour);
        g.drawText (notice, 10, 36, boxWidth, 20, juce::Justification::centredTop, false);
        return;
    }

    // Centred in a box that ends at its field, so that each caption sits right above its own field.
    for (int row = 0; row < 3; ++row)
        g.drawText (captions[row], 10, 26 + row * fieldPitch, boxWidth, 50, juce::Justification::centredLeft,
                    false);
    for (int row = 0; row < 3; ++row)
        ZolDrawMethods::labelBackground (g, {6, 59 + row * fieldPitch, boxWidth, 24}, true);
}
