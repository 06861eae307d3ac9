#include "engine/foundation/XMLParser.h"

#include "tests/foundation/TextFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using Vell::XMLElement;
using Vell::XMLParser;

namespace {

// One node as a line: kind letter, section, value, attributes in file order, instruction.
std::string Describe(const XMLElement& e) {
    static const char kKinds[] = "-SETPC";
    std::string out(1, kKinds[e.mType]);
    out += " " + e.mSection + " " + e.mValue;
    for (const auto& it : e.mAttributeOrder) out += " " + it->first + "=" + it->second;
    if (!e.mInstruction.empty()) out += " |" + e.mInstruction + "|";
    return out;
}

struct ReadResult {
    std::vector<std::string> nodes;
    bool failed = false;
    std::string error;
    int line = 0;
};

ReadResult ReadAll(const std::string& path) {
    XMLParser parser;
    ReadResult r;
    if (parser.OpenFile(path)) {
        XMLElement e;
        while (parser.ReadNextNode(&e)) r.nodes.push_back(Describe(e));
    }
    r.failed = parser.HasFailed();
    r.error = parser.GetErrorText();
    r.line = parser.GetCurrentLineNum();
    return r;
}

bool operator==(const ReadResult& a, const ReadResult& b) {
    return a.nodes == b.nodes && a.failed == b.failed && a.error == b.error && a.line == b.line;
}

// Reads the bytes from a loose file and from inside an archive, which must agree.
ReadResult ReadText(const std::string& bytes) {
    Vell::Test::TextFixtures files;
    ReadResult disk = ReadAll(files.Write("doc.xml", bytes));
    std::string packed = files.Pack("doc.xml", bytes);
    EXPECT_FALSE(packed.empty());
    EXPECT_FALSE(std::filesystem::exists(packed));
    ReadResult archive = ReadAll(packed);
    EXPECT_TRUE(disk == archive) << "archive read differs: " << archive.error;
    return disk;
}

std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string out;
    for (char16_t c : (u"\xFEFF" + text)) {
        char lo = char(c & 0xFF), hi = char(c >> 8);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

using Nodes = std::vector<std::string>;

} // namespace

TEST(XMLParser, ReadsNodesWithSectionsAttributesAndText) {
    ReadResult r = ReadText("<?xml version=\"1.0\"?>\n"
                            "<Resources id=\"main\">\n"
                            "  <Image path = \"a b.png\" alpha=1 lazy>\n"
                            "     some   spaced\n\ttext  </Image>\n"
                            "</Resources>\n");
    EXPECT_FALSE(r.failed) << r.error;
    EXPECT_EQ(r.nodes, (Nodes{
                           "P  xml | version=\"1.0\"|",
                           "S  Resources id=main",
                           "S Resources Image path=a b.png alpha=1 lazy=",
                           "T Resources/Image some spaced text",
                           "E Resources/Image Image",
                           "E Resources Resources",
                       }));
}

TEST(XMLParser, SelfClosingTagsGiveStartAndEnd) {
    struct Case {
        const char* doc;
        Nodes nodes;
    } cases[] = {
        {"<a/>", {"S  a", "E a a"}},
        {"<a />", {"S  a", "E a a"}},
        {"<a x=\"1\"/>", {"S  a x=1", "E a a"}},
        {"<a x=\"1\" />", {"S  a x=1", "E a a"}},
        {"<a x=1/>", {"S  a x=1", "E a a"}},
        // A path ending in '/' just before '>' closes the tag and loses its '/'.
        {"<img path=\"images/\">", {"S  img path=images", "E img img"}},
        {"<r><a y=\"&amp;lt;\"/></r>", {"S  r", "S r a y=&lt;", "E r/a a", "E r r"}},
        // A name with a quoted blank is read back as written.
        {"<a\" b\"/>", {"S  a b", "E a b a b"}},
    };
    for (const Case& c : cases) {
        ReadResult r = ReadText(c.doc);
        EXPECT_FALSE(r.failed) << c.doc << ": " << r.error;
        EXPECT_EQ(r.nodes, c.nodes) << c.doc;
    }
}

TEST(XMLParser, CommentsInstructionsEntitiesAndQuotedText) {
    struct Case {
        const char* doc;
        Nodes nodes;
    } cases[] = {
        {"<!-- a <comment> -->\n<a></a>", {"S  a", "E a a"}},
        // Without a blank after "<!--" it is an ordinary tag name.
        {"<!--x-->", {"S  !--x--"}},
        {"<a>&lt;&foo;&amp rest</a>", {"S  a", "T a <&&amp rest", "E a a"}},
        {"<a t=\"&quot;&apos;&gt;&nbsp;&cr;\"/>", {"S  a t=\"'> \n", "E a a"}},
        {"<a>say \"x  <b>  y\" now</a>", {"S  a", "T a say \"x  <b>  y\" now", "E a a"}},
        {"<a href=\"p?x=1&amp;y=2\"/>", {"S  a href=p?x=1&y=2", "E a a"}},
        {"<a x=\"1\" y=\"\" z=\"2\"/>", {"S  a x=1 y= z=2", "E a a"}},
        // Each occurrence is listed; every entry shows the value stored last.
        {"<a x=\"1\" y=\"2\" x=\"3\"/>", {"S  a x=3 y=2 x=3", "E a a"}},
        {"<a>  </a>  \n  ", {"S  a", "E a a"}},
    };
    for (const Case& c : cases) {
        ReadResult r = ReadText(c.doc);
        EXPECT_FALSE(r.failed) << c.doc << ": " << r.error;
        EXPECT_EQ(r.nodes, c.nodes) << c.doc;
    }
}

TEST(XMLParser, ReportsErrorsWithTheirLine) {
    struct Case {
        std::string doc;
        const char* error;
        int line;
    } cases[] = {
        {"<a>\n</b>", "End 'b' Doesn't Match Start 'a'", 2},
        {"<a></a>\n</a>", "Unexpected End", 2},
        {"<a <b>", "Unexpected '<'", 1},
        {"<a>x</a> > ", "Unexpected '>'", 1},
        {"<a>\ntext", "Unexpected End of File", 2},
        {"<a x=\"1", "Unexpected End of File", 1},
        {"<a>\n\x01</a>", "Illegal Character", 2},
        {std::string("<a>\0</a>", 8), "Illegal Character", 1},
        // Line feeds inside an attribute value and inside a comment still count.
        {"<a x=\"1\n2\">\n<!-- \n -->\n</b>", "End 'b' Doesn't Match Start 'a'", 5},
        // Malformed UTF-8 is reported as such even in the middle of a node.
        {"\xEF\xBB\xBF<a>\xC3(</a>", "Illegal Character", 1},
        {"\xEF\xBB\xBF<a>\xC0\x80</a>", "Illegal Character", 1},
        {"\xEF\xBB\xBF<a>\xED\xA0\x80</a>", "Illegal Character", 1},
        {"\xEF\xBB\xBF<a>\xE2\x82", "Illegal Character", 1},
    };
    for (const Case& c : cases) {
        ReadResult r = ReadText(c.doc);
        EXPECT_TRUE(r.failed) << c.doc;
        EXPECT_EQ(r.error, c.error) << c.doc;
        EXPECT_EQ(r.line, c.line) << c.doc;
    }
}

// Each node carries the section path, so nesting is bounded: a hostile file fails at the limit rather than costing
// time quadratic in its depth.
TEST(XMLParser, NestingBeyondTheSectionLimitFails) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    const std::string longName(XMLParser::kMaxSectionLength, 'n');
    std::string fits;  // just within the depth limit
    for (size_t i = 0; i < XMLParser::kMaxDepth; ++i) fits += "<b>";
    std::string longNames;  // 40 levels of 26-letter names: deep data of ordinary names is no hostile file
    for (int i = 0; i < 40; ++i) longNames += "<" + std::string(26, char('a' + i % 26)) + ">";
    struct Case {
        std::string doc;
        bool failed;
        size_t nodes;
    } cases[] = {
        {deep, true, XMLParser::kMaxDepth},
        {"<" + longName + "><x/>", true, 1},
        {"<" + longName + ">", false, 1},
        {fits, false, XMLParser::kMaxDepth},
        {longNames, false, 40},
    };
    for (const Case& c : cases) {
        Vell::Test::TextFixtures files;
        ReadResult r = ReadAll(files.Write("doc.xml", c.doc));
        EXPECT_EQ(r.failed, c.failed) << c.doc.substr(0, 20);
        EXPECT_EQ(r.error, c.failed ? "Nesting Too Deep" : "");
        EXPECT_EQ(r.nodes.size(), c.nodes) << c.doc.substr(0, 20);
    }
}

TEST(XMLParser, EndOfInputWithOpenElementsIsNotAFailure) {
    ReadResult r = ReadText("<a><b>");
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.nodes, (Nodes{"S  a", "S a b"}));
}

// Files are read a block at a time and the plain parts of a block are taken in bulk: every tag, attribute and
// blank run must read the same wherever a block boundary falls in it, and the same as from memory.
TEST(XMLParser, NodesReadTheSameAcrossInputBlocks) {
    std::string doc = "<root>\n";
    Nodes expected = {"S  root"};
    int lines = 2;
    for (int i = 0; i < 700; ++i) {
        const std::string name = "item" + std::to_string(i % 7), n = std::to_string(i);
        const std::string path = "dir" + n + "/f" + std::to_string(i % 13) + ".png", pad(size_t(i % 23), 'x');
        doc += std::string(size_t(i % 5), ' ') + "<" + name + " id=\"" + n + "\" path = \"" + path +
               "\"  flag v= \"" + pad + "\xE9\"/>\n";
        expected.push_back("S root " + name + " id=" + n + " path=" + path + " flag= v=" + pad + "\xE9");
        expected.push_back("E root/" + name + " " + name);
        ++lines;
        if (i % 3 == 0) {
            doc += "<t>  a \t &amp;\n  b" + n + " </t>\n";
            expected.insert(expected.end(), {"S root t", "T root/t a & b" + n, "E root/t t"});
            lines += 2;
        }
    }
    doc += "</root>";
    expected.push_back("E root root");
    Vell::Test::TextFixtures files;
    ReadResult fromFile = ReadAll(files.Write("big.xml", doc));
    EXPECT_FALSE(fromFile.failed) << fromFile.error;
    EXPECT_EQ(fromFile.line, lines);
    EXPECT_TRUE(fromFile.nodes == expected);

    XMLParser parser;
    ASSERT_TRUE(parser.OpenBuffer("big.xml", std::vector<unsigned char>(doc.begin(), doc.end())));
    Nodes fromMemory;
    XMLElement e;
    while (parser.ReadNextNode(&e)) fromMemory.push_back(Describe(e));
    EXPECT_FALSE(parser.HasFailed()) << parser.GetErrorText();
    EXPECT_TRUE(fromMemory == expected);
}

// One element reused for every node holds exactly the attributes of the node just read.
TEST(XMLParser, AReusedElementHoldsOnlyTheCurrentAttributes) {
    using Map = XMLElement::AttributeMap;
    Vell::Test::TextFixtures files;
    XMLParser parser;
    const char* doc = "<a x=\"1\" y=\"2\" z=\"3\"><b y=\"4\" / w=\"5\" y=\"6\">t</b><c/></a>";
    ASSERT_TRUE(parser.OpenFile(files.Write("doc.xml", doc)));
    const Map expected[] = {
        {{"x", "1"}, {"y", "2"}, {"z", "3"}}, {{"w", "5"}, {"y", "6"}, {"/", ""}}, {}, {}, {}, {}, {},
    };
    XMLElement e;
    for (const Map& attributes : expected) {
        ASSERT_TRUE(parser.ReadNextNode(&e));
        EXPECT_EQ(e.mAttributes, attributes) << Describe(e);
        for (const auto& it : e.mAttributeOrder) EXPECT_EQ(e.mAttributes.find(it->first), it);
    }
    EXPECT_FALSE(parser.ReadNextNode(&e));
    EXPECT_FALSE(parser.HasFailed());
}

TEST(XMLParser, MissingFileFailsOnceAndReadsNothing) {
    XMLParser parser;
    EXPECT_FALSE(parser.OpenFile("/nonexistent/dir/none.xml"));
    EXPECT_TRUE(parser.HasFailed());
    EXPECT_EQ(parser.GetErrorText(), "Unable to open file /nonexistent/dir/none.xml");
    EXPECT_EQ(parser.GetCurrentLineNum(), 0);
    XMLElement e;
    EXPECT_FALSE(parser.ReadNextNode(&e));
    EXPECT_EQ(parser.GetErrorText(), "Unable to open file /nonexistent/dir/none.xml");
}

// The same document in every encoding the reader knows; accented text and attribute values come out as the
// single bytes the engine's narrow strings use.
TEST(XMLParser, ReadsEveryEncodingToTheSameNodes) {
    const Nodes expected = {"S  r n=\xE9t\xE9", "T r caf\xE9 \xFC", "E r r"};
    const std::u16string doc = u"<r n=\"\u00E9t\u00E9\">caf\u00E9 \u00FC</r>";
    const std::string variants[] = {
        "<r n=\"\xE9t\xE9\">caf\xE9 \xFC</r>",
        "\xEF\xBB\xBF<r n=\"\xC3\xA9t\xC3\xA9\">caf\xC3\xA9 \xC3\xBC</r>",
        Utf16(doc, false),
        Utf16(doc, true),
    };
    for (const std::string& bytes : variants) {
        ReadResult r = ReadText(bytes);
        EXPECT_FALSE(r.failed) << r.error;
        EXPECT_EQ(r.nodes, expected);
    }
}

TEST(XMLParser, Utf16SurrogatesMustPair) {
    struct Case {
        std::u16string doc;
        bool ok;
    } cases[] = {
        {u"<a>\xD83D\xDE00</a>", true},
        {u"<a>\xD800x</a>", false},
        {u"<a>\xDC00\xDC00</a>", false},
        {u"<a>\xD800", false},
        {u"<a x=\"\xD800\"/>", false},
    };
    for (const Case& c : cases) {
        for (bool bigEndian : {false, true}) {
            ReadResult r = ReadText(Utf16(c.doc, bigEndian));
            EXPECT_EQ(r.failed, !c.ok);
            EXPECT_EQ(r.error, c.ok ? "" : "Illegal Character");
        }
    }
}

// Only characters that fit one byte can be blanks or markup; a wide character whose low byte is a blank or a '>'
// belongs to the name.
TEST(XMLParser, WideCharactersAreNotMarkup) {
    ReadResult r = ReadText(Utf16(u"<a\u0120b x=\"\u0100\" y=\"&\u0100;z\"/><c\u013E/>", false));
    EXPECT_FALSE(r.failed) << r.error;
    // A value that does not fit single bytes is stored empty, unless the wide character was inside an entity.
    EXPECT_EQ(r.nodes, (Nodes{"S  a b x= y=&z", "E a b a b", "S  c>", "E c> c>"}));
}

TEST(XMLParser, ByteOrderMarkAnywhereElse) {
    // Without a signature every byte is one character.
    ReadResult r = ReadText("<a>\xEF\xBB\xBF</a>");
    EXPECT_EQ(r.nodes, (Nodes{"S  a", "T a \xEF\xBB\xBF", "E a a"}));
    // A two-byte file cannot hold a UTF-8 signature; it is read byte by byte.
    EXPECT_FALSE(ReadText("  ").failed);
    EXPECT_FALSE(ReadText("\xFF\xFE").failed);
}

// Carriage returns are skipped by character reads inside an archive, so the encoding test must not read characters
// and step back over bytes.
TEST(XMLParser, SignatureTestLosesNoBytes) {
    struct Case {
        std::string doc;
        Nodes nodes;
    } cases[] = {
        {"<\r\nr/>", {"S  r", "E r r"}},
        {"\r\n<r/>", {"S  r", "E r r"}},
        {"<r\r>\r\n</r>", {"S  r", "E r r"}},
        {"\xEF\xBB\xBF<\r\nr/>", {"S  r", "E r r"}},
    };
    for (const Case& c : cases) {
        ReadResult r = ReadText(c.doc);
        EXPECT_FALSE(r.failed) << r.error;
        EXPECT_EQ(r.nodes, c.nodes);
    }
}

TEST(XMLParser, ReopeningForgetsTheOldFile) {
    Vell::Test::TextFixtures files;
    XMLParser parser;
    XMLElement e;
    ASSERT_TRUE(parser.OpenFile(files.Write("one.xml", "<a/>")));
    ASSERT_TRUE(parser.ReadNextNode(&e));
    ASSERT_TRUE(parser.OpenFile(files.Write("two.xml", "<b></b>")));
    ASSERT_TRUE(parser.ReadNextNode(&e));
    EXPECT_EQ(Describe(e), "S  b");
    ASSERT_TRUE(parser.ReadNextNode(&e));
    EXPECT_EQ(Describe(e), "E b b");
    EXPECT_FALSE(parser.ReadNextNode(&e));
    EXPECT_FALSE(parser.HasFailed());
}

TEST(XMLElement, CopiesKeepTheirOwnOrder) {
    auto copy = std::make_unique<XMLElement>();
    {
        XMLElement e;
        EXPECT_TRUE(e.AddAttribute("b", "1"));
        EXPECT_TRUE(e.AddAttribute("a", "2"));
        EXPECT_FALSE(e.AddAttribute("b", "3"));
        EXPECT_TRUE(e.AddAttribute("/", ""));
        *copy = e;
    }
    EXPECT_EQ(Describe(*copy), "-   b=3 a=2 b=3");
    EXPECT_EQ(copy->mAttributes.size(), 3u);
}
