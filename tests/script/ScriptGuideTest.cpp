// The scene authors' guide (docs/scripting.md and the mini-game pages in docs/minigames/) names every command the
// interpreter knows, so it cannot fall behind as commands are added; and a scene written from the guide alone runs
// without a single script error.
#include "game/script/QuestCommands.h"
#include "game/script/SceneRun.h"
#include "tests/ReadText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string GuideText() {
    const fs::path docs(VELL_DOCS_DIR);
    std::string text = VellTest::ReadText(docs / "scripting.md");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(docs / "minigames", ec))
        if (entry.path().extension() == ".md") text += VellTest::ReadText(entry.path());
    return text;
}

TEST(ScriptGuide, NamesEveryCommandOfTheTable) {
    const std::string guide = GuideText();
    ASSERT_FALSE(guide.empty()) << "no guide under " << VELL_DOCS_DIR;
    const Vell::QuestCommandTable& table = Vell::QuestCommands();
    std::vector<std::string> missing;
    for (int i = 0; i < table.Size(); ++i) {
        const std::string keyword(table.Row(i).mKeyword);
        if (guide.find("`" + keyword + "`") == std::string::npos) missing.push_back(keyword);
    }
    std::string list;
    for (const std::string& keyword : missing) list += " " + keyword;
    EXPECT_TRUE(missing.empty()) << missing.size() << " commands are not in the guide:" << list;
}

TEST(ScriptGuide, ASceneWrittenFromTheGuideRunsWithoutErrors) {
    const std::string folder = std::string(VELL_TEST_DATA_DIR) + "/script/guide/";
    std::ostringstream out, err;
    ASSERT_EQ(Vell::RunSceneTranscript({folder, "--updates", "20"}, out, err), 0) << err.str();
    const std::string transcript = out.str();
    EXPECT_EQ(transcript.find("error:"), std::string::npos) << transcript;
    for (const char* line : {"note coins_seen_4", "save tick_seen_03", "message timer_done", "note placed",
                             "note bag_checked"})
        EXPECT_NE(transcript.find(line), std::string::npos) << line;
}

} // namespace
