/*
 * Adapts a raw LV2 plugin, given by a loaded library and its descriptor, to the shared host-wait
 * host so the common host-wait rows can drive it. Lv2Host keeps a fixed array of slots. Each slot
 * owns a plugin instance and, once one is opened, its editor built on that instance's handle. So
 * an editor is always dropped before its instance. Plugin state crosses the interface as base64
 * text on the instance side and as a MemoryBlock on the runner side. runHostWaitRow builds a host
 * for one row and hands it to the shared runner under the name "lv2".
 */
#include "Lv2HostWait.h"

#include "HostWaitRows.h"
#include "RawLv2Editor.h"

#include <cmath>
#include <memory>

namespace lv2caller
{
namespace
{
// Every instance is created with this rate and block length, and each play call runs exactly one
// block of that length.
constexpr double sampleRate = 48000.0;
constexpr int runLength = 512;

class Lv2Host : public testhost::HostWaitHost
{
public:
    Lv2Host (void* libraryHandle, const LV2_Descriptor& d, const PortIndices& p, std::string bundle,
             const std::string& gainUri)
        : library (libraryHandle), descriptor (d), ports (p), bundlePath (std::move (bundle)),
          outputGain (uridMap.map (gainUri.c_str()))
    {
    }

    ~Lv2Host() override
    {
        // Editors close first because each one was built on its slot's instance handle.
        closeEditors();
        for (int slot = 0; slot < numSlots; ++slot)
            dispose (slot);
    }

    /** Instantiated and activated, as hosts do at once. */
    bool make (int slot) override
    {
        // Disposing first makes a remake replace both the old editor and the old instance.
        dispose (slot);
        auto& s = slots[slot];
        s.instance = std::make_unique<RawLv2Instance> (descriptor, uridMap, ports, bundlePath.c_str(),
                                                       sampleRate, runLength);
        return s.instance->isValid();
    }

    void dispose (int slot) override
    {
        auto& s = slots[slot];
        // The editor goes before the instance whose handle it holds.
        s.editor.reset();
        s.instance.reset();
    }

    bool prepare (int slot) override
    {
        if (slots[slot].instance == nullptr)
            return false;
        slots[slot].instance->activate();
        return true;
    }

    void unprepare (int slot) override
    {
        if (slots[slot].instance != nullptr)
            slots[slot].instance->deactivate();
    }

    bool play (int slot, int seed) override
    {
        auto* instance = slots[slot].instance.get();
        if (instance == nullptr)
            return false;
        // The left input is a constant 0.25 and the right -0.25.
        const std::vector<float> input[2] = {std::vector<float> (runLength, 0.25f),
                                             std::vector<float> (runLength, -0.25f)};
        std::vector<float> output[2] = {std::vector<float> (runLength), std::vector<float> (runLength)};
        // The control events set 0.3 + 0.1 × (seed % 5) at frame 0 and 0.6 at frame 200. For
        // example, seed 7 gives 0.5 and then 0.6.
        instance->run (input, output, 0, runLength, outputGain,
                       {{0, 0.3f + 0.1f * (float) (seed % 5)}, {200, 0.6f}}, true);
        // Any NaN or infinite sample in either channel fails the play.
        for (const auto& channel : output)
            for (const float sample : channel)
                if (!std::isfinite (sample))
                    return false;
        return true;
    }

    juce::MemoryBlock save (int slot) override
    {
        juce::MemoryBlock chunk;
        // An empty block is returned when there is no instance or when its state string does not
        // decode as base64.
        if (slots[slot].instance == nullptr || !chunk.fromBase64Encoding (slots[slot].instance->saveState()))
            return {};
        return chunk;
    }

    bool restore (int slot, const juce::MemoryBlock& chunk) override
    {
        // The chunk is encoded back to base64 because the instance takes its state as text.
        return slots[slot].instance != nullptr
               && slots[slot].instance->restoreState (chunk.toBase64Encoding().toStdString());
    }

    bool openEditor (int slot) override
    {
        auto& s = slots[slot];
        if (s.instance == nullptr)
            return false;
        s.editor = std::make_unique<RawLv2Editor> (library, descriptor, bundlePath.c_str(),
                                                   s.instance->getHandle(), uridMap);
        return s.editor->isOpen();
    }

    bool isShowingEditor (int slot) override
    {
        return slots[slot].editor != nullptr && slots[slot].editor->isShowingEditor();
    }

    unsigned long hostWindow (int slot) override
    {
        // 0 stands for no window when the slot has no editor.
        return slots[slot].editor != nullptr ? slots[slot].editor->getWindowId() : 0;
    }

    /** Each open UI's idle, as a host's UI loop calls them in turn. */
    void serve() override
    {
        // Each open editor gets 1 ms per pass, one after another in slot order.
        for (auto& s : slots)
            if (s.editor != nullptr)
                s.editor->serve (std::chrono::milliseconds (1));
    }

    void closeEditors() override
    {
        for (auto& s : slots)
            s.editor.reset();
    }

private:
    struct Slot
    {
        std::unique_ptr<RawLv2Instance> instance;
        std::unique_ptr<RawLv2Editor> editor;
    };

    void* const library;
    const LV2_Descriptor& descriptor;
    const PortIndices ports;
    const std::string bundlePath;
    UridMap uridMap;
    const LV2_URID outputGain;
    Slot slots[numSlots];
};
} // namespace

bool runHostWaitRow (void* library, const LV2_Descriptor& descriptor, const PortIndices& ports,
                     const std::string& bundlePath, const std::string& gainUri, const std::string& row,
                     const std::string& snapshotTool)
{
    // The host lives only for this one row, and its destructor closes the editors and disposes
    // every slot when the row ends.
    Lv2Host host (library, descriptor, ports, bundlePath, gainUri);
    return testhost::runHostWaitRow (host, "lv2", row, snapshotTool);
}

std::string hostWaitRowNames()
{
    return testhost::hostWaitRowNames ("lv2");
}
} // namespace lv2caller
