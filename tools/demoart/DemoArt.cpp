/*
 * Writes generated pictures and sounds into a data folder as PNG and WAV files, and keeps the
 * table of makers that draw the rooms. Register objects fill that table during static
 * initialization, and RunRegistered later calls each maker with the data root. The button and pad
 * helpers draw on a Canvas and finish through Save. Save and SaveSound share one failure flag, so
 * a write that fails does not stop the ones after it and Failed gives the result for the whole
 * run.
 */
#include "tools/demoart/DemoArt.h"

#include "engine/audio/SoundFiles.h"
#include "engine/platform/FileSystem.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

namespace DemoArt {

namespace {

// Set by Save and SaveSound and never cleared, so one failed write marks the whole run.
bool gFailed = false;

// By room name, so the rooms run in the same order on every machine whatever the link order.
std::map<std::string, Maker>& Registry() {
    // Local to the function so that it is built on first use: Register constructors in other
    // source files may run before this file's own globals are initialized.
    static std::map<std::string, Maker> registry;
    return registry;
}

} // namespace

void Save(const std::string& root, const std::string& name, const Canvas& canvas) {
    const std::string path = root + "/" + name + ".png";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!Vell::ImageLib::WritePNGImage(path, canvas.mImage)) {
        std::fprintf(stderr, "makedemodata: cannot write %s\n", path.c_str());
        gFailed = true;
    }
}

void SaveSound(const std::string& root, const std::string& name, double seconds,
               const std::function<double(double, Noise&)>& wave) {
    Vell::PcmFormat format;  // 22050 Hz, mono, 16 bits
    const int count = int(seconds * format.mRate);
    std::vector<uint8_t> pcm(size_t(count) * 2);
    // A fresh source for each call, so a sound's bytes do not depend on which sounds were written
    // before it.
    Noise noise;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / format.mRate;
        // The gain rises from 0 to 1 over the first 1/50 second and falls likewise at the end: at
        // t = 0.005 it is 0.25. A sound shorter than 0.04 seconds never reaches full level.
        const double fade = std::min(1.0, std::min(t, seconds - t) * 50.0);  // no clicks at the ends
        // Clamping before scaling keeps v within -20000 to 20000, which fits a signed 16-bit
        // sample whatever the wave returns.
        const int v = int(std::lround(std::clamp(wave(t, noise) * fade, -1.0, 1.0) * 20000.0));
        // Low byte first, as WAV data needs: v = -2 is stored as FE FF.
        pcm[size_t(i) * 2] = uint8_t(v & 0xFF);
        pcm[size_t(i) * 2 + 1] = uint8_t((v >> 8) & 0xFF);
    }
    const std::vector<uint8_t> file = Vell::BuildPlainWave(format, pcm.data(), uint32_t(pcm.size()));
    const std::string path = root + "/" + name + ".wav";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!Vell::FileSystem::WriteFileAtomic(path, file.data(), file.size())) {
        std::fprintf(stderr, "makedemodata: cannot write %s\n", path.c_str());
        gFailed = true;
    }
}

bool Failed() { return gFailed; }

void SavePad(const std::string& root, const std::string& scene) {
    Canvas pad(24, 24, Palette::kPaper);
    pad.Frame(0, 0, 24, 24, 2, Palette::kInk);
    Save(root, "scenes/" + scene + "/pad", pad);
}

void SaveWordButton(const std::string& root, const std::string& name, const std::string& word, uint32_t face,
                    uint32_t ink) {
    // Leaves 16 pixels on either side of the word, matching the x of 16 given to Letters: two
    // characters take 33 pixels, so the button is 65 wide.
    const int w = LettersWidth(word, 3) + 32;
    Canvas b(w, 44, Palette::kBarEdge);
    b.Rect(3, 3, w - 6, 38, face);
    Letters(b, 16, 12, word, 3, ink);
    Save(root, "scenes/" + name, b);
}

void Letters(Canvas& c, int x, int y, const std::string& text, int scale, uint32_t colour) {
    // Each glyph: seven rows of five columns, '#' set.
    static const std::map<char, const char*> kGlyphs = {
        {'A', ".###.#...##...#######...##...##...#"}, {'B', "####.#...##...#####.#...##...#####."},
        {'C', ".#####....#....#....#....#.....####"}, {'D', "####.#...##...##...##...##...#####."},
        {'E', "######....#....####.#....#....#####"}, {'F', "######....#....####.#....#....#...."},
        {'G', ".#####....#....#..###...##...#.###."}, {'H', "#...##...##...#######...##...##...#"},
        {'I', ".###...#....#....#....#....#...###."}, {'J', "..###...#....#....#....#.#..#..##.."},
        {'K', "#...##..#.#.#..##...#.#..#..#.#...#"}, {'L', "#....#....#....#....#....#....#####"},
        {'M', "#...###.###.#.##...##...##...##...#"}, {'N', "#...###..##.#.##..###...##...##...#"},
        {'O', ".###.#...##...##...##...##...#.###."}, {'P', "####.#...##...#####.#....#....#...."},
        {'Q', ".###.#...##...##...##.#.##..#..##.#"}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
        {'S', ".#####....#.....###.....#....#####."}, {'T', "#####..#....#....#....#....#....#.."},
        {'U', "#...##...##...##...##...##...#.###."}, {'V', "#...##...##...##...##...#.#.#...#.."},
        {'W', "#...##...##...##.#.##.#.##.#.#.#.#."}, {'X', "#...##...#.#.#...#...#.#.#...##...#"},
        {'Y', "#...##...#.#.#...#....#....#....#.."}, {'Z', "#####....#...#...#...#...#....#####"},
        {'!', "..#....#....#....#....#.........#.."}, {'?', ".###.#...#....#...#...#.........#.."},
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto glyph = kGlyphs.find(text[i]);
        if (glyph == kGlyphs.end()) continue;
        const std::string rows = glyph->second;
        // The string holds the rows end to end, so k = 7 is column 2 of row 1. The position comes
        // from i, which also counts skipped characters, and each cell is six columns wide to leave
        // one blank between letters.
        for (size_t k = 0; k < rows.size() && k < 35; ++k)
            if (rows[k] == '#')
                c.Rect(x + int(i) * 6 * scale + int(k % 5) * scale, y + int(k / 5) * scale, scale, scale, colour);
    }
}

// Registering the same room name again replaces the earlier maker.
Register::Register(const char* room, Maker maker) { Registry()[room] = maker; }

void RunRegistered(const std::string& root) {
    for (const auto& [room, maker] : Registry()) maker(root);
}

} // namespace DemoArt
