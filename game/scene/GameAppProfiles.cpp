// The game application's per-user files: the player list, each player's save and the options file, all in the
// application-data folder and all written through the application's atomic file write, so that a crash or a full
// disk mid-write leaves the old file whole. A player's save is the one thing the player cannot get back.
#include "engine/foundation/Buffer.h"
#include "engine/foundation/Common.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/TextEncoding.h"
#include "engine/widgets/EditWidget.h"
#include "game/scene/GameApp.h"
#include "game/scene/GameProfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace Vell {

namespace {

std::string WriteFailureReason(int error) { return error ? std::strerror(error) : "the file could not be written"; }

} // namespace

std::string GameApp::AppDataPath(const std::string& name) const {
    std::string folder = mAppDataFolder.empty() ? GetAppDataFolder() : mAppDataFolder;
    // A folder that could not be made (a file in its place, a parent that cannot be written) is still where the
    // profile belongs: it is never looked for in the current folder, the installation's. Reading there fails as on
    // a first run, and writing fails with its reason, to be told.
    if (folder.empty()) {
        const std::string wanted = FileSystem::UserFolderPath(FileSystem::UserFolder::Data, mCompanyName, mProductName);
        if (!wanted.empty()) folder = wanted + "/";
    }
    return folder + name;
}

std::string GameApp::ProfileFolderName() const { return Vell::ProfileFolderName(mCurrentPlayer); }

std::string GameApp::SaveFilePath() const {
    return AppDataPath(std::string(kPlayersFolder) + ProfileFolderName() + "/" + kSaveFile);
}

std::string GameApp::SaveFileToRead() {
    const std::string path = SaveFilePath();
    if (FileExists(path)) return path;
    // A player whose name has letters outside ASCII kept the save, before folder names were UTF-8, in a folder
    // named with the code page's bytes. It is read from there and written to the new folder from then on; the old
    // folder is left as it is (no player folder is ever deleted).
    const std::string old = AppDataPath(std::string(kPlayersFolder) + CodePageProfileFolderName(mCurrentPlayer) + "/" +
                                        kSaveFile);
    return old != path && FileExists(old) ? old : path;
}

void GameApp::LoadPlayers() {
    std::string candidate;
    mPlayers.clear();
    const std::string listPath = AppDataPath(kPlayerListFile);
    bool damaged = false;
    if (FileExists(listPath)) {
        Buffer buffer;
        std::string error;
        // A damaged list keeps the names it still holds, and the current player among them.
        if (!ReadBufferFromFile(listPath, buffer) || !ReadPlayerList(buffer, candidate, mPlayers, &error)) {
            LogLine(StrFormat("%s: %s", kPlayerListFile, error.empty() ? "cannot be read" : error.c_str()));
            damaged = true;
        }
        // The names pass the rule that a typed name and a folder's name pass: a player without a name would be
        // offered as a blank plate and, chosen, never saved. A current player left out is as a missing one.
        const auto refused = [this](const std::string& name) { return !IsAcceptedPlayerName(name); };
        size_t leftOut = std::erase_if(mPlayers, refused);
        if (!candidate.empty() && refused(candidate)) {
            candidate.clear();
            ++leftOut;
        }
        if (leftOut > 0)
            LogLine(StrFormat("%s: names that no player can have are left out: %zu", kPlayerListFile, leftOut));
    }
    const bool firstRun = candidate.empty();
    mCurrentPlayer = firstRun ? mConfig.mDefaultPlayerName : candidate;
    mPlayersRead = true;
    // The current player is one of the players, listed or not.
    AddPlayerOnce(mCurrentPlayer);
    if (damaged) AddPlayersFromFolders();
    if (firstRun) {
        mFirstLaunch = true;
        if (GetMainWindow())
            SwitchScreenMode(false, Is3DAccelerated(), false);
        else
            mIsWindowed = false;
        // A lost or damaged list does not make the default player's progress a first run: an existing save is
        // read, never written over.
        if (FileExists(SaveFileToRead())) {
            LoadProfile();
            SavePlayerList();
        } else {
            SaveProfile();
        }
    } else {
        LoadProfile();
    }
}

void GameApp::AddPlayerOnce(const std::string& name) {
    if (!name.empty() && std::find(mPlayers.begin(), mPlayers.end(), name) == mPlayers.end()) mPlayers.push_back(name);
}

void GameApp::AddPlayersFromFolders() {
    // The folder names pass through the demo, as every other file query does, so that a replay finds the same.
    std::vector<FileSystem::FoundFile> found;
    Buffer names;
    if (FileSystem::FindFiles(AppDataPath(std::string(kPlayersFolder) + "*"), found))
        for (const FileSystem::FoundFile& entry : found)
            if (entry.mIsFolder) names.WriteString(entry.mName);
    SyncBufferWithDemo(names);
    names.RewindRead();
    // The folders already owned, named once each: a profile may hold many thousands of players.
    std::unordered_set<std::string> owned;
    for (const std::string& player : mPlayers) owned.insert(Vell::ProfileFolderName(player));
    while (names.GetReadBitPos() + 16 <= names.GetDataBitSize()) {
        const std::string folder = names.ReadString();
        std::string name;
        if (!PlayerNameFromFolder(folder, name) || !IsAcceptedPlayerName(name) || owned.contains(folder)) continue;
        if (FileExists(AppDataPath(std::string(kPlayersFolder) + folder + "/" + kSaveFile))) {
            mPlayers.push_back(name);
            owned.insert(folder);
        }
    }
}

bool GameApp::IsAcceptedPlayerName(const std::string& name) const {
    // The name entry's own rule: the characters typing enters, and no more of them than the entry takes. A
    // configuration without a longest name leaves the length to what a folder name holds.
    const int longest = mConfig.mLongestName;
    if (name.empty() || (longest > 0 && name.size() > static_cast<std::size_t>(longest))) return false;
    return std::all_of(name.begin(), name.end(),
                       [this](char c) { return EditWidget::IsTypeableChar(c, mAllowExtendedChars); });
}

bool GameApp::SaveProfile() {
    if (mSavingForbidden) return true;
    // Until the player list was read there is no player whose save this would be: a start stopped that early (a
    // termination request, a closed window) would otherwise write an empty list and, next time, an empty save. A
    // player without a name after that (an empty default name) has no folder of its own: the player hears that
    // nothing is saved, as of every save that fails.
    if (mCurrentPlayer.empty()) {
        if (mPlayersRead) ReportSaveFailure(SaveFilePath(), "the player has no name");
        return false;
    }
    // Made at start-up when it could be; until then each save tries again, so that a folder put right while the
    // game runs takes the saves from then on, made as private as at start-up.
    if (mAppDataFolder.empty() && GetAppDataFolder().empty()) {
        mAppDataFolder = FileSystem::GetUserFolder(FileSystem::UserFolder::Data, mCompanyName, mProductName);
        if (!mAppDataFolder.empty()) SetAppDataFolder(mAppDataFolder);
    }
    Buffer save;
    WriteSaveSet(save, mSaveSet);
    // The list is written only after the save it points to, so it never names a player whose save is missing.
    const std::string path = SaveFilePath();
    errno = 0;
    if (!WriteProfileFile(path, save)) {
        ReportSaveFailure(path, WriteFailureReason(errno));
        return false;
    }
    return SavePlayerList();
}

bool GameApp::SavePlayerList() {
    Buffer list;
    WritePlayerList(list, mCurrentPlayer, mPlayers);
    const std::string path = AppDataPath(kPlayerListFile);
    errno = 0;
    if (!WriteProfileFile(path, list)) {
        ReportSaveFailure(path, WriteFailureReason(errno));
        return false;
    }
    mSaveFailureTold = false;
    return true;
}

bool GameApp::WriteProfileFile(const std::string& path, const Buffer& buffer) {
    // The start makes the application-data folder private; a folder made again later (the player folder of a new
    // player, or the whole profile removed while the game runs) is made the same.
    return WriteBufferToFile(path, buffer, 0700);
}

void GameApp::ReportSaveFailure(const std::string& path, const std::string& reason, const char* what) {
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::string line = StrFormat("Saving the game failed: %s: %s", path.c_str(), reason.c_str());
    LogLine(line);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // Told once while saving keeps failing; not at all on the way out, with no window left to show it over.
    if (mSaveFailureTold || mShutdown) return;
    mSaveFailureTold = true;
    // Paths are the host's UTF-8; the box takes the engine's code page.
    MsgBox(StrFormat("%s could not be saved in the folder\n%s\n\n%s.\n\nYou can play on: the game "
                     "tries again at its next save.",
                     what, Utf8To1252(folder).c_str(), reason.c_str()),
           "Saving failed", MB_OK | MB_ICONWARNING);
}

void GameApp::LoadProfile() {
    LogLine("Loading game");
    const std::string path = SaveFileToRead();
    if (FileExists(path)) {
        Buffer buffer;
        std::string error;
        if (!ReadBufferFromFile(path, buffer) || !ReadSaveSet(buffer, mSaveSet, &error))
            LogLine(StrFormat("%s: %s", path.c_str(), error.empty() ? "cannot be read" : error.c_str()));
    } else {
        ResetProfile();
    }
    LogLine("Game loaded");
}

void GameApp::ResetProfile() {
    mSaveSet.clear();
    SaveProfile();
}

void GameApp::SaveSettings() {
    GameOptions options;
    options.mMusicVolume = mMusicVolume;
    options.mSfxVolume = mSfxVolume;
    options.mAmbientVolume = mAmbientVolume;
    options.mCustomCursors = mCustomCursorsEnabled;
    // Muting the game did because it lost the focus is not the player's choice.
    options.mMuted = mMuteCount - mAutoMuteCount > 0;
    options.mFullScreen = !mIsWindowed;
    options.mWindowX = mPreferredX;
    options.mWindowY = mPreferredY;
    options.mWaitForVSync = mWaitForVSync;
    Buffer buffer;
    WriteOptions(buffer, options);
    const std::string path = AppDataPath(kOptionsFile);
    errno = 0;
    if (WriteProfileFile(path, buffer)) return;
    // The stop writes the settings and the end of the run writes them again: at one exit a failure is told once.
    if (mShutdown && mSettingsFailureToldAtExit) return;
    mSettingsFailureToldAtExit = mShutdown;
    ReportSaveFailure(path, WriteFailureReason(errno), "Your settings");
}

void GameApp::LoadSettings() {
    mSettingsLoaded = true;
    const std::string path = AppDataPath(kOptionsFile);
    if (!FileExists(path)) return;
    Buffer buffer;
    GameOptions options;
    std::string error;
    if (!ReadBufferFromFile(path, buffer) || !ReadOptions(buffer, options, &error)) {
        // Defaults stay rather than half a file's worth of settings.
        LogLine(StrFormat("%s: %s", kOptionsFile, error.empty() ? "cannot be read" : error.c_str()));
        return;
    }
    mMusicVolume = options.mMusicVolume;
    mSfxVolume = options.mSfxVolume;
    mAmbientVolume = options.mAmbientVolume;
    mCustomCursorsEnabled = options.mCustomCursors;
    // Nothing in the game lifts a mute it did not make itself (for a lost focus): restored, the mute would hold
    // every scene under its pause for good. The volumes are restored; the mute is not, and the log says so.
    mMuteNotRestored = options.mMuted;
    mIsWindowed = !options.mFullScreen;
    mPreferredX = options.mWindowX;
    mPreferredY = options.mWindowY;
    mWaitForVSync = options.mWaitForVSync;
}

} // namespace Vell
