/*
 * Shows one instance's module strip inside a viewport with a shaded, bevelled frame. The Container
 * asks the selection-based base for a new ZolInstanceControlsComponent for the selected instance
 * and insets whatever content it holds. That component owns both the viewport and the strip, keeps
 * the strip at its fixed size, and centres or narrows the viewport to the width available.
 */
#include "ui/ZolInstanceControlsComponent.h"
#include "ui/binding/EditorContext.h"
#include "ui/theme/ZolDrawMethods.h"

namespace
{
// The content is inset 5 pixels on the left, top and right; the bottom inset of 15 leaves a
// 10-pixel gap below it.
constexpr int contentInset = 5, contentBottomInset = 15;
}

ZolInstanceControlsComponent::Container::Container (EditorContext& c)
    : SelectionBasedPluginInstanceComponent (c.getSelection()), context (c)
{
    setName ("ZolInstanceControlsComponent");
    // Called here so that the instance selected at construction is shown at once.
    selectionChanged();
}

ZolInstanceControlsComponent::Container::~Container() = default;

std::unique_ptr<juce::Component>
ZolInstanceControlsComponent::Container::createComponent (PluginInstance& instance)
{
    return std::make_unique<ZolInstanceControlsComponent> (context, instance);
}

ZolInstanceControlsComponent* ZolInstanceControlsComponent::Container::getControls() const noexcept
{
    // Null when there is no content, or when the content is not a ZolInstanceControlsComponent.
    return dynamic_cast<ZolInstanceControlsComponent*> (getContentComponent());
}

void ZolInstanceControlsComponent::Container::paint (juce::Graphics& g)
{
    ZolDrawMethods::bevelUp (g, getLocalBounds());
}

void ZolInstanceControlsComponent::Container::resized()
{
    // For example, a 600 by 300 container places its content at (5, 5) with a size of 590 by 285.
    if (auto* shown = getContentComponent())
        shown->setBounds (contentInset, contentInset, getWidth() - 2 * contentInset,
                          getHeight() - contentBottomInset);
}

ZolInstanceControlsComponent::ZolInstanceControlsComponent (EditorContext& context, PluginInstance& instance)
    : PluginInstanceComponent (instance), modules (context, instance)
{
    // Passing false leaves ownership of the strip with this component, since the strip is a
    // member.
    viewport.setViewedComponent (&modules, false);
    // Its arrow keys would scroll the strip: the keys belong to the instance list.
    viewport.setWantsKeyboardFocus (false);
    viewport.setScrollBarThickness (scrollBarThickness);
    modules.setBounds (0, 0, ZolModulesComponent::stripWidth, ZolModulesComponent::stripHeight);
    addAndMakeVisible (viewport);
}

// The strip, declared last, goes before the viewport that shows it.
ZolInstanceControlsComponent::~ZolInstanceControlsComponent() = default;

void ZolInstanceControlsComponent::resized()
{
    const int width = getWidth();
    // When the component is wider than the strip, the viewport is the strip's width, centred: 100
    // pixels of extra width put it 50 pixels in. When it is narrower, the viewport fills the width
    // and the strip scrolls sideways.
    const int viewWidth = juce::jmin (width, ZolModulesComponent::stripWidth);
    viewport.setBounds ((width - viewWidth) / 2, 0, viewWidth, getHeight());
}

void ZolInstanceControlsComponent::paint (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    const auto black = juce::Colours::black;
    g.setColour (black.withAlpha ((juce::uint8) 0x3f));
    // Darkens the band at the bottom, the height of the scroll bar, and draws a line along its top
    // edge; the half-pixel offset keeps that 1-pixel line sharp.
    g.fillRect (0, height - scrollBarThickness, width, scrollBarThickness);
    g.setColour (black.withAlpha ((juce::uint8) 0x33));
    const float lineY = (float) (height - scrollBarThickness) + 0.5f;
    g.drawLine (0.0f, lineY, (float) width, lineY, 1.0f);

    g.fillAll (black.withAlpha ((juce::uint8) 0x0c));
    // The horizontal gradient is darker at the centre than at the edges and is laid over a light
    // overall tint.
    juce::ColourGradient shade (black.withAlpha ((juce::uint8) 0x0a), 0.0f, 0.0f,
                                black.withAlpha ((juce::uint8) 0x0a), (float) width, 0.0f, false);
    shade.addColour (0.5, black.withAlpha ((juce::uint8) 0x19));
    g.setGradientFill (shade);
    g.fillAll();

    ZolDrawMethods::bevelDown (g, getLocalBounds());
}
