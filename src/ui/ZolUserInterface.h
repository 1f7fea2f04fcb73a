#pragma once

#include "shell/AudioProcessorAdapter.h"
#include "ui/ZolInstanceControlsComponent.h"
#include "ui/ZolPreferences.h"
#include "ui/ZolToolbar.h"
#include "ui/binding/EditorContext.h"
#include "ui/binding/ParameterBinding.h"
#include "ui/list/ZolListComponent.h"
#include "ui/panels/ZolGlobalControlsComponent.h"
#include "ui/stage/StageComponent.h"
#include "ui/theme/ZolLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The editor every instance opens: whichever instance's editor it is, it shows every instance of the
    process. It owns the context (the selection, the group manager, the groups and settings) that it
    hands down to its panels, keeps its size in group 1's "UI Size" (read when built, written on every
    layout), lays out its panels and draws the window's background and the stage's frame. Message
    thread. */
class ZolUserInterface : public juce::AudioProcessorEditor
{
public:
    /** Snaps the resize corner's drags to steps of 50 pixels within the sizes the layout is made for. */
    class ZolUserInterfaceBoundsConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        static constexpr int step = 50, minimumWidth = 1000, maximumWidth = 1600, minimumHeight = 700,
                             maximumHeight = 1000;

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;
    };

    /** Where every panel goes at a window size. */
    struct Layout
    {
        juce::Rectangle<int> toolbar, listColumn, groupControls, instanceControls, stageFrame, stagePanel,
            resizeCorner, preferences;
    };

    static constexpr int defaultWidth = 1350, defaultHeight = 800;
    /** "x y width height" is a few dozen characters; a longer stored text is damaged beyond that. */
    static constexpr int maxStoredSizeTextLength = 256;

    /** The processor is always the instance's AudioProcessorAdapter. */
    explicit ZolUserInterface (juce::AudioProcessor* processor);

    /** The editor's factory (AudioProcessorAdapter::EditorFactory), which the plug-in layer hands to
        every processor it builds. */
    static juce::AudioProcessorEditor* create (AudioProcessorAdapter& processor);
    ~ZolUserInterface() override;

    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** The size to open at for a stored "UI Size" text. Only the size is restored: the hosts' wrappers
        place the editor themselves. The size is held within the sizes the resize corner gives. */
    static juce::Rectangle<int> sizeToRestore (const juce::String& storedText);

    static Layout layoutFor (int width, int height);

    EditorContext& getContext() noexcept { return context; }
    PluginInstanceSelection* getSelection() noexcept { return &context.getSelection(); }
    UserInterfaceGroupManager& getGroupManager() noexcept { return context.getGroups(); }
    juce::Rectangle<int> getStageFrame() const noexcept { return stageFrame; }
    juce::ComponentBoundsConstrainer& getResizeConstrainer() noexcept { return constrainer; }
    juce::Component& getPreferencesWindow() noexcept { return preferences; }
    StageComponent& getStagePanel() noexcept { return stagePanel; }
    ZolToolbar& getToolbar() noexcept { return toolbar; }
    ZolGlobalControlsComponent& getGroupControls() noexcept { return groupControls; }
    ZolListComponent& getListColumn() noexcept { return listColumn; }
    ZolInstanceControlsComponent::Container& getInstanceControls() noexcept { return instanceControls; }

private:
    juce::Path stageOutline() const;

    // Built first: the first editor's look and feel loads the theme its panels draw with.
    ZolLookAndFeel lookAndFeel;
    EditorContext context;
    ZolToolbar toolbar{context.getGroups()};
    ZolListComponent listColumn{context};
    ZolGlobalControlsComponent groupControls{context};
    ZolInstanceControlsComponent::Container instanceControls{context};
    StageComponent stagePanel{context};
    juce::Rectangle<int> stageFrame;
    ZolUserInterfaceBoundsConstrainer constrainer;
    juce::ResizableCornerComponent resizeCorner;
    // Group 1's set, where the editor keeps its size.
    ParameterBinding sizeBinding;
    ZolPreferences preferences{context.getSettings()};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolUserInterface)
};
