// Engine settings in the settings store, the command line, and the file, settings and clipboard operations whose
// answers pass through the demo stream.
#include "engine/app/VellAppBase.h"
#include "engine/foundation/CrashReport.h"
#include "engine/foundation/PakInterface.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/Clipboard.h"
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace Vell {

namespace {

std::vector<std::uint8_t> DwordBytes(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

std::uint32_t DwordOf(const std::vector<std::uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}


} // namespace

bool VellAppBase::DemoPlaying() const { return mDemo != nullptr && mDemo->IsPlaying(); }
bool VellAppBase::DemoRecording() const { return mDemo != nullptr && mDemo->IsRecording(); }

bool VellAppBase::OpenSettings() {
    std::string key = mRegKey;
    if (!key.empty() && (key.back() == '\\' || key.back() == '/')) key.pop_back();
    if (key.empty()) return false;
    if (mConfigFolder.empty()) mConfigFolder = FileSystem::GetUserFolder(FileSystem::UserFolder::Config, "", "");
    if (mConfigFolder.empty()) return false;
    const std::string path = SettingsStore::PathForKey(mConfigFolder, key);
    if (!mSettings || mSettings->GetPath() != path) {
        mSettings = std::make_unique<SettingsStore>();
        // A damaged settings file counts as empty; the store keeps it aside, so the next write starts a new one.
        // The player's settings are gone from this run on, so the log says so and where the old file went.
        if (!mSettings->Open(path))
            std::fprintf(stderr, "The settings file %s could not be used: %s\n", path.c_str(),
                         mSettings->GetError().c_str());
    }
    return true;
}

void VellAppBase::LoadSettings() {
    mSettingsLoaded = true;
    mRegKey = LookupText("RegistryKey", mRegKey);
    if (mRegKey.empty()) return;
    int value = 0;
    bool flag = false;
    if (RegistryReadInteger("MusicVolume", value)) mMusicVolume = value / 100.0;
    if (RegistryReadInteger("SfxVolume", value)) mSfxVolume = value / 100.0;
    if (RegistryReadInteger("Muted", value)) mMuteCount = value;
    if (RegistryReadInteger("ScreenMode", value)) mIsWindowed = value == 0;
    if (RegistryReadInteger("PreferredX", value)) mPreferredX = value;
    if (RegistryReadInteger("PreferredY", value)) mPreferredY = value;
    if (RegistryReadInteger("CustomCursors", value)) EnableCustomCursors(value != 0);
    if (RegistryReadBoolean("WaitForVSync", flag)) mWaitForVSync = flag;
    RegistryReadInteger("InProgress", value);
}

void VellAppBase::SaveSettings() {
    RegistryWriteInteger("MusicVolume", static_cast<int>(mMusicVolume * 100));
    RegistryWriteInteger("SfxVolume", static_cast<int>(mSfxVolume * 100));
    RegistryWriteInteger("Muted", mMuteCount > mAutoMuteCount ? 1 : 0);
    RegistryWriteInteger("ScreenMode", mIsWindowed ? 0 : 1);
    RegistryWriteInteger("PreferredX", mPreferredX);
    RegistryWriteInteger("PreferredY", mPreferredY);
    RegistryWriteBoolean("CustomCursors", mCustomCursorsEnabled);
    RegistryWriteInteger("InProgress", 0);
    RegistryWriteBoolean("WaitForVSync", mWaitForVSync);
}

bool VellAppBase::RegistryWrite(const std::string& valueName, const std::uint8_t data[4]) {
    if (mRegKey.empty()) return false;
    std::vector<std::uint8_t> recorded;
    bool ok = false;
    if (DemoPlaying()) {
        if (mDemo->PlaybackEnded() || !mDemo->Replay(DEMO_REGISTRY_WRITE, ok, recorded)) return true;
        return ok;
    }
    ok = OpenSettings() && mSettings->Write("", valueName, REG_DWORD, {data[0], data[1], data[2], data[3]});
    if (DemoRecording()) mDemo->Record(DEMO_REGISTRY_WRITE, ok, {});
    return ok;
}

bool VellAppBase::RegistryWriteInteger(const std::string& valueName, int value) {
    const std::vector<std::uint8_t> bytes = DwordBytes(static_cast<std::uint32_t>(value));
    return RegistryWrite(valueName, bytes.data());
}

bool VellAppBase::RegistryWriteBoolean(const std::string& valueName, bool value) {
    return RegistryWriteInteger(valueName, value ? 1 : 0);
}

bool VellAppBase::RegistryRead(const std::string& valueName, std::uint32_t& type, std::vector<std::uint8_t>& data) {
    if (mRegKey.empty()) return false;
    // The demo event carries the type as four bytes and then the value's bytes.
    std::vector<std::uint8_t> event;
    bool ok = false;
    if (DemoPlaying()) {
        if (mDemo->PlaybackEnded() || !mDemo->Replay(DEMO_REGISTRY_READ, ok, event) || !ok || event.size() < 4)
            return false;
        type = DwordOf(event, 0);
        data.assign(event.begin() + 4, event.end());
        return true;
    }
    ok = OpenSettings() && mSettings->Read("", valueName, type, data);
    if (DemoRecording()) {
        if (ok) {
            event = DwordBytes(type);
            event.insert(event.end(), data.begin(), data.end());
        }
        mDemo->Record(DEMO_REGISTRY_READ, ok, event);
    }
    return ok;
}

bool VellAppBase::RegistryReadValue(const std::string& valueName, std::uint32_t& type, std::uint8_t* data,
                                    std::uint32_t& length) {
    std::vector<std::uint8_t> bytes;
    if (!RegistryRead(valueName, type, bytes)) return false;
    const size_t copied = std::min<size_t>(bytes.size(), data != nullptr ? length : 0);
    if (copied > 0) std::memcpy(data, bytes.data(), copied);
    length = static_cast<std::uint32_t>(bytes.size());
    return true;
}

bool VellAppBase::RegistryReadInteger(const std::string& valueName, int& value) {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    if (!RegistryRead(valueName, type, data) || data.size() != 4) return false;
    value = static_cast<int>(DwordOf(data, 0));
    return true;
}

bool VellAppBase::RegistryReadBoolean(const std::string& valueName, bool& value) {
    int number = 0;
    if (!RegistryReadInteger(valueName, number)) return false;
    value = number != 0;
    return true;
}

void VellAppBase::RegistryErase(const std::string& valueName) {
    if (OpenSettings()) mSettings->Erase("", valueName);
}

SettingsStore* VellAppBase::GetSettingsStore() { return OpenSettings() ? mSettings.get() : nullptr; }

bool VellAppBase::Stored3DTurnedOff() {
    // Read once a start of the display, whoever asks first, so that a demo holds the one read it always held.
    if (!mStored3DOff) {
        int stored3D = 1;
        mStored3DOff = RegistryReadInteger("Is3D", stored3D) && stored3D == 0;
    }
    return *mStored3DOff;
}

bool VellAppBase::TakeAdapterProbe(std::string& renderer, AdapterIdentity& identity) {
    const std::unique_ptr<AdapterProbe> probe = std::move(mAdapterProbe);
    return probe && probe->Take(renderer, identity);
}

void VellAppBase::ParseCommandLine() {
    // The arguments are joined back into one line, each quoted when it holds a blank, so that the one splitting
    // rule below applies to every option.
    std::string text;
    for (const std::string& arg : mArgs) {
        if (!text.empty()) text += ' ';
        text += arg.find_first_of(" \t") == std::string::npos ? arg : "\"" + arg + "\"";
    }
    SplitCommandLine(text);
    mCommandLineParsed = true;
}

void VellAppBase::SplitCommandLine(const std::string& text) {
    std::string name, value;
    bool inQuotes = false, inValue = false;
    const auto finishOption = [&] {
        if (!name.empty()) ApplyCommandLineOption(name, value);
        name.clear();
        value.clear();
        inValue = false;
    };
    for (char c : text) {
        if (c == '"') {
            inQuotes = !inQuotes;
            if (!inQuotes) finishOption();
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            finishOption();
        } else if (c == '=') {
            inValue = true;
        } else {
            (inValue ? value : name) += c;
        }
    }
    finishOption();
}

void VellAppBase::ApplyCommandLineOption(const std::string& name, const std::string& value) {
    if (name == "-play") {
        mPlayingDemo = true;
        mRecordingDemo = false;
    } else if (name == "-record") {
        mRecordingDemo = true;
        mPlayingDemo = false;
    } else if (name == "-recnum") {
        const int limit = std::atoi(value.c_str());
        mDemoRecordLimit = limit > 0 ? limit : 5;
        mRecordingDemo = true;
        mPlayingDemo = false;
    } else if (name == "-playnum") {
        mDemoPlayIndex = std::max(0, std::atoi(value.c_str()) - 1);
        mPlayingDemo = true;
        mRecordingDemo = false;
    } else if (name == "-demofile") {
        // A relative name stays inside the application-data folder: no climbing out with "..".
        if (IsAbsoluteName(value)) {
            mDemoFileName = value;
        } else if (value.find("..") == std::string::npos && value.find('\\') == std::string::npos) {
            mDemoFileName = mAppDataFolder + value;
        } else {
            PopupError(LookupText("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter: ") + name);
            RestoreAndExit(0);
        }
    } else if (name == "-crash") {
        // A test of the crash report: it starts at once, as for a fault.
        StartCrashReportNow();
    } else if (name == "-screensaver") {
        mIsScreenSaver = true;
    } else if (name == "-changedir") {
        mStartFolder = value;
    } else {
        PopupError(LookupText("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter: ") + name);
        RestoreAndExit(0);
    }
}

bool VellAppBase::IsAbsoluteName(const std::string& name) {
    if (!name.empty() && name[0] == '/') return true;
    // A drive name ("C:" and what follows). A backslash third alone is no drive: "..\\x" climbs out of the folder,
    // as the path resolver reads the backslash as a separator.
    const unsigned char first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    return name.size() >= 2 && std::isalpha(first) && name[1] == ':';
}

bool VellAppBase::WriteBytesToFile(const std::string& path, const void* data, std::size_t length,
                                   unsigned folderMode) {
    std::vector<std::uint8_t> unused;
    bool ok = false;
    if (DemoPlaying()) {
        if (mDemo->PlaybackEnded() || !mDemo->Replay(DEMO_FILE_WRITE, ok, unused)) return true;
        return ok;
    }
    // Temporary file, every write checked, synced, renamed over the target: a crash or a full disk keeps the
    // old file whole, and a short write is reported as the failure it is.
    const std::string target = FileSystem::ResolvePath(path);
    const size_t slash = target.rfind('/');
    if (slash != std::string::npos && slash > 0) FileSystem::MakeFolderPath(target.substr(0, slash), folderMode);
    ok = FileSystem::WriteFileAtomic(target, data, length);
    if (DemoRecording()) mDemo->Record(DEMO_FILE_WRITE, ok, {});
    return ok;
}

bool VellAppBase::WriteBufferToFile(const std::string& path, const Buffer& buffer, unsigned folderMode) {
    return WriteBytesToFile(path, buffer.GetData(), static_cast<std::size_t>(buffer.GetByteSize()), folderMode);
}

bool VellAppBase::ReadBufferFromFile(const std::string& path, Buffer& out, bool bypassDemo, size_t limit) {
    bool ok = false;
    std::vector<std::uint8_t> content;
    if (DemoPlaying() && !bypassDemo) {
        if (mDemo->PlaybackEnded() || !mDemo->Replay(DEMO_FILE_READ, ok, content) || !ok) return false;
        out.SetData(content.data(), static_cast<int>(content.size()));
        return true;
    }
    ok = PakReadFileUpTo(path, content, limit);
    if (ok) out.SetData(content.data(), static_cast<int>(content.size()));
    if (DemoRecording() && !bypassDemo) mDemo->Record(DEMO_FILE_READ, ok, ok ? content : std::vector<std::uint8_t>());
    return ok;
}

bool VellAppBase::FileExists(const std::string& path) {
    bool ok = false;
    if (DemoPlaying()) {
        std::vector<std::uint8_t> unused;
        // Once the recording is used up, reads fail, so nothing may claim the file is there.
        if (mDemo->PlaybackEnded() || !mDemo->Replay(DEMO_FILE_EXISTS, ok, unused)) return false;
        return ok;
    }
    if (PakFile* file = PakOpen(path.c_str(), "rb")) {
        PakClose(file);
        ok = true;
    }
    if (DemoRecording()) mDemo->Record(DEMO_FILE_EXISTS, ok, {});
    return ok;
}

bool VellAppBase::EraseFile(const std::string& path) {
    if (DemoPlaying()) return true;
    return FileSystem::DeleteFile(path);
}

void VellAppBase::CopyToClipboard(const std::string& text) {
    if (DemoPlaying()) return;
    SetClipboardText(text);
}

std::string VellAppBase::GetClipboardText() {
    std::string text = DemoPlaying() ? std::string() : Vell::GetClipboardText();
    SyncStringWithDemo(text);
    return text;
}

} // namespace Vell
