#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Reads the small XML documents the plug-in keeps on disk (a preset's element, the settings file) in
    one forward pass: time and memory grow linearly with the text, whatever it holds.

    It knows only what such files need: elements, attributes, the five named entities and numeric
    character references, comments, processing instructions and CDATA sections (text content is
    skipped). A document type is refused, so no entity is ever declared, expanded or fetched from a
    file; the depth, the number of elements and the attributes of each are held to the caller's limits.
    Any other input, malformed XML or broken UTF-8, reads as nothing. Any thread. */
class LinearXmlReader
{
public:
    struct Limits
    {
        /** Nesting levels, the outer element being one. */
        int maxDepth = 1;
        int maxElements = 1;
        int maxAttributesPerElement = 8;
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

        /** The named attribute's value, or null when the element has none of that name. */
        const juce::String* findAttribute (const char* attributeName) const;
    };

    /** Every element of the document in document order (the outer one first), or an empty list when
        the text is not one well-formed element within the limits. The text ends at numBytes or at its
        first zero byte. */
    static std::vector<Element> read (const char* text, size_t numBytes, const Limits& limits);
};
