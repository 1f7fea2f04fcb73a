#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** Reads the small XML documents the plug-in keeps on disk (a preset's element, the settings file) in
    one forward pass: time and memory grow linearly with the text, whatever it holds.

    The dialect read is XML 1.0 as JUCE's writer produces it: elements, attributes, the five named
    entities, character references, comments, processing instructions and CDATA sections. A character
    reference may name any character JUCE's writer names but zero: control characters such as `&#1;`
    (as XML 1.1 allows), the surrogate halves and the range past U+10FFFF up to 0x3FFFFF, which a
    juce::String holds when it was built from bytes that are not UTF-8 (a file name); each is encoded
    as JUCE encodes it. Raw control characters are taken as they are. Refused, so that the whole text reads as
   nothing: a document type (so no entity is ever declared, expanded or fetched from a file), any other
   entity, UTF-8 that is broken, overlong or encodes a surrogate, `--` inside a comment, `]]>` in text, an XML
   declaration anywhere but at the very start, and depth, elements or attributes of one element past the
   caller's limits. Any thread. */
class LinearXmlReader
{
public:
    struct Limits
    {
        /** Nesting levels, the outer element being one. */
        int maxDepth = 1;
        int maxElements = 1;
        int maxAttributesPerElement = 8;
        /** Whether the text inside elements is handed back (Element::texts); it is checked either way. */
        bool keepText = false;
    };

    /** A run of text inside an element, grouped as JUCE's reader groups it: character data up to the
        next markup other than a comment (with "\r\n" and a lone "\r" made "\n"), kept only when it
        holds more than white space, and each CDATA section whole. */
    struct Text
    {
        juce::String text;
        /** How many of the element's child elements come before it. */
        int afterChildren = 0;
    };

    struct Attribute
    {
        juce::String name, value;
    };

    struct Element
    {
        juce::String name;
        std::vector<Attribute> attributes;
        /** The enclosing element's index in the list; -1 for the outer element. */
        int parent = -1;
        int numChildElements = 0;
        /** Empty unless the limits ask for text. */
        std::vector<Text> texts;

        /** The named attribute's value, or null when the element has none of that name. */
        const juce::String* findAttribute (const char* attributeName) const;
    };

    /** Every element of the document in document order (the outer one first), or an empty list when
        the text is not one well-formed element within the limits. The text ends at numBytes or at its
        first zero byte. */
    static std::vector<Element> read (const char* text, size_t numBytes, const Limits& limits);

    /** The element at index `first` of a list that read() returned, with everything inside it, as JUCE's
        element: attributes, child elements and the texts kept, each where the document had it. */
    static std::unique_ptr<juce::XmlElement> toXml (const std::vector<Element>& elements, size_t first);
};
