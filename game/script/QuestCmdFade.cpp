// Fade, animation and particle commands: showing and hiding, straight fades and fade steps, forced readiness, strip
// animations and the typing effect of texts, particle systems on objects, and statements run later.
#include "engine/foundation/Common.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/ParticleFile.h"
#include "engine/graphics/ParticleKestrunAPI.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"
#include <algorithm>
#include <cmath>

namespace Vell {

// Emission is off while the live particles are killed and the timers armed, then goes on again, so
// the system ends up emitting whatever its state was before. An object without a system is left
// alone.
void RestartParticleSystem(QuestObject& object) {
    if (!object.mParticles) return;
    object.mParticles->SetEmitting(false);
    object.mParticles->KillAllParticles();
    object.mParticles->ArmGenerateTimers();
    object.mParticles->SetEmitting(true);
}

// Greedy wrap, measured at each blank. The blank added at the end closes the last word, so it is
// measured like the others. Text that already holds a line break keeps its own breaks. With 10
// units a character and a wrapWidth of 50, "ab cd ef" gives "ab " (30, fits), then "ab cd " (60,
// so "ab" goes out), then "cd ef " (60, so "cd" goes out), and "ef " stays as the last line.
std::string WrapTextForTyping(const std::string& source, int wrapWidth, Font* font) {
    std::string text = source + ' ';
    if (text.find_first_of("\r\n") != std::string::npos) return text;
    std::string out, line;
    size_t lastBlank = std::string::npos;  // in line: the blank after the words that fitted so far
    for (char c : text) {
        line += c;
        if (c != ' ') continue;
        // Without a font each width is 0, so a positive wrapWidth puts in no breaks. The measured
        // line includes its closing blank.
        const int width = font ? font->StringWidth(line) : 0;
        // A first word wider than the limit has no earlier blank to break at, so it stays whole on
        // its line.
        if (width >= wrapWidth && lastBlank != std::string::npos) {
            out.append(line, 0, lastBlank);
            out += "\r\n";
            line.erase(0, lastBlank + 1);
        }
        // The blank just read is the last character of line even after the erase, so the index
        // fits the shortened text too.
        lastBlank = line.size() - 1;
    }
    return out + line;
}

namespace {

// The object on the cursor lets go of it: its drop is posted.
void DropIfHeld(Quest& q, int index) {
    // Nothing held is stored as -1, and indices of 0 or less are turned away first, so such an
    // index cannot match it.
    if (index <= 0 || index != q.mHeldObject) return;
    q.Post(ObjectSlot(q, index).mName + "_is_dropped");
    q.mHeldObject = q.mTakenObject = -1;
}

// ----- showing, hiding, readiness

bool CmdShow(Quest& q) {
    // The count includes the command word itself. Returning true lets the pass go on, so a faulty
    // statement is reported and passed over; false would end the pass.
    if (!HasWords(q, 2, "No name for showing")) return true;
    if (IsStringWord(q.Word(1))) {
        StringWord(q, 1).mOpacity = 1;
        return true;
    }
    QuestObject& o = ObjectWord(q, 1);
    o.mVisible = true;
    o.mOpacity = 1;
    o.mFlashShown = true;
    return true;
}

bool CmdHide(Quest& q) {
    if (!HasWords(q, 2, "No name for hiding")) return true;
    // "inventory" is tested before strings and objects, so this word does not reach an object
    // lookup here.
    if (q.Word(1) == "inventory") {
        q.mInventoryShown = false;
        return true;
    }
    if (IsStringWord(q.Word(1))) {
        StringWord(q, 1).mOpacity = 0;
        return true;
    }
    // The index is kept, not just the object, because DropIfHeld compares it with the held index.
    const int index = q.find_obj(q.Word(1));
    QuestObject& o = ObjectSlot(q, index);
    o.mVisible = false;
    o.mOpacity = 0;
    o.mFlashShown = false;
    DropIfHeld(q, index);
    return true;
}

// The level is stored as given, without a clamp, and an object's mVisible stays as it was.
bool CmdSetOpacity(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 3, 3)) return true;
    if (IsStringWord(q.Word(1))) StringWord(q, 1).mOpacity = WordDouble(q, 2);
    else ObjectWord(q, 1).mOpacity = WordDouble(q, 2);
    return true;
}

bool CmdForceReadiness(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 2, 3)) return true;
    QuestObject& o = ObjectWord(q, 1);
    bool ready = true;
    if (q.mWordCount == 3) q.ArgToBool(q.Word(2), ready);
    // 1 forces ready and 2 forces not ready; without a third word the object is forced ready.
    o.mForcedReadiness = ready ? 1 : 2;
    return true;
}

// ----- ramp fades

// The fade rate toward a level in a time (0.01 per unit without a time, in the fade's own direction even when the
// level is already there); a negative time counts by its size; false for a time of 0, where the level is taken at once.
bool FadeRate(Quest& q, double from, double to, double& rate) {
    if (q.mWordCount < 3) {
        rate = to > 0 ? 0.01 : -0.01;
        return true;
    }
    // The distance keeps its sign and the time loses it, so the direction comes from the levels
    // alone: from 0.75 down to 0 the distance is -0.75, whether the time word is 3 or -3.
    return TimedRate(to - from, std::fabs(WordDouble(q, 2)), rate);
}

// FadeRate writes straight into the speed field of the string or object. When it returns false
// there is no ramp to run, so the level is set here and the speed zeroed, which also ends an
// earlier fade.
bool CmdFadeIn(Quest& q) {
    if (!HasWords(q, 2, "No object name set for fading in")) return true;
    if (IsStringWord(q.Word(1))) {
        QuestString& s = StringWord(q, 1);
        if (!FadeRate(q, s.mOpacity, 1, s.mFadeSpeed)) {
            s.mOpacity = 1;
            s.mFadeSpeed = 0;
        }
        return true;
    }
    QuestObject& o = ObjectWord(q, 1);
    // Set before the ramp starts, so that an object hidden by "hide" is visible during the fade
    // and not just at its end.
    o.mVisible = true;
    if (!FadeRate(q, o.mOpacity, 1, o.mOpacitySpeed)) {
        o.mOpacity = 1;
        o.mOpacitySpeed = 0;
    }
    return true;
}

bool CmdFadeOut(Quest& q) {
    if (!HasWords(q, 2, "No object name set for fading out")) return true;
    if (IsStringWord(q.Word(1))) {
        QuestString& s = StringWord(q, 1);
        if (!FadeRate(q, s.mOpacity, 0, s.mFadeSpeed)) {
            s.mOpacity = 0;
            s.mFadeSpeed = 0;
        }
        return true;
    }
    const int index = q.find_obj(q.Word(1));
    QuestObject& o = ObjectSlot(q, index);
    // A held object is let go as the fade begins, whatever the fade time, so its "_is_dropped"
    // message does not wait for the end.
    DropIfHeld(q, index);
    if (!FadeRate(q, o.mOpacity, 0, o.mOpacitySpeed)) {
        o.mOpacity = 0;
        o.mOpacitySpeed = 0;
        // Cleared only when the level is taken at once; with a timed fade the object has to stay
        // visible while its opacity falls.
        o.mVisible = false;
    }
    return true;
}

// ----- fade steps

bool CmdAddFadeStep(Quest& q) {
    if (!HasWords(q, 4, "Not enough data for adding fade node")) return true;
    QuestObject& o = ObjectWord(q, 1);
    // Times and values are parallel lists: the same index in both makes one step, so they must
    // grow and be cleared together. Steps are kept in the order of the statements, without
    // sorting.
    o.mFadeKnotTimes.push_back(WordDouble(q, 2));
    // "current" is turned into a number now; later changes of opacity do not alter the step.
    o.mFadeKnotValues.push_back(q.Word(3) == "current" ? o.mOpacity : WordDouble(q, 3));
    // Each added step rewinds and starts the track, so a row of these statements plays from time 0
    // with no separate start command.
    o.mFadeTrackTime = 0;
    o.mFadeTrackActive = true;
    return true;
}

// The steps are kept; only the track time goes back to 0, and a paused track runs again.
bool CmdRestartFading(Quest& q) {
    if (!HasWords(q, 2, "'restart_fading' requires an object name")) return true;
    QuestObject& o = ObjectWord(q, 1);
    o.mFadeTrackTime = 0;
    o.mFadeTrackActive = true;
    return true;
}

// The track time is left as it is, so "resume_fading" goes on from the same point.
bool CmdPauseFading(Quest& q) {
    if (HasWords(q, 2, "'pause_fading' requires an object name")) ObjectWord(q, 1).mFadeTrackActive = false;
    return true;
}

bool CmdResumeFading(Quest& q) {
    if (HasWords(q, 2, "'resume_fading' requires an object name")) ObjectWord(q, 1).mFadeTrackActive = true;
    return true;
}

// Empties both lists and stops the track, so new steps start from a clean list. The opacity stays
// at the level reached.
bool CmdClearFadeSteps(Quest& q) {
    if (!HasWords(q, 2, "'clear_fade_steps' requires an object name")) return true;
    QuestObject& o = ObjectWord(q, 1);
    o.mFadeTrackActive = false;
    o.mFadeTrackTime = 0;
    o.mFadeKnotTimes.clear();
    o.mFadeKnotValues.clear();
    return true;
}

// ----- strip animation

int CelRows(const QuestObject& o) { return o.mImage ? std::max(o.mImage->mNumRows, 1) : 1; }

// A frame brought into 0 <= frame < rows by whole cycles; a count of 1 or less is frame 0.
double WrapFrame(double frame, int rows) {
    if (rows <= 1 || !std::isfinite(frame)) return 0;
    // fmod keeps the sign of the frame, so with 4 rows 5 gives 1, while -1 gives -1 and needs the
    // added 4 to become 3.
    double wrapped = std::fmod(frame, rows);
    if (wrapped < 0) wrapped += rows;
    // A tiny negative remainder plus rows can round up to rows itself, which is outside the range,
    // so it becomes 0.
    return wrapped >= rows ? 0 : wrapped;
}

bool CmdAnimate(Quest& q) {
    if (!HasWords(q, 3,
                  "'set_strip_len' (or 'animate') requires an object name with a strip bitmap and a number of frames "
                  "in it"))
        return true;
    QuestObject& o = ObjectWord(q, 1);
    const int frames = WordInt(q, 2);
    // Turned away before anything is changed, since the count divides the image height below.
    if (frames < 1) {
        q.ReportError(StrFormat("'%s' needs 1 or more frames. Found: %d", q.Word(0).c_str(), frames));
        return true;
    }
    if (!o.mImage) {
        q.ReportError(StrFormat("'%s' needs an object with a strip bitmap", q.Word(0).c_str()));
        return true;
    }
    // The count is kept in the image, where CelRows reads it for the other frame commands;
    // whatever else points to this image sees it too.
    o.mImage->mNumRows = frames;
    // The object becomes one frame high: an image 240 high with 4 frames gives 60. The height
    // fields below take the same value, so none keeps the full strip height.
    o.mHeight = o.mImage->GetHeight() / frames;
    o.mHeightValue = o.mHeightTarget = o.mHeight;
    o.mAnimated = true;
    o.mFrame = 0;
    // The strip stands still on frame 0 until "play_strip" gives it a speed.
    o.mFrameSpeed = 0;
    return true;
}

// One command with two meanings: for a string it starts the typing from the first character, for
// an object it runs the frames of its strip.
bool CmdPlayStrip(Quest& q) {
    if (!HasWords(q, 3, "'play_strip' (or 'play_anim') requires an object name and a time for full animation cycle"))
        return true;
    if (IsStringWord(q.Word(1))) {
        QuestString& s = StringWord(q, 1);
        // Only a fully hidden string is brought up; one at 0.5 keeps its level.
        if (s.mOpacity == 0) s.mOpacity = 1;
        s.mShownChars = 0;
        // For a string the word is the rate itself, not a time to be turned into one as for an
        // object below.
        s.mTypingRate = WordDouble(q, 2);
        // The breaks are put in before typing starts, so they do not depend on how many characters
        // are shown so far.
        s.mText = WrapTextForTyping(s.mText, s.mWrapWidth, q.mHost->GetFont(s.mFontNumber));
        return true;
    }
    QuestObject& o = ObjectWord(q, 1);
    const bool looped = q.mWordCount == 4 && q.Word(3) == "looped";
    // A wrong last word is reported, but the strip still plays, not looped.
    if (q.mWordCount == 4 && !looped) q.ReportError("Last parameter should be \"looped\" or non existent");
    double speed = 0;
    // The time covers the whole strip: 60 for 12 rows asks for 12 frames in 60 units. When no rate
    // can be made the strip stands still.
    o.mFrameSpeed = TimedRate(CelRows(o), WordDouble(q, 2), speed) ? speed : 0;
    o.mFrameLoop = looped;
    return true;
}

// mFrame is kept, so the strip freezes on the frame it has reached.
bool CmdStopStrip(Quest& q) {
    if (q.CheckParamCount(q.mWordCount, 2, 2)) ObjectWord(q, 1).mFrameSpeed = 0;
    return true;
}

bool CmdIncFrame(Quest& q) {
    if (!HasWords(q, 2, "'inc_frame' requires an object name")) return true;
    QuestObject& o = ObjectWord(q, 1);
    // Without a count the step is 1. The end wraps round: in 4 rows, frame 3 plus 2 is 5, which
    // becomes 1.
    o.mFrame = WrapFrame(o.mFrame + (q.mWordCount >= 3 ? WordInt(q, 2) : 1), CelRows(o));
    return true;
}

bool CmdDecFrame(Quest& q) {
    if (!HasWords(q, 3, "'dec_frame' requires an object name")) return true;
    QuestObject& o = ObjectWord(q, 1);
    // Steps back past the start wrap to the end: in 4 rows, frame 0 less 1 becomes 3.
    o.mFrame = WrapFrame(o.mFrame - WordInt(q, 2), CelRows(o));
    return true;
}

bool CmdSetFrame(Quest& q) {
    if (!HasWords(q, 3, "'set_frame' requires an object name and a number of frames")) return true;
    QuestObject& o = ObjectWord(q, 1);
    o.mFrame = WrapFrame(WordInt(q, 2), CelRows(o));
    return true;
}

// ----- particles

bool CmdAddPs(Quest& q) {
    if (!HasWords(q, 3, "'add_ps' requires an object name and a source path for a particle system")) return true;
    QuestObject& o = ObjectWord(q, 1);
    std::string file;
    if (!q.ScriptFilePath(q.Word(2), Quest::FileRoot::Game, file)) return true;
    // One byte past the bound: a file above it is refused without being read whole.
    std::string data;
    if (!q.mHost->SceneFileExists(file) ||
        !q.mHost->ReadSceneFileUpTo(file, data, ParticleFileLimits::kMaxFileBytes + 1)) {
        q.ReportError(StrFormat("No such particle effect \"%s\"", q.Word(2).c_str()));
        return true;
    }
    std::string problem;
    ParticleFileNotes unread;
    std::unique_ptr<ParticleSystem> system;
    {
        // The sprite and mask names inside the file are held to the rule the file's own name is, and what goes
        // wrong with them is said at this statement, the game's stderr line included.
        struct StatementImages : ParticleImageRoute {
            Quest& mQuest;
            ParticleKestrunAPI* mApi;
            // The route points to an object of the enclosing block, so the destructor must take it
            // out again; otherwise the API would keep a pointer to an object that is gone. The
            // destructor runs on every way out of the block. A null API is passed over.
            StatementImages(Quest& quest, ParticleKestrunAPI* api) : mQuest(quest), mApi(api) {
                if (mApi) mApi->SetImageRoute(this);
            }
            ~StatementImages() override {
                if (mApi) mApi->SetImageRoute(nullptr);
            }
            bool ImagePath(const std::string& name, std::string& path) override {
                return mQuest.ScriptFilePath(name, Quest::FileRoot::Game, path);
            }
            void ShowMessage(const std::string& text, const std::string& caption) override {
                mQuest.ShowPlacedBox(mQuest.ErrorPlace(), BoxEchoLine(caption, text), text, caption, MB_OK);
            }
            // A picture that does not load stands as an image of no size and the effect goes on without a word;
            // only one too large for the loader is told, as `back` tells it, since its file looks whole.
            void ImageNotLoaded(const std::string& path) override {
                // rfind with position 0 tests only whether the text begins with these words.
                if (ImageLib::DescribeLoadFailure(path).rfind("is too large", 0) == 0)
                    mQuest.ReportImageNotLoaded(path);
            }
        } images(q, q.mHost->ParticleApi());
        system = LoadParticleData(data.data(), data.size(), images.mApi, &problem, &unread);
    }
    // Set on failure too: ParticlesOf wants both the flag and a system, so after a failed load the
    // emit and play commands report that the object has no particles.
    o.mHasParticles = system != nullptr;
    if (!system) {
        // The game goes on without the effect; the author hears why, and not of the placing words, which were
        // meant but have nothing to place.
        (void)q.Word(std::min(q.mWordCount, 5) - 1);
        q.ReportWarning(
            StrFormat("Warning: 'add_ps' did not read the particle effect \"%s\", and '%s' has no particles: %s",
                      q.Word(2).c_str(), q.Word(1).c_str(), problem.c_str()));
        return true;
    }
    // The game plays what was read; the author hears what was not, and of an effect that shows nothing at all.
    if (system->GetEmitters().empty()) {
        std::string reasons;
        // The first note follows a colon and later ones a semicolon; with no notes the message
        // simply ends after "particles".
        for (const std::string& note : unread) reasons += (reasons.empty() ? ": " : "; ") + note;
        q.ReportWarning(StrFormat("Warning: 'add_ps' read 0 emitters from the particle effect \"%s\", and '%s' shows no "
                                  "particles%s",
                                  q.Word(2).c_str(), q.Word(1).c_str(), reasons.c_str()));
    } else {
        // Each note is told: one statement tells as many texts as a file has notes, and a word warning besides.
        static_assert(ParticleFileLimits::kMaxNotes < ToldOnce<int>::kTextsPerPlace);
        for (const std::string& note : unread)
            q.ReportWarning(StrFormat("Warning: 'add_ps' read the particle effect \"%s\", but %s", q.Word(2).c_str(),
                                      note.c_str()));
    }
    // A system without emitters is attached as well, so later particle commands on this object
    // find one and do not report an error.
    o.mParticles = std::move(system);
    if (q.mWordCount == 4 && q.Word(3) == "center") {
        // Offsets count from the object. After "animate" mHeight is that of one frame, so a 60
        // high frame gives 30, the middle of the frame and not of the strip.
        o.mParticleOffsetX = o.mWidth / 2;
        o.mParticleOffsetY = o.mHeight / 2;
    } else if (q.mWordCount == 5) {
        o.mParticleOffsetX = WordDouble(q, 3);
        o.mParticleOffsetY = WordDouble(q, 4);
    } else {
        // Without placing words the offset is chosen so that object position plus offset is 400,
        // 300: an object at x 150 gets 250. It is worked out once, from where the object stands
        // now.
        o.mParticleOffsetX = 400 - o.mWorldX;
        o.mParticleOffsetY = 300 - o.mWorldY;
    }
    return true;
}

// The object's particle system, or null after the report.
ParticleSystem* ParticlesOf(Quest& q, QuestObject& o) {
    // The report names word 1, so callers must pass the object of that word.
    if (o.mParticles && o.mHasParticles) return o.mParticles.get();
    q.ReportError(StrFormat("Object '%s' has no particles attached to it.", q.Word(1).c_str()));
    return nullptr;
}

bool SetEmitting(Quest& q, bool on) {
    if (!q.CheckParamCount(q.mWordCount, 2, 2)) return true;
    if (ParticleSystem* system = ParticlesOf(q, ObjectWord(q, 1))) system->SetEmitting(on);
    return true;
}

bool CmdStartPsEmit(Quest& q) { return SetEmitting(q, true); }
bool CmdStopPsEmit(Quest& q) { return SetEmitting(q, false); }

bool CmdPlayPs(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 2, 3)) return true;
    QuestObject& o = ObjectWord(q, 1);
    ParticleSystem* system = ParticlesOf(q, o);
    if (!system) return true;
    if (q.mWordCount == 3) {
        o.mEmissionCountdown = WordDouble(q, 2);
    } else {
        // -1 stands for no play time set. That is reported, and the system is started all the
        // same.
        if (o.mParticleLifetime == -1)
            q.ReportError(StrFormat("Please specify ps_play_time for '%s'. Either globally or in this command.",
                                    q.Word(1).c_str()));
        o.mEmissionCountdown = o.mParticleLifetime;
    }
    system->SetEmitting(true);
    // Clears particles left from an earlier play, so each "play_ps" begins afresh.
    RestartParticleSystem(o);
    system->ArmGenerateTimers();
    return true;
}

// Only stored here: the next "play_ps" without a time of its own uses it, and a countdown already
// running is not changed.
bool CmdSetPsPlayTime(Quest& q) {
    if (q.CheckParamCount(q.mWordCount, 3, 3)) ObjectWord(q, 1).mParticleLifetime = WordDouble(q, 2);
    return true;
}

bool CmdSetPsFastStretch(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 3, 3)) return true;
    QuestObject& o = ObjectWord(q, 1);
    q.ArgToBool(q.Word(2), o.mParticleFastStretch);
    return true;
}

bool CmdPsToFront(Quest& q) {
    if (HasWords(q, 2, "'ps_to_front' requires an object for bringing its particle system to front"))
        ObjectWord(q, 1).mParticlesOnTop = true;
    return true;
}

bool CmdPsToObj(Quest& q) {
    if (!HasWords(q, 2, "'ps_to_obj' requires an object for binding its particle system back to object")) return true;
    QuestObject& o = ObjectWord(q, 1);
    // Neither flag set means the particles go with the object, neither on top nor behind.
    o.mParticlesOnTop = o.mParticlesBehind = false;
    return true;
}

bool CmdPsUnderObj(Quest& q) {
    if (!HasWords(q, 2, "'ps_under_obj' requires an object for binding its particle system back to object"))
        return true;
    QuestObject& o = ObjectWord(q, 1);
    // Cleared along with setting the other flag, so an earlier "ps_to_front" does not stay in
    // force.
    o.mParticlesOnTop = false;
    o.mParticlesBehind = true;
    return true;
}

// ----- delayed statements

bool CmdDelay(Quest& q) {
    // The words after the time are joined again into one statement text: "delay 50 hide lamp"
    // stores time 50 and the text hide|lamp.
    if (!HasWords(q, 3, "'delay' requires time and at least one command")) return true;
    DelayedStatement entry;
    entry.mTime = WordDouble(q, 1);
    for (int i = 2; i < q.mWordCount; ++i) {
        std::string word = q.Word(i);
        if (word.empty()) continue;  // what a closing quote leaves behind
        // "it" is replaced by the object's name now, since it may mean another object by the time
        // the statement runs.
        if (word == "it") word = ObjectSlot(q, q.find_obj(word)).mName;
        // A word holding a separator is quoted again, or it would fall apart into several words
        // when the text is next cut.
        if (std::any_of(word.begin(), word.end(), IsScriptSeparator)) word = '"' + word + '"';
        if (!entry.mText.empty()) entry.mText += '|';
        entry.mText += word;
    }
    // The place of this statement travels with the text, so that it is still known when the
    // delayed statement runs.
    entry.mLine = q.mCurrentLine;
    entry.mFile = q.mCurrentFile;
    entry.mStatement = q.mWarningStatement;
    q.mDelayed.push_back(std::move(entry));
    return true;
}

} // namespace

// The handlers are local to this file and reached through this table. "animate" and
// "set_strip_len" share one, as do the anim and strip names for playing and stopping; CmdAnimate
// therefore takes the name for two of its reports from word 0.
void AddFadeCommands(QuestCommandTable& table) {
    table.Add({{"show", CmdShow},
               {"hide", CmdHide},
               {"set_opacity", CmdSetOpacity},
               {"force_readiness", CmdForceReadiness},
               {"fade_in", CmdFadeIn},
               {"fade_out", CmdFadeOut},
               {"add_fade_step", CmdAddFadeStep},
               {"restart_fading", CmdRestartFading},
               {"pause_fading", CmdPauseFading},
               {"resume_fading", CmdResumeFading},
               {"clear_fade_steps", CmdClearFadeSteps},
               {"animate", CmdAnimate},
               {"set_strip_len", CmdAnimate},
               {"play_anim", CmdPlayStrip},
               {"play_strip", CmdPlayStrip},
               {"stop_anim", CmdStopStrip},
               {"stop_strip", CmdStopStrip},
               {"inc_frame", CmdIncFrame},
               {"dec_frame", CmdDecFrame},
               {"set_frame", CmdSetFrame},
               {"add_ps", CmdAddPs},
               {"start_ps_emit", CmdStartPsEmit},
               {"stop_ps_emit", CmdStopPsEmit},
               {"play_ps", CmdPlayPs},
               {"set_ps_play_time", CmdSetPsPlayTime},
               {"set_ps_fast_stretch", CmdSetPsFastStretch},
               {"ps_to_front", CmdPsToFront},
               {"ps_to_obj", CmdPsToObj},
               {"ps_under_obj", CmdPsUnderObj},
               {"delay", CmdDelay}});
}

} // namespace Vell
