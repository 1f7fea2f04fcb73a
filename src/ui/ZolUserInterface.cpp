#include "ui/ZolUserInterface.h"
#include "shell/AudioProcessorAdapter.h"
#include "framework/StoredNumber.h"
#include "parameters/ZolPluginParameters.h"
#include "ui/ZolKeyboardFocusTraverser.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/theme/ZolImages.h"

namespace
{
constexpr int margin = 20, toolbarTop = 56, toolbarHeight = 26, listWidth = 290, groupColumnWidth = 240,
              instanceControlsHeight = 258, stageInset = 5, cornerSize = 10, preferencesWidth = 600,
              preferencesHeight = 310;

// Shows only where the background skin is missing.
const juce::Colour windowColour (0xff202226);

PluginInstance& ownInstanceOf (juce::AudioProcessor* processor)
{
    return dynamic_cast<AudioProcessorAdapter&> (*processor).getPluginInstance();
}

} // namespace

juce::AudioProcessorEditor* ZolUserInterface::create (AudioProcessorAdapter& processor)
{
    return new ZolUserInterface (&processor);
}

void ZolUserInterface::ZolUserInterfaceBoundsConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                                       const juce::Rectangle<int>&,
                                                                       const juce::Rectangle<int>&, bool,
                                                                       bool, bool, bool)
{
    bounds.setSize (juce::jlimit (minimumWidth, maximumWidth, bounds.getWidth() / step * step),
                    juce::jlimit (minimumHeight, maximumHeight, bounds.getHeight() / step * step));
}

ZolUserInterface::ZolUserInterface (juce::AudioProcessor* processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      context (ownInstanceOf (processorToEdit), EditorContext::globalProcessorOf (*processorToEdit)),
      resizeCorner (this, &constrainer), sizeBinding (context, ParameterBinding::Target::group (1), {})
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    setName ("ZolUserInterface");

    for (auto* child : std::initializer_list<juce::Component*>{&toolbar, &listColumn, &groupControls,
                                                               &instanceControls, &stagePanel, &resizeCorner})
        addAndMakeVisible (child);
    setLookAndFeel (&lookAndFeel);
    addChildComponent (preferences);
    addKeyListener (&listColumn);
    // A click on anything without a key job takes the focus here, away from whatever had it, so that
    // Return, space and Escape press nothing the user did not aim at; the list's arrows still come here.
    setWantsKeyboardFocus (true);

    // Hosts may resize the window too: the wrappers keep a host's sizes within the constrainer's limits,
    // the sizes the layout is made for.
    using Constrainer = ZolUserInterfaceBoundsConstrainer;
    constrainer.setSizeLimits (Constrainer::minimumWidth, Constrainer::minimumHeight,
                               Constrainer::maximumWidth, Constrainer::maximumHeight);
    setResizable (true, false);
    setConstrainer (&constrainer);

    const auto size = sizeToRestore (sizeBinding.getValue<juce::String> (ZOL::UserInterface::Size));
    setSize (size.getWidth(), size.getHeight());
}

ZolUserInterface::~ZolUserInterface()
{
    removeKeyListener (&listColumn);
    juce::Component::unfocusAllComponents();
    // Pop-up menus and message boxes close before the panels their callbacks would reach; a menu's
    // window outlives this call and must not keep our look and feel.
    juce::PopupMenu::dismissAllActiveMenus();
    // Bounded: off the message thread a modal state ends only later, by message.
    for (int n = juce::ModalComponentManager::getInstance()->getNumModalComponents(); --n >= 0;)
        if (auto* modal = juce::Component::getCurrentlyModalComponent (0))
            modal->exitModalState (0);

    // JUCE asserts when a look and feel dies while anything still refers to it.
    setLookAndFeel (nullptr);
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

juce::Rectangle<int> ZolUserInterface::sizeToRestore (const juce::String& storedText)
{
    // The text comes from a project: its numbers are read as doubles and converted with a range check
    // (juce::String's integer parse overflows on long digit runs), and the size is held to the ones the
    // resize corner gives before anything is sized by it. A window of a stored 23400 x 23400 pixels
    // would ask the windowing code for gigabytes, and beyond it overflow its image size.
    juce::StringArray fields;
    fields.addTokens (storedText.substring (0, maxStoredSizeTextLength), ",; \t\r\n", "");
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i)
        numbers[i] = StoredNumber::toInt (fields[i].trim().getDoubleValue());

    const bool noPosition = numbers[0] == -1 && numbers[1] == -1;
    const bool zeroSize = numbers[2] == 0 || numbers[3] == 0;
    const int width = noPosition || !zeroSize ? numbers[2] : defaultWidth;
    const int height = noPosition || !zeroSize ? numbers[3] : defaultHeight;
    using Constrainer = ZolUserInterfaceBoundsConstrainer;
    return {juce::jlimit (Constrainer::minimumWidth, Constrainer::maximumWidth, width),
            juce::jlimit (Constrainer::minimumHeight, Constrainer::maximumHeight, height)};
}

ZolUserInterface::Layout ZolUserInterface::layoutFor (int width, int height)
{
    Layout layout;
    layout.toolbar = {margin, toolbarTop, width - 2 * margin, toolbarHeight};
    const int columnsTop = toolbarTop + toolbarHeight;
    layout.listColumn = {margin, columnsTop, listWidth, height - columnsTop};
    layout.groupControls = {width - margin - groupColumnWidth, columnsTop, groupColumnWidth,
                            height - columnsTop};
    const int middleX = layout.listColumn.getRight();
    const int middleWidth = layout.groupControls.getX() - middleX;
    layout.instanceControls = {middleX, height - instanceControlsHeight, middleWidth, instanceControlsHeight};
    layout.stageFrame = {middleX, columnsTop, middleWidth, layout.instanceControls.getY() - columnsTop};
    layout.stagePanel = {layout.stageFrame.getX() + stageInset, layout.stageFrame.getY() + stageInset,
                         juce::jmax (0, layout.stageFrame.getWidth() - 2 * stageInset),
                         juce::jmax (0, layout.stageFrame.getHeight() - 2 * stageInset)};
    layout.resizeCorner = {width - cornerSize, height - cornerSize, cornerSize, cornerSize};
    layout.preferences = {width / 2 - preferencesWidth / 2, height / 2 - preferencesHeight / 2,
                          preferencesWidth, preferencesHeight};
    return layout;
}

void ZolUserInterface::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    toolbar.setBounds (layout.toolbar);
    listColumn.setBounds (layout.listColumn);
    groupControls.setBounds (layout.groupControls);
    instanceControls.setBounds (layout.instanceControls);
    stageFrame = layout.stageFrame;
    stagePanel.setBounds (layout.stagePanel);
    resizeCorner.setBounds (layout.resizeCorner);

    // The window's size is kept for the next editor, but it is no edit of the project.
    sizeBinding.storeViewState (ZOL::UserInterface::Size, getBounds().toString());

    preferences.setBounds (layout.preferences);
    repaint();
}

juce::Path ZolUserInterface::stageOutline() const
{
    const auto frame = stageFrame.toFloat();
    juce::Path outline;
    outline.addRoundedRectangle (frame.getX() + 0.5f, frame.getY() + 0.5f,
                                 juce::jmax (0.0f, frame.getWidth() - 1.0f),
                                 juce::jmax (0.0f, frame.getHeight() - 1.0f), 6.0f);
    return outline;
}

std::unique_ptr<juce::ComponentTraverser> ZolUserInterface::createKeyboardFocusTraverser()
{
    return std::make_unique<ZolKeyboardFocusTraverser>();
}

void ZolUserInterface::paint (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    g.fillAll (windowColour);
    if (ZolImages::backgroundImage.isValid())
        g.drawImageAt (ZolImages::backgroundImage,
                       (int) ((width - ZolImages::backgroundImage.getWidth()) * 0.5), 0);

    ZolDrawMethods::backgroundColumn (g, {0, 0, margin, height});
    ZolDrawMethods::backgroundColumn (g, {width - margin, 0, margin, height});
    ZolDrawMethods::bevelUp (g, stageFrame);

    const auto frame = stageFrame.toFloat();
    juce::Path inner;
    inner.addRoundedRectangle (frame.getX() + 1.5f, frame.getY() + 1.5f,
                               juce::jmax (0.0f, frame.getWidth() - 3.0f),
                               juce::jmax (0.0f, frame.getHeight() - 3.0f), 4.0f);
    const auto outer = stageOutline();
    g.setColour (juce::Colours::black);
    g.fillPath (outer);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x23));
    g.strokePath (outer, juce::PathStrokeType (1.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x11));
    g.strokePath (inner, juce::PathStrokeType (1.0f));
}

void ZolUserInterface::paintOverChildren (juce::Graphics& g)
{
    const auto frame = stageFrame.toFloat();
    const float x = frame.getX(), y = frame.getY(), w = frame.getWidth();
    const float centre = x + 0.5f * w;
    const float bulge = (float) (int) (0.35f * w);

    juce::Path gloss;
    gloss.startNewSubPath (x, y);
    gloss.lineTo (x + w, y);
    gloss.lineTo (x + w, y + 18.0f);
    gloss.quadraticTo (centre + bulge, y + 14.0f, centre, y + 14.0f);
    gloss.quadraticTo (centre - bulge, y + 14.0f, x, y + 18.0f);
    gloss.closeSubPath();

    g.reduceClipRegion (stageOutline());
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0C));
    g.fillPath (gloss);
}
