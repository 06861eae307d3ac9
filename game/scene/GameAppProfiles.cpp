// The game application's per-user files: the player list, each player's save and the options file, all in the
// application-data folder and all written through the application's atomic file write, so that a crash or a full
// disk mid-write leaves the old file whole. A player's save is the one thing the player cannot get back.
#include "engine/foundation/Buffer.h"
#include "engine/foundation/Common.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/TextEncoding.h"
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

// Why a file that is there does not open: its reason, or what it is. withheld: whether it is a file that holds bytes
// the game may not read (no right to read it, a read error), rather than something with no bytes of its own.
std::string CannotReadReason(const std::string& path, bool* withheld = nullptr) {
    errno = 0;
    if (withheld) *withheld = true;
    if (std::FILE* file = FileSystem::OpenFile(path, "rb")) {
        std::fclose(file);
        return "it cannot be read";
    }
    const int error = errno;
    // The file layer opens regular files only and says EINVAL of anything else.
    const bool notAFile = error == 0 || error == EINVAL;
    if (withheld) *withheld = !notAFile && error != ENOENT && error != ELOOP && error != ENOTDIR;
    return notAFile ? "it is not a file" : std::strerror(error);
}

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

GameApp::ProfileFileState GameApp::ProfileFile(const std::string& path) {
    if (FileExists(path)) return ProfileFileState::Readable;
    // Something that does not open (no permission, a FIFO, a link to nowhere or in a loop) is not nothing: taken as
    // missing, a save or a list would be written over. Passed through the demo as every other file query is.
    bool present = FileSystem::IsPresent(path);
    SyncFlagWithDemo(present);
    return present ? ProfileFileState::Unreadable : ProfileFileState::Missing;
}

bool GameApp::KeptFromReading(const std::string& path, std::string& reason) {
    bool withheld = false;
    reason = CannotReadReason(path, &withheld);
    SyncFlagWithDemo(withheld);
    return withheld;
}

GameApp::ProfileFileState GameApp::SaveFileToRead(std::string& path) {
    path = SaveFilePath();
    const ProfileFileState state = ProfileFile(path);
    if (state != ProfileFileState::Missing) return state;
    // A player whose name has letters outside ASCII kept the save, before folder names were UTF-8, in a folder
    // named with the code page's bytes. It is read from there and written to the new folder from then on; the old
    // folder is left as it is (no player folder is ever deleted).
    const std::string old = AppDataPath(std::string(kPlayersFolder) + CodePageProfileFolderName(mCurrentPlayer) + "/" +
                                        kSaveFile);
    if (old == path) return state;
    const ProfileFileState oldState = ProfileFile(old);
    if (oldState != ProfileFileState::Missing) path = old;
    return oldState;
}

void GameApp::LoadPlayers() {
    std::string candidate;
    mPlayers.clear();
    const std::string listPath = AppDataPath(kPlayerListFile);
    // Only a list that is not there at all makes a first run. Any other list that names no player is damaged (one
    // that cannot be read, one cut short and filled with zeros): it keeps the names it still holds, and the players
    // come back from their folders.
    const ProfileFileState list = ProfileFile(listPath);
    std::string damage;
    Buffer buffer;
    // A list the game may not read (restored under another owner, say) still holds players that have no save yet, and
    // their order: it is kept as it is for the run. One that holds no names of its own (a FIFO, a link to nowhere) is
    // written anew.
    mListUnread = false;
    if (list == ProfileFileState::Unreadable ||
        (list == ProfileFileState::Readable && !ReadBufferFromFile(listPath, buffer)))
        mListUnread = KeptFromReading(listPath, damage);
    else if (list == ProfileFileState::Readable && !ReadPlayerList(buffer, candidate, mPlayers, &damage) &&
             damage.empty())
        damage = "damaged";
    if (list != ProfileFileState::Missing) {
        // A player without a name would be offered as a blank plate and, chosen, never saved; one of stray bytes is
        // damage. A current player left out is as a missing one.
        const auto refused = [](const std::string& name) { return !CanBePlayerName(name); };
        size_t leftOut = std::erase_if(mPlayers, refused);
        if (!candidate.empty() && refused(candidate)) {
            candidate.clear();
            ++leftOut;
        }
        if (leftOut > 0)
            LogLine(StrFormat("%s: names that no player can have are left out: %zu", kPlayerListFile, leftOut));
        if (candidate.empty() && damage.empty()) damage = "no current player";
    }
    const bool damaged = !damage.empty();
    if (damaged)
        LogLine(StrFormat("%s: %s: the players are taken from their folders", kPlayerListFile, damage.c_str()));
    const bool firstRun = list == ProfileFileState::Missing;
    mCurrentPlayer = candidate.empty() ? mConfig.mDefaultPlayerName : candidate;
    mPlayersRead = true;
    // The current player is one of the players, listed or not.
    AddPlayerOnce(mCurrentPlayer);
    if (damaged) AddPlayersFromFolders();
    if (mListUnread)
        ReportSaveFailure(listPath, "the list of players there cannot be read: " + damage, "The list of players",
                          "It is kept as it is: the players are taken from their folders, and the list is not saved "
                          "until the game can read it.");
    if (firstRun) {
        mFirstLaunch = true;
        if (GetMainWindow())
            SwitchScreenMode(false, Is3DAccelerated(), false);
        else
            mIsWindowed = false;
        // A lost list does not make the default player's progress a first run: an existing save is read, never
        // written over.
        std::string savePath;
        if (SaveFileToRead(savePath) != ProfileFileState::Missing) {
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
        if (!PlayerNameFromFolder(folder, name) || !CanBePlayerName(name) || owned.contains(folder)) continue;
        // A save that cannot be read is still its player's.
        if (ProfileFile(AppDataPath(std::string(kPlayersFolder) + folder + "/" + kSaveFile)) !=
            ProfileFileState::Missing) {
            mPlayers.push_back(name);
            owned.insert(folder);
        }
    }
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
    // A save that could not be read is kept as it is: written over, it would lose the player's progress for good.
    if (mSaveUnread) {
        SavePlayerList();
        return false;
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
    mSaveFailuresTold.erase(path);
    mDamageTold.clear();
    return SavePlayerList();
}

bool GameApp::SavePlayerList() {
    // Told when it was found; written over, it would lose the players that have no save yet.
    if (mListUnread) return false;
    Buffer list;
    WritePlayerList(list, mCurrentPlayer, mPlayers);
    const std::string path = AppDataPath(kPlayerListFile);
    errno = 0;
    if (!WriteProfileFile(path, list)) {
        ReportSaveFailure(path, WriteFailureReason(errno), "The list of players");
        return false;
    }
    mSaveFailuresTold.erase(path);
    return true;
}

bool GameApp::WriteProfileFile(const std::string& path, const Buffer& buffer) {
    // The start makes the application-data folder private; a folder made again later (the player folder of a new
    // player, or the whole profile removed while the game runs) is made the same.
    return WriteBufferToFile(path, buffer, 0700);
}

void GameApp::ReportSaveFailure(const std::string& path, const std::string& reason, const char* what,
                                const char* outlook) {
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    SayProfileLine(StrFormat("Saving the game failed: %s: %s", path.c_str(), reason.c_str()));
    // Told once while the same file keeps failing, each file on its own: one told does not stand for another, whose
    // loss is another. Not at all on the way out, with no window left to show it over.
    if (mShutdown || !mSaveFailuresTold.insert(path).second) return;
    // Paths are the host's UTF-8; the box takes the engine's code page.
    MsgBox(StrFormat("%s could not be saved in the folder\n%s\n\n%s.\n\n%s", what, Utf8To1252(folder).c_str(),
                     reason.c_str(), outlook),
           "Saving failed", MB_OK | MB_ICONWARNING);
}

void GameApp::SayProfileLine(const std::string& line) {
    LogLine(line);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void GameApp::LoadProfile() {
    LogLine("Loading game");
    mSaveUnread = false;
    std::string path;
    const ProfileFileState state = SaveFileToRead(path);
    // A player chosen anew (not a load_game of the same one) hears again of a save that is kept unwritten.
    if (mCurrentPlayer != mPlayerLoaded) {
        mSaveFailuresTold.erase(path);
        mDamageTold.clear();
    }
    mPlayerLoaded = mCurrentPlayer;
    Buffer buffer;
    std::string damage;
    if (state == ProfileFileState::Missing) {
        ResetProfile();
    } else if (state == ProfileFileState::Unreadable || !ReadBufferFromFile(path, buffer)) {
        // The names in memory are another player's, or none: the player starts empty, and the file stays for a
        // later start that can read it (a save restored under another owner, its permissions put right).
        mSaveSet.clear();
        mSaveUnread = true;
        ReportSaveFailure(path, "the saved game there cannot be read: " + CannotReadReason(path), "Your progress",
                          "It is kept as it is: nothing is saved for this player until the game can read it.");
    } else if (!ReadSaveSet(buffer, mSaveSet, &damage)) {
        KeepDamagedSave(path, damage);
    }
    LogLine("Game loaded");
}

void GameApp::KeepDamagedSave(const std::string& path, const std::string& damage) {
    // Saved over, the names past the damage would be lost for good (a save whose beginning a crash zeroed still
    // holds them after the zeros); moved away, a load before the next save would find no save and start the player
    // empty. So the damaged bytes are kept aside first (a second name for the same file, or a copy), and then the
    // file is replaced whole by the names read: at every instant it holds one or the other, and a kill between the
    // two leaves the damaged file, kept aside the same way by the next start. During a replay the recording's
    // outcome stands, and the files are not touched.
    std::string aside;
    if (!DemoPlaying()) aside = FileSystem::KeepAside(path);
    SyncStringWithDemo(aside);
    if (aside.empty()) {
        mSaveUnread = true;
        ReportSaveFailure(path, "the saved game there is damaged (" + damage + ") and cannot be moved aside",
                          "Your progress", "It is kept as it is: nothing is saved for this player while it is there.");
        return;
    }
    const size_t slash = path.rfind('/') + 1;
    const std::string asideName = aside.substr(std::min(slash, aside.size()));
    // Said before the file is replaced: a kill between the two must not leave the damage told nowhere.
    SayProfileLine(StrFormat("%s: the saved game is damaged: %s: its bytes are kept as %s%s", path.c_str(),
                             damage.c_str(), aside.c_str(),
                             mSavingForbidden ? "; saving is forbidden, so it is replaced at the next save" : ""));
    // Paths are the host's UTF-8; the box takes the engine's code page.
    const std::string told = StrFormat("Your saved game in the folder\n%s\n\nis damaged: %s.\n\nIts bytes are kept "
                                       "there as %s. You play on with what could be read from it",
                                       Utf8To1252(path.substr(0, slash)).c_str(), damage.c_str(),
                                       Utf8To1252(asideName).c_str());
    if (mSavingForbidden) {
        // Nothing is written while the script forbids saving: the save stays as it is, so a later load reads the
        // same names, and the next save that is allowed writes what was read over it (its bytes are kept aside
        // already). Told once while it waits, not at each load of the same player.
        if (mDamageTold == path) return;
        mDamageTold = path;
        MsgBox(told + ". The game does not save at this point: your saved game stays as it is until the game saves "
                      "again, and your progress is saved from then on.",
               "Saved game damaged", MB_OK | MB_ICONWARNING);
        return;
    }
    Buffer save;
    WriteSaveSet(save, mSaveSet);
    errno = 0;
    if (!WriteProfileFile(path, save)) {
        // The damaged file stays as it was, its bytes kept aside too; the names read are saved at the next save
        // that works.
        ReportSaveFailure(path,
                          "the saved game there is damaged (" + damage + "); its bytes are kept as " + asideName +
                              ", but what could be read from it cannot be written there: " +
                              WriteFailureReason(errno),
                          "Your progress",
                          "You play on with what could be read from it: the game tries again at its next save.");
        return;
    }
    mSaveFailuresTold.erase(path);
    MsgBox(told + ", and your progress is saved again from now on.", "Saved game damaged", MB_OK | MB_ICONWARNING);
}

void GameApp::ResetProfile() {
    mSaveSet.clear();
    SaveProfile();
}

void GameApp::SaveSettings() {
    // Settings the game may not read are the player's still: told at the start, and kept for a start that can.
    if (!mSettingsUnread.empty()) return;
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
    if (WriteProfileFile(path, buffer)) {
        mSaveFailuresTold.erase(path);
        return;
    }
    // The stop writes the settings and the end of the run writes them again: at one exit a failure is told once.
    if (mShutdown && mSettingsFailureToldAtExit) return;
    mSettingsFailureToldAtExit = mShutdown;
    ReportSaveFailure(path, WriteFailureReason(errno), "Your settings");
}

void GameApp::TellSettingsRead() {
    if (mMuteNotRestored)
        LogLine(StrFormat("%s: the sound was muted, which nothing in the game can undo; not restored", kOptionsFile));
    if (!mSettingsUnread.empty())
        ReportSaveFailure(AppDataPath(kOptionsFile), "the settings there cannot be read: " + mSettingsUnread,
                          "Your settings",
                          "They are kept as they are: the game plays with its own settings and saves none until it "
                          "can read them.");
}

void GameApp::LoadSettings() {
    mSettingsLoaded = true;
    mSettingsUnread.clear();
    const std::string path = AppDataPath(kOptionsFile);
    const ProfileFileState state = ProfileFile(path);
    if (state == ProfileFileState::Missing) return;
    Buffer buffer;
    GameOptions options;
    std::string error;
    if (state == ProfileFileState::Unreadable || !ReadBufferFromFile(path, buffer)) {
        // Kept unwritten when the game may not read it; told once the game has started, when the log is at hand.
        if (KeptFromReading(path, error)) mSettingsUnread = error;
        else LogLine(StrFormat("%s: %s", kOptionsFile, error.c_str()));
        return;
    }
    if (!ReadOptions(buffer, options, &error)) {
        // Defaults stay rather than half a file's worth of settings.
        LogLine(StrFormat("%s: %s", kOptionsFile, error.c_str()));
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
