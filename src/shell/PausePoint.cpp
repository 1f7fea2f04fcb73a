#if !LUMARIS_TEST_SEAMS
#error "The test seams are compiled into test builds only"
#endif

#include "shell/PausePoint.h"
#include "shell/AudioPluginServer.h"
#include "shell/HostCallQueue.h"
#include "framework/AutomatableParameter.h"
#include "framework/PluginInstance.h"
#include "framework/PluginParameters.h"
#include "framework/SettingsFile.h"
#include "dsp/ZolFFT.h"
#include "parameters/ZolPluginParameters.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

namespace
{
std::atomic<int> armedSites{0};
std::mutex mutex;
std::condition_variable changed;
int reachedSites = 0, parkingSites = 0, releasedSites = 0;

int bit (int site)
{
    return site >= 0 && site < PausePoint::numSites ? 1 << site : 0;
}
} // namespace

void PausePoint::reach (Site site) noexcept
{
    if ((armedSites.load (std::memory_order_acquire) & bit (site)) == 0)
        return;

    std::unique_lock<std::mutex> lock (mutex);
    reachedSites |= bit (site);
    const bool parks = (parkingSites & bit (site)) != 0;
    // Only the first thread parks: the order being forced is between that one and the caller.
    parkingSites &= ~bit (site);
    changed.notify_all();
    if (parks)
        changed.wait (lock, [site] { return (releasedSites & bit (site)) != 0; });
}

void (*PausePoint::sharedCodeHook) (Site) = PausePoint::reach;

void lumaris_pause_point_arm (int site, int park)
{
    const std::lock_guard<std::mutex> lock (mutex);
    releasedSites &= ~bit (site);
    reachedSites &= ~bit (site);
    if (park != 0)
        parkingSites |= bit (site);
    armedSites.fetch_or (bit (site), std::memory_order_release);
}

int lumaris_pause_point_await (int site, int limitMs)
{
    std::unique_lock<std::mutex> lock (mutex);
    return changed.wait_for (lock, std::chrono::milliseconds (limitMs),
                             [site] { return (reachedSites & bit (site)) != 0; })
               ? 1
               : 0;
}

void lumaris_pause_point_release()
{
    const std::lock_guard<std::mutex> lock (mutex);
    armedSites.store (0, std::memory_order_release);
    parkingSites = 0;
    releasedSites = ~0;
    changed.notify_all();
}

void lumaris_pause_point_release_site (int site)
{
    const std::lock_guard<std::mutex> lock (mutex);
    armedSites.fetch_and (~bit (site), std::memory_order_release);
    parkingSites &= ~bit (site);
    releasedSites |= bit (site);
    changed.notify_all();
}

namespace
{
// Edits run on the message thread, and only there does the server's list of instances hold still.
void markProjectsChanged()
{
    if (auto* server = AudioPluginServer::getInstance())
        for (int i = 0; i < server->getDatabase().getNumInstances(); ++i)
            server->getDatabase().getInstance (i)->getParameters().markHostProjectChanged();
}
} // namespace

void lumaris_test_mark_projects_changed()
{
    juce::MessageManager::callAsync (markProjectsChanged);
}

int lumaris_test_mark_projects_changed_wait (int limitMs)
{
    // Shared with the message thread, which may run the call after this one gave up waiting.
    auto done = std::make_shared<std::promise<void>>();
    auto marked = done->get_future();
    juce::MessageManager::callAsync (
        [done]
        {
            markProjectsChanged();
            done->set_value();
        });
    return marked.wait_for (std::chrono::milliseconds (limitMs)) == std::future_status::ready ? 1 : 0;
}

void lumaris_test_edit_output_gain (int writes)
{
    // As the editor's slider drag does (ParameterBinding): a gesture around the writes, each a value higher.
    juce::MessageManager::callAsync (
        [writes]
        {
            const auto& gain = ZOL::PluginInstance::OutputGain;
            if (auto* server = AudioPluginServer::getInstance())
                for (int i = 0; i < server->getDatabase().getNumInstances(); ++i)
                {
                    auto& parameters = server->getDatabase().getInstance (i)->getParameters();
                    parameters.beginChangeGesture (gain);
                    for (int w = 0; w < writes; ++w)
                        parameters.setValueFromEditor (gain, -40.0 + w * 0.5);
                    parameters.endChangeGesture (gain);
                }
        });
}

int lumaris_test_host_calls_idle()
{
    return HostCallQueue::get().isIdle() ? 1 : 0;
}

int lumaris_test_fft_wisdom_import (const char* file)
{
    return ZolFFT::importWisdom (file) ? 1 : 0;
}

int lumaris_test_fft_wisdom_export (const char* file)
{
    return ZolFFT::exportWisdom (file) ? 1 : 0;
}

// The seams' mark, kept by the linker even where nothing reads it, so that a build stripped of its symbol
// table still shows them to tools/scripts/check_exports.py.
extern "C" __attribute__ ((used, retain, visibility ("hidden"))) const char lumaris_test_seams_mark[] =
    "lumaris test seams: a test build, never shipped";

// Left undefined, weak, in every other build: a save or a stored value there finds no hook to call.
void (*settingsSavePointHook) (SettingsFile::SavePoint) = nullptr;
void (*parameterStoreHook) (ParameterStorePoint) = nullptr;
