/*
 * Keeps one editor's view of the instance groups in step with the instances. Each instance gets a
 * GroupListener that follows its group value and moves it between the per-group counts and the
 * shown group's instance list. The manager itself follows the selected instance's group and
 * switches the shown group when that changes. The database adds and removes GroupListeners as
 * instances come and go.
 */
#include "ui/binding/UserInterfaceGroupManager.h"
#include "processor/ZolGlobalProcessor.h"
#include "parameters/ZolPluginParameters.h"

// GCC takes JUCE's listener-list iterator, which links itself into the list for the length of a call,
// for a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

PluginParameters* UserInterfaceGroupManager::groupParameters (int group) const
{
    // Null when the global processor has no group of that number; selectGroup relies on this to
    // refuse bad numbers.
    auto* instanceGroup = global.getGroup (group);
    return instanceGroup != nullptr ? &instanceGroup->getParameters() : nullptr;
}

// Starts from the instance's current group, so the first change handled is a real move.
UserInterfaceGroupManager::GroupListener::GroupListener (PluginInstance& i, UserInterfaceGroupManager& m)
    : instance (i), manager (m), group (getGroupID (i))
{
    watch (ZOL::PluginInstance::Group.id);
    instance.getParameters().addListener (this);
}

UserInterfaceGroupManager::GroupListener::~GroupListener() = default;

void UserInterfaceGroupManager::GroupListener::handleParameterChange()
{
    const int newGroup = getGroupID (instance);
    if (newGroup == group)
        return;

    const int oldGroup = group;
    group = newGroup;
    // Counts down the old group before counting up the new one, and a single notification covers
    // both. Moving a group's only instance into empty group 5 sets both flags.
    const bool oldEmptied = --manager.countOf (oldGroup) == 0;
    const bool newOpened = manager.countOf (newGroup)++ == 0;
    if (oldEmptied || newOpened)
        manager.notifyActiveGroups();

    // Instance listeners hear only of moves into or out of the shown group.
    if (manager.selectedGroup == oldGroup)
        manager.instancesListeners.call ([this] (InstancesInSelectedGroupListener& l)
                                         { l.removeInstance (instance); });
    if (manager.selectedGroup == newGroup)
        manager.instancesListeners.call ([this] (InstancesInSelectedGroupListener& l)
                                         { l.addInstance (instance); });
}

UserInterfaceGroupManager::UserInterfaceGroupManager (PluginInstanceSelection& s, ZolGlobalProcessor& g,
                                                      PluginInstanceDatabase& d)
    : selection (s), global (g), database (d)
{
    selectedGroupParameters = groupParameters (selectedGroup);
    selectedInstance = selection.getSelectedInstance();

    // Opens on the selected instance's group while nobody listens yet.
    handleParameterChange();
    watch (ZOL::PluginInstance::Group.id);
    attachTo (selectedInstance);

    // Each existing instance gets a GroupListener, as if it had just been added; null entries are
    // skipped.
    for (int i = 0; i < database.getNumInstances(); ++i)
        if (auto* instance = database.getInstance (i))
            pluginWasAdded (*instance);

    selection.addListener (this);
    database.addListener (this);
}

UserInterfaceGroupManager::~UserInterfaceGroupManager()
{
    selection.removeListener (this);
    database.removeListener (this);

    for (int i = groupListeners.size(); --i >= 0;)
        groupListeners.remove (i);
}

void UserInterfaceGroupManager::selectGroup (int group)
{
    if (group == selectedGroup)
        return;
    auto* parameters = groupParameters (group);
    if (parameters == nullptr)
    {
        jassertfalse; // the group buttons and the instances' group values only give 1 to 8
        return;
    }

    selectedGroup = group;
    selectedGroupParameters = parameters;
    // Instance listeners get the new group's list before the selected-group listeners are told.
    updateInstancesInSelectedGroup();
    selectedGroupListeners.call ([] (SelectedGroupListener& l) { l.selectedGroupChanged(); });
}

void UserInterfaceGroupManager::updateInstancesInSelectedGroup()
{
    instancesListeners.call ([] (InstancesInSelectedGroupListener& l) { l.clearInstances(); });
    for (auto* groupListener : groupListeners)
        if (groupListener->group == selectedGroup)
            instancesListeners.call ([groupListener] (InstancesInSelectedGroupListener& l)
                                     { l.addInstance (groupListener->instance); });
}

int UserInterfaceGroupManager::getNumInstancesInGroup (int group) const noexcept
{
    return group >= 1 && group <= ZOL::PluginInstance::numGroups ? instancesPerGroup[(size_t) (group - 1)]
                                                                 : 0;
}

void UserInterfaceGroupManager::handleParameterChange()
{
    if (selectedInstance == nullptr)
        return;

    // Compared with the instance's last group, not the shown one. If the user shows group 5 while
    // the instance sits in group 3, a poll still reading 3 leaves group 5 shown; only a move of
    // the instance to another group switches.
    const int group = getGroupID (*selectedInstance);
    if (group == lastSelectedInstanceGroup)
        return;

    lastSelectedInstanceGroup = group;
    selectGroup (group);
}

void UserInterfaceGroupManager::selectionChanged()
{
    // The old instance's set stops notifying before the pointer moves on; the new instance is
    // checked at once and then watched.
    detachFromSelectedInstance();
    selectedInstance = selection.getSelectedInstance();
    handleParameterChange();
    attachTo (selectedInstance);
}

void UserInterfaceGroupManager::pluginWasAdded (PluginInstance& instance)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;
    auto* groupListener = new GroupListener (instance, *this);
    // An instance entering an empty group tells the active-groups listeners.
    if (countOf (groupListener->group)++ == 0)
        notifyActiveGroups();
    if (groupListener->group == selectedGroup)
        instancesListeners.call ([&instance] (InstancesInSelectedGroupListener& l)
                                 { l.addInstance (instance); });
    groupListeners.add (groupListener);
}

void UserInterfaceGroupManager::pluginWasDeleted (PluginInstance& instance)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;
    int index = 0;
    // Finds the instance's listener by address; an instance that was never added leaves the counts
    // untouched.
    while (index < groupListeners.size() && &groupListeners.getUnchecked (index)->instance != &instance)
        ++index;
    if (index == groupListeners.size())
        return;

    const int group = groupListeners.getUnchecked (index)->group;
    if (--countOf (group) == 0)
        notifyActiveGroups();
    if (group == selectedGroup)
        instancesListeners.call ([&instance] (InstancesInSelectedGroupListener& l)
                                 { l.removeInstance (instance); });
    groupListeners.remove (index);
}

int UserInterfaceGroupManager::getGroupID (PluginInstance& instance)
{
    return ZOL::PluginInstance::validGroupNumber (
        instance.getParameters().getValue<int> (ZOL::PluginInstance::Group));
}

void UserInterfaceGroupManager::attachTo (PluginInstance* instance)
{
    if (instance != nullptr)
        instance->getParameters().addListener (this);
}

void UserInterfaceGroupManager::detachFromSelectedInstance()
{
    if (selectedInstance != nullptr)
        selectedInstance->getParameters().removeListener (this);
}

void UserInterfaceGroupManager::notifyActiveGroups()
{
    activeGroupsListeners.call ([] (ActiveGroupsListener& l) { l.activeGroupsChanged(); });
}
