/*
 * Feeds XML text to XmlDocument and checks what comes out: either the exact failure report or the
 * tree read back through XmlNode. Failing input must make parse or open return false, and report()
 * then holds the message with its line and column. Successful input leaves root() at the requested
 * element, from which the node tests walk to children and attributes. Text is mostly passed in
 * memory; one test goes through a temporary file to cover open as well.
 */
#include "io/XmlDocument.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

struct Malformed {
    const char* name;
    // A std::string rather than a C string because the UTF-16 case holds zero bytes: it is built
    // with an explicit length of 8, which a null-terminated literal would cut short.
    std::string text;
    const char* message;
    int line;
    int column;
};

// Builds the whole expected report, so a test compares the wording and line breaks as well as the
// position. With missingTag set, a further line names the expected tag, which is fixed to "scene";
// callers must therefore have asked the parser for that element.
std::string reportFor(const char* path, const char* message, int line, int column,
                      bool missingTag = false) {
    char buf[512];
    // The last three arguments become empty strings when missingTag is false, so the report then
    // ends right after the position line.
    std::snprintf(buf, sizeof buf,
                  "XML Parsing error inside file '%s'.\n%s\nAt line %i, column %i.\n%s%s%s", path,
                  message, line, column, missingTag ? "First Tag should be '" : "",
                  missingTag ? "scene" : "", missingTag ? "'.\n" : "");
    return buf;
}

} // namespace

TEST(XmlDocument, MalformedDocumentsGiveTheirReportWithLineAndColumn) {
    const Malformed cases[] = {
        {"empty", "", XmlDocument::kNoXmlData, 1, 1},
        {"only white space", "  \n  ", XmlDocument::kNoElements, 2, 3},
        {"only a comment", "<!-- c -->", XmlDocument::kNoElements, 1, 11},
        {"text first", "hello <scene/>", XmlDocument::kFirstTokenNotStartTag, 1, 1},
        {"end tag closes nothing open", "<scene>\n  </camera>\n</scene>",
         XmlDocument::kUnmatchedEndTag, 2, 3},
        {"end tag of an outer element", "<scene>\n<camera>\n</scene>",
         XmlDocument::kUnmatchedEndTagWarning, 3, 1},
        {"unclosed at the end", "<scene>\n <camera>", XmlDocument::kUnmatchedEndTag, 2, 2},
        {"stray end tag after the root", "<scene></scene></x>", XmlDocument::kUnmatchedEndTag, 1,
         16},
        {"unmatched quote", "<scene>\n<camera pos=\"1 2 3/>\n</scene>",
         XmlDocument::kUnmatchedQuote, 2, 13},
        {"missing start tag name", "<scene>\n\t< camera/></scene>",
         XmlDocument::kMissingStartTagName, 2, 2},
        {"missing end tag name", "<scene></>", XmlDocument::kMissingEndTagName, 1, 8},
        {"unquoted value", "<scene a=1/>", XmlDocument::kUnexpectedToken, 1, 10},
        {"junk in a tag", "<scene a='1' ?/>", XmlDocument::kUnexpectedToken, 1, 14},
        {"second document element", "<scene/><scene/>", XmlDocument::kUnexpectedToken, 1, 9},
        {"unterminated comment", "<scene>\n<!-- open", XmlDocument::kUnmatchedClearTagEnd, 2, 1},
        {"unterminated CDATA", "<scene><![CDATA[ x", XmlDocument::kUnmatchedClearTagEnd, 1, 8},
        {"unterminated declaration", "<?xml version='1.0'", XmlDocument::kUnmatchedClearTagEnd, 1,
         1},
        {"unknown declaration", "<scene><!ELEMENT x></scene>", XmlDocument::kInvalidTag, 1, 8},
        {"unknown entity in text", "<scene>\n  a &nbsp; b</scene>", XmlDocument::kUnknownEntity, 2,
         5},
        {"unknown entity in a value", "<scene a='&foo;'/>", XmlDocument::kUnknownEntity, 1, 11},
        {"bare ampersand", "<scene a='x & y'/>", XmlDocument::kUnknownEntity, 1, 13},
        {"reference to no character", "<scene a='&#0;'/>", XmlDocument::kUnknownEntity, 1, 11},
        {"entity declared in the DTD is not expanded",
         "<!DOCTYPE scene [ <!ENTITY e 'boom'> ]>\n<scene a='&e;'/>", XmlDocument::kUnknownEntity,
         2, 11},
        {"columns count characters, CRLF counts once", "<scene>\r\n\xC3\xA9\xC3\xA9<a></b>",
         XmlDocument::kUnmatchedEndTag, 2, 6},
        {"UTF-16 with an unpaired surrogate", std::string("\xFF\xFE<\0a\0\x00\xD8", 8),
         XmlDocument::kCharConversion, 1, 3},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case, so that no report or root from the previous one can
        // satisfy the checks.
        XmlDocument doc;
        EXPECT_FALSE(doc.parse(c.text, "in.xml", "scene"));
        EXPECT_EQ(doc.report(), reportFor("in.xml", c.message, c.line, c.column));
        // A failed parse must leave no partial tree to walk, even when the error comes after valid
        // elements.
        EXPECT_TRUE(doc.root().isEmpty());
    }
}

TEST(XmlDocument, MissingSceneElementEndsTheReportWithTheExpectedTag) {
    XmlDocument doc;
    EXPECT_FALSE(doc.parse("<?xml version='1.0'?>\n<world><other/></world>", "w.xml", "scene"));
    EXPECT_EQ(doc.report(), reportFor("w.xml", XmlDocument::kFirstTagNotFound, 2, 1, true));
    EXPECT_TRUE(doc.failure().missingTag);
}

TEST(XmlDocument, FileNotFoundNamesThePathAsGiven) {
    XmlDocument doc;
    EXPECT_FALSE(doc.open("no/such/file.xml", "scene"));
    // With no text to point into, the position stays at 1, 1.
    EXPECT_EQ(doc.report(), reportFor("no/such/file.xml", XmlDocument::kFileNotFound, 1, 1));
}

TEST(XmlDocument, FindsSceneAsDocumentElementOrFirstChildOfIt) {
    XmlDocument doc;
    ASSERT_TRUE(doc.parse("<Scene id='top'/>", "a.xml", "scene"));
    EXPECT_STREQ(doc.root().getAttribute("id"), "top");
    // Parsing again with the same object replaces the earlier root. The search passes over <x/>
    // and stops at the first of the two scene children, so the id is "1".
    ASSERT_TRUE(doc.parse("<wrap><x/><scene id='1'/><scene id='2'/></wrap>", "b.xml", "scene"));
    EXPECT_STREQ(doc.root().getAttribute("id"), "1");
}

TEST(XmlNode, NamesMatchWithoutCaseAndChildrenCountByName) {
    XmlDocument doc;
    ASSERT_TRUE(doc.parse("<scene><Light/><x/><LIGHT n='2'/><light n='3'/><!-- c --></scene>",
                          "a.xml", "scene"));
    const XmlNode root = doc.root();
    EXPECT_EQ(root.nChildNode("light"), 3);
    EXPECT_EQ(root.nChildNode("none"), 0);
    // The index starts at 0 and counts only children of the given name: <x/> lies between the
    // first two lights but does not shift LIGHT from index 1.
    EXPECT_STREQ(root.getChildNode("light", 1).getAttribute("N"), "2");
    EXPECT_STREQ(root.getChildNode("light", 2).getAttribute("n"), "3");
    EXPECT_TRUE(root.getChildNode("light", 3).isEmpty());
    EXPECT_TRUE(root.getChildNode("light", -1).isEmpty());
    // Matching ignores case, yet name() keeps the spelling of the source.
    EXPECT_STREQ(root.getChildNode("LiGhT").name(), "Light");
    // An empty node answers every query with nothing.
    const XmlNode none = root.getChildNode("camera");
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.nChildNode("x"), 0);
    EXPECT_TRUE(none.getChildNode("x").isEmpty());
    EXPECT_EQ(none.getAttribute("pos"), nullptr);
}

TEST(XmlNode, AttributesReplaceEntitiesAndValuelessOnesAreNull) {
    XmlDocument doc;
    ASSERT_TRUE(doc.parse("<scene a='&lt;&amp;&gt;&quot;&apos;' b=\"&#65;&#x42;\" c='' d e = 'x'"
                          " a='second'/>",
                          "a.xml", "scene"));
    const XmlNode root = doc.root();
    // The attribute a occurs twice, and the first value wins over 'second'.
    EXPECT_STREQ(root.getAttribute("A"), "<&>\"'");
    EXPECT_STREQ(root.getAttribute("b"), "AB");
    // An empty value is an empty string, whereas an attribute without a value gives null, just
    // like one that is absent. Callers cannot tell those last two apart.
    EXPECT_STREQ(root.getAttribute("c"), "");
    EXPECT_EQ(root.getAttribute("d"), nullptr);
    EXPECT_STREQ(root.getAttribute("e"), "x");
    EXPECT_EQ(root.getAttribute("missing"), nullptr);
}

TEST(XmlNode, SourcePositionPointsAtTheStartTagPastValuelessAttributes) {
    XmlDocument doc;
    ASSERT_TRUE(doc.parse("<scene v w>\n  <camera/>\n</scene>", "a.xml", "scene"));
    int line, column;
    // Both results are written through the pointers. The two spaces of indentation put the tag at
    // column 3.
    doc.root().getChildNode("camera").sourcePosition(&line, &column);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 3);
}

TEST(XmlDocument, ReadsUtf16WithByteOrderMarkAndUtf8WithBom) {
    const std::string utf8 = "<scene name='\xC3\xA9t\xC3\xA9'/>";
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    // "é" is U+00E9: one UTF-16 unit.
    const char16_t units[] = u"<scene name='\u00E9t\u00E9'/>";
    // Splits each unit into its bytes, low byte first for le and high byte first for be: 0x00E9
    // becomes E9 00 and 00 E9. The loop ends at the literal's terminating zero.
    for (const char16_t* u = units; *u; ++u) {
        le += char(*u & 0xFF);
        le += char(*u >> 8);
        be += char(*u >> 8);
        be += char(*u & 0xFF);
    }
    for (const std::string& bytes : {le, be, "\xEF\xBB\xBF" + utf8}) {
        XmlDocument doc;
        ASSERT_TRUE(doc.parse(bytes, "u.xml", "scene")) << doc.report();
        // Whatever the input encoding, attribute values come back as UTF-8.
        EXPECT_STREQ(doc.root().getAttribute("name"), "\xC3\xA9t\xC3\xA9");
    }
}

TEST(XmlDocument, OpensAFileAndAcceptsDeclarationDoctypeCommentsAndCdata) {
    const auto path = std::filesystem::temp_directory_path() / "rt_xmldoc_open.xml";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // open reads the file.
    std::ofstream(path)
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE scene [ <!ENTITY x 'y'> ]>\n"
           "<!-- c --><scene><![CDATA[ <not a tag> & ]]><camera pos='1'/></scene>\n";
    XmlDocument doc;
    ASSERT_TRUE(doc.open(path.string().c_str(), "scene")) << doc.report();
    // Reaching camera shows that the markup characters and bare ampersand inside the CDATA section
    // were not parsed as tags or entities.
    EXPECT_STREQ(doc.root().getChildNode("camera").getAttribute("pos"), "1");
    std::filesystem::remove(path);
}

TEST(XmlNode, NodesOutliveTheirDocument) {
    XmlNode camera;
    {
        XmlDocument doc;
        ASSERT_TRUE(doc.parse("<scene><camera pos='1 2 3'/></scene>", "a.xml", "scene"));
        // The node is copied out of the block, whose end destroys the document; the attribute read
        // afterwards needs the node itself to keep the parsed data alive.
        camera = doc.root().getChildNode("camera");
    }
    EXPECT_STREQ(camera.getAttribute("pos"), "1 2 3");
}
