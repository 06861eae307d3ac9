// The game application's configuration: "properties/config.xml" and "properties/local.xml", each read in its plain
// form or from its scrambled twin. Twins are unscrambled in memory and parsed from there; no plain copy is ever
// written, so an install can be read-only and an updated twin is never shadowed by a stale copy.
#include "engine/foundation/Common.h"
#include "engine/foundation/XMLParser.h"
#include "engine/platform/MessageBox.h"
#include "game/scene/GameApp.h"
#include "game/scene/Scramble.h"

#include <memory>

namespace Vell {

namespace {

constexpr char kConfigFile[] = "properties/config.xml";
constexpr char kLocalFile[] = "properties/local.xml";

} // namespace

bool GameApp::ExtractConfigData() { return mConfigParser && Vell::ExtractConfigData(*mConfigParser, mConfig); }

bool GameApp::ExtractLocalData() { return mConfigParser && Vell::ExtractLocalData(*mConfigParser, mConfig); }

// Reads one configuration file through a fresh parser with the given extraction. On failure the game stops: the
// shutdown flag is set and the error shown; values read before the fault stay.
static bool ReadConfigFile(GameApp& app, const char* fileName, bool (GameApp::*extract)(), const char* startLog,
                           const char* endLog) {
    std::vector<uint8_t> bytes;
    std::string used;
    if (!ReadPlainOrTwin(fileName, bytes, &app, &used)) {
        // A missing twin is a load failure, never an empty file that would run the game on zero values.
        if (!used.empty()) app.PopupError(StrFormat("Can't read file \"%s\"", used.c_str()));
        app.mShutdown = true;
        const std::string error = "Unable to open file " + (used.empty() ? std::string(fileName) : used);
        app.MsgBox(StrFormat("Couldn't open %s. Error returned:\n\"%s\"", fileName, error.c_str()), "Error",
                   MB_OK | MB_ICONERROR);
        return false;
    }
    XMLParser parser;
    parser.OpenBuffer(used, std::move(bytes));
    app.mConfigParser = &parser;
    app.LogLine(startLog);
    const bool ok = (app.*extract)();
    app.LogLine(endLog);
    app.mConfigParser = nullptr;
    if (!ok) {
        app.mShutdown = true;
        app.MsgBox(StrFormat("Couldn't open %s. Error returned:\n\"%s\" (line %d)", fileName,
                             parser.GetErrorText().c_str(), parser.GetCurrentLineNum()),
                   "Error", MB_OK | MB_ICONERROR);
    }
    return ok;
}

bool GameApp::LoadConfig() {
    if (!ReadConfigFile(*this, kConfigFile, &GameApp::ExtractConfigData, "Extracting XML data", "XML data extracted"))
        return false;
    if (!ReadConfigFile(*this, kLocalFile, &GameApp::ExtractLocalData, "XML local data extracting",
                        "XML local data extracted"))
        return false;
    if (mConfig.mEntry.empty()) {
        mShutdown = true;
        MsgBox(StrFormat("Couldn't open %s. Error returned:\n\"No entry scene (Common/Entry)\"", kConfigFile), "Error",
               MB_OK | MB_ICONERROR);
        return false;
    }
    mConfig.mWarnings.clear();
    ValidateConfig(mConfig);
    for (const std::string& warning : mConfig.mWarnings) LogLine(warning);

    // The values the script and the scenes read by name.
    for (int i = 0; i < kInvSlots; ++i)
        mInvSlots[static_cast<size_t>(i)] = {mConfig.mInvSlots[static_cast<size_t>(i)].mX,
                                             mConfig.mInvSlots[static_cast<size_t>(i)].mY};
    if (mConfig.mDebugKeysOff) mDebugKeysEnabled = false;

    LoadPlayers();
    return true;
}

} // namespace Vell
