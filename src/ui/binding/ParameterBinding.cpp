#include "ui/binding/ParameterBinding.h"
#include "framework/AutomatableParameter.h"
#include "parameters/ZolPluginParameters.h"
#include "ui/binding/EditorContext.h"
#include "ui/binding/ParameterAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Hears each press's release after the editor's own handlers have run: while a press is being released
    (a button clicks, the stage saves its pan), its release is not recorded here yet. */
class ParameterBinding::ReleaseWatch : private juce::MouseListener
{
public:
    ReleaseWatch() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
    ~ReleaseWatch() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

    bool isReleased (juce::Time press) const { return released == press; }

private:
    void mouseUp (const juce::MouseEvent& e) override { released = e.mouseDownTime; }
    // A component its own release deletes hides that release from the desktop's listeners: the next
    // move without a button tells instead.
    void mouseMove (const juce::MouseEvent& e) override { released = e.source.getLastMouseDownTime(); }

    std::optional<juce::Time> released;
};

std::shared_ptr<ParameterBinding::ReleaseWatch> ParameterBinding::sharedReleaseWatch()
{
    static std::weak_ptr<ReleaseWatch> shared;
    auto watch = shared.lock();
    if (watch == nullptr)
    {
        watch = std::make_shared<ReleaseWatch>();
        shared = watch;
    }
    return watch;
}

ParameterBinding::ParameterBinding (EditorContext& c, Target t,
                                    std::initializer_list<const Parameter*> watched,
                                    std::function<void()> refresh)
    : onRefresh (std::move (refresh)), context (c), target (t)
{
    jassert ((target.fixedInstance != nullptr)
             == (target.kind == Target::Kind::instance || target.kind == Target::Kind::groupOfInstance));
    for (auto* descriptor : watched)
        watch (descriptor->id);

    switch (target.kind)
    {
    case Target::Kind::selectedInstance:
        context.getSelection().addListener (this);
        break;
    case Target::Kind::selectedGroup:
        context.getGroups().addSelectedGroupListener (this);
        break;
    case Target::Kind::groupOfInstance:
        // One list of identifiers serves both sets: the instance's holds the group number, the group's
        // the watched values.
        watch (ZOL::PluginInstance::Group.id);
        groupSource = &target.fixedInstance->getParameters();
        groupSource->addListener (this);
        break;
    case Target::Kind::instance:
    case Target::Kind::group:
        break;
    }

    moveToCurrentTarget();
}

ParameterBinding::~ParameterBinding()
{
    cancelPendingUpdate();
    if (target.kind == Target::Kind::selectedInstance)
        context.getSelection().removeListener (this);
    else if (target.kind == Target::Kind::selectedGroup)
        context.getGroups().removeSelectedGroupListener (this);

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
    if (refusesWriteOfMovedPress())
        return;

    const bool ownGesture = isHostParameter (descriptor) && !openGestures.contains (&descriptor);
    if (ownGesture)
        parameters->beginChangeGesture (descriptor);
    parameters->setValueFromEditor (descriptor, value);
    if (ownGesture)
        parameters->endChangeGesture (descriptor);

    // A group's set has no host of its own.
    if (parameters->getHostController() == nullptr)
        context.markProjectChanged();
}

void ParameterBinding::beginGesture (const Parameter& descriptor)
{
    if (parameters == nullptr || !isHostParameter (descriptor) || openGestures.contains (&descriptor)
        || isHeldSinceMove())
        return;
    openGestures.add (&descriptor);
    parameters->beginChangeGesture (descriptor);
}

void ParameterBinding::endGesture (const Parameter& descriptor)
{
    if (parameters == nullptr || !openGestures.contains (&descriptor))
        return;
    openGestures.removeFirstMatchingValue (&descriptor);
    parameters->endChangeGesture (descriptor);
}

void ParameterBinding::storeViewState (const Parameter& descriptor, const juce::var& value)
{
    if (parameters != nullptr)
        parameters->setValue (descriptor, value, juce::sendNotification);
}

void ParameterBinding::post (std::function<void()> edit)
{
    if (parameters == nullptr || refreshing)
        return;
    if (refusesWriteOfMovedPress())
        return;
    postedEdit = std::move (edit);
    triggerAsyncUpdate();
}

void ParameterBinding::deliverPostedEdit()
{
    if (!refreshPending)
        cancelPendingUpdate();
    auto edit = std::move (postedEdit);
    postedEdit = nullptr;
    if (edit != nullptr)
        edit();
}

void ParameterBinding::dropPostedEdit()
{
    cancelPendingUpdate();
    postedEdit = nullptr;
    refreshPending = false;
}

void ParameterBinding::refreshSoon()
{
    // Not at once: the control that tried to write is still inside its own callback, and a refresh may
    // rebuild it (the mixer's strips).
    refreshPending = true;
    triggerAsyncUpdate();
}

void ParameterBinding::handleAsyncUpdate()
{
    deliverPostedEdit();
    if (refreshPending)
        refresh();
}

void ParameterBinding::refreshNow()
{
    refresh();
}

void ParameterBinding::handleParameterChange()
{
    // The fixed instance's group may have changed: the move refreshes.
    if (target.kind == Target::Kind::groupOfInstance)
        moveToCurrentTarget();
    else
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
    switch (target.kind)
    {
    case Target::Kind::selectedGroup:
        return context.getGroups().getSelectedGroupParameters();
    case Target::Kind::selectedInstance:
    {
        auto* instance = context.getSelection().getSelectedInstance();
        return instance != nullptr ? &instance->getParameters() : nullptr;
    }
    case Target::Kind::instance:
        return &target.fixedInstance->getParameters();
    case Target::Kind::groupOfInstance:
        return context.getGroupParametersOf (*target.fixedInstance);
    case Target::Kind::group:
        return context.getGroupParameters (target.groupNumber);
    }
    return nullptr;
}

void ParameterBinding::moveToCurrentTarget()
{
    auto* next = currentTargetSet();
    if (next != parameters)
    {
        // A queued edit reads the controls when it runs, and from now on they show another set: it is
        // dropped, so that a move away and back never writes what the other set showed.
        dropPostedEdit();
        if (parameters != nullptr)
        {
            if (onLeavingSet != nullptr)
                onLeavingSet();
            // A drag never continues on another instance's or group's parameters.
            for (auto* descriptor : openGestures)
                parameters->endChangeGesture (*descriptor);
            // The fixed instance's set stays watched for its group number.
            if (parameters != groupSource)
                parameters->removeListener (this);
        }
        openGestures.clearQuick();
        // A press held now began its drag, if any, on the old set.
        if (parameters != nullptr && isMouseHeld())
        {
            pressHeldAtMove = juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownTime();
            releaseWatch = sharedReleaseWatch();
        }
        parameters = next;
        if (parameters != nullptr)
            parameters->addListener (this);
    }
    refresh();
}

void ParameterBinding::refresh()
{
    if (refreshing)
        return;
    refreshPending = false;
    // A queued edit is newer than what the refresh reads: made first, it is shown instead of undone.
    if (postedEdit != nullptr)
        deliverPostedEdit();
    const juce::ScopedValueSetter<bool> during (refreshing, true);
    for (auto* attachment : attachments)
        attachment->refresh();
    if (onRefresh != nullptr)
        onRefresh();
}

void ParameterBinding::addAttachment (ParameterAttachment& attachment, const Parameter& descriptor)
{
    attachments.addIfNotAlreadyThere (&attachment);
    watch (descriptor.id);
}

void ParameterBinding::removeAttachment (ParameterAttachment& attachment)
{
    attachments.removeFirstMatchingValue (&attachment);
}

bool ParameterBinding::isHostParameter (const Parameter& descriptor) const
{
    return parameters != nullptr && parameters->getAutomatableParameter (descriptor) != nullptr;
}

bool ParameterBinding::isMouseHeld()
{
    return juce::Desktop::getInstance().getMainMouseSource().isDragging();
}

bool ParameterBinding::refusesWriteOfMovedPress()
{
    if (!isHeldSinceMove())
        return false;
    // The drag began on another set: the control goes back to what this one holds.
    refreshSoon();
    return true;
}

bool ParameterBinding::isHeldSinceMove()
{
    if (!pressHeldAtMove.has_value())
        return false;
    if (juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownTime() == *pressHeldAtMove
        && (isMouseHeld() || !releaseWatch->isReleased (*pressHeldAtMove)))
        return true;
    pressHeldAtMove.reset();
    releaseWatch.reset();
    return false;
}
