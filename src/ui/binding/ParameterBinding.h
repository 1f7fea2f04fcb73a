#pragma once

#include "engine/AirAbsorptionParameters.h"
#include "framework/AsyncParameterListener.h"
#include "framework/PluginInstanceSelection.h"
#include "framework/PluginParameters.h"
#include "ui/binding/UserInterfaceGroupManager.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class EditorContext;
class ParameterAttachment;

/** The one way editor panels reach parameters. A binding watches the named parameters of one target
    set, moves to the target's new set when the selection, the shown group or an instance's group
    changes, and refreshes the panel once at once, after every move and whenever a poll found a change.
    A refresh refreshes the binding's attachments, then calls onRefresh. A panel whose refresh reads
    more than its binding (a second binding, controls its constructor sets up) hands over onRefresh
    only once it is built, and then refreshes with refreshNow(): the binding never calls into a panel
    half built.
    A refresh sets controls without notification; a write attempted while it runs is dropped, so that
    a refresh never writes a parameter back.

    Writes go the way the host expects them: the five host parameters through the host, inside a
    change gesture (the control's own while it drags, else one for the single write); every other value
    with notification, marking the host's project as changed: an instance's through its own host, a
    group's through the editor's own instance.
    A drag stays in the set it began in: once the binding has moved to another set while a mouse button
    was held, the rest of that press writes nothing and the controls show the new set's values again
    when the message loop next runs.
    Message thread. */
class ParameterBinding : private AsyncParameterListener,
                         private PluginInstanceSelection::Listener,
                         private UserInterfaceGroupManager::SelectedGroupListener,
                         private juce::AsyncUpdater
{
public:
    /** The set a binding edits. */
    struct Target
    {
        enum class Kind
        {
            selectedInstance,
            selectedGroup,
            instance,
            groupOfInstance,
            group
        };

        static Target selectedInstance() { return {Kind::selectedInstance, nullptr, 0}; }
        static Target selectedGroup() { return {Kind::selectedGroup, nullptr, 0}; }
        /** One instance for the binding's life (a list row, the module strip). */
        static Target instance (PluginInstance& fixed) { return {Kind::instance, &fixed, 0}; }
        /** The group one instance is in, followed when the instance changes group. */
        static Target groupOf (PluginInstance& fixed) { return {Kind::groupOfInstance, &fixed, 0}; }
        /** One group, 1 to 8, for the binding's life (where the editor keeps its window size). */
        static Target group (int number) { return {Kind::group, nullptr, number}; }

        Kind kind;
        PluginInstance* fixedInstance;
        int groupNumber;
    };

    /** `refresh` becomes onRefresh, and the first refresh runs at once. */
    ParameterBinding (EditorContext& context, Target target, std::initializer_list<const Parameter*> watched,
                      std::function<void()> refresh = {});
    ~ParameterBinding() override;

    /** The set the panel edits now; null only while the target has none. */
    PluginParameters* getParameters() const noexcept { return parameters; }

    template <typename T>
    T getValue (const Parameter& descriptor) const
    {
        return parameters != nullptr ? parameters->getValue<T> (descriptor) : T{};
    }

    /** A user's edit, a gesture of its own for a host parameter unless a drag of it is open. */
    void setValue (const Parameter& descriptor, const juce::var& value);

    /** Brackets a drag of a host parameter (a slider's drag start and end); does nothing for others. */
    void beginGesture (const Parameter& descriptor);
    void endGesture (const Parameter& descriptor);

    /** An edit of some fields of a block value (a source array, a microphone array, the module
        switches): reads the stored block afresh, so that fields another control, the stage or a preset
        wrote since the last refresh stay as stored, lets the change edit it and writes it. A stored
        value that is no such block leaves `shown` in place. Returns the block as written, or as
        stored when a drag begun on another set made the edit. */
    template <typename Block, typename Change>
    Block update (const Parameter& descriptor, const Block& shown, Change&& change)
    {
        Block block (shown);
        if (parameters == nullptr || refreshing)
            return block;
        readBlock (block, parameters->getValue<juce::var> (descriptor));
        // A drag begun on another set: this one is only shown.
        if (refusesWriteOfMovedPress())
            return block;
        change (block);
        setValue (descriptor, block.toVar());
        return block;
    }

    /** Stores view state the editor keeps for the user but the user did not edit (a layout's size or
        view position, a stale view dropped): with notification, without a host gesture or a "project
        changed" mark. */
    void storeViewState (const Parameter& descriptor, const juce::var& value);

    /** Queues an edit for the message loop (a control that moves many times before the loop runs gives
        one write). The edit reads the panel's controls when it runs, so it is made only while they still
        show the set it was queued for: any move to another set drops it, a move back included. */
    void post (std::function<void()> edit);

    /** Makes the queued edit now (the message loop does it otherwise). */
    void deliverPostedEdit();
    bool hasPostedEdit() const noexcept { return postedEdit != nullptr; }

    /** Called before the binding leaves a set for another, while getParameters() is still the old one. */
    std::function<void()> onLeavingSet;

    /** The panel's own refresh, called after the attachments' at every refresh. */
    std::function<void()> onRefresh;

    /** Reads the values again and refreshes the attachments and the panel: the first refresh of a panel
        that sets onRefresh once it is built, or of attachments bound after the binding's own first
        refresh (FieldAttachment), and any later one a panel needs at once. */
    void refreshNow();

    /** Whether a mouse button is held down in the editor: some control may be in a drag. */
    static bool isMouseHeld();

    bool isRefreshing() const noexcept { return refreshing; }
    EditorContext& getContext() const noexcept { return context; }

    /** Reads a stored value into a block as the block's own reader does (which says what a value that
        is no such block leaves). */
    template <typename Block>
    static void readBlock (Block& block, const juce::var& stored)
    {
        block.loadFromVar (stored);
    }
    static void readBlock (AirAbsorptionParameters& block, const juce::var& stored)
    {
        block = AirAbsorptionParameters::fromVar (stored);
    }

private:
    friend class ParameterAttachment;

    void handleParameterChange() override;
    void selectionChanged() override;
    void selectedGroupChanged() override;
    void handleAsyncUpdate() override;

    void addAttachment (ParameterAttachment& attachment, const Parameter& descriptor);
    void removeAttachment (ParameterAttachment& attachment);

    PluginParameters* currentTargetSet() const;
    void moveToCurrentTarget();
    void refresh();
    void dropPostedEdit();
    /** A refresh when the message loop next runs. */
    void refreshSoon();
    bool isHostParameter (const Parameter& descriptor) const;
    /** Whether the press held when the binding last moved is still held or is being released (a
        button's click, a pan's last save); a later press, or its release done, lifts the rule. */
    bool isHeldSinceMove();
    /** True, with a refresh queued, when a write must not be made because of that rule. */
    bool refusesWriteOfMovedPress();

    class ReleaseWatch;
    static std::shared_ptr<ReleaseWatch> sharedReleaseWatch();

    EditorContext& context;
    const Target target;
    PluginParameters* parameters = nullptr;
    // The fixed instance's set, watched for its group when the target is that instance's group.
    PluginParameters* groupSource = nullptr;
    juce::Array<const Parameter*> openGestures;
    juce::Array<ParameterAttachment*> attachments;
    std::function<void()> postedEdit;
    bool refreshing = false;
    bool refreshPending = false;
    // When the press held during the last move went down; unset once it is released.
    std::optional<juce::Time> pressHeldAtMove;
    // Tells when that press's release is done; kept only while the rule holds.
    std::shared_ptr<ReleaseWatch> releaseWatch;

    JUCE_DECLARE_NON_COPYABLE (ParameterBinding)
};
