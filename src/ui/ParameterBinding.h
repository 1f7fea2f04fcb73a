#pragma once

#include "framework/AsyncParameterListener.h"
#include "framework/PluginParameters.h"
#include "framework/PluginInstanceSelection.h"
#include "ui/panels/UserInterfaceGroupManager.h"

#include <functional>
#include <initializer_list>

/** How a panel follows and edits parameters: watches the named parameters of the selected instance's
    set or of the selected group's set, moves to the new set when the selection or the shown group
    changes, and calls the panel's refresh once at once, after every move and whenever a poll found a
    change. The refresh sets controls without notification; a write attempted while it runs is dropped,
    so that a refresh never writes a parameter back.

    Writes go the way the host expects them: the five host parameters through the host, inside a
    change gesture (the panel's own while it drags, else one for the single write); every other value
    with notification, marking the host's project as changed. Message thread. */
class ParameterBinding : private AsyncParameterListener,
                         private PluginInstanceSelection::Listener,
                         private UserInterfaceGroupManager::SelectedGroupListener
{
public:
    enum class Target
    {
        selectedInstance,
        selectedGroup
    };

    ParameterBinding (Target target, PluginInstanceSelection& selection, UserInterfaceGroupManager& groups,
                      std::initializer_list<const Parameter*> watched, std::function<void()> refresh);
    ~ParameterBinding() override;

    /** The set the panel edits now; null only while no global processor exists. */
    PluginParameters* getParameters() const noexcept { return parameters; }

    template <typename T>
    T getValue (const Parameter& descriptor) const
    {
        return parameters != nullptr ? parameters->getValue<T> (descriptor) : T{};
    }

    /** A user's edit. */
    void setValue (const Parameter& descriptor, const juce::var& value);

    /** Brackets a drag of a host parameter (a slider's drag start and end); does nothing for others. */
    void beginGesture (const Parameter& descriptor);
    void endGesture (const Parameter& descriptor);

    bool isRefreshing() const noexcept { return refreshing; }

private:
    void handleParameterChange() override;
    void selectionChanged() override;
    void selectedGroupChanged() override;

    PluginParameters* currentTargetSet() const;
    void moveToCurrentTarget();
    void refresh();
    bool isHostParameter (const Parameter& descriptor) const;

    const Target target;
    PluginInstanceSelection& selection;
    UserInterfaceGroupManager& groups;
    std::function<void()> refreshCallback;
    PluginParameters* parameters = nullptr;
    juce::Array<const Parameter*> openGestures;
    bool refreshing = false;

    JUCE_DECLARE_NON_COPYABLE (ParameterBinding)
};
