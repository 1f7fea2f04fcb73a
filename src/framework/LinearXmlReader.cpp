#include "framework/LinearXmlReader.h"

#include <algorithm>
#include <limits>
#include <cstring>
#include <string>
#include <string_view>

namespace
{
/** The largest character JUCE's UTF-8 decoder makes of any bytes, so the largest JUCE's writer names in a
    reference (a juce::String holds such bytes when it was built from a file name that is not UTF-8). */
constexpr juce::uint32 largestCodePoint = 0x3fffff;
/** "&#4194303;" and "&#x3FFFFF;" are the longest references a writer needs; leading zeros allowed. */
constexpr size_t maxReferenceDigits = 10;

/** UTF-8 as the standard has it: no overlong form, no surrogate, nothing past U+10FFFF. JUCE's own check
    lets an overlong zero through, which its decoder then takes for the end of the text. */
bool isStrictUtf8 (const char* text, const char* end)
{
    const auto* p = reinterpret_cast<const unsigned char*> (text);
    const auto* const e = reinterpret_cast<const unsigned char*> (end);
    const auto continuation = [&] (const unsigned char* at, unsigned char low, unsigned char high)
    { return at < e && *at >= low && *at <= high; };
    while (p < e)
    {
        const auto c = *p;
        int following = 0;
        unsigned char low = 0x80, high = 0xbf; // the range of the first continuation byte
        if (c < 0x80)
            following = 0;
        else if (c >= 0xc2 && c <= 0xdf)
            following = 1;
        else if (c == 0xe0)
            following = 2, low = 0xa0;
        else if (c == 0xed)
            following = 2, high = 0x9f;
        else if (c >= 0xe1 && c <= 0xef)
            following = 2;
        else if (c == 0xf0)
            following = 3, low = 0x90;
        else if (c == 0xf4)
            following = 3, high = 0x8f;
        else if (c >= 0xf1 && c <= 0xf3)
            following = 3;
        else
            return false;
        ++p;
        for (int i = 0; i < following; ++i, ++p)
            if (!continuation (p, i == 0 ? low : 0x80, i == 0 ? high : 0xbf))
                return false;
    }
    return true;
}

bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameStart (char c)
{
    const auto u = (unsigned char) c;
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool isNameChar (char c)
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

void appendUtf8 (std::string& out, juce::uint32 c)
{
    if (c < 0x80)
    {
        out += (char) c;
    }
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}

/** JUCE's test for the text it keeps: ASCII white space only. */
bool isWhiteSpace (juce::uint32 c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/** One pass over the text; every position is looked at a bounded number of times, and every search
    for a terminator starts where the last one ended. */
class Parser
{
public:
    Parser (const char* begin, const char* end, const LinearXmlReader::Limits& l)
        : p (begin), e (end), limits (l)
    {
    }

    bool parseDocument()
    {
        static constexpr char byteOrderMark[] = "\xef\xbb\xbf";
        if (startsWith (byteOrderMark))
            p += 3;
        documentStart = p;

        if (!skipMisc())
            return false;
        if (p == e || *p != '<')
            return false;
        ++p;
        if (!parseStartTag())
            return false;

        while (!open.empty())
            if (!parseContent())
                return false;

        return skipMisc() && p == e;
    }

    std::vector<LinearXmlReader::Element> elements;

private:
    bool startsWith (const char* s) const
    {
        const auto n = std::strlen (s);
        return (size_t) (e - p) >= n && std::memcmp (p, s, n) == 0;
    }

    bool skipPast (const char* terminator)
    {
        const std::string_view rest (p, (size_t) (e - p));
        const auto at = rest.find (terminator);
        if (at == std::string_view::npos)
            return false;
        p += at + std::strlen (terminator);
        return true;
    }

    bool skipSpaces()
    {
        const auto* start = p;
        while (p != e && isSpace (*p))
            ++p;
        return p != start;
    }

    /** After "<!--": the comment, in which "--" may only end it. */
    bool skipComment()
    {
        const std::string_view rest (p, (size_t) (e - p));
        const auto at = rest.find ("--");
        if (at == std::string_view::npos || at + 2 >= rest.size() || rest[at + 2] != '>')
            return false;
        p += at + 3;
        return true;
    }

    /** At "<?": a processing instruction; the XML declaration is one only at the very start. */
    bool skipInstruction()
    {
        const bool atStart = p == documentStart;
        p += 2;
        std::string_view target;
        if (!readName (target))
            return false;
        const bool declaration = target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm'
                                 && (target[2] | 0x20) == 'l';
        if (declaration && !atStart)
            return false;
        if (!startsWith ("?>") && (p == e || !isSpace (*p)))
            return false;
        return skipPast ("?>");
    }

    /** Whitespace, comments and processing instructions (the XML declaration among them) around the
        outer element. A document type or anything else there is refused. */
    bool skipMisc()
    {
        for (;;)
        {
            if (startsWith ("<?"))
            {
                if (!skipInstruction())
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                p += 4;
                if (!skipComment())
                    return false;
            }
            else if (!skipSpaces())
            {
                return p == e || (*p == '<' && p + 1 != e && p[1] != '!' && p[1] != '/');
            }
        }
    }

    bool readName (std::string_view& name)
    {
        if (p == e || !(limits.juceNames ? isNameChar (*p) : isNameStart (*p)))
            return false;
        const auto* start = p;
        while (p != e && isNameChar (*p))
            ++p;
        name = std::string_view (start, (size_t) (p - start));
        return true;
    }

    /** A rule broken inside a child of the outer element (or in the start tag of one being read): true
        when the limits let that child alone be marked and reading go on. */
    bool damage()
    {
        if (!limits.keepOtherChildren)
            return false;
        if (open.size() >= 2)
        {
            // What it held is let go, so that the element bound is left to the others; what comes
            // inside it from here on is read but not kept.
            const auto child = (size_t) open[1].index;
            elements.resize (child + 1);
            elements[child].damaged = true;
            elements[child].numChildElements = 0;
            elements[child].texts.clear();
            for (size_t i = 2; i < open.size(); ++i)
                open[i].index = -1;
        }
        else if (open.size() == 1 && building != nullptr)
        {
            building->damaged = true;
        }
        else
        {
            return false;
        }
        return true;
    }

    /** Whether what comes now is inside an element left out or a damaged child of the outer element. */
    bool insideLeftOut() const
    {
        return !open.empty()
               && (open.back().index < 0 || (open.size() >= 2 && elements[(size_t) open[1].index].damaged));
    }

    /** At '&': a reference, appended to the text; one that names nothing this reader takes is skipped
        when the child it is in may be damaged. */
    bool appendReference (std::string& text)
    {
        juce::uint32 c = 0;
        if (readReference (c))
        {
            appendUtf8 (text, c);
            return true;
        }
        return damage();
    }

    /** At '&': the referenced character. */
    bool readReference (juce::uint32& c)
    {
        ++p;
        const std::string_view rest (p, std::min ((size_t) (e - p), maxReferenceDigits + 3));
        const auto semicolon = rest.find (';');
        // Nothing after the '&' is taken: reading may go on from there.
        if (semicolon == std::string_view::npos)
            return false;
        const auto body = rest.substr (0, semicolon);
        p += semicolon + 1;

        if (body == "amp")
            c = '&';
        else if (body == "lt")
            c = '<';
        else if (body == "gt")
            c = '>';
        else if (body == "quot")
            c = '"';
        else if (body == "apos")
            c = '\'';
        else if (body.size() >= 2 && body[0] == '#')
        {
            const bool hex = body[1] == 'x';
            const auto digits = body.substr (hex ? 2 : 1);
            if (digits.empty() || digits.size() > maxReferenceDigits)
                return false;
            juce::uint64 value = 0;
            for (const char d : digits)
            {
                int digit = -1;
                if (d >= '0' && d <= '9')
                    digit = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    digit = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    digit = d - 'A' + 10;
                if (digit < 0)
                    return false;
                value = value * (hex ? 16u : 10u) + (juce::uint64) digit;
            }
            // No zero (it would end the text), and nothing JUCE's writer cannot have written. Surrogate
            // halves and the range past U+10FFFF are taken: JUCE writes them, and encodes them again as
            // its decoder reads them, which appendUtf8 does the same way.
            if (value == 0 || value > largestCodePoint)
                return false;
            c = (juce::uint32) value;
        }
        else
        {
            return false; // no document type, so no other entity exists
        }
        return true;
    }

    bool readAttributeValue (juce::String& value)
    {
        if (p == e || (*p != '"' && *p != '\''))
            return false;
        const char quote = *p++;
        buffer.clear();
        for (;;)
        {
            // Copy the run up to the next character that needs a look, at once.
            const auto* run = p;
            while (p != e && *p != quote && *p != '&' && *p != '<')
                ++p;
            buffer.append (run, (size_t) (p - run));
            if (p == e || *p == '<')
                return false;
            if (*p == quote)
                break;
            if (!appendReference (buffer))
                return false;
        }
        ++p;
        value = juce::String::fromUTF8 (buffer.data(), (int) buffer.size());
        return true;
    }

    /** After '<': the tag's name and attributes, then either an empty element or an open one. An element
        past a bound, or inside one, is read but not kept when its child of the outer element may be
        damaged. */
    bool parseStartTag()
    {
        std::string_view name;
        if (!readName (name))
            return false;
        const bool pastBound =
            !insideLeftOut()
            && ((int) open.size() >= limits.maxDepth || (int) elements.size() >= limits.maxElements);
        if (pastBound && (open.size() < 2 || !damage()))
            return false;

        LinearXmlReader::Element element;
        element.name = juce::String::fromUTF8 (name.data(), (int) name.size());
        building = open.size() == 1 ? &element : nullptr;

        for (;;)
        {
            const bool spaced = skipSpaces();
            if (p == e)
                return false;
            if (*p == '/' || *p == '>')
                break;

            std::string_view attributeName;
            if (!spaced || !readName (attributeName))
                return false;

            LinearXmlReader::Attribute attribute;
            attribute.name = juce::String::fromUTF8 (attributeName.data(), (int) attributeName.size());
            if (!limits.juceNames)
                for (const auto& other : element.attributes)
                    if (other.name == attribute.name)
                        return false;

            skipSpaces();
            if (p == e || *p != '=')
                return false;
            ++p;
            skipSpaces();
            if (!readAttributeValue (attribute.value))
                return false;
            if ((int) element.attributes.size() >= limits.maxAttributesPerElement)
            {
                if (!damage())
                    return false;
            }
            else
            {
                element.attributes.push_back (std::move (attribute));
            }
        }
        building = nullptr;

        const bool empty = *p == '/';
        if (empty && (++p == e || *p != '>'))
            return false;
        ++p;

        int index = -1;
        if (!pastBound && !insideLeftOut())
        {
            element.parent = open.empty() ? -1 : open.back().index;
            if (!open.empty())
                ++elements[(size_t) open.back().index].numChildElements;
            elements.push_back (std::move (element));
            index = (int) elements.size() - 1;
        }
        if (!empty)
            open.push_back ({name, index});
        return true;
    }

    void addText (const char* data, size_t numBytes)
    {
        if (insideLeftOut())
            return;
        auto& element = elements[(size_t) open.back().index];
        element.texts.push_back ({juce::String::fromUTF8 (data, (int) numBytes), element.numChildElements});
    }

    /** Character data up to the next markup other than a comment, as one run of text. */
    bool readText()
    {
        buffer.clear();
        bool holdsText = false;
        for (;;)
        {
            while (p != e && *p != '<')
            {
                if (*p == '&')
                {
                    const auto before = buffer.size();
                    if (!appendReference (buffer))
                        return false;
                    for (auto i = before; i < buffer.size(); ++i)
                        holdsText = holdsText || !isWhiteSpace ((unsigned char) buffer[i]);
                }
                else if (*p == ']' && startsWith ("]]>"))
                {
                    return false;
                }
                else if (*p == '\r')
                {
                    buffer += '\n';
                    if (++p != e && *p == '\n')
                        ++p;
                }
                else
                {
                    holdsText = holdsText || !isWhiteSpace ((unsigned char) *p);
                    buffer += *p++;
                }
            }
            if (p == e)
                return false;
            if (!startsWith ("<!--"))
                break;
            p += 4;
            if (!skipComment())
                return false;
        }
        if (holdsText && limits.keepText)
            addText (buffer.data(), buffer.size());
        return true;
    }

    /** Inside an open element: a run of text, then the markup after it. */
    bool parseContent()
    {
        if (!readText())
            return false;

        if (startsWith ("</"))
        {
            p += 2;
            std::string_view name;
            if (!readName (name) || name != open.back().name)
                return false;
            skipSpaces();
            if (p == e || *p != '>')
                return false;
            ++p;
            open.pop_back();
            return true;
        }
        if (startsWith ("<![CDATA["))
        {
            p += 9;
            const auto* start = p;
            if (!skipPast ("]]>"))
                return false;
            if (limits.keepText)
                addText (start, (size_t) (p - 3 - start));
            return true;
        }
        if (startsWith ("<?"))
            return skipInstruction();
        ++p;
        return parseStartTag();
    }

    struct OpenElement
    {
        std::string_view name;
        /** -1 for an element left out. */
        int index;
    };

    const char* p;
    const char* const e;
    const char* documentStart = nullptr;
    const LinearXmlReader::Limits limits;
    /** The child of the outer element whose start tag is being read. */
    LinearXmlReader::Element* building = nullptr;
    std::vector<OpenElement> open;
    std::string buffer;
};
} // namespace

const juce::String* LinearXmlReader::Element::findAttribute (const char* attributeName) const
{
    for (const auto& attribute : attributes)
        if (attribute.name == attributeName)
            return &attribute.value;
    return nullptr;
}

std::vector<LinearXmlReader::Element> LinearXmlReader::read (const char* text, size_t numBytes,
                                                             const Limits& limits)
{
    const auto* end = std::find (text, text + numBytes, '\0');
    // Broken UTF-8 is refused before anything is decoded.
    if (end - text > std::numeric_limits<int>::max() || !isStrictUtf8 (text, end))
        return {};

    Parser parser (text, end, limits);
    if (!parser.parseDocument())
        return {};
    return std::move (parser.elements);
}

namespace
{
/** The characters JUCE's writer writes as they are; every other one is referenced. */
bool isWrittenAsItIs (juce::uint32 c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || (c < 0x80 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) c) != nullptr);
}

/** JUCE's escaping of a text: attribute values have their line ends referenced, texts keep them. */
void appendEscaped (std::string& out, const juce::String& text, bool referenceLineEnds)
{
    for (auto p = text.getCharPointer();;)
    {
        const auto c = (juce::uint32) p.getAndAdvance();
        if (c == 0)
            break;
        if (isWrittenAsItIs (c))
            out += (char) c;
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '<')
            out += "&lt;";
        else if ((c == '\n' || c == '\r') && !referenceLineEnds)
            out += (char) c;
        else
            out += "&#" + std::to_string (c) + ";";
    }
}

/** JUCE's XmlElement::writeElementAsText with no line end: an element read at `index`, its children
    found from `nextChild` on (document order) and its texts where they were. Returns the index after
    the element's last descendant. */
size_t writeElement (std::string& out, const std::vector<LinearXmlReader::Element>& elements, size_t index,
                     int indentation)
{
    // JUCE wraps attributes past this many characters on a line, in an indented element.
    constexpr int lineWrapLength = 60;
    const auto& element = elements[index];
    if (indentation >= 0)
        out.append ((size_t) indentation, ' ');
    out += '<';
    out += element.name.toStdString();
    int lineLength = 0;
    for (const auto& attribute : element.attributes)
    {
        if (lineLength > lineWrapLength && indentation >= 0)
        {
            out.append ((size_t) (indentation + element.name.length() + 1), ' ');
            lineLength = 0;
        }
        const auto start = out.size();
        out += ' ';
        out += attribute.name.toStdString();
        out += "=\"";
        appendEscaped (out, attribute.value, true);
        out += '"';
        lineLength += (int) (out.size() - start);
    }

    auto next = index + 1;
    if (element.numChildElements == 0 && element.texts.empty())
    {
        out += "/>";
        return next;
    }

    out += '>';
    bool lastWasText = false;
    size_t text = 0;
    const auto writeTexts = [&] (int beforeChild)
    {
        for (; text < element.texts.size() && element.texts[text].afterChildren <= beforeChild; ++text)
        {
            appendEscaped (out, element.texts[text].text, false);
            lastWasText = true;
        }
    };
    for (int child = 0; child < element.numChildElements; ++child)
    {
        writeTexts (child);
        next = writeElement (out, elements, next, lastWasText ? 0 : indentation + (indentation >= 0 ? 2 : 0));
        lastWasText = false;
    }
    writeTexts (element.numChildElements);
    if (indentation >= 0 && !lastWasText)
        out.append ((size_t) indentation, ' ');
    out += "</";
    out += element.name.toStdString();
    out += '>';
    return next;
}
} // namespace

juce::String LinearXmlReader::toText (const std::vector<Element>& elements, size_t first)
{
    std::string out;
    writeElement (out, elements, first, -1);
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}
