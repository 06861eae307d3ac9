// The game application's per-user files: the player list, each player's save and the options file, all in the
// application-data folder and all written through the application's atomic file write, so that a crash or a full
// disk mid-write leaves the old file whole. A player's save is the one thing the player cannot get back.
#include "engine/foundation/Buffer.h"
#include "engine/foundation/Common.h"
#include "game/scene/GameApp.h"
#include "game/scene/GameProfile.h"

#include <algorithm>

namespace Vell {

std::string GameApp::AppDataPath(const std::string& name) const {
    return (mAppDataFolder.empty() ? GetAppDataFolder() : mAppDataFolder) + name;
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
    if (FileExists(listPath)) {
        Buffer buffer;
        std::string error;
        // A damaged list keeps the names it still holds, and the current player among them.
        if (!ReadBufferFromFile(listPath, buffer) || !ReadPlayerList(buffer, candidate, mPlayers, &error)) {
            LogLine(StrFormat("%s: %s", kPlayerListFile, error.empty() ? "cannot be read" : error.c_str()));
            AddPlayerOnce(candidate);
        }
    }
    if (candidate.empty()) {
        mFirstLaunch = true;
        if (GetMainWindow())
            SwitchScreenMode(false, Is3DAccelerated(), false);
        else
            mIsWindowed = false;
        mCurrentPlayer = mConfig.mDefaultPlayerName;
        AddPlayerOnce(mCurrentPlayer);
        // A lost or damaged list does not make the default player's progress a first run: an existing save is
        // read, never written over.
        if (FileExists(SaveFileToRead())) {
            LoadProfile();
            SavePlayerList();
        } else {
            SaveProfile();
        }
    } else {
        mCurrentPlayer = candidate;
        LoadProfile();
    }
}

void GameApp::AddPlayerOnce(const std::string& name) {
    if (!name.empty() && std::find(mPlayers.begin(), mPlayers.end(), name) == mPlayers.end()) mPlayers.push_back(name);
}

bool GameApp::SaveProfile() {
    if (mSavingForbidden) return true;
    // Until the player list was read there is no player whose save this would be: a start stopped that early (a
    // termination request, a closed window) would otherwise write an empty list and, next time, an empty save.
    if (mCurrentPlayer.empty()) return false;
    Buffer save;
    WriteSaveSet(save, mSaveSet);
    // The list is written only after the save it points to, so it never names a player whose save is missing.
    if (!WriteBufferToFile(SaveFilePath(), save)) {
        LogLine("Saving the game failed: " + SaveFilePath());
        return false;
    }
    return SavePlayerList();
}

bool GameApp::SavePlayerList() {
    Buffer list;
    WritePlayerList(list, mCurrentPlayer, mPlayers);
    if (!WriteBufferToFile(AppDataPath(kPlayerListFile), list)) {
        LogLine(std::string("Saving the player list failed: ") + kPlayerListFile);
        return false;
    }
    return true;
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
    if (!WriteBufferToFile(AppDataPath(kOptionsFile), buffer)) LogLine(std::string("Saving failed: ") + kOptionsFile);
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
    mMuteCount = options.mMuted ? 1 : 0;
    mIsWindowed = !options.mFullScreen;
    mPreferredX = options.mWindowX;
    mPreferredY = options.mWindowY;
    mWaitForVSync = options.mWaitForVSync;
}

} // namespace Vell
