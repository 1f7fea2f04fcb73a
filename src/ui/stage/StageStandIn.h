#pragma once

#include "ui/panels/UserInterfaceGroupManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Holds the place of the stage panel until it is built: follows the shown group's instances as the
    stage will (one marker child per instance, made and deleted as the group manager tells), so that
    the window shows which instances the group holds. Message thread, or a host thread holding it. */
class StageStandIn : public juce::Component,
                     private UserInterfaceGroupManager::InstancesInSelectedGroupListener
{
public:
    explicit StageStandIn (UserInterfaceGroupManager& groupManager);
    ~StageStandIn() override;

    /** The instances shown, in the order they arrived. */
    juce::Array<PluginInstance*> getShownInstances() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    class Marker;

    void clearInstances() override;
    void addInstance (PluginInstance& instance) override;
    void removeInstance (PluginInstance& instance) override;

    UserInterfaceGroupManager& groups;
    juce::OwnedArray<Marker> markers;

    JUCE_DECLARE_NON_COPYABLE (StageStandIn)
};
