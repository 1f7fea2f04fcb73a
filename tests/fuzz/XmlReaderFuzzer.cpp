// libFuzzer target: the linear XML reader (presets, the settings files) and the Standalone's bound on
// its stored device set-up, from arbitrary bytes. The first byte picks the limits and whether text is
// kept; the rest is the document.
//
// What is read stays within the limits and forms one tree in document order, and JUCE's writer writes
// it back to a text that reads again to the same elements and attributes; the reader's own one-line
// writing is JUCE's writer's wherever that writer does not crash. A device set-up that passes
// the bound is JUCE's own writing of it, which JUCE's reader takes without harm and the bound keeps.
#include "ElementChecks.h"
#include "framework/LinearXmlReader.h"
#include "plugin/StandaloneSettings.h"

#include <algorithm>

namespace
{
/** The elements as JUCE's element, texts included. */
std::unique_ptr<juce::XmlElement> madeByJuce (const Elements& elements)
{
    auto root = std::make_unique<juce::XmlElement> (elements.front().name);
    std::vector<juce::XmlElement*> made;
    std::vector<size_t> nextText;
    const auto addTexts = [&] (size_t i, int child)
    {
        for (;
             nextText[i] < elements[i].texts.size() && elements[i].texts[nextText[i]].afterChildren <= child;
             ++nextText[i])
            made[i]->addChildElement (
                juce::XmlElement::createTextElement (elements[i].texts[nextText[i]].text));
    };
    for (size_t i = 0; i < elements.size(); ++i)
    {
        auto* element = root.get();
        if (i > 0)
        {
            const auto parent = (size_t) elements[i].parent;
            addTexts (parent, made[parent]->getNumChildElements() - (int) nextText[parent]);
            element = made[parent]->createNewChildElement (elements[i].name);
        }
        made.push_back (element);
        nextText.push_back (0);
        for (const auto& attribute : elements[i].attributes)
            element->setAttribute (attribute.name, attribute.value);
    }
    for (size_t i = 0; i < elements.size(); ++i)
        addTexts (i, std::numeric_limits<int>::max());
    return root;
}

/** Whether JUCE's one-line writer may stream its missing line end (a crash) for the elements: an
    element after text is indented, and one indented with child elements, or with attributes enough to
    wrap, does. */
bool jucesOneLineWriterMayCrash (const Elements& elements)
{
    for (size_t i = 1; i < elements.size(); ++i)
    {
        const auto& parent = elements[(size_t) elements[i].parent];
        int child = 0;
        for (size_t k = (size_t) elements[i].parent + 1; k < i; ++k)
            child += elements[k].parent == elements[i].parent ? 1 : 0;
        const bool afterText = std::any_of (parent.texts.begin(), parent.texts.end(),
                                            [child] (const auto& t) { return t.afterChildren == child; });
        if (afterText && (elements[i].numChildElements > 0 || elements[i].attributes.size() > 1))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    LinearXmlReader::Limits limits;
    limits.maxDepth = 1 + (data[0] & 7);
    limits.maxElements = 1 + ((data[0] >> 3) & 3) * 20;
    limits.maxAttributesPerElement = (data[0] >> 5) & 3 ? 64 : 2;
    limits.keepText = (data[0] & 0x80) != 0;
    const auto* text = reinterpret_cast<const char*> (data + 1);
    const auto elements = LinearXmlReader::read (text, size - 1, limits);

    if (!elements.empty())
    {
        requireOneTreeWithinTheLimits (elements, limits);
        const auto made = madeByJuce (elements);
        const auto written = made->toString();
        auto again = limits;
        again.keepText = false;
        requireSameElements (LinearXmlReader::read (written.toRawUTF8(), written.getNumBytesAsUTF8(), again),
                             elements);
        // The settings file's one line of a value stored as an element is JUCE's writer's.
        if (!jucesOneLineWriterMayCrash (elements))
            require (LinearXmlReader::toText (elements, 0)
                     == made->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    }

    if (juce::CharPointer_UTF8::isValidString (text, (int) (size - 1)))
    {
        const auto setup =
            StandaloneSettings::boundedDeviceSetup (juce::String::fromUTF8 (text, (int) (size - 1)));
        if (setup.isNotEmpty())
        {
            // JUCE's reader takes it without harm (a crash, a hang or a large allocation fails the run);
            // a name XML allows but JUCE does not (U+FEFF inside one) it may refuse, which drops the set-up.
            juce::parseXML (setup);
            require (StandaloneSettings::boundedDeviceSetup (setup) == setup);
        }
    }
    return 0;
}
