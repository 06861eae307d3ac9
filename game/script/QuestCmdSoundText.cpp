// Sound, music, text and Flash commands: the scene's sounds and ambient sounds, the volumes, the scene's music, the
// scene's texts and their looks, and Flash movies in objects' places.
#include "engine/audio/MusicInterface.h"
#include "engine/audio/SoundFiles.h"
#include "engine/audio/SoundInstance.h"
#include "engine/audio/SoundManager.h"
#include "engine/foundation/Common.h"
#include "engine/graphics/Image.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"
#include <cctype>
#include <vector>

namespace Vell {

// Reads the words of a statement from the Quest, checks them, then changes the quest's sound and
// string slots or its objects, or passes the request to the host. Each handler returns true, even
// after a reported error, so a bad statement does not end the pass. Scheduled sounds and Flash
// movies are steered by flags left in their slot or object, while plain effects, volumes and music
// are acted on at once. The quest's own sound manager goes before the app's; with neither the
// result is null, which the callers here test for. AddSoundTextCommands at the end ties the
// handlers to their script words.
SoundManager* Quest::ActiveSoundManager() { return mSoundManager ? mSoundManager : (mApp ? mApp->GetSoundManager() : nullptr); }

namespace {

// The root scene's music id; a child scene takes its parent's, or the next one for music of its own.
constexpr int kRootMusicId = 4;

// A word's text: a named string's text for a '$' word, else the word.
std::string TextOf(Quest& q, const std::string& word) {
    std::string text;
    q.ArgToText(word, text);
    return text;
}

// ----- sounds

bool CmdLoadSound(Quest& q) {
    // Word counts include the command itself, so 2 means one argument.
    if (!HasWords(q, 2, "'load_sound' requires at least a source path")) return true;
    std::string file;
    if (!q.ScriptFilePath(q.Word(1), Quest::FileRoot::Game, file, kSoundFileEndings)) return true;
    // "load_sound a.ogg as boom" has four words and names the sound "boom"; "load_sound a.ogg"
    // names it by its path as written, "a.ogg".
    const bool as = q.mWordCount >= 4 && q.Word(2) == "as";
    if (q.mWordCount == 4 && !as) q.ReportError("No \"as\" in loading sound");
    // Four words without "as" are the one form that leaves the sound unnamed: it is reported,
    // takes a new slot, and the slot's name is not written.
    const bool named = as || q.mWordCount != 4;
    const std::string name = as ? q.Word(3) : q.Word(1);
    SoundManager* manager = q.ActiveSoundManager();
    // Without a manager the id is -1, just as for a failed load, so both are reported below. An id
    // other than -1 therefore also proves that the manager is not null.
    const int id = manager ? manager->LoadSound(file) : -1;
    if (id == -1) q.ReportError(StrFormat("Error loading sound '%s'.\nPlease check its file path.", file.c_str()));
    else manager->SetSoundGroup(id, 0);
    int slot = -1;
    // Loading a name again reuses its slot instead of using up another one.
    if (named)
        for (int i = 0; i < q.mSoundCount; ++i)
            if (q.mSounds[static_cast<size_t>(i)].mName == name) slot = i;
    if (slot < 0) {
        // The test comes before the count grows, so the index taken below stays under kMaxSounds.
        if (q.mSoundCount >= Quest::kMaxSounds) {
            q.ReportError("Warning: max number of sounds reached!");
            return true;
        }
        slot = q.mSoundCount++;
        // Said while the last free slot is being filled; this sound is still stored, the next new
        // one is refused.
        if (q.mSoundCount == Quest::kMaxSounds) q.ReportError("Warning: max number of sounds reached!");
    }
    QuestSound& sound = q.mSounds[static_cast<size_t>(slot)];
    // The id is stored even when it is -1, so the name can still be found; 'stop_sound' tests for
    // that value before it calls the manager.
    sound.mId = id;
    if (named) sound.mName = name;
    sound.Clear();
    return true;
}

bool CmdPlaySound(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 2, 7)) return true;
    const int slot = q.FindSound(q.Word(1));
    if (slot < 0) return true;
    QuestSound& sound = q.mSounds[static_cast<size_t>(slot)];
    if (q.mWordCount == 2) {
        // The short form plays at once through the host, and its event, such as "boom_played", is
        // posted in the same statement, not when the sound ends.
        q.mHost->PlayEffect(sound.mId);
        q.Post(sound.mName + "_played");
        return true;
    }
    // A sound that is still playing is left alone, so a script may repeat the statement without
    // restarting it.
    if (sound.mInstance && sound.mInstance->IsPlaying()) return true;
    // Nothing is started here: the slot is only marked. 'stop_sound' reads the same mark to choose
    // its way of stopping.
    sound.mScheduled = true;
    sound.mStartDelay = 0;
    sound.mLoop = q.mWordCount == 3 && q.Word(2) == "looped" ? 1.0f : 0.0f;
    if (sound.mLoop == 0) q.ReportError(StrFormat("Unknown parameter '%s'", q.Word(2).c_str()));
    return true;
}

bool CmdSoundVolume(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 3, 3)) return true;
    const int slot = q.FindSound(q.Word(1));
    if (slot < 0) return true;
    double volume = WordDouble(q, 2);
    // Written as a negated range test so that a value that is not a number fails it too. After the
    // report 1.5 becomes 1, and -0.2 becomes 0.
    if (!(volume >= 0 && volume <= 1)) {
        q.ReportError("Volume must be in [0.0,1.0] range.");
        volume = volume > 1 ? 1 : 0;
    }
    // The volume goes to the playing instance only. With no instance it is not kept for a later
    // start.
    if (SoundInstance* instance = q.mSounds[static_cast<size_t>(slot)].mInstance) instance->SetVolume(volume);
    return true;
}

bool CmdStopSound(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 2, 2)) return true;
    const int slot = q.FindSound(q.Word(1));
    if (slot < 0) return true;
    QuestSound& sound = q.mSounds[static_cast<size_t>(slot)];
    // A sound that was never scheduled has no play limit to set, so it is stopped by its id at the
    // manager.
    if (!sound.mScheduled) {
        SoundManager* manager = q.ActiveSoundManager();
        if (manager && sound.mId != -1) manager->StopSound(sound.mId);
    } else if (sound.mInstance) {
        // A scheduled sound is not stopped directly: it gets a play-time limit of zero. Without an
        // instance the slot stays as it is.
        sound.mLimitPlayTime = true;
        sound.mPlayTime = 0;
    }
    return true;
}

bool CmdPlayAmbientIni(Quest& q) {
    if (HasWords(q, 2, "No file name specified for loading ambient")) q.LoadAmbients(q.Word(1));
    return true;
}

bool CmdStopAmbient(Quest& q) {
    const bool fade = q.mWordCount >= 2 && q.Word(1) == "fade";
    // A wrong flag is reported, but the stop still goes ahead, without a fade.
    if (q.mWordCount >= 2 && !fade) q.ReportError("The only flag available for 'stop_ambient' is 'fade'");
    q.StopAllSounds(fade);
    return true;
}

// Shared body of the volume commands, which differ only in the channel and in the message for a
// missing value.
bool SetVolume(Quest& q, QuestHost::Volume which, const char* missing) {
    if (HasWords(q, 2, missing)) q.mHost->ChangeVolume(which, WordDouble(q, 1));
    return true;
}

bool CmdSetSfxVolume(Quest& q) { return SetVolume(q, QuestHost::Volume::Sfx, "No value set for SFX volume"); }
bool CmdSetMasterVolume(Quest& q) { return SetVolume(q, QuestHost::Volume::Master, "No value set for master volume"); }
bool CmdSetMusicVolume(Quest& q) { return SetVolume(q, QuestHost::Volume::Music, "No value set for music volume"); }
bool CmdSetAmbientVolume(Quest& q) {
    return SetVolume(q, QuestHost::Volume::Ambient, "No value set for ambient volume");
}

// ----- music

bool CmdMusic(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 2, 2)) return true;
    const std::string& file = q.Word(1);
    std::string path;
    if (!q.ScriptFilePath(file, Quest::FileRoot::Game, path)) return true;
    const Quest* parent = q.mParentQuest;
    // The words are compared as written in the scripts, not as resolved paths, so two spellings of
    // one file count as different music.
    const bool reuse = parent && parent->mMusicFile == file;
    // With the root on 4, a child with its own music gets 5 and that child's child 6; a child that
    // names its parent's file stays on the parent's id. A separate id keeps the load below from
    // replacing the parent's track.
    q.mMusicTrack = !parent ? kRootMusicId : (reuse ? parent->mMusicTrack : parent->mMusicTrack + 1);
    // Track and file are noted before the player is looked for, so child scenes can compare with
    // them even when there is no music player.
    q.mMusicFile = file;
    MusicInterface* music = q.mHost->Music();
    if (!music) return true;
    if (!reuse) {
        // This scene may already have loaded another file under the id, so it is released first. A
        // reused track skips this, since it is the parent's.
        music->UnloadMusic(q.mMusicTrack);
        if (!music->LoadMusic(q.mMusicTrack, path))
            q.ReportErrorBecause(StrFormat("Can't load music file at '%s'", file.c_str()), MusicFileSizeRefusal(path));
    }
    // The fade-out covers every track, including a reused one, so it must come before the fade-in;
    // the other way round it would fade the new music out again.
    music->FadeOutAll(true, 0.004);
    music->FadeIn(q.mMusicTrack, -1, 0.002, false);
    return true;
}

// ----- texts

// A value word of "write": an integer, a text, a display name or a counter's value.
void WriteValue(Quest& q, const std::string& word, std::vector<int>& numbers, std::vector<std::string>& texts) {
    // The search starts at 1, so a word that begins with "_name" is not taken for an object with
    // an empty name. "door_name" gives the label of the object "door".
    const size_t nameAt = word.find("_name", 1);
    // isdigit is undefined for negative values other than EOF, which a plain char can hold, hence
    // the cast.
    if (word[0] == '{' || std::isdigit(static_cast<unsigned char>(word[0]))) {
        int value = 0;
        q.ArgToInt(word, value);
        numbers.push_back(value);
    } else if (word[0] == '$') {
        texts.push_back(q.mStrings[static_cast<size_t>(q.FindString(word))].mText);
    } else if (nameAt != std::string::npos) {
        texts.push_back(ObjectSlot(q, q.find_obj(word.substr(0, nameAt))).mLabel);
    } else {
        numbers.push_back(q.mCounters[static_cast<size_t>(q.FindCounter(word))].mValue);
    }
}

bool CmdWrite(Quest& q) {
    if (!HasWords(q, 3, "Not enough data fot writing string")) return true;
    const std::string& name = q.Word(1);
    const std::string format = q.Word(2);
    // The quiet lookup lets a new name be created here. If it is still not found after SetString,
    // there is no slot to write to and the command ends.
    const int found = q.FindStringQuiet(name);
    if (found < 0) q.SetString(name, format);
    const int index = found < 0 ? q.FindStringQuiet(name) : found;
    if (index < 0) return true;
    QuestString& s = q.mStrings[static_cast<size_t>(index)];
    // With no value words this is the final text, and any '#' or '$' in it stays as written.
    s.mText = format;
    if (q.mWordCount < 4) {
        q.NoteStringWrite(index);
        return true;
    }
    // A string that is typed out starts again from its first character.
    if (s.mTypingRate > 0) s.mShownChars = 0;
    std::vector<int> numbers;
    std::vector<std::string> texts;
    std::vector<bool> isNumber;  // of each value word in turn
    // An empty word ends the values, so WriteValue can rely on a first character.
    for (int i = 3; i < q.mWordCount && !q.Word(i).empty(); ++i) {
        const size_t before = numbers.size();
        WriteValue(q, q.Word(i), numbers, texts);
        // WriteValue adds exactly one entry to one of the two lists, so growth of the numbers
        // tells the kind.
        isNumber.push_back(numbers.size() != before);
    }
    std::string text;
    // The marks count every '#' or '$' in the format, the next positions only the values used.
    // "Score # of #" with the value 7 gives "Score 7 of ", two number marks and nextNumber 1.
    size_t nextNumber = 0, nextText = 0, numberMarks = 0, textMarks = 0;
    // Only the format is scanned, so a '#' or '$' inside an inserted text is copied as it is.
    for (char c : format) {
        if (c == '#') {
            if (numberMarks++ < numbers.size()) text += StrFormat("%d", numbers[nextNumber++]);
        } else if (c == '$') {
            if (textMarks++ < texts.size()) text += texts[nextText++];
        } else {
            text += c;
        }
    }
    q.mStrings[static_cast<size_t>(index)].mText = std::move(text);
    q.NoteStringWrite(index);
    // A mark that no value of its kind is left for writes nothing: a value the author left out.
    const struct {
        char mMark;
        size_t mMarks, mValues;
    } kinds[] = {{'#', numberMarks, numbers.size()}, {'$', textMarks, texts.size()}};
    for (const auto& kind : kinds)
        if (kind.mMarks > kind.mValues)
            q.WarnOfStatement(StrFormat("Warning: 'write' has %zu value%s for %zu '%c', and a '%c' without its value "
                                        "writes nothing",
                                        kind.mValues, kind.mValues == 1 ? "" : "s", kind.mMarks, kind.mMark,
                                        kind.mMark));
    // A value that no mark of its kind takes is a word the command does not use.
    size_t numberAt = 0, textAt = 0;
    for (size_t k = 0; k < isNumber.size(); ++k)
        if (isNumber[k] ? numberAt++ >= nextNumber : textAt++ >= nextText) {
            // Values begin at word 3, so entry k is word k + 3. With the format "#" and the values
            // 5 6, the 6 meets numberAt 1 >= nextNumber 1 at k = 1, and word 4 is reported. Only
            // the first unused word is named.
            q.WarnIgnoredWords(static_cast<int>(k) + 3, false);
            break;
        }
    return true;
}

bool CmdName(Quest& q) {
    if (!HasWords(q, 3, "'name' requires a real object name and a string for it's displayable name")) return true;
    QuestObject& o = ObjectWord(q, 1);
    std::string label = TextOf(q, q.Word(2));
    // Further words are joined with single blanks and taken literally; only word 2 may name a
    // string with '$'.
    for (int i = 3; i < q.mWordCount; ++i) label += ' ' + q.Word(i);
    o.mLabel = std::move(label);
    return true;
}

bool CmdJustify(Quest& q) {
    if (HasWords(q, 3, "'justify' requires an object name and a number: -1 for left alogment, 0 for center and 1 for "
                       "right"))
        q.ArgToInt(q.Word(2), StringWord(q, 1).mJustify);
    return true;
}

bool CmdInterline(Quest& q) {
    if (HasWords(q, 3, "'interline' requires an object name and a number: -1 for default interlinage, or the specific "
                       "number in pixels"))
        q.ArgToInt(q.Word(2), StringWord(q, 1).mLineSpacing);
    return true;
}

bool CmdAddPad(Quest& q) {
    if (!HasWords(q, 3, "'add_pad' requires a name of a string and a source path for a bitmap")) return true;
    QuestString& s = StringWord(q, 1);
    // An object's name goes before a file path; index 0 counts as not found.
    const int object = q.FindObjectQuiet(q.Word(2));
    Image* pad = nullptr;
    std::string path;
    if (object > 0) {
        pad = ObjectSlot(q, object).mImage;
    } else if (q.ScriptFilePath(q.Word(2), Quest::FileRoot::Scene, path)) {
        if (QuestImage* entry = q.LoadImage(path, false)) pad = entry->mImage.get();
    }
    // Stored even when null, so a failed lookup takes away the pad the string had. The string only
    // borrows the image, which belongs to others.
    s.mPadImage = pad;
    if (!pad) return true;
    // The 3 by 3 grid is set on the image itself, so an object whose image serves as the pad is
    // affected too.
    pad->mNumRows = 3;
    pad->mNumCols = 3;
    // Without a fourth word the margin is one grid column: an image 96 wide gives 32.
    s.mMargin = q.mWordCount >= 4 ? WordInt(q, 3) : pad->GetWidth() / 3;
    return true;
}

bool CmdSetCorner(Quest& q) {
    if (!HasWords(q, 3, "'set_corner' requires an object name and a direction: LU, LD, RU, RD, A or C")) return true;
    QuestString& s = StringWord(q, 1);
    static const struct {
        const char* mUpper;
        const char* mLower;
        char mLetter;
    } kCorners[] = {{"LU", "lu", 'N'}, {"LD", "ld", 'W'}, {"RD", "rd", 'S'},
                    {"RU", "ru", 'E'}, {"A", "a", 'A'},   {"C", "c", 'C'}};
    // Only the two spellings in the table match, so "Lu" is reported, and the string keeps its
    // former anchor.
    for (const auto& corner : kCorners)
        if (q.Word(2) == corner.mUpper || q.Word(2) == corner.mLower) {
            s.mAnchor = corner.mLetter;
            return true;
        }
    q.ReportError(StrFormat("Unknown direction '%s' for 'set_corner'. It can be LU, LD, RU, RD, A or C",
                            q.Word(2).c_str()));
    return true;
}

// r, g, b and an optional alpha from word `first` on.
Color ColorWords(Quest& q, int first) {
    Color color(WordInt(q, first), WordInt(q, first + 1), WordInt(q, first + 2), 255);
    // 'color' starts at word 2 and 'def_color' at word 1, so alpha is word 5 of six or word 4 of
    // five; otherwise it stays 255.
    if (q.mWordCount > first + 3) color.mAlpha = WordInt(q, first + 3, 255);
    return color;
}

bool CmdColor(Quest& q) {
    if (q.CheckParamCount(q.mWordCount, 5, 6)) StringWord(q, 1).mColor = ColorWords(q, 2);
    return true;
}

bool CmdFontNumber(Quest& q) {
    if (!HasWords(q, 3, "'font_number' requires a string name and a font number")) return true;
    QuestString& s = StringWord(q, 1);
    const int n = WordInt(q, 2);
    // A number outside the range is refused before the string is touched, so it keeps its former
    // font.
    if (n < 0 || n >= NUM_GAME_FONTS) {
        q.ReportError(StrFormat("Font number must be from 0 to %d. Found: %d", NUM_GAME_FONTS - 1, n));
        return true;
    }
    s.mFontNumber = n;
    return true;
}

bool CmdTimeToLive(Quest& q) {
    if (q.CheckParamCount(q.mWordCount, 3, 3)) q.ArgToInt(q.Word(2), StringWord(q, 1).mTimeToLive);
    return true;
}

bool CmdCompare(Quest& q) {
    if (!HasWords(q, 3, "'compare' requires two strings to compare.")) return true;
    // Named strings are compared by their text; a difference ends the command without an event.
    if (TextOf(q, q.Word(1)) != TextOf(q, q.Word(2))) return true;
    // The event carries the words as written, not their texts: "compare $a $b" posts "$a=$b".
    q.Post(q.Word(1) + "=" + q.Word(2));
    q.Post("strings_equal");
    return true;
}

bool CmdDefColor(Quest& q) {
    // Only the quest's default is set; no string is changed here.
    if (q.CheckParamCount(q.mWordCount, 4, 5)) q.mDefaultColor = ColorWords(q, 1);
    return true;
}

bool CmdDefJustify(Quest& q) {
    if (q.CheckParamCount(q.mWordCount, 2, 2)) q.ArgToInt(q.Word(1), q.mDefaultJustify);
    return true;
}

// ----- Flash

bool CmdAddFlash(Quest& q) {
    if (!HasWords(q, 3, "Not enough data for adding flash widget")) return true;
    const int index = q.find_obj(q.Word(1));
    std::string file;
    if (!q.ScriptFilePath(q.Word(2), Quest::FileRoot::Game, file)) return true;
    // Checked before the host is asked, so that the report can quote the script's own word for the
    // file.
    if (!q.mHost->SceneFileExists(file)) {
        q.ReportError(StrFormat("No such file: %s for 'add_flash'", q.Word(2).c_str()));
        return true;
    }
    const bool transparent = q.mWordCount >= 4 && q.Word(3) == "transparent";
    if (q.mWordCount >= 4 && !transparent) q.ReportError("The only flag for 'add_flash' available is 'transparent'");
    QuestObject& o = ObjectSlot(q, index);
    // The place is taken from the object as it stands now, with its position cut to whole pixels.
    const Rect place(TruncToInt(o.mX), TruncToInt(o.mY), o.mWidth, o.mHeight);
    // The flag is raised only when the host accepts the movie. 'hide_flash' and 'show_flash' later
    // change just this flag, without adding or restarting a movie.
    if (q.mHost->AddFlashMovie(index, file, place, transparent)) o.mFlashShown = true;
    return true;
}

bool CmdRestartFlash(Quest& q) {
    if (HasWords(q, 2, "'restart_flash' requires an object name")) q.mHost->RestartFlashMovie(q.find_obj(q.Word(1)));
    return true;
}

bool CmdHideFlash(Quest& q) {
    if (HasWords(q, 2, "'hide_flash' requires an object name")) ObjectWord(q, 1).mFlashShown = false;
    return true;
}

bool CmdShowFlash(Quest& q) {
    if (HasWords(q, 2, "'show_flash' requires an object name")) ObjectWord(q, 1).mFlashShown = true;
    return true;
}

} // namespace

// The handlers have internal linkage, so other files reach them only through this table; a new
// command needs its entry here.
void AddSoundTextCommands(QuestCommandTable& table) {
    table.Add({{"load_sound", CmdLoadSound},
               {"play_sound", CmdPlaySound},
               {"sound_volume", CmdSoundVolume},
               {"stop_sound", CmdStopSound},
               {"play_ambient_ini", CmdPlayAmbientIni},
               {"stop_ambient", CmdStopAmbient},
               {"set_sfx_volume", CmdSetSfxVolume},
               {"set_master_volume", CmdSetMasterVolume},
               {"set_music_volume", CmdSetMusicVolume},
               {"set_ambient_volume", CmdSetAmbientVolume},
               {"music", CmdMusic},
               {"write", CmdWrite},
               {"name", CmdName},
               {"justify", CmdJustify},
               {"interline", CmdInterline},
               {"add_pad", CmdAddPad},
               {"set_corner", CmdSetCorner},
               {"color", CmdColor},
               {"font_number", CmdFontNumber},
               {"time_to_live", CmdTimeToLive},
               {"compare", CmdCompare},
               {"def_color", CmdDefColor},
               {"def_justify", CmdDefJustify},
               {"add_flash", CmdAddFlash},
               {"restart_flash", CmdRestartFlash},
               {"hide_flash", CmdHideFlash},
               {"show_flash", CmdShowFlash}});
}

} // namespace Vell
