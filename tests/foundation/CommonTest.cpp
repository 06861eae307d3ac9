/*
 * Fixes the exact results of the engine's shared helpers: formatting, number parsing, text
 * conversion, entity decoding, path and folder handling, fractions, a lock and DirectX error
 * names. Most tests run a table of inputs through one function and print the input on failure, so
 * a new edge case usually needs just a new row. Two tests touch state that outlives them, the C
 * locale and the application data folder, and set it back at their end. The folder test works in a
 * temporary directory of its own.
 */
#include "engine/foundation/Common.h"

#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cmath>
#include <filesystem>
#include <random>
#include <fstream>

using namespace Vell;

TEST(StrFormat, LongTextsComeBackWhole) {
    std::string longWord(200, 'x');
    EXPECT_EQ(StrFormat("%s", longWord.c_str()), longWord);
    // Several arguments past the first buffer: each attempt must start from its own copy of the arguments.
    std::string text = StrFormat("%s|%d|%s", longWord.c_str(), 42, "tail");
    EXPECT_EQ(text, longWord + "|42|tail");
    EXPECT_EQ(StrFormat("%d-%s", 7, "a"), "7-a");
    EXPECT_EQ(StrFormat("%s", ""), "");
}

TEST(StringToInt, Cases) {
    // A hexadecimal prefix may follow a minus sign, and there the x works even without its zero:
    // -x1F is -31, while x1 alone fails. A lone minus is accepted as 0.
    struct Case { const char* text; bool ok; int value; } cases[] = {
        {"42", true, 42}, {"-17", true, -17}, {"0x1F", true, 31}, {"0X1f", true, 31}, {"-x1F", true, -31},
        {"1x2", false, 0}, {"", false, 0}, {"12a", false, 0}, {"-", true, 0}, {"x1", false, 0},
        {"2147483647", true, INT_MAX}, {"-2147483648", true, INT_MIN},
        // Past 32 bits the value wraps instead of overflowing.
        {"4294967297", true, 1}, {"-4294967297", true, -1},
        {"0xFFFFFFFF", true, -1},
    };
    for (const Case& c : cases) {
        // The starting value differs from every expected one, so a failed parse must itself store
        // 0 rather than leave the output untouched.
        int value = 12345;
        EXPECT_EQ(StringToInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(StringToDouble, Cases) {
    // Exponents are not understood, so 1e3 fails as a whole instead of yielding 1, and a second
    // decimal point also fails.
    struct Case { const char* text; bool ok; double value; } cases[] = {
        {"3.25", true, 3.25}, {"-.5", true, -0.5}, {"1e3", false, 0}, {"", false, 0}, {"7", true, 7},
        {"1.2.3", false, 0},
    };
    for (const Case& c : cases) {
        double value = 99;
        EXPECT_EQ(StringToDouble(c.text, value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(WideStrings, RoundTripEveryByteWhateverTheLocale) {
    std::string all;
    // Starts at 1 because a zero byte would end the text for code that handles it as a C string.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The text returned by setlocale may be overwritten by a later call, so it is copied before
    // the locale changes.
    std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "C");
    std::wstring wide = StringToWString(all);
    ASSERT_EQ(wide.size(), all.size());
    // Byte b sits at index b - 1 since the string starts with 1. Each byte becomes the character
    // of the same value.
    EXPECT_EQ(wide[0xE9 - 1], L'\u00e9');
    EXPECT_EQ(WStringToString(wide), all);
    EXPECT_EQ(ToNarrowString(L"caf\u00e9"), "caf\xe9");
    // One character that does not fit empties the whole result; the 5 after it is lost too.
    EXPECT_EQ(WStringToString(L"\u20ac5"), ""); // no byte for a character above 0xFF
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Strings, CaseTrimFindAndCompare) {
    // The byte 0xE9 lies outside ASCII and stays as it is.
    EXPECT_EQ(StringToUpper("abc-Z\xe9"), "ABC-Z\xe9");
    EXPECT_EQ(StringToLower("ABC"), "abc");
    EXPECT_EQ(TrimString(" \t x y \r\n"), "x y");
    EXPECT_EQ(TrimString("   "), "");
    EXPECT_EQ(StrFindNoCase("Hello World", "WORLD"), 6);
    EXPECT_EQ(StrFindNoCase("Hello", "xyz"), -1);
    EXPECT_EQ(StrFindNoCase("Hello", ""), 0);
    // The search starts at index 1, but the result still counts from the beginning of the text.
    EXPECT_EQ(StrFindNoCase("abcabc", "ABC", 1), 3);
    EXPECT_EQ(StrFindNoCase("ab", "abc"), -1);
    EXPECT_TRUE(StringLessNoCase("apple", "BANANA"));
    // Texts equal but for case must not be less than each other, or the function could not serve
    // as a sort order.
    EXPECT_FALSE(StringLessNoCase("Apple", "apple"));
    EXPECT_TRUE(StringLessNoCase("ab", "ABC"));
}

TEST(Strings, CommaSeparate) {
    struct Case { int value; const char* text; } cases[] = {
        {1234567, "1,234,567"}, {999, "999"}, {1000, "1,000"}, {0, "0"}, {-1234, "-1,234"},
    };
    for (const Case& c : cases) EXPECT_EQ(CommaSeparate(c.value), c.text);
}

TEST(Strings, DecodeXmlEntities) {
    EXPECT_EQ(DecodeXmlEntities("a &lt;b&gt; &amp; &quot;c&quot;"), "a <b> & \"c\"");
    // An unknown name between & and ; is dropped together with its semicolon, leaving a bare &.
    // Without any semicolon the text is copied unchanged.
    EXPECT_EQ(DecodeXmlEntities("x &foo; y"), "x & y");
    EXPECT_EQ(DecodeXmlEntities("AT&T"), "AT&T");
    EXPECT_EQ(DecodeXmlEntities("&cr;&apos;&nbsp;"), "\n' ");
    EXPECT_EQ(DecodeXmlEntities("&#65;"), "&");
    // Entity names are case-sensitive, so LT is unknown and leaves &.
    EXPECT_EQ(DecodeXmlEntitiesW(L"&lt;&LT;"), L"<&");
    // The first '&' reaches to the next ';' whatever lies between; a later '&' looks for a ';' of its own.
    EXPECT_EQ(DecodeXmlEntities("&&a&lt;&"), "&&");
    // &lt; gives <, then &x&gt; is one unknown entity and gives &, and the last & has no semicolon
    // and stays.
    EXPECT_EQ(DecodeXmlEntities("&lt;&x&gt;&"), "<&&");
}

TEST(Strings, DecodeXmlEntitiesIsLinearOnRunsOfAmpersands) {
    // 1 MB of '&' with a far ';' (or none): one scan each, not one per '&'. A scan per '&' would not finish
    // within the test's time-out, so no clock is read here.
    const std::string run(1 << 20, '&');
    EXPECT_EQ(DecodeXmlEntities(run), run);
    EXPECT_EQ(DecodeXmlEntities(run + "lt;" + run), "&" + run);
}

TEST(Paths, Splitting) {
    // With true, just the last extension is removed, so big.font keeps its inner dot.
    EXPECT_EQ(GetPathFileName("fonts\\big.font.txt", true), "big.font");
    EXPECT_EQ(GetPathFileName("fonts\\big.font.txt"), "big.font.txt");
    EXPECT_EQ(GetPathFileName("plain"), "plain");
    EXPECT_EQ(GetPathFolder("a\\b/c.txt"), "a\\b");
    EXPECT_EQ(GetPathFolder("a\\b/c.txt", true), "a\\b/");
    EXPECT_EQ(GetPathFolder("c.txt"), "");
    // An empty path stays empty; a separator added to it would name the root instead of the
    // current folder.
    EXPECT_EQ(AddTrailingSlash(""), "");
    EXPECT_EQ(AddTrailingSlash("data/"), "data/");
    EXPECT_EQ(AddTrailingSlash("data"), "data\\");
    EXPECT_EQ(RemoveTrailingSlash("data\\"), "data");
    EXPECT_EQ(RemoveTrailingSlash("data"), "data");
}

TEST(Paths, ResolveRelativePath) {
    // Just the leading dot parts of the relative path are resolved; one further in, as in a/../b,
    // is kept. A path with a drive ignores the base, and one starting with a separator takes the
    // drive from it.
    struct Case { const char* relative; const char* base; const char* result; } cases[] = {
        {"..\\b.png", "C:\\data\\fonts", "C:\\data\\b.png"},
        {"images/x.png", "data/", "data/images/x.png"},
        {"D:\\x", "anything", "D:\\x"},
        {"\\top\\x", "C:\\data", "C:\\top\\x"},
        {"a/../b", "dir/", "dir/a/../b"},
        {"./x", "/base", "/base/x"},
        {"../../x", "/a/..", "/a/../../../x"}, // a ".." in the base is never climbed
        {"../x", "/", "/x"},                 // nor can the root
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveRelativePath(c.relative, c.base), c.result) << c.relative;
}

TEST(Files, FolderTreeAndTimes) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("vell_common_" + std::to_string(std::random_device()()));
    fs::remove_all(root);
    MakeFolderPath((root / "a/b/c").string());
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // time is read.
    std::ofstream(root / "a/b/file.txt") << "x";
    // The file is found although the letter case of its folders and name differs from that on
    // disk.
    EXPECT_GT(GetFileLastWriteTime((root / "A/B/FILE.TXT").string()), 0);
    EXPECT_EQ(GetFileLastWriteTime((root / "missing").string()), 0);
    EXPECT_FALSE(DeleteFolderTree("a"));
    EXPECT_TRUE(DeleteFolderTree((root / "a").string() + "/"));
    EXPECT_FALSE(fs::exists(root / "a"));
    fs::remove_all(root);
}

TEST(Misc, FloatSqrt) {
    EXPECT_EQ(FloatSqrt(16.0f), 4.0f);
    EXPECT_EQ(FloatSqrt(0.0f), 0.0f);
    // NaN never equals itself, so it needs isnan rather than a comparison.
    EXPECT_TRUE(std::isnan(FloatSqrt(-1.0f)));
}

TEST(Misc, AppDataFolderFractionAndLock) {
    SetAppDataFolder("/tmp/x");
    EXPECT_EQ(GetAppDataFolder(), "/tmp/x/");
    // Clears the folder again, and shows that an empty one gets no slash.
    SetAppDataFolder("");
    EXPECT_EQ(GetAppDataFolder(), "");
    Fraction f;
    EXPECT_EQ(f.mNumerator, 1);
    f.Set(800, 600);
    EXPECT_EQ(f.mNumerator, 4);
    EXPECT_EQ(f.mDenominator, 3);
    struct Row {
        int mNumerator, mDenominator, mWantNumerator, mWantDenominator;
    };
    const Row rows[] = {
        {6, 0, 1, 0},
        {6, -4, 3, -2},
        {-6, 4, 3, -2},                    // Euclid on the values as given leaves the sign below
        {INT_MIN, -1, INT_MIN, -1},        // -INT_MIN does not fit: the same value, signs as given
        {-1, INT_MIN, -1, INT_MIN},
        {INT_MIN, 0, 1, 0},
        {INT_MIN, INT_MIN, 1, 1},
        {INT_MIN, 2, -(1 << 30), 1},
    };
    // One object serves every row, so Set has to replace both parts. For -6/4 the remainders run
    // -6 % 4 = -2 and 4 % -2 = 0, so the divisor is -2 and the result 3/-2.
    for (const Row& row : rows) {
        f.Set(row.mNumerator, row.mDenominator);
        EXPECT_EQ(f.mNumerator, row.mWantNumerator) << row.mNumerator << "/" << row.mDenominator;
        EXPECT_EQ(f.mDenominator, row.mWantDenominator) << row.mNumerator << "/" << row.mDenominator;
    }
    CriticalSection lock;
    lock.Enter();
    // A lock that is not re-entrant would hang here; each Enter needs its own Leave.
    lock.Enter(); // re-entrant
    lock.Leave();
    lock.Leave();
}

TEST(Common, DirectXErrorNames) {
    const struct {
        // Unsigned because codes such as 0x88760005 exceed the int32_t range; the cast in the call
        // keeps their bits.
        uint32_t code;
        const char* name;
    } cases[] = {
        // Codes several interfaces share keep one fixed name.
        {0x80004005u, "DSERR_GENERIC"},
        {0x80004002u, "DSERR_NOINTERFACE"},
        {0x80004001u, "DDERR_UNSUPPORTED"},
        {0x80040110u, "DSERR_NOAGGREGATION"},
        {0x80070057u, "DDERR_INVALIDPARAMS"},
        {0x8007000Eu, "E_OUTOFMEMORY"},
        {0x800401F0u, "DDERR_NOTINITIALIZED"},
        // One of each family, at the ends of their ranges.
        {0x88760005u, "DDERR_ALREADYINITIALIZED"},
        {0x887601C2u, "DDERR_SURFACELOST"},
        {0x887602BBu, "DDERR_DEVICEDOESNTOWNSURFACE"},
        {0x887602BCu, "D3DERR_BADMAJORVERSION"},
        {0x88760836u, "D3DERR_NOTINBEGINSTATEBLOCK"},
        {0x8878000Au, "DSERR_ALLOCATED"},
        {0x887800AAu, "DSERR_UNINITIALIZED"},
        // Anything else is its value in lower-case hexadecimal.
        {0x887601C3u, "887601c3"},
        {0u, "0"},
        {0x88780000u, "88780000"},
    };
    // Unnamed codes print without prefix or padding. 0x887601C3 is one past a named code, so a
    // lookup by range instead of by exact value would fail.
    for (const auto& c : cases) EXPECT_EQ(GetDirectXErrorString(static_cast<int32_t>(c.code)), c.name) << c.name;
}
