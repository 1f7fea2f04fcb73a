#pragma once

#include "engine/GroupEnvironment.h"
#include "shell/GlobalPluginProcessor.h"
#include "framework/PluginInstanceDatabase.h"
#include "processor/InstanceGroup.h"
#include "processor/SoloManager.h"
#include "processor/UninitializedInstanceManager.h"
#include "processor/ZolGlobalSettings.h"

/** The process-wide half of the plug-in: the settings, the solo manager, the eight instance groups and
    the placement of new instances. Built with the server by the first instance, deleted with it. */
class ZolGlobalProcessor : public GlobalPluginProcessor, public GroupEnvironment
{
public:
    /** Host thread, server lock held. */
    explicit ZolGlobalProcessor (PluginInstanceDatabase& database);
    ~ZolGlobalProcessor() override;

    /** The server's factory of it (GlobalPluginProcessor::Factory). */
    static std::unique_ptr<GlobalPluginProcessor> create (PluginInstanceDatabase& database);

    /** Host threads saving or restoring an instance; a group number outside 1 to 8 means group 1. */
    void saveGlobalState (juce::OutputStream& stream, int group) override;
    void reloadGlobalState (juce::InputStream& stream, int group) override;

    /** The group of number 1 to 8, null for any other number. */
    InstanceGroup* getGroup (int group) const noexcept;

    bool isSoloActive() const override { return soloManager.isSoloActive(); }
    juce::ChangeBroadcaster& getSoloBroadcaster() override { return soloManager.getBroadcaster(); }
    void bringSoloModeUpToDate() override;
    /** The group's set; a number outside 1 to 8 means group 1. */
    PluginParameters* getGroupParameters (int group) override;
    /** The group's scene renderer; a number outside 1 to 8 means group 1. */
    RoomRenderPipeline* getRenderPipeline (int group) override;

    ZolGlobalSettings& getSettings() noexcept { return settings; }
    /** Every connected instance of the process: the server's database it was built on. */
    PluginInstanceDatabase& getDatabase() const noexcept { return database; }
    SoloManager& getSoloManager() noexcept { return soloManager; }

    /** The running global processor, or null when there is no server. */
    static ZolGlobalProcessor* getInstance();

private:
    PluginInstanceDatabase& database;
    ZolGlobalSettings settings;
    SoloManager soloManager;
    juce::OwnedArray<InstanceGroup> groups;
    // Built on group 1's set after the groups, and gone before them.
    std::unique_ptr<UninitializedInstanceManager> uninitializedInstanceManager;

    JUCE_DECLARE_NON_COPYABLE (ZolGlobalProcessor)
};
