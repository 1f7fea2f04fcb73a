#pragma once

#include "framework/AsyncParameterListener.h"
#include "framework/PluginInstanceDatabase.h"

/** Solo across every instance of the process: watches each connected instance's Solo parameter and
    keeps one flag, true while any instance is soloed. Listeners hear soloModeChanged() on the message
    thread after each change of the flag. */
class SoloManager : public AsyncParameterListener, public PluginInstanceDatabase::Listener
{
public:
    class Listener : public juce::ChangeListener
    {
    public:
        void changeListenerCallback (juce::ChangeBroadcaster*) override { soloModeChanged(); }
        virtual void soloModeChanged() = 0;
    };

    explicit SoloManager (PluginInstanceDatabase& database);
    ~SoloManager() override;

    /** Message thread (timer), or the host thread that removes an instance. */
    void handleParameterChange() override;

    void pluginWasAdded (PluginInstance& instance) override;
    void pluginWasDeleted (PluginInstance& instance) override;

    bool isSoloActive() const noexcept { return soloMode.load(); }

    void addListener (Listener* listener) { broadcaster.addChangeListener (listener); }
    void removeListener (Listener* listener) { broadcaster.removeChangeListener (listener); }
    juce::ChangeBroadcaster& getBroadcaster() noexcept { return broadcaster; }

private:
    PluginInstanceDatabase& database;
    std::atomic<bool> soloMode{false};
    juce::ChangeBroadcaster broadcaster;

    JUCE_DECLARE_NON_COPYABLE (SoloManager)
};
