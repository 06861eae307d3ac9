// The scene authors' guide (docs/scripting.md and the mini-game pages in docs/minigames/) names every command the
// interpreter knows, so it cannot fall behind as commands are added; and a scene written from the guide alone runs
// without a single script error.
#include "game/script/QuestCommands.h"
#include "game/script/SceneRun.h"
#include "tests/ReadText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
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

// The guide's example scenes: a line "*Example `NAME`, FILE:*" and the indented block after it. FILE is init.scr or
// game.scr of the example's scene, or a file of the game folder (a comic).
std::map<std::string, std::map<std::string, std::string>> GuideExamples(const std::string& guide) {
    std::map<std::string, std::map<std::string, std::string>> examples;
    std::istringstream lines(guide);
    std::string line, *block = nullptr;
    const std::string mark = "*Example `";
    while (std::getline(lines, line)) {
        if (line.rfind(mark, 0) == 0) {
            const size_t nameEnd = line.find('`', mark.size());
            const size_t fileStart = line.find(", ", nameEnd), fileEnd = line.rfind(":*");
            if (nameEnd == std::string::npos || fileStart == std::string::npos || fileEnd == std::string::npos) {
                ADD_FAILURE() << "a malformed example line: " << line;
                continue;
            }
            block = &examples[line.substr(mark.size(), nameEnd - mark.size())]
                             [line.substr(fileStart + 2, fileEnd - fileStart - 2)];
        } else if (block && line.rfind("    ", 0) == 0) {
            *block += line.substr(4) + "\n";
        } else if (block && !line.empty() && !block->empty()) {
            block = nullptr;
        }
    }
    return examples;
}

// Every example scene of the guide, written into a copy of the test room's game folder (its pictures beside the
// scripts), runs through the scene runner without an error.
TEST(ScriptGuide, EveryExampleSceneRunsWithoutErrors) {
    const auto examples = GuideExamples(GuideText());
    for (const char* expected : {"item", "fade", "comic"}) EXPECT_EQ(examples.count(expected), 1u) << expected;
    std::random_device rd;
    const fs::path game = fs::temp_directory_path() / ("vell_guide_examples_" + std::to_string(rd()));
    fs::copy(fs::path(VELL_TEST_DATA_DIR) / "tools" / "room", game, fs::copy_options::recursive);
    const fs::path pictures = game / "scenes" / "attic";
    const fs::path old = fs::current_path();
    fs::current_path(game);
    for (const auto& [name, files] : examples) {
        const fs::path scene = game / "scenes" / ("guide_" + name);
        fs::create_directories(scene);
        for (const auto& entry : fs::directory_iterator(pictures))
            if (entry.path().extension() == ".png") fs::copy_file(entry.path(), scene / entry.path().filename());
        for (const auto& [file, text] : files) {
            const fs::path path = file.find('/') == std::string::npos ? scene / file : game / file;
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << text;
        }
        std::ostringstream out, err;
        EXPECT_EQ(Vell::RunSceneTranscript({"scenes/guide_" + name + "/", "--updates", "300"}, out, err), 0)
            << name << ":\n" << err.str();
        EXPECT_EQ(err.str(), "") << name;
    }
    fs::current_path(old);
    std::error_code ec;
    fs::remove_all(game, ec);
}

} // namespace
