/*
 * Checks the way from script files on disk to the compiled text, labels, jumps and dialogs a Quest
 * keeps, and the faults told on that way. LoadText and LoadScript compile one script with its
 * includes, while LoadScene goes through the files of a scene folder and leaves game.scr ready to
 * run. Compiled text carries c_ln markers naming file and line, and the expected strings spell
 * them out in full. Faults end up in three places that the tests compare: the fixture's mBoxes,
 * the host's mWarnings, and the standard error stream when mEchoErrors is set.
 */
#include "ScriptTestSupport.h"
#include "game/scene/Scramble.h"
#include <algorithm>

namespace VellTest {

using LoadTest = ScriptFixture;

// A marker precedes the statements of its line, and one more closes the text, so four lines end
// with c_ln 5. Lines without statements still get their marker, which keeps the numbering true,
// and a carriage return before the line end leaves no trace.
TEST_F(LoadTest, CompiledTextHoldsLineMarkersAndOnlyBracketedStatements) {
    LoadText("[a] text [b]\nno statements here\n\n[c d]");
    const std::string f = mFolder + "game.scr";
    EXPECT_EQ(mQuest->mScript, " [c_ln 1 " + f + "][a][b][c_ln 2 " + f + "][c_ln 3 " + f + "][c_ln 4 " + f + "][c d][c_ln 5 " + f + "]");
    EXPECT_TRUE(mBoxes.empty());

    LoadText("comment only\r\nand more");
    EXPECT_EQ(mQuest->mScript, " [c_ln 1 " + f + "][c_ln 2 " + f + "][c_ln 3 " + f + "]");
}

// Compiling goes on after each fault, and what is copied differs by case: a second opening bracket
// stays, a surplus closing bracket is dropped, a missing one stays missing so that the next marker
// follows directly, and an unclosed brace disappears, turning {2 into 2.
TEST_F(LoadTest, BracketAndBraceErrorsAreReportedAndTheLineIsStillCopied) {
    LoadText("[a [b]\n[x]]\n[open\n[f {1}} g]\n[h {2]");
    const std::string f = mFolder + "game.scr";
    EXPECT_EQ(mQuest->mScript, " [c_ln 1 " + f + "][a [b][c_ln 2 " + f + "][x][c_ln 3 " + f + "][open[c_ln 4 " + f +
                                   "][f {1 ; }} g][c_ln 5 " + f + "][h 2][c_ln 6 " + f + "]");
    const std::vector<std::string> expected = {
        "Error in '[] [' like expression in line 1: '[a [b]'",
        "Error in '[] ]' like expression in line 2: '[x]]'",
        "Error in '[] ]' like expression in line 3: '[open'",
        "Error in '}{ }' like expression in line 4: '[f {1}} g]' ",
        "Error in '{{ }' like expression in line 5: '[h {2]' ",
    };
    EXPECT_EQ(Texts(), expected);
    for (const RecordedBox& box : mBoxes) EXPECT_EQ(box.mCaption, "Error in " + f + " (t: 0.00)");
}

// An include line gets no marker of its own; the included text stands in its place, with a leading
// blank and its own markers. The line still counts, so outer.scr goes from c_ln 1 to c_ln 3, and
// the marker after the include brings the file name back to the including script.
TEST_F(LoadTest, IncludesNestRelativeToTheSceneFolderAndCountAsLines) {
    Write("sub/inner.scr", "[i1]\n");
    Write("outer.scr", "[o1]\n#include \"sub/inner.scr\"\n");
    LoadText("[g1]\n#include \"outer.scr\"\n[g3]");
    const std::string g = mFolder + "game.scr", o = mFolder + "outer.scr", i = mFolder + "sub/inner.scr";
    EXPECT_EQ(mQuest->mScript, " [c_ln 1 " + g + "][g1] [c_ln 1 " + o + "][o1] [c_ln 1 " + i + "][i1][c_ln 2 " + i +
                                   "][c_ln 3 " + o + "][c_ln 3 " + g + "][g3][c_ln 4 " + g + "]");
    EXPECT_TRUE(mBoxes.empty());
}

TEST_F(LoadTest, MissingCyclicAndMalformedIncludesAreReportedAndTheRestIsKept) {
    Write("self.scr", "[s]\n#include \"self.scr\"\n");
    LoadText("[a]\n#include \"gone.scr\"\n#include \"self.scr\"\n#include \"open\n[b]");
    const std::string g = mFolder + "game.scr", s = mFolder + "self.scr";
    EXPECT_EQ(mQuest->mScript, " [c_ln 1 " + g + "][a] [c_ln 1 " + s + "][s][c_ln 3 " + s + "][c_ln 5 " + g + "][b][c_ln 6 " + g + "]");
    ASSERT_EQ(mBoxes.size(), 3u);
    EXPECT_EQ(mBoxes[0].mText, "Included file \"" + mFolder + "gone.scr\" was not found");
    EXPECT_EQ(mBoxes[1].mText, "Syntax error in #include command: \"" + s + "\" includes itself");
    EXPECT_EQ(mBoxes[2].mText, "Syntax error in #include command");
}

TEST_F(LoadTest, MissingScriptShowsErrorLoadingAndLeavesNothingToRun) {
    // Gives the quest a script first, so the empty text below shows that a failed load also
    // discards the old one.
    LoadText("[a]");
    mQuest->LoadScript(mFolder + "nothing.scr");
    EXPECT_EQ(mQuest->mScript, "");
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0].mText, mFolder + "nothing.scr");
    EXPECT_EQ(mBoxes[0].mCaption, "Error loading");
    // The box offers no Cancel, unlike the ones for faults inside a script.
    EXPECT_EQ(mBoxes[0].mFlags, MB_OK);
}

TEST_F(LoadTest, LoadErrorCancelAsksTheApplicationToStop) {
    // While loading, Cancel reaches the host as a stop request.
    mAnswer = IDCANCEL;
    LoadText("[a [b]");
    EXPECT_TRUE(mHost.mStopRequested);
}

TEST_F(LoadTest, LabelsPointPastTheirStatement) {
    LoadText("[@start] [x]\n[@end]]");
    const std::string& s = mQuest->mScript;
    // The blank between the two statements is outside brackets and is not compiled, so the
    // position just past the label is where [x] opens. A jump to the label therefore goes on with
    // the next statement.
    EXPECT_EQ(mQuest->mLabels.at("@start"), static_cast<int>(s.find("[x]")));
    // After the label: its ']', the next ']' and the line marker's '['... stop at the first other character.
    EXPECT_EQ(mQuest->mLabels.at("@end"), static_cast<int>(s.find("[c_ln 3")));
}

// Position of the n-th occurrence of a text in the compiled script.
static int At(const std::string& script, const std::string& text, int n = 1) {
    size_t at = std::string::npos;
    // Starting one character past the last hit finds the next occurrence. A text that is absent
    // gives npos, which becomes -1.
    for (size_t from = 0; n-- > 0; from = at + 1) at = script.find(text, from);
    return static_cast<int>(at);
}

// Jumps are keyed by the position of the block word's first letter, just inside its bracket; the
// repeat form is the exception and is keyed by the bracket itself. Closing words of loops lead
// back to the opening word, so that its condition or count is worked again, and opening words lead
// to the end of the block for when it is skipped or done.
TEST_F(LoadTest, BlockWordsArePairedIntoJumps) {
    LoadText("[while a][if b][endif][endw][for x][endf][repeat][until c][expect m][ende][for_each m][endfe]"
             "[skip][ends][once][endo][3x][endx][sub][return][return ]");
    const std::string& s = mQuest->mScript;
    const auto& j = mQuest->mJumps;
    // Gives the position of the statement's closing bracket: [endw] has 6 characters, so the
    // result is 5 past its opening bracket.
    const auto after = [&](const std::string& statement) { return At(s, statement) + static_cast<int>(statement.size()) - 1; };
    EXPECT_EQ(j.at(At(s, "endw")), At(s, "while"));
    EXPECT_EQ(j.at(At(s, "while")), after("[endw]"));
    EXPECT_EQ(j.at(At(s, "if b")), after("[endif]"));
    EXPECT_EQ(j.at(At(s, "endf")), At(s, "for x"));
    EXPECT_EQ(j.at(At(s, "for x")), after("[endf]"));
    EXPECT_EQ(j.at(At(s, "until")), At(s, "repeat"));
    EXPECT_EQ(j.at(At(s, "expect")), after("[ende]"));
    EXPECT_EQ(j.at(At(s, "for_each")), after("[endfe]"));
    EXPECT_EQ(j.at(At(s, "skip")), after("[ends]"));
    // The once pair does not land on words: endo leads to the character right after once, and once
    // leads to the character before the bracket of endo.
    EXPECT_EQ(j.at(At(s, "endo")), At(s, "once") + 4);
    EXPECT_EQ(j.at(At(s, "once")), At(s, "endo") - 2);
    EXPECT_EQ(j.at(At(s, "[3x]")), after("[endx]"));
    EXPECT_EQ(j.at(At(s, "endx")), At(s, "[3x]"));
    // The last "return" before the next sub decides where the body ends (the blank keeps it a return).
    EXPECT_EQ(j.at(At(s, "sub")), At(s, "return", 2) + 6);
    EXPECT_TRUE(mBoxes.empty());
}

// A word counts as a block word where it opens its statement, so post endif needs no partner. A
// trailing blank matters as well: [skip ] opens no block and leaves ends alone, while [return ]
// still closes a sub.
TEST_F(LoadTest, UnpairedBlockWordsAreReported) {
    struct Case {
        const char* mText;
        std::vector<std::string> mReports;
    };
    const Case cases[] = {
        {"[endw]", {"'while ... endw' mismatch. Need more 'while's"}},
        {"[skip ][ends]", {"'skip ... ends' mismatch. Need more 'skip's"}},
        {"[while a][if b][once]", {"'while ... endw' mismatch. Need more 'endw's", "'if ... endif' mismatch. Need more 'endif's",
                                   "'once ... endo' mismatch. Need more 'endo's"}},
        {"[2x][3x][endx]", {"No nested '?x's allowed"}},
        {"[post endif][x endw]", {}},
        // A subroutine without "return" would end every pass that reaches it: reported once, at load.
        {"[sub][@a][sub][return]", {"'sub ... return' mismatch. Need more 'return's"}},
        {"[sub][return][post a][sub]", {"'sub ... return' mismatch. Need more 'return's"}},
        {"[sub][return][sub][return ]", {}},
    };
    for (const Case& c : cases) {
        // Boxes pile up over loads, so they are emptied before each case.
        mBoxes.clear();
        LoadText(c.mText);
        EXPECT_EQ(Texts(), c.mReports) << c.mText;
    }
}

// Block mismatches are found once the whole game script is compiled, after init.scr has run: each is blamed on the
// line of the word that shows it, in the box's caption, in its text and on the standard error stream.
TEST_F(LoadTest, UnpairedBlockWordsAreBlamedOnTheirOwnFileAndLine) {
    Write("init.scr", "[$a 1]\n[$b 2]\n[$c 3]\n[$d 4]\n");
    Write("part.scr", "text\n[endw]\n");
    Write("game.scr", "The game.\n[if a]\n[post b]\n#include \"part.scr\"\n[$e 5]\n");
    mHost.mEchoErrors = true;
    ::testing::internal::CaptureStderr();
    mQuest->LoadScene(nullptr, mFolder);
    const std::string echoed = ::testing::internal::GetCapturedStderr();
    const std::string game = mFolder + "game.scr", part = mFolder + "part.scr";
    const std::string ifText = "'if ... endif' mismatch. Need more 'endif's";
    const std::string endwText = "'while ... endw' mismatch. Need more 'while's";
    ASSERT_EQ(mBoxes.size(), 2u);
    // Reports come by kind of block, not by place: the endw in part.scr is told first although the
    // open if stands earlier in the compiled text.
    EXPECT_EQ(mBoxes[0].mText, endwText);
    EXPECT_EQ(mBoxes[0].mCaption, "Error on line 2 in " + part + " (t: 0.00)");
    EXPECT_EQ(mBoxes[0].mWhole, endwText + "\n\n" + part + ", line 2\n\nContinue?");
    EXPECT_EQ(mBoxes[1].mText, ifText);
    EXPECT_EQ(mBoxes[1].mCaption, "Error on line 2 in " + game + " (t: 0.00)");
    EXPECT_EQ(mBoxes[1].mWhole, ifText + "\n\n" + game + ", line 2\n\nContinue?");
    EXPECT_EQ(echoed, part + ", line 2: " + endwText + "\n" + game + ", line 2: " + ifText + "\n");
}

// While a scene loads, every fault on the standard error stream names the file and line where it is written: an
// expression that does not compile, the later making of a duplicate name, and (by the file alone) a script that is
// missing; the boxes keep their own words.
TEST_F(LoadTest, FaultsFoundWhileASceneLoadsNameWhereTheyAreWritten) {
    Write("local.scr", "[post l1]\n[post l2]\n[post l3]\n");
    // The host takes this path without its extension.
    mHost.mLocalScript = mFolder + "local";
    Write("init.scr", "[make box]\n[make_counter n]\n[let {x=(1+2))}]\n[make_list n]\n[make box]\n");
    mHost.mEchoErrors = true;
    ::testing::internal::CaptureStderr();
    mQuest->LoadScene(nullptr, mFolder);
    const std::string echoed = ::testing::internal::GetCapturedStderr();
    const std::string init = mFolder + "init.scr", game = mFolder + "game.scr";
    EXPECT_EQ(echoed, init + ", line 3: Stack underflow in function parametrizing\n" +
                          init + ", line 5: Duplicate names found: box\n" +
                          init + ", line 4: Duplicate names found: n\n" +
                          game + ": cannot be read\n");
    // Four lines on the stream but three boxes, because one box gathers all duplicate names.
    ASSERT_EQ(mBoxes.size(), 3u);
    EXPECT_EQ(mBoxes[0].mWhole, "Stack underflow in function parametrizing");
    EXPECT_EQ(mBoxes[0].mCaption, "TeSk error");
    EXPECT_EQ(mBoxes[1].mWhole, "box\nn\n");
    EXPECT_EQ(mBoxes[1].mCaption, "Duplicate names found:");
    EXPECT_EQ(mBoxes[2].mWhole, game);
    EXPECT_EQ(mBoxes[2].mCaption, "Error loading");
}

TEST_F(LoadTest, LoadErrorsNameTheFileBeingReadAndItsLine) {
    Write("inner.scr", "[ok]\n[open\n");
    LoadText("[a]\n#include \"inner.scr\"\n[b [c]\n");
    const std::string game = mFolder + "game.scr", inner = mFolder + "inner.scr";
    ASSERT_EQ(mBoxes.size(), 2u);
    EXPECT_EQ(mBoxes[0].mCaption, "Error in " + inner + " (t: 0.00)");
    EXPECT_EQ(mBoxes[0].mWhole, mBoxes[0].mText + "\n\n" + inner + ", line 2\n\nContinue?");
    EXPECT_EQ(mBoxes[1].mCaption, "Error in " + game + " (t: 0.00)");
    EXPECT_EQ(mBoxes[1].mWhole, mBoxes[1].mText + "\n\n" + game + ", line 3\n\nContinue?");
}

// The game evaluates them all the same; a tool warns of each at its file and line, and no box shows.
TEST_F(LoadTest, ExpressionFaultsAreWarnedOfAtTheirLine) {
    Write("inner.scr", "[set_timer t {2 +* 3}]\n");
    LoadText("[let {y = 1 +}]\n[if {x == 1}] [endif]\n#include \"inner.scr\"\n[set_counter c {x = (1 + }]\n");
    const std::string game = mFolder + "game.scr", inner = mFolder + "inner.scr";
    const std::vector<std::string> expected = {
        game + ", line 1: {y = 1 +}: an operator lacks an operand, and the evaluator takes 0 for it",
        inner + ", line 1: {2 +* 3}: '+*' is no variable, timer, counter, property, list or macro",
        game + ", line 4: {x = (1 + }: a ')' is missing: a '(' is never closed",
        game + ", line 4: {x = (1 + }: an operator lacks an operand, and the evaluator takes 0 for it",
    };
    EXPECT_EQ(mHost.mWarnings, expected);
    EXPECT_TRUE(mBoxes.empty());
}

// A warning whose words change every pass (a name filled in anew) is told for a few of its texts and then no more,
// so what the scene keeps of it stays bounded however long it runs; fixed words are told once each, as always, and
// a script read anew is told again.
TEST_F(LoadTest, AWarningWhoseWordsChangeIsToldAFewTimesAtItsPlace) {
    const std::string script = "[let {k = k + 1}]\n[post h_{k} extra words]\n[post hello extra]\n";
    LoadText(script);
    for (int pass = 0; pass < 200; ++pass) mQuest->Process();
    const std::string game = mFolder + "game.scr";
    const auto toldAt = [this](const std::string& place) {
        return static_cast<std::size_t>(
            std::count_if(mHost.mWarnings.begin(), mHost.mWarnings.end(),
                          [&place](const std::string& line) { return line.rfind(place, 0) == 0; }));
    };
    EXPECT_EQ(toldAt(game + ", line 2: "), ToldOnce<std::string>::kTextsPerPlace);
    EXPECT_EQ(mHost.mWarnings.front(),
              game + ", line 2: Warning: 'post' ignores the words from 'extra' on: [post h_01 extra words]");
    EXPECT_EQ(toldAt(game + ", line 3: "), 1u);
    mHost.mWarnings.clear();
    LoadText(script);
    mQuest->Process();
    EXPECT_EQ(mHost.mWarnings.size(), 2u);
    EXPECT_TRUE(mBoxes.empty());
}

// Lines before the first heading go under the empty name. Blank lines and text after a heading are
// dropped, indentation is kept, and a heading with no lines makes no entry. A heading without its
// closing bracket is ordinary text of the section before it.
TEST_F(LoadTest, DialogsInfoSectionsCollectTheirLines) {
    Write("dialogs.info", "intro line\n\n[dialog first] ignored\nhello\n  there\n[dialog empty]\n[dialog second]\nbye\n"
                          "[dialog unclosed\n");
    mQuest->LoadDialogsInfo(mFolder + "dialogs.info");
    const std::map<std::string, std::string> expected = {
        {"", "intro line\n\r"}, {"first", "hello\n\r  there\n\r"}, {"second", "bye\n\r[dialog unclosed\n\r"}};
    EXPECT_EQ(mQuest->mDialogs, expected);
}

TEST_F(LoadTest, DuplicateNamesAcrossObjectsCountersAndListsShowOneBox) {
    mQuest->MakeObject("", "box", false, false);
    mQuest->mCounters[1].mName = "box";
    mQuest->mCounters[2].mName = "coins";
    // The counts include the null entry in slot 0, so two counters, like two lists, need a count
    // of 3.
    mQuest->mCounterCount = 3;
    mQuest->mLists[1].mName = "coins";
    mQuest->mLists[2].mName = "apples";
    mQuest->mListCount = 3;
    mQuest->CheckDuplicateNames();
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0].mCaption, "Duplicate names found:");
    // The names clash across kinds, box as object and counter, coins as counter and list; apples
    // is used once and stays out.
    EXPECT_EQ(mBoxes[0].mText, "box\ncoins\n");
}

TEST_F(LoadTest, SceneLoadsItsFilesInOrderAndRunsEachOnce) {
    Write("common/local.scr", "[$order local]");
    mHost.mLocalScript = mFolder + "common/local";
    Write("init.scr", "[$order init][$init yes]");
    Write("local.scr", "[$order {local}]");
    Write("game.scr", "[$order game]");
    Write("dialogs.info", "[dialog d]\ntext\n");
    mQuest->mNotes.insert("stale");
    EXPECT_TRUE(mQuest->LoadScene(nullptr, mFolder));
    EXPECT_TRUE(mBoxes.empty());
    // The last script to run sets $order. The compiled braces mark the value as coming from the
    // scene's own local.scr, which therefore ran after init.scr, and game.scr was loaded without
    // being run.
    EXPECT_EQ(mQuest->mStrings[static_cast<size_t>(mQuest->FindStringQuiet("$order"))].mText, "{local ; }");
    EXPECT_GE(mQuest->FindStringQuiet("$init"), 1);
    EXPECT_EQ(mQuest->mScript.find("[$order game]") != std::string::npos, true);
    // Without a parent the notes start empty, so the stale one is gone.
    EXPECT_TRUE(mQuest->mNotes.empty());
    EXPECT_EQ(mQuest->mDialogs.size(), 1u);
    EXPECT_EQ(mQuest->mCursorLetter, 'l');
    EXPECT_TRUE(mQuest->mLoaded);
}

TEST_F(LoadTest, SceneWithParentCopiesItsNotes) {
    Write("init.scr", "");
    Write("game.scr", "");
    Quest parent(nullptr, 0, &mHost);
    parent.mNotes = {"a", "b"};
    EXPECT_TRUE(mQuest->LoadScene(&parent, mFolder));
    EXPECT_EQ(mQuest->mNotes, parent.mNotes);
    EXPECT_EQ(mQuest->mParentQuest, &parent);
    // Notes are copied while loading: one added to the parent later does not reach the child,
    // which keeps its two.
    parent.mNotes.insert("c");
    EXPECT_EQ(mQuest->mNotes.size(), 2u);
}

TEST_F(LoadTest, SceneWithoutGameScriptDoesNotLoad) {
    Write("init.scr", "");
    // A missing game.scr makes the load fail, and the box is the one sign of why.
    EXPECT_FALSE(mQuest->LoadScene(nullptr, mFolder));
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0].mCaption, "Error loading");
}

// The ceiling on a script holds for the text read as for the text compiled, includes sharing it, and for dialogs.info: a file past what is
// left of it is read one byte further and no more, cut after its last whole line within it, and the cut is told once.
// Commentary compiles to line markers alone, so without that only the reading would see the whole of such a file.
TEST_F(LoadTest, ScriptsAreReadOnlyUpToTheCeiling) {
    // Passes each read on to the real host and remembers the largest result, which shows how much
    // was taken from disk before the script was cut. Both ways of reading are covered, plain and
    // scrambled.
    struct CountingHost : StandaloneQuestHost {
        size_t mLargestRead = 0;
        bool ReadSceneFileUpTo(const std::string& path, std::string& out, size_t limit) override {
            const bool read = StandaloneQuestHost::ReadSceneFileUpTo(path, out, limit);
            mLargestRead = std::max(mLargestRead, out.size());
            return read;
        }
        bool ReadScrambledSceneFile(const std::string& path, std::string& out, size_t limit) override {
            const bool read = StandaloneQuestHost::ReadScrambledSceneFile(path, out, limit);
            mLargestRead = std::max(mLargestRead, out.size());
            return read;
        }
    } host;
    // Declared after the host it points to, so it is destroyed first.
    Quest quest(nullptr, 0, &host);
    quest.ResetScene();
    quest.mSceneFolder = mFolder;
    const size_t limit = 64 * 1024;
    quest.mScriptByteLimit = limit;
    std::string big = "[post first]\n";
    while (big.size() < 4 * limit) big += std::string(2000, '-') + "\n";
    big += "[post last]\n";
    Write("big.scr", big);
    std::vector<uint8_t> scrambled(big.begin(), big.end());
    ScrambleBytes(scrambled);
    Write("twin.scx", std::string(scrambled.begin(), scrambled.end()));
    // This script takes 16431 of the 65536 bytes, which leaves 49105 for big.scr; the include is
    // therefore read up to 49106 bytes.
    const std::string quarter = "[post before]\n" + std::string(limit / 4, '-') + "\n#include \"big.scr\"\n[post after]\n";
    Write("quarter.scr", quarter);
    const struct {
        const char* file;
        size_t read;  // what the largest read takes
    } cases[] = {{"big.scr", limit + 1}, {"twin.scr", limit + 1}, {"quarter.scr", limit - quarter.size() + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        mBoxes.clear();
        host.mLargestRead = 0;
        quest.LoadScript(mFolder + c.file);
        EXPECT_EQ(host.mLargestRead, c.read);
        EXPECT_EQ(Texts(), std::vector<std::string>{"The script grows beyond 65536 bytes with its includes; the rest "
                                                    "is left out"});
        EXPECT_NE(quest.mScript.find("[post first]"), std::string::npos);
        EXPECT_EQ(quest.mScript.find("[post last]"), std::string::npos);
        // In the quarter case the include uses up what is left, so the statement after it is lost
        // as well.
        EXPECT_EQ(quest.mScript.find("[post after]"), std::string::npos);
        // The scrambled twin is decoded in memory and leaves no plain file behind.
        EXPECT_FALSE(Exists("twin.scr"));
    }
    // dialogs.info is read to the same ceiling; its cut is told at the first line left out.
    std::string info = "[dialog first]\nhello\n";
    while (info.size() < 2 * limit) info += std::string(999, '-') + "\n";
    info += "[dialog last]\nbye\n";
    Write("dialogs.info", info);
    mBoxes.clear();
    host.mLargestRead = 0;
    quest.LoadDialogsInfo(mFolder + "dialogs.info");
    EXPECT_EQ(host.mLargestRead, limit + 1);
    const long kept = std::count(info.begin(), info.begin() + long(info.rfind('\n', limit - 1)), '\n') + 1;
    ASSERT_EQ(Texts(), std::vector<std::string>{"The file grows beyond 65536 bytes; the rest is left out"});
    EXPECT_NE(mBoxes[0].mWhole.find("dialogs.info, line " + std::to_string(kept + 1)), std::string::npos);
    EXPECT_EQ(quest.mDialogs.count("first"), 1u);
    EXPECT_EQ(quest.mDialogs.count("last"), 0u);
    // Under the ceiling nothing changes.
    mBoxes.clear();
    // Eight times the old limit holds quarter.scr together with big.scr, which is a little over
    // four times that limit.
    quest.mScriptByteLimit = 8 * limit;
    quest.LoadScript(mFolder + "quarter.scr");
    quest.LoadDialogsInfo(mFolder + "dialogs.info");
    EXPECT_TRUE(mBoxes.empty());
    EXPECT_NE(quest.mScript.find("[post after]"), std::string::npos);
    EXPECT_EQ(quest.mDialogs.count("last"), 1u);
}

TEST_F(LoadTest, ScrambledTwinIsReadInMemoryAndThePlainFileWins) {
    // The include asks for part.scr, which exists just as a scrambled twin, so the fallback has to
    // work for included files too.
    const std::string plain = "[$from twin]\n#include \"part.scr\"\n";
    std::vector<uint8_t> bytes(plain.begin(), plain.end());
    ScrambleBytes(bytes);
    Write("init.scx", std::string(bytes.begin(), bytes.end()));
    std::vector<uint8_t> part = {'[', '$', 'p', ' ', '1', ']'};
    ScrambleBytes(part);
    Write("part.scx", std::string(part.begin(), part.end()));
    Write("game.scr", "");
    // These bytes were not scrambled, so reading them would not give a valid script; the empty
    // game.scr beside them must be taken instead.
    Write("game.scx", "not read");
    EXPECT_TRUE(mQuest->LoadScene(nullptr, mFolder));
    EXPECT_TRUE(mBoxes.empty());
    EXPECT_EQ(mQuest->mStrings[static_cast<size_t>(mQuest->FindStringQuiet("$from"))].mText, "twin");
    EXPECT_EQ(mQuest->mStrings[static_cast<size_t>(mQuest->FindStringQuiet("$p"))].mText, "1");
    EXPECT_FALSE(Exists("init.scr"));
    EXPECT_FALSE(Exists("part.scr"));
}

} // namespace VellTest
