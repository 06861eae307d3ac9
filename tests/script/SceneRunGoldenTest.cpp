// Golden transcripts of the scene runner over the fixture scene folders in tests/data/script. Each folder holds
// the runner's arguments in "args" and its transcript, with the exit code last, in "expected.txt". With
// VELL_UPDATE_GOLDEN set the transcripts are written instead of compared.
#include "game/script/SceneRun.h"
#include "tests/ReadText.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string Transcript(const std::string& name) {
    const std::string folder = std::string(VELL_TEST_DATA_DIR "/script/") + name + "/";
    std::vector<std::string> args = {folder};
    std::istringstream words(VellTest::ReadText(folder + "args"));
    for (std::string word; words >> word;) args.push_back(word);
    // The errors go to their own stream; here they take their place among the updates.
    std::ostringstream out;
    const int code = Vell::RunSceneTranscript(args, out, out);
    std::string text = out.str() + "exit " + std::to_string(code) + "\n";
    for (size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "SCENE/");
    return text;
}

class SceneRunGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(SceneRunGolden, TranscriptMatches) {
    const std::string name = GetParam();
    const std::filesystem::path expected = std::filesystem::path(VELL_TEST_DATA_DIR) / "script" / name / "expected.txt";
    const std::string actual = Transcript(name);
    if (std::getenv("VELL_UPDATE_GOLDEN")) {
        std::ofstream(expected, std::ios::binary) << actual;
        GTEST_SKIP() << "written " << expected;
    }
    EXPECT_EQ(actual, VellTest::ReadText(expected));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SceneRunGolden, ::testing::Values("basics", "twin", "errors", "nogame", "cmd_flow", "cmd_state", "missing", "warnings"));

TEST(SceneRun, BadArgumentsGiveUsage) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"folder"}, {"folder", "--updates", "x"}, {"folder", "--updates", "1", "--post", "nocolon"},
             {"folder", "--updates", "1", "--post", "1:"}, {"folder", "--updates", "1", "--bogus"}}) {
        std::ostringstream out, err;
        EXPECT_EQ(Vell::RunSceneTranscript(args, out, err), 2);
        EXPECT_NE(err.str().find("usage: scriptrun"), std::string::npos);
        EXPECT_TRUE(out.str().empty());
    }
}

} // namespace
