#pragma once

#include "framework/PluginInstanceSelection.h"
#include "ui/binding/UserInterfaceGroupManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ZolGlobalProcessor;
class ZolGlobalSettings;

/** What every panel of one editor shares, handed down from the editor window: the editor's own
    instance, its selection and group manager, the process's group sets and settings, and the preset
    folder. Built before the first panel and gone after the last. Message thread. */
class EditorContext
{
public:
    EditorContext (PluginInstance& ownInstance, ZolGlobalProcessor& global);
    ~EditorContext();

    /** The global processor an instance of this plug-in was joined to. */
    static ZolGlobalProcessor& globalProcessorOf (juce::AudioProcessor& ownProcessor);

    PluginInstance& getOwnInstance() const noexcept { return ownInstance; }
    PluginInstanceSelection& getSelection() noexcept { return selection; }
    UserInterfaceGroupManager& getGroups() noexcept { return groups; }
    /** Every connected instance of the process. */
    PluginInstanceDatabase& getDatabase() const noexcept { return database; }
    ZolGlobalSettings& getSettings() const noexcept;

    /** The set of group 1 to 8; null for any other number. */
    PluginParameters* getGroupParameters (int group) const noexcept;

    /** The set of the group an instance stores; a missing or damaged number is group 1. */
    PluginParameters* getGroupParametersOf (const PluginInstance& instance) const noexcept;

    /** The folder presets are saved to and browsed in. */
    juce::File getPresetFolder() const;

    /** Tells the own instance's host that its project changed: the group values edited here are part
        of the state of every instance of the group, and the own instance is the one with a host. */
    void markProjectChanged() const;

private:
    PluginInstance& ownInstance;
    ZolGlobalProcessor& global;
    PluginInstanceDatabase& database;
    PluginInstanceSelection selection;
    UserInterfaceGroupManager groups;

    JUCE_DECLARE_NON_COPYABLE (EditorContext)
};
