/*
 * Checks how descriptor text is cut into statements, how a statement becomes a nested value list,
 * and how names in such a list are replaced by stored defines. A recording subclass drives this:
 * the base parser splits the text and calls back into HandleCommand and Error, and the tests
 * compare what was recorded with what they expect. Whole files go in through ReadDescriptorFile
 * and single strings through ParseStatement. The define tests fill the define map first, then
 * expand or convert values split by the same parser. Values are trees of raw pointers, so a value
 * that moves into the map must be a copy of its own.
 */
#include "engine/foundation/Common.h"
#include "engine/foundation/DescParser.h"

#include "tests/foundation/TextFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Vell::DataElement;
using Vell::DescParser;
using Vell::ListDataElement;
using Vell::SingleDataElement;

namespace {

// Records each statement with the line it began on; "Define NAME VALUE" stores a define, "Fail" fails.
class RecordingParser : public DescParser {
public:
    std::vector<std::string> mStatements;
    std::vector<std::string> mErrors;

    // The map holds raw pointers, so a define must be a heap object that nothing else deletes.
    ~RecordingParser() override {
        for (auto& entry : mDefineMap) delete entry.second;
    }
    bool Error(const std::string& text) override {
        mErrors.push_back(std::to_string(mCurrentLineNum) + ": " + text);
        // Handing back the base result lets a command end with "return Error(...)"; that is how
        // "Fail" makes the whole read return false.
        return DescParser::Error(text);
    }
    bool HandleCommand(const ListDataElement& params) override {
        mStatements.push_back(std::to_string(mCurrentLineNum) + ": " + DataElementToString(&params));
        const auto& v = params.mElementVector;
        // The cast needs a plain value in first place. The parser sees to that before calling: an
        // empty statement makes no call, and "(a) b" fails with "Missing Command".
        const std::string& command = static_cast<const SingleDataElement*>(v[0])->mString;
        if (command == "Fail") return Error("Stop");
        if (command == "Define" && v.size() == 3) {
            // Lookups ignore case ("size" and "Pair" both resolve), which works only if the stored
            // key is in upper case. The statement's list is not ours to keep, hence the duplicate.
            Define(Vell::StringToUpper(static_cast<const SingleDataElement*>(v[1])->mString), v[2]->Duplicate());
        }
        return true;
    }
    void Define(const std::string& key, DataElement* value) {
        // Takes ownership of the value. Indexing creates a null entry for a new key and deleting
        // null does nothing, so first and repeated definitions share this line. The value must not
        // be the pointer already stored under the key.
        delete mDefineMap[key];
        mDefineMap[key] = value;
    }
    // The first value of a split statement, kept alive by the parser.
    const DataElement* Value(const std::string& text) {
        auto list = std::make_unique<ListDataElement>();
        size_t pos = 0;
        EXPECT_TRUE(SplitStatement(text, list.get(), false, &pos)) << text;
        mKeep.push_back(std::move(list));
        // The list objects stay where they are when mKeep grows, so earlier results remain valid
        // for the parser's lifetime. Callers must not delete them, and must duplicate one before
        // passing it to Define. Text without a value throws here instead of reading past the end.
        return mKeep.back()->mElementVector.at(0);
    }

private:
    std::vector<std::unique_ptr<ListDataElement>> mKeep;
};

using Lines = std::vector<std::string>;

} // namespace

TEST(DescParser, ReadsStatementsAcrossLinesAndComments) {
    const std::string text = "# header comment\n"
                             "Command a, b   c;\n"
                             "  Multi 1\n"
                             "   2 # not a comment\n"
                             "  3;   # comment after a statement\n"
                             "Quoted \"x;y\" 'it''s' 'esc\\'s; still';;\n"
                             "Last (p, (q r))";
    const Lines expected = {
        "2: (Command, a, b, c)",
        "3: (Multi, 1, 2, #, not, a, comment, 3)",
        "6: (Quoted, \"x;y\", 'it''s', 'esc's; still')",
        "7: (Last, (p, (q, r)))",
    };
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Vell::Test::TextFixtures files;
    // Loose and packed, with and without carriage returns.
    const std::string paths[] = {files.Write("lf.txt", text), files.Write("crlf.txt", crlf),
                                 files.Pack("lf.txt", text), files.Pack("crlf.txt", crlf)};
    for (const std::string& path : paths) {
        RecordingParser parser;
        EXPECT_TRUE(parser.ReadDescriptorFile(path)) << path;
        EXPECT_EQ(parser.mStatements, expected) << path;
        EXPECT_TRUE(parser.mErrors.empty());
        // The position is reset after the read, so a later error outside a file does not carry an
        // old line number.
        EXPECT_EQ(parser.mCurrentLineNum, 0);
        EXPECT_EQ(parser.mCurrentLine, "");
    }
}

TEST(DescParser, EmptyStatementsCallNoCommand) {
    Vell::Test::TextFixtures files;
    RecordingParser parser;
    // The semicolon inside the comment must not end anything either.
    EXPECT_TRUE(parser.ReadDescriptorFile(files.Write("e.txt", ";;\n ;\t; \n# only ; a comment\n")));
    EXPECT_TRUE(parser.mStatements.empty());
}

TEST(DescParser, AFailingStatementStopsTheFile) {
    Vell::Test::TextFixtures files;
    // In the first case B is never recorded, because splitting fails before the command is called.
    // In the second, Fail is recorded, because HandleCommand stores the statement before it
    // reports the error. C runs in neither.
    struct Case {
        const char* text;
        Lines statements;
        Lines errors;
    } cases[] = {
        {"A 1;\n\nB (;\nC 2;", {"1: (A, 1)"}, {"3: Unterminated List"}},
        {"A;\nFail x;\nC;", {"1: (A)", "2: (Fail, x)"}, {"2: Stop"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "f" + std::to_string(n++) + ".txt";
        for (const std::string& path : {files.Write(name, c.text), files.Pack(name, c.text)}) {
            RecordingParser parser;
            EXPECT_FALSE(parser.ReadDescriptorFile(path));
            EXPECT_EQ(parser.mStatements, c.statements);
            EXPECT_EQ(parser.mErrors, c.errors);
            EXPECT_EQ(parser.mCurrentLine, "");
        }
    }
}

TEST(DescParser, SplitErrors) {
    // The last case would also be an unterminated list, so its message shows that the depth limit
    // stops the split before the end of the text is reached.
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"a(b)", "Unexpected List Start"},
        {"a b)", "Unexpected List End"},
        {"a (b", "Unterminated List"},
        {"a 'b", "Unterminated Single Quotes"},
        {"a \"b", "Unterminated Double Quotes"},
        {"(a) b", "Missing Command"},
        {"a " + std::string(100000, '('), "List Nested Too Deeply"},
    };
    for (const Case& c : cases) {
        RecordingParser parser;
        EXPECT_FALSE(parser.ParseStatement(c.text)) << c.text;
        EXPECT_EQ(parser.mError, c.error) << c.text;
        EXPECT_TRUE(parser.mStatements.empty());
    }
}

TEST(DescParser, SplitsValuesListsAndEscapes) {
    RecordingParser parser;
    EXPECT_TRUE(parser.ParseStatement("a b\\,c, 'x\\'y' \"q\\\"r\" (1,(2 3)) ()"));
    // The line is 0 because no file is being read. Elements are joined with a comma and a space,
    // so "b,c" without the space is one value whose comma was escaped.
    EXPECT_EQ(parser.mStatements, (Lines{"0: (a, b,c, 'x'y', \"q\"r\", (1, (2, 3)), ())"}));
}

TEST(DescParser, UnquoteAndIsImmediate) {
    // Within the quoted text, a run of the opening quote loses one: two give one, three give two,
    // and the lone one in 'ab'cd vanishes. The other kind of quote is left alone, so "it''s" in
    // double quotes keeps both.
    const std::pair<const char*, const char*> unquote[] = {
        {"plain", "plain"}, {"'abc'", "abc"},   {"\"abc\"", "abc"},    {"'it''s'", "it's"},
        {"'a'''b'", "a''b"}, {"''", ""},         {"'ab'cd", "abcd"},    {"\"it''s\"", "it''s"},
        {"", ""},
    };
    for (const auto& [in, out] : unquote) EXPECT_EQ(DescParser::Unquote(in), out) << in;

    for (const char* text : {"12", "-1", "+3", "'q'", "\"q\""}) EXPECT_TRUE(DescParser::IsImmediate(text)) << text;
    // A leading point does not count as a number, but a sign does, which is why the double list
    // further down can hold -.25.
    for (const char* text : {"", "name", ".5", "_x"}) EXPECT_FALSE(DescParser::IsImmediate(text)) << text;
}

class DescDefines : public ::testing::Test {
protected:
    void SetUp() override {
        mParser.Define("SIZE", new SingleDataElement("12"));
        mParser.Define("NAME", new SingleDataElement("\"Big Font\""));
        // Value keeps ownership of what it returns while the map deletes what it holds; without
        // the duplicate the list would be freed twice.
        mParser.Define("PAIR", mParser.Value("(1, 2)")->Duplicate());
        mParser.Define("WORDS", mParser.Value("('x', \"y\", 3)")->Duplicate());
        mParser.Define("DEEP", mParser.Value("(1, (2))")->Duplicate());
    }
    RecordingParser mParser;
};

TEST_F(DescDefines, ExpandResolvesDefinesAndUnquotes) {
    auto source = std::unique_ptr<ListDataElement>(
        static_cast<ListDataElement*>(mParser.Value("(size, 'q', -4, Pair, (Name))")->Duplicate()));
    // The empty element is dropped from the result, and so is the "stale" one already in the
    // output.
    source->mElementVector.push_back(new SingleDataElement(""));
    ListDataElement out;
    out.mElementVector.push_back(new SingleDataElement("stale"));
    ASSERT_TRUE(mParser.ExpandList(*source, &out));
    // One pass puts in a define's value as stored, so Big Font still has its quotes, while the
    // literal 'q' has lost them.
    EXPECT_EQ(DescParser::DataElementToString(&out), "(12, q, -4, (1, 2), (\"Big Font\"))");

    // Expanding a list into itself expands what the first pass produced.
    ListDataElement self(*static_cast<const ListDataElement*>(mParser.Value("(Size, (Name))")));
    // Source and target are the same list, so the result must not be cleared before the source is
    // read. The first pass gives (12, ("Big Font")), the second removes the quotes.
    ASSERT_TRUE(mParser.ExpandList(self, &self));
    ASSERT_TRUE(mParser.ExpandList(self, &self));
    EXPECT_EQ(DescParser::DataElementToString(&self), "(12, (Big Font))");

    EXPECT_FALSE(mParser.ExpandList(*static_cast<const ListDataElement*>(mParser.Value("(1, Nope)")), &out));
    EXPECT_EQ(mParser.mError, "Unable to Dereference \"Nope\"");
}

// Every reader that stores expanded defines (fonts, descdump, ...) gets the bound from the shared expansion: a chain
// of defines that doubles at each step stops at the limit instead of growing exponentially.
TEST_F(DescDefines, ExpansionStopsWhereDefinesDouble) {
    mParser.Define("D0", mParser.Value("(1, 2)")->Duplicate());
    int failedAt = 0;
    // A list counts as an element along with its contents, so each step turns n into 2(n + 1): 2,
    // 6, 14 and so on. Without a limit, step 30 would need 2^32 - 2 elements.
    for (int i = 1; i <= 30 && failedAt == 0; ++i) {
        const std::string previous = "D" + std::to_string(i - 1);
        auto* list = new ListDataElement;
        if (!mParser.ExpandList(*static_cast<const ListDataElement*>(mParser.Value("(" + previous + ", " + previous +
                                                                                     ")")),
                                list)) {
            // A list that failed to expand never reached the map, so it is freed here; on success
            // Define takes it over.
            delete list;
            failedAt = i;
            continue;
        }
        mParser.Define("D" + std::to_string(i), list);
    }
    EXPECT_EQ(failedAt, 15);  // D14 holds 2^16 - 2 elements; D15 would hold twice as many
    EXPECT_EQ(mParser.mError, "Values expand too far");
    // Within the limit nothing changes.
    ListDataElement out;
    // D13 holds 2^15 - 2 elements; with the list itself and the 1 that makes 32768.
    EXPECT_TRUE(mParser.ExpandList(*static_cast<const ListDataElement*>(mParser.Value("(D13, 1)")), &out));
}

TEST_F(DescDefines, DataToString) {
    // An undefined name is no error here: "other" comes back as its own text. A list, written out
    // or reached through a define, fails and empties the output.
    struct Case {
        const char* text;
        bool ok;
        const char* out;
    } cases[] = {
        {"name", true, "Big Font"}, {"'lit'", true, "lit"}, {"other", true, "other"},
        {"Pair", false, ""},        {"(a)", false, ""},
    };
    for (const Case& c : cases) {
        std::string out = "junk";
        EXPECT_EQ(mParser.DataToString(mParser.Value(c.text), &out), c.ok) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
}

TEST_F(DescDefines, DataToStringVector) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::string> out;
        const char* error;
    } cases[] = {
        {"(Size, 'a', 3)", true, {"12", "a", "3"}, ""},
        {"Words", true, {"'x'", "\"y\"", "3"}, ""}, // a define's elements as stored
        {"Size", false, {}, ""},
        {"Deep", false, {}, ""},
        {"(1, (2))", false, {}, ""},
        {"Nope", false, {}, "Unable to Dereference \"Nope\""},
        {"(1, Nope)", false, {}, "Unable to Dereference \"Nope\""},
    };
    for (const Case& c : cases) {
        // The error text outlives the call that set it, so it is cleared to show which failures
        // set none: a single value or a nested list fails silently, an unknown name gives a
        // message.
        mParser.mError.clear();
        std::vector<std::string> out = {"junk"};
        EXPECT_EQ(mParser.DataToStringVector(mParser.Value(c.text), &out), c.ok) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
        EXPECT_EQ(mParser.mError, c.error) << c.text;
    }
}

TEST_F(DescDefines, DataToList) {
    ListDataElement out;
    ASSERT_TRUE(mParser.DataToList(mParser.Value("(Size, (Pair))"), &out));
    // Pair stands inside an inner list, and its own list takes its place there, hence the extra
    // level.
    EXPECT_EQ(DescParser::DataElementToString(&out), "(12, ((1, 2)))");
    ASSERT_TRUE(mParser.DataToList(mParser.Value("pair"), &out));
    EXPECT_EQ(DescParser::DataElementToString(&out), "(1, 2)");
    // Size does resolve, but to a single value, which is not wrapped into a list.
    EXPECT_FALSE(mParser.DataToList(mParser.Value("Size"), &out));
    EXPECT_FALSE(mParser.DataToList(mParser.Value("Nope"), &out));
}

TEST_F(DescDefines, NumberVectors) {
    std::vector<int> ints;
    EXPECT_TRUE(mParser.DataToIntVector(mParser.Value("(1, 0x10, -3, Size)"), &ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 16, -3, 12}));
    EXPECT_TRUE(mParser.DataToIntVector(mParser.Value("Pair"), &ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 2}));
    // The numbers before the first bad text stay.
    EXPECT_FALSE(mParser.DataToIntVector(mParser.Value("(1, '2a', 3)"), &ints));
    EXPECT_EQ(ints, (std::vector<int>{1}));

    std::vector<double> doubles;
    EXPECT_TRUE(mParser.DataToDoubleVector(mParser.Value("(1.5, -.25, 3)"), &doubles));
    EXPECT_EQ(doubles, (std::vector<double>{1.5, -0.25, 3}));
    // Exponents are refused, and since this was the first element nothing is kept.
    EXPECT_FALSE(mParser.DataToDoubleVector(mParser.Value("(1e3)"), &doubles));
    EXPECT_TRUE(doubles.empty());
}

TEST(ListDataElement, CopiesAreDeep) {
    ListDataElement a;
    a.mElementVector.push_back(new SingleDataElement("x"));
    auto* inner = new ListDataElement;
    inner->mElementVector.push_back(new SingleDataElement("y"));
    a.mElementVector.push_back(inner);

    ListDataElement b(a);
    std::unique_ptr<DataElement> c(a.Duplicate());
    ListDataElement d;
    d.mElementVector.push_back(new SingleDataElement("old"));
    d = a;
    const ListDataElement& same = d; // assigned to itself, the copy must survive
    d = same;
    // The change is made two levels down, so a copy that shared the inner list would print (x,
    // (changed)).
    static_cast<SingleDataElement*>(inner->mElementVector[0])->mString = "changed";
    for (const DataElement* copy : {static_cast<DataElement*>(&b), c.get(), static_cast<DataElement*>(&d)}) {
        EXPECT_TRUE(copy->mIsList);
        EXPECT_EQ(DescParser::DataElementToString(copy), "(x, (y))");
    }
}

TEST(DescParser, UnreadableFilesGiveFalseWithoutText) {
    Vell::Test::TextFixtures files;
    RecordingParser parser;
    EXPECT_FALSE(parser.ReadDescriptorFile(files.Path("missing.txt")));
    // With no message set, only the return value tells the caller that the file could not be read.
    EXPECT_EQ(parser.mError, "");
    // A folder opens on some systems but never reads; the reader must come back rather than wait for an end flag.
    parser.ReadDescriptorFile(files.Dir().string());
    EXPECT_TRUE(parser.mStatements.empty());
}
