// Tweakable constants: the literals a reparse reads back from fixture source files (every literal kind, several
// marks on a line, marks hidden in comments and strings), the warnings and errors with their texts, and that only
// files inside the source tree are read.
#include "engine/platform/MessageBox.h"
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>
// Last: the marks are short macro names that other headers may use for their own.
#include "engine/foundation/ModValMarks.h"

namespace Vell {
namespace {

namespace fs = std::filesystem;

class ModValTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModValues();
        mRoot = fs::temp_directory_path() / ("vell_modval_" + std::to_string(getpid()));
        fs::remove_all(mRoot);
        fs::create_directories(mRoot);
        SetModValSourceRoot(mRoot.string());
        mPrevious = SetMessageBoxHook([this](const MessageBoxRequest& request) {
            mBoxes.push_back(request.mCaption + "|" + request.mText);
            return IDOK;
        });
    }
    void TearDown() override {
        SetMessageBoxHook(mPrevious);
        ResetModValues();
        fs::remove_all(mRoot);
    }

    // Writes a source file into the tree, dated later than anything before.
    void WriteSource(const std::string& name, const std::string& text) {
        std::ofstream(mRoot / name, std::ios::binary) << text;
        mStamp += std::chrono::seconds(10);
        fs::last_write_time(mRoot / name, mStamp);
    }
    void CopyFixture(const std::string& name) {
        std::ifstream in(std::string(VELL_TEST_DATA_DIR "/modval/") + name, std::ios::binary);
        WriteSource(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }

    fs::path mRoot;
    fs::file_time_type mStamp = fs::file_time_type::clock::now();
    std::vector<std::string> mBoxes;
    MessageBoxHook mPrevious;
};

TEST_F(ModValTest, ReadsBackEveryLiteralKind) {
    CopyFixture("tunables.cpp");
    ModValSite hex("tunables.cpp", 2, 0), negativeHex("tunables.cpp", 3, 0), leadingZero("tunables.cpp", 4, 0),
        real("tunables.cpp", 5, 0), half("tunables.cpp", 6, 0), text("tunables.cpp", 7, 0), a("tunables.cpp", 8, 0),
        b("tunables.cpp", 8, 1), c("tunables.cpp", 11, 0), d("tunables.cpp", 12, 0), e("tunables.cpp", 14, 0);
    ModValNamedConstants()["kNamed"] = 42;
    EXPECT_EQ(hex.Read(5), 5);  // the compiled-in value until a reparse; running marks the file for reading
    ASSERT_TRUE(ReparseModValues()) << (mBoxes.empty() ? "" : mBoxes[0]);
    ModValNamedConstants().clear();
    EXPECT_TRUE(mBoxes.empty());

    EXPECT_EQ(hex.Read(5), 31);
    EXPECT_EQ(negativeHex.Read(0), -16);
    EXPECT_EQ(leadingZero.Read(0), 12);
    EXPECT_FLOAT_EQ(real.Read(0.0f), 2.5f);
    EXPECT_DOUBLE_EQ(half.Read(0.0), 0.5);
    EXPECT_STREQ(text.Read(""), "say \"hi\"\tnow\\");
    EXPECT_EQ(a.Read(0), 1);
    EXPECT_EQ(b.Read(0), -7);
    EXPECT_EQ(c.Read(0), 3);  // the marks in the comment and the string took no place's value
    EXPECT_EQ(d.Read(0), 42);
    EXPECT_EQ(e.Read(0), 4);  // the string going on over a line hid its mark
    EXPECT_TRUE(hex.GetRecord()->mChanged);
}

TEST_F(ModValTest, ReportsWhenNoFileChanged) {
    ASSERT_FALSE(ReparseModValues());
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0], "MODVAL WARNING!|WARNING: No file changes detected.  Files parsed: \r\n  none");

    WriteSource("one.cpp", "int x = M(1);\n");
    WriteSource("two.cpp", "int y = M(2);\n");
    ModValSite one("one.cpp", 1, 0), two("two.cpp", 1, 0);
    one.Read(0);
    two.Read(0);
    mBoxes.clear();
    EXPECT_TRUE(ReparseModValues());
    EXPECT_FALSE(ReparseModValues());
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0], "MODVAL WARNING!|WARNING: No file changes detected.  Files parsed: \r\n  one.cpp\r\n  two.cpp");

    WriteSource("two.cpp", "int y = M(0x20);\n");
    EXPECT_TRUE(ReparseModValues());
    EXPECT_EQ(two.Read(0), 32);
}

TEST_F(ModValTest, StopsAtTheFirstErrorWithItsText) {
    struct Case {
        const char* source;
        const char* box;
    };
    const Case cases[] = {
        {"int x = 0;\nconst char* t = M(\"a\\q\");\n", "MODVAL ERROR|ERROR in bad.cpp on line 2.  Parsing Error."},
        {"int x = M(1 );\n", "MODVAL ERROR|ERROR in bad.cpp on line 1.  Parsing Error."},
        {"int x = M(0x);\n", "MODVAL ERROR|ERROR in bad.cpp on line 1.  Parsing Error."},
        {"int x = M(1);\n/* never\nclosed\n", "MODVAL ERROR|ERROR in bad.cpp on line 2: Error parsing c comment"},
        {"int x = M(1);\n// goes on \\\n", "MODVAL ERROR|ERROR in bad.cpp on line 2: Error parsing c++ comment"},
        {"int x = M(1);\nconst char* s = \"open \\\n", "MODVAL ERROR|ERROR in bad.cpp on line 2: Error parsing quotes"},
    };
    for (const Case& c : cases) {
        ResetModValues();
        WriteSource("bad.cpp", c.source);
        ModValSite first("bad.cpp", 1, 0), second("bad.cpp", 2, 0);
        first.Read(5);
        mBoxes.clear();
        EXPECT_FALSE(ReparseModValues()) << c.source;
        ASSERT_EQ(mBoxes.size(), 1u) << c.source;
        EXPECT_EQ(mBoxes[0], c.box) << c.source;
    }
}

TEST_F(ModValTest, ReadsOnlyFilesInsideTheSourceTree) {
    const fs::path outside = mRoot.parent_path() / ("vell_modval_outside_" + std::to_string(getpid()) + ".cpp");
    std::ofstream(outside) << "int x = M(66);\n";
    fs::create_symlink(outside, mRoot / "link.cpp");
    struct Case {
        std::string path;
        std::string shown;
    };
    const Case cases[] = {{"missing.cpp", "missing.cpp"}, {"link.cpp", "link.cpp"}, {outside.string(), outside.string()}};
    for (const Case& c : cases) {
        ResetModValues();
        ModValSite site(c.path.c_str(), 1, 0);
        site.Read(5);
        mBoxes.clear();
        EXPECT_FALSE(ReparseModValues());
        ASSERT_EQ(mBoxes.size(), 1u);
        EXPECT_EQ(mBoxes[0], "MODVAL ERROR!|ERROR: Unable to open " + c.shown + " for reparsing.");
        EXPECT_EQ(site.Read(5), 5);
    }
    fs::remove(outside);
}

TEST_F(ModValTest, TheMarkReadsItsOwnSourceFile) {
    const int value = M(7);
    EXPECT_EQ(value, 7);
    SetModValSourceRoot(std::string(VELL_TEST_DATA_DIR "/../.."));
    EXPECT_FALSE(ReparseModValues());  // the file has not changed since the program was built
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0],
              "MODVAL WARNING!|WARNING: No file changes detected.  Files parsed: \r\n  tests/foundation/ModValTest.cpp");
}

} // namespace
} // namespace Vell
