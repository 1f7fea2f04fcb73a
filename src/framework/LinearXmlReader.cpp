#include "framework/LinearXmlReader.h"

#include <algorithm>
#include <limits>
#include <cstring>
#include <string>
#include <string_view>

namespace
{
constexpr juce::uint32 largestCodePoint = 0x10ffff;
/** "&#1114111;" and "&#x10FFFF;" are the longest references a writer needs; leading zeros allowed. */
constexpr size_t maxReferenceDigits = 10;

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

    /** Whitespace, comments and processing instructions (the XML declaration among them) around the
        outer element. A document type or anything else there is refused. */
    bool skipMisc()
    {
        for (;;)
        {
            skipSpaces();
            if (startsWith ("<?"))
            {
                p += 2;
                if (!skipPast ("?>"))
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                p += 4;
                if (!skipPast ("-->"))
                    return false;
            }
            else
            {
                return p == e || (*p == '<' && p + 1 != e && p[1] != '!' && p[1] != '/');
            }
        }
    }

    bool readName (std::string_view& name)
    {
        if (p == e || !isNameStart (*p))
            return false;
        const auto* start = p;
        while (p != e && isNameChar (*p))
            ++p;
        name = std::string_view (start, (size_t) (p - start));
        return true;
    }

    /** At '&': the referenced character, appended to `out` when it is given. */
    bool readReference (std::string* out)
    {
        ++p;
        const std::string_view rest (p, std::min ((size_t) (e - p), maxReferenceDigits + 3));
        const auto semicolon = rest.find (';');
        if (semicolon == std::string_view::npos)
            return false;
        const auto body = rest.substr (0, semicolon);
        p += semicolon + 1;

        juce::uint32 c = 0;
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
            // No zero (it would end the text) and nothing past Unicode's range. A surrogate half is kept,
            // as JUCE keeps one read from UTF-8 and writes it back as a reference.
            if (value == 0 || value > largestCodePoint)
                return false;
            c = (juce::uint32) value;
        }
        else
        {
            return false; // no document type, so no other entity exists
        }

        if (out != nullptr)
            appendUtf8 (*out, c);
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
            if (!readReference (&buffer))
                return false;
        }
        ++p;
        value = juce::String::fromUTF8 (buffer.data(), (int) buffer.size());
        return true;
    }

    /** After '<': the tag's name and attributes, then either an empty element or an open one. */
    bool parseStartTag()
    {
        std::string_view name;
        if (!readName (name))
            return false;
        if ((int) open.size() >= limits.maxDepth || (int) elements.size() >= limits.maxElements)
            return false;

        LinearXmlReader::Element element;
        element.name = juce::String::fromUTF8 (name.data(), (int) name.size());
        element.parent = open.empty() ? -1 : open.back().index;
        if (!open.empty())
            ++elements[(size_t) open.back().index].numChildElements;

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
            if ((int) element.attributes.size() >= limits.maxAttributesPerElement)
                return false;

            LinearXmlReader::Attribute attribute;
            attribute.name = juce::String::fromUTF8 (attributeName.data(), (int) attributeName.size());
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
            element.attributes.push_back (std::move (attribute));
        }

        const bool empty = *p == '/';
        if (empty && (++p == e || *p != '>'))
            return false;
        ++p;

        elements.push_back (std::move (element));
        if (!empty)
            open.push_back ({name, (int) elements.size() - 1});
        return true;
    }

    /** Inside an open element: skips text up to the next tag and takes that tag. */
    bool parseContent()
    {
        while (p != e && *p != '<')
        {
            if (*p == '&')
            {
                if (!readReference (nullptr))
                    return false;
            }
            else
            {
                ++p;
            }
        }
        if (p == e)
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
        if (startsWith ("<!--"))
        {
            p += 4;
            return skipPast ("-->");
        }
        if (startsWith ("<![CDATA["))
        {
            p += 9;
            return skipPast ("]]>");
        }
        if (startsWith ("<?"))
        {
            p += 2;
            return skipPast ("?>");
        }
        ++p;
        return parseStartTag();
    }

    struct OpenElement
    {
        std::string_view name;
        int index;
    };

    const char* p;
    const char* const e;
    const LinearXmlReader::Limits limits;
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
    if (end - text > std::numeric_limits<int>::max()
        || !juce::CharPointer_UTF8::isValidString (text, (int) (end - text)))
        return {};

    Parser parser (text, end, limits);
    if (!parser.parseDocument())
        return {};
    return std::move (parser.elements);
}
