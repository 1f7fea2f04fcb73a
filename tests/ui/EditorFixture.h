#pragma once

#include "DispatchMessages.h"
#include "framework/AsyncParameterListener.h"
#include "shell/AudioPluginServer.h"
#include "processor/ZolAudioProcessor.h"
#include "processor/ZolGlobalProcessor.h"
#include "parameters/ZolPluginParameters.h"
#include "ui/binding/EditorContext.h"
#include "ui/ZolUserInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

/** Several instances of one process in chosen groups, and editors on them. Everything goes in
    TearDown, editors first, so that every test starts without a server. */
class EditorFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        editors.clear();
        contexts.clear();
        processors.clear();
        EXPECT_EQ (AudioPluginServer::getInstance(), nullptr) << "an instance outlived its test";
    }

    /** A new instance that has joined the server, then moved to the group (1 to 8). */
    ZolAudioProcessor& addProcessor (int group = 1)
    {
        processors.emplace_back (ZolAudioProcessor::createInstance (&ZolUserInterface::create));
        auto& processor = *processors.back();
        if (group != 1)
            setGroup (processor, group);
        return processor;
    }

    /** Deletes one instance as a host would. */
    void removeProcessor (ZolAudioProcessor& processor)
    {
        for (auto i = processors.begin(); i != processors.end(); ++i)
            if (i->get() == &processor)
            {
                processors.erase (i);
                return;
            }
    }

    /** Writes the group and hands the change to every listener at once, as their timers would. */
    static void setGroup (ZolAudioProcessor& processor, const juce::var& group)
    {
        processor.getInstanceParameters().setValue (ZOL::PluginInstance::Group, group,
                                                    juce::sendNotification);
        AsyncParameterListener::handlePendingChangesNow();
    }

    ZolUserInterface& openEditor (ZolAudioProcessor& processor)
    {
        auto* editor = dynamic_cast<ZolUserInterface*> (processor.createEditor());
        EXPECT_NE (editor, nullptr);
        editors.emplace_back (editor);
        return *editor;
    }

    /** What an editor of the processor hands its panels, for a panel built without the editor. */
    EditorContext& contextFor (ZolAudioProcessor& processor)
    {
        contexts.push_back (std::make_unique<EditorContext> (processor.getPluginInstance(),
                                                             EditorContext::globalProcessorOf (processor)));
        return *contexts.back();
    }

    static PluginParameters& groupParameters (int group)
    {
        return ZolGlobalProcessor::getInstance()->getGroup (group)->getParameters();
    }

    static PluginInstance& instanceOf (ZolAudioProcessor& processor) { return processor.getPluginInstance(); }

    std::vector<std::unique_ptr<ZolAudioProcessor>> processors;
    std::vector<std::unique_ptr<EditorContext>> contexts;
    std::vector<std::unique_ptr<ZolUserInterface>> editors;
};
