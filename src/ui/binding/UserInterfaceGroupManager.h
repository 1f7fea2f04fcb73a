#pragma once

#include "framework/AsyncParameterListener.h"
#include "framework/PluginInstanceDatabase.h"
#include "framework/PluginInstanceSelection.h"
#include "parameters/ZolPluginParameters.h"

#include <juce_events/juce_events.h>

#include <array>

class PluginParameters;
class ZolGlobalProcessor;

/** One editor's model of the eight instance groups: which group it shows (and that group's parameter
    set), which instances belong to the shown group, and which groups hold any instance at all.

    Message thread, but for pluginWasAdded() and pluginWasDeleted(), which arrive on the host thread
    that creates or destroys an instance while it holds MessageThreadLock (see
    ScopedMessageThreadLock), as the message thread does while it runs them; the manager and its listeners
   therefore act on them at once. It writes no parameter. */
class UserInterfaceGroupManager : public AsyncParameterListener,
                                  public PluginInstanceSelection::Listener,
                                  public PluginInstanceDatabase::Listener
{
public:
    class SelectedGroupListener
    {
    public:
        virtual ~SelectedGroupListener() = default;
        /** The shown group changed; re-read getSelectedGroupParameters() and move any watch there. */
        virtual void selectedGroupChanged() = 0;
    };

    class InstancesInSelectedGroupListener
    {
    public:
        virtual ~InstancesInSelectedGroupListener() = default;
        virtual void clearInstances() = 0;
        virtual void addInstance (PluginInstance& instance) = 0;
        virtual void removeInstance (PluginInstance& instance) = 0;
    };

    class ActiveGroupsListener
    {
    public:
        virtual ~ActiveGroupsListener() = default;
        /** Some group became empty or got its first instance; re-read getNumInstancesInGroup(). */
        virtual void activeGroupsChanged() = 0;
    };

    /** Starts on the group of the selection's instance, before anyone listens. */
    UserInterfaceGroupManager (PluginInstanceSelection& selection, ZolGlobalProcessor& global,
                               PluginInstanceDatabase& database);
    ~UserInterfaceGroupManager() override;

    /** Shows group 1 to 8; the group already shown, or a number no group has, changes nothing. */
    void selectGroup (int group);

    /** Tells the instance listeners the shown group's instances again (clear, then one add each). */
    void updateInstancesInSelectedGroup();

    int getSelectedGroup() const noexcept { return selectedGroup; }
    PluginParameters* getSelectedGroupParameters() const noexcept { return selectedGroupParameters; }

    /** Instances whose group is 1 to 8; 0 for any other number. */
    int getNumInstancesInGroup (int group) const noexcept;

    /** Each listener is added once and called from the last added to the first. */
    void addSelectedGroupListener (SelectedGroupListener* listener) { selectedGroupListeners.add (listener); }
    void removeSelectedGroupListener (SelectedGroupListener* listener)
    {
        selectedGroupListeners.remove (listener);
    }
    void addInstancesInSelectedGroupListener (InstancesInSelectedGroupListener* listener)
    {
        instancesListeners.add (listener);
    }
    void removeInstancesInSelectedGroupListener (InstancesInSelectedGroupListener* listener)
    {
        instancesListeners.remove (listener);
    }
    void addActiveGroupsListener (ActiveGroupsListener* listener) { activeGroupsListeners.add (listener); }
    void removeActiveGroupsListener (ActiveGroupsListener* listener)
    {
        activeGroupsListeners.remove (listener);
    }

    /** The selected instance's group changed (its 100 ms poll, or called directly). */
    void handleParameterChange() override;

    void selectionChanged() override;
    void pluginWasAdded (PluginInstance& instance) override;
    void pluginWasDeleted (PluginInstance& instance) override;

    /** An instance's group as the editor counts it: a missing or damaged value is group 1, as in the
        rest of the plug-in. */
    static int getGroupID (PluginInstance& instance);

private:
    /** Follows one instance's group value. */
    class GroupListener : public AsyncParameterListener
    {
    public:
        GroupListener (PluginInstance& instance, UserInterfaceGroupManager& manager);
        ~GroupListener() override;
        void handleParameterChange() override;

        PluginInstance& instance;
        UserInterfaceGroupManager& manager;
        int group;
    };

    void attachTo (PluginInstance* instance);
    void detachFromSelectedInstance();
    int& countOf (int group) noexcept { return instancesPerGroup[(size_t) (group - 1)]; }
    void notifyActiveGroups();

    PluginParameters* groupParameters (int group) const;

    PluginInstanceSelection& selection;
    ZolGlobalProcessor& global;
    PluginInstanceDatabase& database;
    int selectedGroup = 1;
    PluginParameters* selectedGroupParameters = nullptr;
    PluginInstance* selectedInstance = nullptr;
    int lastSelectedInstanceGroup = 1;
    juce::OwnedArray<GroupListener> groupListeners;
    std::array<int, ZOL::PluginInstance::numGroups> instancesPerGroup{};
    juce::ListenerList<SelectedGroupListener> selectedGroupListeners;
    juce::ListenerList<InstancesInSelectedGroupListener> instancesListeners;
    juce::ListenerList<ActiveGroupsListener> activeGroupsListeners;

    JUCE_DECLARE_NON_COPYABLE (UserInterfaceGroupManager)
};
