/*
 * Exercises LinearXmlReader, which turns a UTF-8 byte range into a flat vector of elements, each
 * with its name, attributes, parent index and, when kept, its text runs. Helpers build Limits and
 * flatten the vector into one line, so each case compares a single string. The tests cover what
 * well-formed input yields, what is refused (an empty vector), and how text grouping and output
 * match JUCE's own parse and writer when keepText and juceNames are set. They also check that very
 * large or very deep inputs are read within a time bound.
 */
#include "framework/LinearXmlReader.h"

#include <gtest/gtest.h>

namespace
{
// Sets only the three counts; keepText, juceNames and any other Limits fields keep whatever
// defaults Limits gives them.
LinearXmlReader::Limits limits (int depth, int elements, int attributes)
{
    LinearXmlReader::Limits l;
    l.maxDepth = depth;
    l.maxElements = elements;
    l.maxAttributesPerElement = attributes;
    return l;
}

std::vector<LinearXmlReader::Element> read (const juce::String& text, const LinearXmlReader::Limits& l)
{
    // Passes the UTF-8 byte count, not the character count, since a non-ASCII character takes more
    // than one byte.
    return LinearXmlReader::read (text.toRawUTF8(), text.getNumBytesAsUTF8(), l);
}

/** The document as one line: each element's name and attributes, and its parent's index. */
juce::String describe (const std::vector<LinearXmlReader::Element>& elements)
{
    juce::String s;
    for (const auto& e : elements)
    {
        // A root's parent is -1, and every other parent is an index into the same vector, so
        // "<R><V/></R>" reads "R(-1);V(0);".
        s << e.name << "(" << e.parent << ")";
        for (const auto& a : e.attributes)
            s << " " << a.name << "=[" << a.value << "]";
        s << ";";
    }
    return s;
}
} // namespace

TEST (LinearXmlReader, ReadsWellFormedDocumentsWithinTheLimits)
{
    // Limits wide enough that no case here reaches them: the largest case has four elements three
    // levels deep.
    const auto wide = limits (4, 8, 4);
    // Elements are listed in document order, so in the children case the second V is index 2 and
    // its child reads "C(2)". Comments, CDATA and instructions inside R add no elements.
    const std::tuple<const char*, juce::String, juce::String> cases[] = {
        {"empty element", "<P/>", "P(-1);"},
        {"attributes in both quotes, spaces around =", "<P a=\"1\"\tb = '2'\n/>", "P(-1) a=[1] b=[2];"},
        {"named entities and numeric references",
         "<P a=\"&amp;&lt;&gt;&quot;&apos;&#9;&#x41;&#x4a;&#1114111;&#0065;\"/>",
         juce::String::fromUTF8 ("P(-1) a=[&<>\"'\tAJ\xf4\x8f\xbf\xbf"
                                 "A];")},
        {"raw characters a writer leaves alone", juce::String::fromUTF8 ("<P a=\"> ' \x01 \xc3\xa4\"/>"),
         juce::String::fromUTF8 ("P(-1) a=[> ' \x01 \xc3\xa4];")},
        {"declaration, comments and space around",
         juce::String::fromUTF8 ("\xef\xbb\xbf") + "<?xml version=\"1.0\"?>\n<!-- c --><P/>\n<!-- d -->\n",
         "P(-1);"},
        {"children, text, CDATA, comments and instructions inside",
         "<R x=\"1\">text &amp; more<V n=\"a\"/><!-- <V/> --><![CDATA[<V/>]]><?pi <V/>?><V "
         "n=\"b\"><C/></V></R >",
         "R(-1) x=[1];V(0) n=[a];V(0) n=[b];C(2);"},
        {"closing tag instead of an empty element", "<P a=\"1\"></P>", "P(-1) a=[1];"},
        // JUCE's writer references control characters and the non-characters.
        {"references to control characters and non-characters", "<P a=\"&#1;&#31;&#xFFFE;&#65535;\">&#1;</P>",
         juce::String ("P(-1) a=[") + juce::String::charToString (1) + juce::String::charToString (31)
             + juce::String::charToString (0xfffe) + juce::String::charToString (0xffff) + "];"},
        // JUCE's writer names what its decoder makes of bytes that are not UTF-8 (a file name's):
        // surrogate halves and characters up to 0x3FFFFF, read back as the bytes JUCE encodes them in.
        {"references to surrogate halves and past U+10FFFF, as JUCE writes them",
         "<P a=\"&#55296;&#57343;&#1114112;&#2097151;&#x3FFFFF;\">&#56320;</P>",
         juce::String::fromUTF8 (
             "P(-1) a=[\xed\xa0\x80\xed\xbf\xbf\xf4\x90\x80\x80\xf7\xbf\xbf\xbf\xff\xbf\xbf\xbf];")},
        {"the longest sequences UTF-8 has",
         juce::String::fromUTF8 ("<P a=\"\xf4\x8f\xbf\xbf\xef\xbf\xbf\xed\x9f\xbf\"/>"),
         juce::String ("P(-1) a=[") + juce::String::charToString (0x10ffff)
             + juce::String::charToString (0xffff) + juce::String::charToString (0xd7ff) + "];"},
        {"]]> in a value, ]] in text, a hyphen ending a comment's text",
         "<P a=\"]]>\">]] ]><!-- a - b --></P>", "P(-1) a=[]]>];"},
        {"instructions whose target only starts with xml", "<?xml version=\"1.0\"?><?xml-stylesheet x?><P/>",
         "P(-1);"},
    };
    for (const auto& [what, text, expected] : cases)
    {
        SCOPED_TRACE (what);
        EXPECT_EQ (describe (read (text, wide)), expected);
    }
}

TEST (LinearXmlReader, RefusesWhatIsNotOneWellFormedElementWithinTheLimits)
{
    // Tight limits, so each limit case below goes one past: three attributes against two, five
    // elements against four, and depth four (R, a, b, c) against three.
    const auto wide = limits (3, 4, 2);
    // Refusal is an empty vector, never a partial list: a document that is cut short, has a second
    // root or has trailing text gives no elements at all.
    const std::pair<const char*, juce::String> cases[] = {
        {"empty", ""},
        {"only a declaration", "<?xml version=\"1.0\"?>"},
        {"text", "words"},
        {"document type", "<!DOCTYPE P><P/>"},
        {"document type with an outside entity",
         "<!DOCTYPE P [<!ENTITY z SYSTEM \"/dev/zero\">]><P a=\"&z;\"/>"},
        {"unknown entity", "<P a=\"&z;\"/>"},
        {"reference without its semicolon", "<P a=\"&amp\"/>"},
        {"reference to nothing", "<P a=\"&#0;\"/>"},
        {"reference past what JUCE's decoder makes of any bytes", "<P a=\"&#x400000;\"/>"},
        {"the same in decimal, in text", "<P>&#4194304;</P>"},
        {"hexadecimal reference with a capital X", "<P a=\"&#X41;\"/>"},
        {"reference with too many digits", "<P a=\"&#00000000065;\"/>"},
        {"bad entity in text", "<P>&z;</P>"},
        {"a tag inside a value", "<P a=\"<P\"/>"},
        {"value not quoted", "<P a=1/>"},
        {"value not ended", "<P a=\"1/>"},
        {"no space between attributes", "<P a=\"1\"b=\"2\"/>"},
        {"duplicate attribute", "<P a=\"1\" a=\"2\"/>"},
        {"attributes past the limit", "<P a=\"1\" b=\"2\" c=\"3\"/>"},
        {"elements past the limit", "<R><a/><a/><a/><a/></R>"},
        {"depth past the limit", "<R><a><b><c/></b></a></R>"},
        {"unclosed", "<R><a/>"},
        {"wrong closing tag", "<R></S>"},
        {"a second element", "<P/><P/>"},
        {"text after the element", "<P/>x"},
        {"unended comment", "<P/><!-- "},
        {"two hyphens inside a comment", "<P/><!-- a -- b -->"},
        {"a comment ending in three hyphens", "<P><!-- a ---></P>"},
        {"]]> in text", "<P>a ]]> b</P>"},
        {"declaration after space", " <?xml version=\"1.0\"?><P/>"},
        {"declaration after a comment", "<!-- c --><?xml version=\"1.0\"?><P/>"},
        {"declaration inside the element", "<P><?xml version=\"1.0\"?></P>"},
        {"declaration after the element", "<P/><?XML version=\"1.0\"?>"},
        {"instruction without a target", "<P><? x?></P>"},
    };
    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE (what);
        const auto bytes = text.toStdString();
        // On failure the message shows what the reader made of the text, so a wrongly accepted
        // case can be read off directly.
        EXPECT_TRUE (LinearXmlReader::read (bytes.data(), bytes.size(), wide).empty())
            << describe (LinearXmlReader::read (bytes.data(), bytes.size(), wide));
    }

    // UTF-8 as the standard has it: JUCE's own check lets the overlong forms through, and its decoder
    // takes an overlong zero for the end of the text, so a preset read with one lost the rest of the
    // value on its next save.
    const std::pair<const char*, std::string> bytesCases[] = {
        {"a byte no UTF-8 starts with", "\xff"},
        {"an overlong zero", "\xc0\x80"},
        {"an overlong slash in two bytes", "\xc1\xaf"},
        {"an overlong slash in three bytes", "\xe0\x80\xaf"},
        {"an overlong slash in four bytes", "\xf0\x80\x80\xaf"},
        {"an encoded surrogate half", "\xed\xa0\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80"},
        {"a sequence cut short", "\xe6\x97"},
        {"a lone continuation byte", "\x80"},
    };
    for (const auto& [what, sequence] : bytesCases)
    {
        SCOPED_TRACE (what);
        // Each bad sequence is tried in an attribute value, in element text and in a tag name, and
        // all three places must refuse it.
        for (const auto& bytes :
             {"<P a=\"" + sequence + "\"/>", "<P>x" + sequence + "</P>", "<P" + sequence + "/>"})
            EXPECT_TRUE (LinearXmlReader::read (bytes.data(), bytes.size(), wide).empty());
    }

    // The text ends at its first zero byte.
    const char zeroEnded[] = "<P a=\"1\"/>\0<junk";
    // The length passed covers the bytes after the zero, yet the reader stops at the zero, so
    // "<junk" is never seen. The minus one drops only the array's own terminator.
    EXPECT_EQ (describe (LinearXmlReader::read (zeroEnded, sizeof (zeroEnded) - 1, wide)), "P(-1) a=[1];");
}

namespace
{
/** Each element's content in order, text runs in brackets, as JUCE's reader builds it. */
juce::String describeContent (const juce::XmlElement& e)
{
    // JUCE keeps text runs as child elements, so they come out interleaved with real children in
    // document order.
    juce::String s = e.getTagName() + "{";
    for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        s << (child->isTextElement() ? "[" + child->getText() + "]" : describeContent (*child));
    return s + "}";
}

/** The same from this reader's list. */
juce::String describeContent (const std::vector<LinearXmlReader::Element>& elements, size_t index)
{
    // Rebuilds the same order from the flat list: a child is any later element whose parent is
    // this index. Each text run records how many children preceded it, so in "<P>one<q/>three</P>"
    // the run "one" (0) prints before q and "three" (1) prints after the loop.
    const auto& e = elements[index];
    juce::String s = e.name + "{";
    size_t text = 0;
    int child = 0;
    for (size_t i = index + 1; i < elements.size(); ++i)
    {
        if (elements[i].parent != (int) index)
            continue;
        for (; text < e.texts.size() && e.texts[text].afterChildren <= child; ++text)
            s << "[" << e.texts[text].text << "]";
        s << describeContent (elements, i);
        ++child;
    }
    for (; text < e.texts.size(); ++text)
        s << "[" << e.texts[text].text << "]";
    return s + "}";
}
} // namespace

// The settings file hands back a value stored as an element as JUCE's reader made it, text included,
// and as JUCE's writer writes it on one line (the Standalone's device set-up too).
TEST (LinearXmlReader, KeepsTextAsJucesReaderGroupsItAndWritesAsJucesWriter)
{
    // These documents mix text with comments, CDATA, references and CR or CRLF line ends, whose
    // grouping into runs JUCE's parse decides. They also include names such as "1" or "-a" that
    // only juceNames lets through.
    const char* const documents[] = {
        "<P>plain &amp; &lt;text&gt; &#1;</P>",
        "<P><b>bold</b> and <i>more</i></P>",
        "<P>  <b/>\n  <c/>  </P>",
        "<P>one<!-- c -->two<q/>three<![CDATA[<four> & ]]>\r\nfive\rsix</P>",
        "<P><![CDATA[]]><![CDATA[  ]]>  <![CDATA[x]]></P>",
        "<P> <!-- c --> x </P>",
        "<P>&#32;&#10;<a/>&#x20;y</P>",
        "<P>\xc3\xa4 \xe6\x97\xa5</P>",
        "<P a=\"1\" b='&lt;&amp;&gt;&quot;&apos;' c=\"&#9;&#10;&#13;&#1;\xc3\xa4\xf0\x9f\x8e\xbb`^\"/>",
        "<P><b>bold</b> and <i x=\"1\">more</i>\n line\r\n end &#9;</P>",
        "<P>  <b/>\n  <c><d/></c>  </P>",
        "<1 -a=\"x\" .b=\"y\" 2=\"z\"><-c/><.d/></1>",
        "<D a=\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\" b=\"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\" "
        "c=\"cccccccccccccc\"/>",
    };
    // Four levels, sixteen elements and eight attributes are more than any document here uses;
    // keepText is set because this test compares text runs.
    LinearXmlReader::Limits l = limits (4, 16, 8);
    l.keepText = true;
    l.juceNames = true;
    for (const auto* document : documents)
    {
        SCOPED_TRACE (document);
        const auto text = juce::String::fromUTF8 (document);
        const auto juces = juce::parseXML (text);
        ASSERT_NE (juces, nullptr);
        const auto elements = read (text, l);
        ASSERT_FALSE (elements.empty());
        EXPECT_EQ (describeContent (elements, 0), describeContent (*juces));
        // toText writes element 0 with everything under it, and it must match JUCE's single-line
        // output without the header, character for character.
        EXPECT_EQ (LinearXmlReader::toText (elements, 0),
                   juces->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    }
}

// Inputs that kept JUCE's XML reader for minutes or overflowed its stack. The reader takes them in one
// pass; the time limit is one only a parse that is not linear (or not bounded in depth) reaches.
TEST (LinearXmlReader, TimeGrowsLinearlyWithTheTextAndDepthCostsNoStack)
{
    // manyElements is a root with 100,000 children, so 100,001 elements at depth 2; deep is
    // 200,000 nested a elements, one element per level.
    juce::MemoryOutputStream manyElements, deep;
    manyElements << "<R>";
    for (int i = 0; i < 100000; ++i)
        manyElements << "<V n=\"key" << i << "\" v=\"1\"/>";
    manyElements << "</R>";
    for (int i = 0; i < 200000; ++i)
        deep << "<a>";
    for (int i = 0; i < 200000; ++i)
        deep << "</a>";

    const auto quoted = [] (const juce::String& piece, int count)
    { return "<P a=\"" + juce::String::repeatedString (piece, count) + "\"/>"; };
    // Each case gives the text, the limits and the expected element count, where 0 means refused.
    // With a limit of 256 elements, the 100,001-element document is refused as a whole rather than
    // cut to 256.
    const std::tuple<const char*, juce::String, LinearXmlReader::Limits, size_t> cases[] = {
        {"400,000 &lt; in one value", quoted ("&lt;", 400000), limits (1, 1, 4), 1},
        {"838,800 a&lt; in one value", quoted ("a&lt;", 838800), limits (1, 1, 4), 1},
        {"a million &#9; in one value", quoted ("&#9;", 1000000), limits (1, 1, 4), 1},
        {"100,000 elements", manyElements.toString(), limits (2, 200000, 4), 100001},
        {"100,000 elements past a limit of 256", manyElements.toString(), limits (2, 256, 4), 0},
        {"200,000 deep", deep.toString(), limits (300000, 300000, 4), 200000},
        {"200,000 deep past a limit of 8", deep.toString(), limits (8, 300000, 4), 0},
    };
    for (const auto& [what, text, l, expectedElements] : cases)
    {
        SCOPED_TRACE (what);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto elements = read (text, l);
        // Only the read is timed; building the text above is not counted.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0);
        EXPECT_EQ (elements.size(), expectedElements);
    }
    // A million references must give exactly a million tabs, with none dropped or merged, and that
    // one value alone holds them.
    EXPECT_EQ (read (quoted ("&#9;", 1000000), limits (1, 1, 4)).front().attributes.front().value,
               juce::String::repeatedString ("\t", 1000000));
}

// Names JUCE's reader takes and a repeated attribute are kept, as JUCE's reader keeps them.
TEST (LinearXmlReader, KeepsJucesNamesAndRepeatedAttributesWhenAsked)
{
    LinearXmlReader::Limits l = limits (4, 16, 8);
    l.juceNames = true;
    // Each name here is refused under the default limits and read as one element once juceNames is
    // set.
    for (const auto* document : {"<1/>", "<-a/>", "<.a/>", "<a 1=\"x\"/>"})
    {
        SCOPED_TRACE (document);
        EXPECT_TRUE (read (document, limits (4, 16, 8)).empty()) << "XML's names only, unless asked";
        EXPECT_EQ (read (document, l).size(), 1u);
    }
    // The first of a repeated attribute is the one found.
    const auto repeated = read ("<P b=\"1\" b=\"2\"/>", l);
    // Both copies of b stay in the element, so toText writes them back in their order;
    // findAttribute is dereferenced only after the size check.
    ASSERT_EQ (repeated.size(), 1u);
    EXPECT_EQ (LinearXmlReader::toText (repeated, 0), "<P b=\"1\" b=\"2\"/>");
    EXPECT_EQ (*repeated[0].findAttribute ("b"), "1");
}
