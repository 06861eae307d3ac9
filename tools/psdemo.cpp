// psdemo EFFECT.xml --steps N --out DIR [--seed S]: runs a particle effect at the centre of an 800 x 600 black
// screen for N updates of 10 ms and writes each frame as DIR/frameNNNN.png. Sprites load from the disk or from
// "main.pak" in the current folder, by the names the effect gives.
#include "engine/foundation/PakInterface.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/ParticleFile.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ParticleKestrunAPI.h"
#include "engine/graphics/ParticleRandom.h"
#include "tools/ToolArgs.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

class FileHost : public Vell::ParticleHost {
public:
    // Existence is tested by opening, through the same layer that serves the registered archive,
    // so an entry in main.pak counts as well as a file on the disk.
    bool FileExists(const std::string& path) override {
        Vell::PakFile* file = Vell::PakOpen(path.c_str(), "rb");
        if (file) Vell::PakClose(file);
        return file != nullptr;
    }
    std::unique_ptr<Vell::Image> LoadImageFile(const std::string& path) override {
        Vell::ImageLib::ImagePtr decoded = Vell::ImageLib::LoadImageFile(path);
        if (!decoded) return nullptr;
        auto image = std::make_unique<Vell::MemoryImage>();
        if (!image->SetPixels(decoded->GetBits(), decoded->GetWidth(), decoded->GetHeight(), true)) return nullptr;
        image->mFilePath = path;
        return image;
    }
    std::vector<uint32_t> LoadImagePixels(const std::string& path, int& width, int& height) override {
        Vell::ImageLib::ImagePtr decoded = Vell::ImageLib::LoadImageFile(path);
        // On failure the result is empty and width and height keep the caller's values, so the
        // caller has to test the vector first.
        if (!decoded || !decoded->GetBits()) return {};
        width = decoded->GetWidth();
        height = decoded->GetHeight();
        const uint32_t* bits = decoded->GetBits();
        // The pixels are copied because the decoded image is freed on return. The cast makes the
        // product a size_t, so it cannot overflow an int.
        return std::vector<uint32_t>(bits, bits + static_cast<size_t>(width) * height);
    }
    void ShowMessage(const std::string& text, const std::string& caption) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
};

bool WriteFrame(Vell::MemoryImage& screen, const std::string& path) {
    Vell::ImageLib::Image frame;
    if (!frame.Allocate(screen.GetWidth(), screen.GetHeight())) return false;
    const uint32_t* pixels = screen.GetPixels();
    const size_t count = screen.GetPixelCount();
    // Forces each pixel opaque, so that the PNG shows what is on the screen whatever alpha drawing
    // left there: 0x00102030 becomes 0xFF102030.
    for (size_t i = 0; i < count; ++i) frame.GetBits()[i] = pixels[i] | 0xFF000000u;
    return Vell::ImageLib::WritePNGImage(path, frame);
}

int Usage(std::FILE* out = stderr) {
    std::fprintf(out, "usage: psdemo EFFECT.xml --steps N --out DIR [--seed S]\n");
    return out == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    if (ToolArgs::AsksForHelp(argc, argv)) return Usage(stdout);
    std::string effect, outDir;
    long steps = -1;
    unsigned long seed = 1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option given last has no value, so it fails its own test and, as it starts with "--",
        // the file name test too, and ends in the usage text. So does a second plain argument,
        // because effect is already set.
        bool hasValue = i + 1 < argc;
        if (arg == "--steps" && hasValue) steps = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--out" && hasValue) outDir = argv[++i];
        else if (arg == "--seed" && hasValue) seed = std::strtoul(argv[++i], nullptr, 10);
        else if (effect.empty() && arg.rfind("--", 0) != 0) effect = arg;
        else return Usage();
    }
    // A missing --steps leaves -1 and is refused here. Zero is accepted: the effect is loaded and
    // no frame is written.
    if (effect.empty() || outDir.empty() || steps < 0 || steps > 1000000) return Usage();

    // Has to come before the effect loads, so that its sprites can be found in the archive. The
    // result is ignored because the sprites may just as well lie on the disk.
    Vell::FindSharedPakInterface()->RegisterArchive("main.pak");
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "psdemo: cannot make %s: %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }

    // Seeding comes before loading and updating, so the random numbers either of them draws follow
    // from the seed.
    Vell::SeedParticleRandom(static_cast<uint32_t>(seed));
    // The order of these locals matters: each is handed a pointer to an earlier one, and
    // destruction runs backwards, so the system goes first and the host and screen outlast their
    // users.
    FileHost host;
    Vell::MemoryImage screen;
    if (!screen.Create(kScreenWidth, kScreenHeight)) return 1;
    Vell::Graphics graphics(&screen);
    Vell::GraphicsParticleTarget target(&graphics);
    Vell::ParticleKestrunAPI api(&host);
    std::string error;
    std::unique_ptr<Vell::ParticleSystem> system = Vell::LoadParticleFile(effect, &api, &error);
    if (!system) {
        std::fprintf(stderr, "psdemo: %s: %s\n", effect.c_str(), error.c_str());
        return 1;
    }
    system->SetPosition(kScreenWidth / 2.0f, kScreenHeight / 2.0f);
    // As a scene draws its effects: image colourising on, so the particle colours apply.
    graphics.SetColorizeImages(true);
    api.SetGraphics(&target);

    for (long step = 0; step < steps; ++step) {
        // One unit of time is one update of 10 ms. The update comes before the drawing, so
        // frame0000.png shows the effect after its first update, not its starting state.
        system->Update(1.0f);
        uint32_t* pixels = screen.GetPixels();
        // Wipes the previous frame to opaque black; without this the particles would leave trails.
        // The pixels are written directly, so the image is told of the change before the effect
        // draws on it.
        std::fill(pixels, pixels + screen.GetPixelCount(), 0xFF000000u);
        screen.MarkPixelsChanged();
        system->Draw(&api);
        char name[32];
        // Four digits are a minimum: step 7 gives frame0007.png and step 12345 gives
        // frame12345.png. The step limit keeps the longest name at 15 characters, well within the
        // buffer.
        std::snprintf(name, sizeof name, "frame%04ld.png", step);
        const std::string path = (std::filesystem::path(outDir) / name).string();
        if (!WriteFrame(screen, path)) {
            std::fprintf(stderr, "psdemo: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
