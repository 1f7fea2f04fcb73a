/*
 * Keeps a panel tied to one parameter set, chosen by the instance selection or the selected group,
 * and routes the panel's edits into it. moveToCurrentTarget is the single place where the set
 * changes: it ends open gestures on the old set, stops watching it, listens to the new one and
 * refreshes. Gestures opened by beginGesture are tracked in openGestures so that setValue writes
 * inside them and every open one is ended exactly once, on endGesture, on a move or on
 * destruction.
 */
#include "ui/ParameterBinding.h"
#include "framework/AutomatableParameter.h"
#include "ui/ParameterWatch.h"

ParameterBinding::ParameterBinding (Target t, PluginInstanceSelection& s, UserInterfaceGroupManager& g,
                                    std::initializer_list<const Parameter*> watched,
                                    std::function<void()> refresh)
    : target (t), selection (s), groups (g), refreshCallback (std::move (refresh))
{
    for (auto* descriptor : watched)
        parameterIds.add (descriptor->id);

    // Exactly one source is listened to, chosen by the target, and the destructor removes that
    // same one.
    if (target == Target::selectedInstance)
        selection.addListener (this);
    else
        groups.addSelectedGroupListener (this);

    // Attaches to whatever set is current now and runs the first refresh.
    moveToCurrentTarget();
}

ParameterBinding::~ParameterBinding()
{
    if (target == Target::selectedInstance)
        selection.removeListener (this);
    else
        groups.removeSelectedGroupListener (this);

    // Gestures still open are ended so the host never waits for an end.
    if (parameters != nullptr)
        for (auto* descriptor : openGestures)
            parameters->endChangeGesture (*descriptor);
}

void ParameterBinding::setValue (const Parameter& descriptor, const juce::var& value)
{
    if (refreshing)
    {
        jassertfalse; // a control told its listener while being refreshed: refresh it without notification
        return;
    }
    if (parameters == nullptr)
        return;

    // Between beginGesture and endGesture the descriptor is in openGestures and the write joins
    // that gesture; a write outside a drag gets its own begin and end; a non-host value is written
    // with no gesture.
    const bool ownGesture = isHostParameter (descriptor) && !openGestures.contains (&descriptor);
    if (ownGesture)
        parameters->beginChangeGesture (descriptor);
    parameters->setValueFromEditor (descriptor, value);
    if (ownGesture)
        parameters->endChangeGesture (descriptor);
}

void ParameterBinding::beginGesture (const Parameter& descriptor)
{
    // A second begin for the same descriptor is ignored, so one end always closes it.
    if (parameters == nullptr || !isHostParameter (descriptor) || openGestures.contains (&descriptor))
        return;
    openGestures.add (&descriptor);
    parameters->beginChangeGesture (descriptor);
}

void ParameterBinding::endGesture (const Parameter& descriptor)
{
    // An end without a matching begin, or after a move to another set, does nothing.
    if (parameters == nullptr || !openGestures.contains (&descriptor))
        return;
    openGestures.removeFirstMatchingValue (&descriptor);
    parameters->endChangeGesture (descriptor);
}

void ParameterBinding::handleParameterChange()
{
    refresh();
}

void ParameterBinding::selectionChanged()
{
    moveToCurrentTarget();
}

void ParameterBinding::selectedGroupChanged()
{
    moveToCurrentTarget();
}

PluginParameters* ParameterBinding::currentTargetSet() const
{
    if (target == Target::selectedGroup)
        return groups.getSelectedGroupParameters();
    auto* instance = selection.getSelectedInstance();
    // With no selected instance the binding has no set and every write is dropped.
    return instance != nullptr ? &instance->getParameters() : nullptr;
}

void ParameterBinding::moveToCurrentTarget()
{
    auto* next = currentTargetSet();
    // When the set is unchanged, gestures stay open and listening is kept; only the refresh runs.
    if (next != parameters)
    {
        if (parameters != nullptr)
        {
            // A drag never continues on another instance's or group's parameters.
            for (auto* descriptor : openGestures)
                parameters->endChangeGesture (*descriptor);
            stopWatching (*this, *parameters);
        }
        // Cleared even when there was no old set, so no gesture carries over to the new one.
        openGestures.clearQuick();
        parameters = next;
        if (parameters != nullptr)
            parameters->addListener (this);
    }
    refresh();
}

void ParameterBinding::refresh()
{
    // A refresh started from inside a refresh is ignored; the setter restores the flag however the
    // callback exits.
    if (refreshCallback == nullptr || refreshing)
        return;
    const juce::ScopedValueSetter<bool> during (refreshing, true);
    refreshCallback();
}

bool ParameterBinding::isHostParameter (const Parameter& descriptor) const
{
    // False whenever there is no set; otherwise a parameter counts as a host parameter only if the
    // current set exposes it as automatable.
    return parameters != nullptr && parameters->getAutomatableParameter (descriptor) != nullptr;
}
