#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

/** A per-user settings file in JUCE's properties forms: XML (PROPERTIES holding VALUE elements, the
    form written) and the binary and compressed binary forms, which are only read. Keys are told apart
    by case, as JUCE's PropertiesFile does by default.

    The file comes from disk, where a crash, a hand edit or a damaged disk can leave anything, so it is
    read only when it is a regular file within maxFileBytes, with the linear XML reader (no document
    type, a depth bound), an inflate bound and a bound on its keys. Damaged content (or a folder, a pipe,
    a device in its place) is moved aside next to itself (".damaged", or ".damaged-N" when that name is
    taken) and the settings start empty; when it cannot be moved it is left alone and never written
    over. A file that is there but cannot be read now (no permission, no descriptor left, an I/O error)
    stays where it is: the settings start empty and are never saved over it while this object lives,
    so that a later start reads it again.

    Changes are saved after a delay, at once when asked, and when the object goes. A save that is
    refused or fails is logged (juce::Logger) with the path and the reason, once until the reason
    changes or a save succeeds; a save that landed but whose folder could not be synced says so. A path
    reached through symbolic links is saved into the file the kernel opens when it reads the path, and
    refused where the kernel refuses it; a file keeps its mode. Saves of one file, in this process or
    others, each land whole: none takes another's temporary file, and none waits for another process. */
class SettingsFile : public juce::PropertySet, private juce::Timer
{
public:
    /** The real file holds two short values; room for hand-added ones, nothing that takes time. */
    static constexpr size_t maxFileBytes = 1024 * 1024;
    static constexpr int maxKeys = 256;
    /** PROPERTIES, VALUE and a value stored as an element of its own. */
    static constexpr int maxDepth = 8;
    static constexpr int maxElements = 1024;
    /** JUCE's audio device set-up carries 9 with a default MIDI output; hand-added ones have room. */
    static constexpr int maxAttributesPerElement = 64;

    enum class Loaded
    {
        noFile,
        read,
        /** Damaged, and moved aside. */
        movedAside,
        /** Damaged, and it could not be moved: it is kept and never saved over. */
        keptDamaged,
        /** There but not readable now: kept, and never saved over while this object lives. */
        unreadable
    };

    /** Reads the file. Any thread (a host thread while the plug-in's first instance is built). */
    SettingsFile (const juce::File& file, int millisecondsBeforeSaving);
    ~SettingsFile() override;

    /** Writes the file now when a value changed since it was read or last saved. */
    bool saveIfNeeded();
    /** Writes the file now (through a temporary file beside the file, renamed over it, so a failed write
        leaves the old one whole). */
    bool save();
    bool needsToBeSaved() const;
    void setNeedsToBeSaved (bool shouldBeSaved);

    const juce::File& getFile() const noexcept { return file; }
    Loaded getLoaded() const noexcept { return loaded; }
    /** Where a damaged file went, when it was moved aside. */
    const juce::File& getMovedAsideTo() const noexcept { return movedAsideTo; }

    /** The name a damaged file is moved to: the first free one of ".damaged", ".damaged-2", ... */
    static juce::File findNameForDamaged (const juce::File& file);

    /** The values of a settings file's bytes in any of its forms, read as JUCE's PropertiesFile reads
        them (keys by case, a value stored as an element as JUCE's one line of it); false, leaving
        `values` alone, when they are damaged. */
    static bool parse (const juce::MemoryBlock& bytes, juce::StringPairArray& values);

    /** Points of a save where a test holds it, to force an order between saves. */
    enum class SavePoint
    {
        /** The folder is locked exclusively, the removal of left temporaries is about to start. */
        removingLeftTemporaries,
        /** In that removal, a left temporary is locked and about to be removed. */
        removingTemporary,
        /** The temporary is created and not yet locked. */
        temporaryCreated,
        /** The temporary is locked and known to be this save's. */
        temporaryMade,
        /** The temporary is written and synced. */
        beforeRename
    };

protected:
    void propertyChanged() override;

private:
    void timerCallback() override;
    /** The file's text as the save writes it. */
    juce::String toText();
    /** Why that text would not read back as the values are held, or nothing when it does. */
    juce::String findWhyNotReadBackEqual (const juce::String& text);
    /** Logs a refused or failed save with the path, once for each new reason. */
    void report (const juce::String& what);

    const juce::File file;
    const int saveDelayMs;
    Loaded loaded = Loaded::noFile;
    juce::File movedAsideTo;
    bool needsWriting = false;
    /** Why a file kept at the start is never saved over. */
    juce::String whyNotSaved;
    juce::String lastReport;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};

/** Test builds only: told each point a save reaches, on the saving thread; set it before any save
    starts. The test seams (shell/PausePoint.cpp) define it; the plug-in's library leaves it undefined,
    weak and hidden, so that its saves find a null address and nothing to call. */
extern void (*settingsSavePointHook) (SettingsFile::SavePoint) __attribute__ ((weak, visibility ("hidden")));
