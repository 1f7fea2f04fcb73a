#pragma once

#include <juce_core/juce_core.h>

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
        /** Names as JUCE's reader takes them, any name character first (`<1/>`, `<-a/>`, `<a 1="x"/>`),
            and an attribute repeated in one element, each kept in order: JUCE's writer stores them so. */
        bool juceNames = false;
        /** Whether a child of the outer element may break a rule inside that does not hide where it
            ends (a reference that names nothing this reader takes, the depth, element or attribute
            bound) without the whole text reading as nothing: the child is marked damaged, what is past
            a bound is left out, and reading goes on. The outer element and its children themselves
            stay within the bounds or the text reads as nothing. */
        bool keepOtherChildren = false;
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
        /** A child of the outer element that broke a rule inside (only when the limits keep the others). */
        bool damaged = false;

        /** The named attribute's value (the first, as JUCE's reader gives it), or null when the element has
        none of that name. */
        const juce::String* findAttribute (const char* attributeName) const;
    };

    /** Every element of the document in document order (the outer one first), or an empty list when
        the text is not one well-formed element within the limits. The text ends at numBytes or at its
        first zero byte. */
    static std::vector<Element> read (const char* text, size_t numBytes, const Limits& limits);

    /** The element at index `first` of a list that read() returned, with everything inside it, as JUCE's
        writer writes it on one line (`TextFormat().singleLine().withoutHeader()`): attributes (repeated
        ones too), child elements and the texts kept, each where the document had it. Where JUCE's writer
        would end a line in that format (an element after text, which it then indents), and so crash
        on its missing line end, no line end is written. */
    static juce::String toText (const std::vector<Element>& elements, size_t first);
};
