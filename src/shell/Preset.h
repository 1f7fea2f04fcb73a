#pragma once

#include <juce_core/juce_core.h>

/** One preset file: an instance's parameter block and three free texts (instrument, library,
    microphone position), stored as a zlib stream holding one XML element.

    Preset files come from anywhere (downloads, a path named in a project), so reading is bounded and
    all-or-nothing: a file that is not a well-formed preset leaves every field as it was. */
class Preset
{
public:
    /** A preset is a few kilobytes; anything inflating beyond this is refused, not read. */
    static constexpr size_t maxTextBytes = 4 * 1024 * 1024;
    /** The compressed file cannot legitimately be larger than the text it inflates to. */
    static constexpr juce::int64 maxFileBytes = (juce::int64) maxTextBytes;
    /** The element has four attributes. */
    static constexpr int maxAttributes = 32;
    /** The longest text the editor's fields take (characters): even of the characters written longest
        ("&#1114111;"), three such texts stay far within maxTextBytes. */
    static constexpr int maxFieldCharacters = 16384;

    Preset() = default;

    /** An empty text is ignored; otherwise full stops and spaces are dropped and the rest is
        lower-cased and made a legal file name. */
    void setFileExtension (const juce::String& newExtension);

    /** Reads a preset file. Fails with "Not a PresetFile" for another extension or content that is
        not a preset, and with "File could not be opened" when the file cannot be read; a failure
        changes nothing. Message thread. */
    juce::Result loadFromFile (const juce::File& fileToLoad);

    /** Reads a preset from the bytes of a file; the fields are set only when the whole preset is
        well formed (the extension is not checked here). */
    juce::Result loadFromBytes (const void* bytes, size_t numBytes);

    /** Writes the preset, adding the extension to the caller's file when it is missing. The old file
        is replaced only once the new one is completely written; a failure ("No Write Permisson")
        leaves both the old file and this preset as they were. Message thread. */
    juce::Result saveToFile (juce::File& fileToSave);

    /** The bytes a file of this preset holds. */
    juce::MemoryBlock toBytes() const;

    juce::File file;
    juce::MemoryBlock data;
    juce::String extension{"preset"};
    juce::String instrument;
    juce::String library;
    juce::String microphonePosition;

private:
    bool hasExtension (const juce::File& f) const;
    void writeTo (juce::OutputStream& destination) const;
};
