#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

/** Damaged settings files, made at a path by code rather than kept as (large) files: each once blocked,
    crashed or stalled the host that built the plug-in's first instance. Shared by the unit tests and the
    test host. */
namespace DamagedSettingsRecipes
{
struct Recipe
{
    const char* name;
    /** Makes the damaged thing at the path (whose folder exists); false when it could not. */
    std::function<bool (const juce::File&)> make;
};

/** Writes text made of repeated pieces in chunks, never holding it whole. */
inline bool writeRepeated (const juce::File& f, const juce::String& head, const juce::String& piece,
                           int count, const juce::String& tail)
{
    juce::FileOutputStream out (f);
    if (!out.openedOk())
        return false;
    out << head;
    for (int i = 0; i < count; ++i)
        out << piece;
    out << tail;
    out.flush();
    return out.getStatus().wasOk();
}

/** The compressed binary form (magic "CPRP", then a zlib stream of the binary records) of one key
    whose value is `valueBytes` letters, streamed through the compressor. */
inline bool writeCompressedBomb (const juce::File& f, juce::int64 valueBytes)
{
    juce::FileOutputStream out (f);
    if (!out.openedOk())
        return false;
    out.write ("CPRP", 4);
    {
        juce::GZIPCompressorOutputStream zipped (out, 9);
        zipped.writeInt (1);
        zipped.write ("key", 4);
        const juce::HeapBlock<char> chunk ((size_t) 1 << 20, false);
        std::fill (chunk.get(), chunk.get() + ((size_t) 1 << 20), 'a');
        for (juce::int64 left = valueBytes; left > 0; left -= (1 << 20))
            zipped.write (chunk.get(), (size_t) juce::jmin (left, (juce::int64) 1 << 20));
        zipped.writeByte (0);
    }
    out.flush();
    return out.getStatus().wasOk();
}

inline const juce::String xmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";

/** bombBytes: what the compressed form inflates to (1 GB unless asked; less keeps a unit test quick,
    as anything past the settings file's bound shows the same). */
inline std::vector<Recipe> recipes (juce::int64 bombBytes = (juce::int64) 1 << 30)
{
    return {
        {"a pipe",
         [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; }},
        {"a folder", [] (const juce::File& f) { return f.createDirectory().wasOk(); }},
        {"a device (a link to /dev/zero)",
         [] (const juce::File& f) { return juce::File ("/dev/zero").createSymbolicLink (f, false); }},
        {"a link to itself", [] (const juce::File& f) { return f.createSymbolicLink (f, false); }},
        {"a sparse file of 2 GB",
         [] (const juce::File& f)
         {
             // An open value, then a hole: a reader that takes the size on trust reads all of it.
             return f.replaceWithText (xmlHead + "  <VALUE name=\"PluginVersion\" val=\"")
                    && ::truncate (f.getFullPathName().toRawUTF8(), (off_t) 1 << 31) == 0;
         }},
        {"XML nested 30,000 deep", [] (const juce::File& f)
         { return writeRepeated (f, xmlHead + "  <VALUE name=\"deep\">", "<a>", 30000, ""); }},
        {"400,000 &lt; in one value",
         [] (const juce::File& f)
         {
             return writeRepeated (f, xmlHead + "  <VALUE name=\"PluginVersion\" val=\"", "&lt;", 400000,
                                   "\"/>\n</PROPERTIES>\n");
         }},
        {"a million &#9; in one value",
         [] (const juce::File& f)
         {
             return writeRepeated (f, xmlHead + "  <VALUE name=\"PluginVersion\" val=\"", "&#9;", 1000000,
                                   "\"/>\n</PROPERTIES>\n");
         }},
        {"100,000 distinct keys",
         [] (const juce::File& f)
         {
             juce::FileOutputStream out (f);
             out << xmlHead;
             for (int i = 0; i < 100000; ++i)
                 out << "  <VALUE name=\"key" << i << "\" val=\"1\"/>\n";
             out << "</PROPERTIES>\n";
             out.flush();
             return out.getStatus().wasOk();
         }},
        {"more keys than the bound in a small file", [] (const juce::File& f)
         { return writeRepeated (f, xmlHead, "<VALUE name=\"k\" val=\"\"/>", 1000, "</PROPERTIES>"); }},
        {"the compressed form inflating past the bound",
         [bombBytes] (const juce::File& f) { return writeCompressedBomb (f, bombBytes); }},
        {"a document type naming /dev/zero",
         [] (const juce::File& f)
         {
             // The entity is unknown, so a reader that follows the document type reads the device.
             return f.replaceWithText ("<?xml version=\"1.0\"?>\n<!DOCTYPE PROPERTIES SYSTEM \"/dev/zero\">\n"
                                       "<PROPERTIES>\n  <VALUE name=\"PluginVersion\" val=\"&z;\"/>\n"
                                       "</PROPERTIES>\n");
         }},
        // Between the values: inside one it costs that value alone.
        {"an unknown entity",
         [] (const juce::File& f)
         {
             return f.replaceWithText (
                 xmlHead + "  &z;<VALUE name=\"PluginVersion\" val=\"2.0.1\"/>\n</PROPERTIES>\n");
         }},
        {"cut short", [] (const juce::File& f)
         { return f.replaceWithText (xmlHead + "  <VALUE name=\"PluginVersion\" val=\"2.0"); }},
        {"another root", [] (const juce::File& f) { return f.replaceWithText ("<SETTINGS/>"); }},
        {"no XML", [] (const juce::File& f) { return f.replaceWithText ("PluginVersion=2.0.1"); }},
        {"the binary form with a count past the bound",
         [] (const juce::File& f)
         {
             juce::FileOutputStream out (f);
             out.write ("PROP", 4);
             out.writeInt (0x7fffffff);
             out.flush();
             return out.getStatus().wasOk();
         }},
    };
}
} // namespace DamagedSettingsRecipes
