#include "plugin/StandaloneSettings.h"

#include <gtest/gtest.h>

namespace
{
/** JUCE's device set-up with a default MIDI output (9 attributes) and two MIDI inputs, as it writes it. */
juce::String deviceSetup()
{
    juce::XmlElement setup ("DEVICESETUP");
    for (const auto* name : {"deviceType", "audioOutputDeviceName", "audioInputDeviceName", "audioDeviceRate",
                             "audioDeviceBufferSize", "audioDeviceInChans", "audioDeviceOutChans",
                             "defaultMidiOutput", "defaultMidiOutputDevice"})
        setup.setAttribute (name, juce::String::fromUTF8 ("Ger\xc3\xa4t & \"1\""));
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("identifier", "hw:1");
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("identifier", "hw:2");
    return setup.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}
} // namespace

// JUCE's Standalone sizes the decoded state by the count in front of the dot: -1, 4e9 and 9e18 threw
// std::bad_alloc at every start, 2e9 with a few characters took gigabytes. Only a count the characters
// can hold is kept; JUCE's own encoding of any state is.
TEST (StandaloneSettings, AStateIsSoundOnlyWhenItsCharactersHoldItsSize)
{
    const std::pair<const char*, bool> cases[] = {
        {"-1.AAAA", false},
        {"4000000000.AAAA", false},
        {"9000000000000000000.AAAA", false},
        {"2000000000.AAAA", false},
        {"4.AAAA", false},
        {"3.AAAA", true},
        {"0.", true},
        {"", false},
        {"AAAA", false},
        {".AAAA", false},
        {"+3.AAAA", false},
        {"00000000003.AAAA", false},
    };
    for (const auto& [stored, sound] : cases)
        EXPECT_EQ (StandaloneSettings::isSoundState (stored), sound) << stored;

    juce::Random random (45);
    for (int size = 0; size < 200; ++size)
    {
        juce::MemoryBlock state ((size_t) size);
        random.fillBitsRandomly (state.getData(), state.getSize());
        EXPECT_TRUE (StandaloneSettings::isSoundState (state.toBase64Encoding())) << size;
    }
}

// The set-up is parsed by JUCE's reader, which recurses once per level and loops for ever on an
// instruction between two runs of text: only a bounded element reaches it, written as JUCE writes it.
TEST (StandaloneSettings, ADeviceSetupReachesJucesReaderAsJucesWriterWritesIt)
{
    const auto written = deviceSetup();
    EXPECT_EQ (StandaloneSettings::boundedDeviceSetup (written), written);

    const std::pair<const char*, juce::String> rewritten[] = {
        {"comments, an instruction and text",
         "<DEVICESETUP a=\"1\"><!-- c -->x<?pi?>y<MIDIINPUT name='m'/></DEVICESETUP>"},
        {"space and a declaration",
         "<?xml version=\"1.0\"?>\n<DEVICESETUP a=\"1\">\n  <MIDIINPUT name=\"m\"/>\n</DEVICESETUP>\n"},
    };
    for (const auto& [what, stored] : rewritten)
        EXPECT_EQ (StandaloneSettings::boundedDeviceSetup (stored),
                   "<DEVICESETUP a=\"1\"><MIDIINPUT name=\"m\"/></DEVICESETUP>")
            << what;

    const std::pair<const char*, juce::String> refused[] = {
        {"nested 30,000 deep", juce::String::repeatedString ("<a>", 30000)},
        {"nested three deep", "<DEVICESETUP><MIDIINPUT><x/></MIDIINPUT></DEVICESETUP>"},
        {"more MIDI inputs than the bound",
         "<DEVICESETUP>"
             + juce::String::repeatedString ("<MIDIINPUT/>", StandaloneSettings::maxMidiInputs + 1)
             + "</DEVICESETUP>"},
        {"longer than the bound",
         "<DEVICESETUP a=\"" + juce::String::repeatedString ("1", StandaloneSettings::maxDeviceSetupBytes)
             + "\"/>"},
        {"a document type", "<!DOCTYPE DEVICESETUP SYSTEM \"/dev/zero\"><DEVICESETUP a=\"&z;\"/>"},
        {"no XML", "deviceType=ALSA"},
    };
    for (const auto& [what, stored] : refused)
        EXPECT_EQ (StandaloneSettings::boundedDeviceSetup (stored), juce::String()) << what;
}

// A damaged value goes and the defaults take its place; everything else stays as it was.
TEST (StandaloneSettings, DamagedValuesGoAndTheRestStays)
{
    const auto goodState = juce::MemoryBlock ("state", 5).toBase64Encoding();
    struct Case
    {
        const char* key;
        juce::String stored;
        juce::String expected; // empty: removed
    };
    const Case cases[] = {
        {"filterState", "-1.AAAA", {}},
        {"filterState", "2000000000.AAAA", {}},
        {"filterState", goodState, goodState},
        {"audioSetup", juce::String::repeatedString ("<a>", 30000), {}},
        {"audioSetup", deviceSetup(), deviceSetup()},
        {"lastStateFile", "relative/state.xml", {}},
        {"lastStateFile", "/" + juce::String::repeatedString ("a/", 3000), {}},
        {"lastStateFile", "/home/user/state.xml", "/home/user/state.xml"},
        {"lastStateFile", "~/state.xml", "~/state.xml"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key + (" = " + c.stored.substring (0, 40)));
        juce::PropertySet settings (false);
        settings.setValue ("shouldMuteInput", "1");
        settings.setValue ("windowX", "100");
        settings.setValue (c.key, c.stored);
        StandaloneSettings::removeDamagedValues (settings);
        EXPECT_EQ (settings.containsKey (c.key), c.expected.isNotEmpty());
        EXPECT_EQ (settings.getValue (c.key), c.expected);
        EXPECT_EQ (settings.getValue ("shouldMuteInput"), "1");
        EXPECT_EQ (settings.getValue ("windowX"), "100");
    }
}
