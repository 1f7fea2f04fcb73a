#pragma once

#include "ui/binding/PluginInstanceComponent.h"
#include "ui/binding/SelectionBasedPluginInstanceComponent.h"
#include "ui/panels/ZolModulesComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The bottom band of the editor for one instance: the instance's module strip at its fixed size in a
    viewport, centred when there is room and scrolling sideways when there is not. Message thread. */
class ZolInstanceControlsComponent : public PluginInstanceComponent
{
public:
    /** Holds the strip of the instance the editor selects, built anew on every change of selection so
        that every module starts from that instance's values. Writes nothing. */
    class Container : public SelectionBasedPluginInstanceComponent
    {
    public:
        explicit Container (EditorContext& context);
        ~Container() override;

        std::unique_ptr<juce::Component> createComponent (PluginInstance& instance) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        /** The strip shown now, null before the first build. */
        ZolInstanceControlsComponent* getControls() const noexcept;

    private:
        EditorContext& context;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Container)
    };

    static constexpr int scrollBarThickness = 10;

    ZolInstanceControlsComponent (EditorContext& context, PluginInstance& instance);
    ~ZolInstanceControlsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Viewport& getViewport() noexcept { return viewport; }
    ZolModulesComponent& getModules() noexcept { return modules; }

private:
    juce::Viewport viewport{juce::String()};
    ZolModulesComponent modules;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolInstanceControlsComponent)
};
