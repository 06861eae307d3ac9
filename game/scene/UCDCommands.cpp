// The bracketed stage directions of a comic scene.
#include "game/scene/UCD.h"

#include "engine/audio/SoundFiles.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

namespace Vell {

namespace {

// Tabs, byte 7 and commas count as spaces, and a run of spaces shrinks to one, so "img a.png,
// 10,\t20]" becomes "img a.png 10 20]". An argument therefore cannot be left empty between two
// commas: the words after it would move up one place.
std::string Normalise(const std::string& command) {
    std::string out;
    out.reserve(command.size());
    for (char ch : command) {
        if (ch == '\t' || ch == 7 || ch == ',')
            ch = ' ';
        if (ch == ' ' && !out.empty() && out.back() == ' ')
            continue;
        out += ch;
    }
    return out;
}

// Words after the keyword, split at single spaces; the final ']' ends the last word.
std::vector<std::string> Words(const std::string& command, size_t keyword) {
    // The keyword's length plus one character is skipped, so the length passed in must match the
    // keyword that was recognised. "char Bob b.png]" with 4 leaves "Bob b.png".
    std::string rest = command.size() > keyword + 1 ? command.substr(keyword + 1) : std::string();
    if (!rest.empty() && rest.back() == ']')
        rest.pop_back();
    std::vector<std::string> words;
    size_t start = 0;
    // The test lets start equal the length, so a space before the ']' yields an empty last word:
    // "a.png " gives "a.png" and "". An empty rest yields no words, which callers rely on when
    // they test for w.empty().
    while (start <= rest.size() && !rest.empty()) {
        size_t end = rest.find(' ', start);
        if (end == std::string::npos)
            end = rest.size();
        words.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

bool Has(const std::vector<std::string>& words, size_t i) { return i < words.size(); }

// A keyword recognised by its first letters: the command must be longer than it.
bool Starts(const std::string& command, const std::string& keyword) {
    // Being longer than the keyword guarantees one more character, so callers may read the one
    // just after it, as IsIf does with command[2].
    return command.size() > keyword.size() && command.compare(0, keyword.size(), keyword) == 0;
}

// The single argument: between the keyword's following space and the final ']'.
std::string Argument(const std::string& command, const std::string& keyword) {
    // Unlike Words, this keeps inner spaces, so a name of two words stays whole.
    std::string rest = command.size() > keyword.size() + 1 ? command.substr(keyword.size() + 1) : std::string();
    if (!rest.empty() && rest.back() == ']')
        rest.pop_back();
    return rest;
}

bool IsIf(const std::string& command) { return Starts(command, "if") && command[2] == ' '; }

} // namespace

// Takes the command without its '[' but with its ']'. The first matching test wins, so the order
// of the chain matters: whole commands come before prefixes, and a longer keyword comes before a
// shorter one it begins with, as "pause_quest]" before "pause" and "wait_snd" before "wait".
// Moving "wait" up would swallow "wait_snd". Commands that take time do not block here; they set
// mState and return.
void UCD::ExecuteCommand(const std::string& raw) {
    const std::string cmd = Normalise(raw);
    // Needed before cmd[0] and the calls of cmd.back() below, which require at least one
    // character.
    if (cmd.empty())
        return;
    const char first = cmd[0];
    // There is no return after this block, because the screen fades also begin with a capital and
    // are matched further down the chain.
    if (!(first >= 'a' && first <= 'z') && first != '_') {
        if (Character* c = Current()) {
            c->animation = cmd.back() == ']' ? cmd.substr(0, cmd.size() - 1) : cmd;
        }
        mAnimCounter = 0;
    }

    auto whole = [&](const char* text) { return cmd == text; };
    auto starts = [&](const std::string& keyword) { return Starts(cmd, keyword); };
    auto argument = [&](const std::string& keyword) { return Argument(cmd, keyword); };
    // The search runs to the end, so among characters with the same name the last one added is
    // found; -1 means none.
    auto findCharacter = [&](const std::string& name) {
        int found = -1;
        for (size_t i = 0; i < mCharacters.size(); ++i)
            if (mCharacters[i].name == name)
                found = static_cast<int>(i);
        return found;
    };

    if (whole("new]")) {
        if (Character* c = Current())
            c->speech.clear();
        mTypingDelay = 40;
    } else if (whole("wait]")) {
        mState = "Waiting";
    } else if (whole("ask]")) {
        mState = "Asking";
    } else if (whole("drop]")) {
        if (!mPictures.empty())
            mPictures.pop_back();
    } else if (whole("drop_btn]")) {
        if (!mButtons.empty())
            mButtons.pop_back();
    } else if (whole("clear_all]")) {
        mPictures.clear();
        mButtons.clear();
    } else if (whole("playtime]")) {
        mState = "Playtime";
    } else if (whole("pause_quest]") || whole("dont_pause_quest]")) {
        mKeepSceneStill = whole("pause_quest]");
    } else if (whole("ignore_clicks]") || whole("dont_ignore_clicks]")) {
        mIgnoreClicks = whole("ignore_clicks]");
    } else if (whole("endif]")) {
    } else if (starts("no_music")) {
        mHost.FadeOutAllMusic();
    } else if (starts("check_file")) {
        // A file outside the game's folder is not one of the game's: it is told, and the answer is "no".
        std::string path;
        // The answer lands in mCondition, where a following [if yes] or [if no] compares it.
        mCondition = GameFile(argument("check_file"), {}, path) && mHost.FileExists(path) ? "yes" : "no";
    } else if (starts("wait_snd")) {
        ParseInt(argument("wait_snd"));
        mState = "WaitSample";
    } else if (starts("typing")) {
        // A negative delay types at once, as 0 does; as an unsigned wait it would stall the comic for weeks.
        mTypingDelay = std::max(0, ParseInt(argument("typing")));
    } else if (starts("choose")) {
        // An unknown name leaves the speaker as it was and reports nothing, whereas [in] and [out]
        // report it and stop.
        const int found = findCharacter(argument("choose"));
        if (found >= 0)
            mCurrent = found;
    } else if (starts("pause") || starts("wait")) {
        const bool pause = starts("pause");
        // Both forms share one length and one start time, so a new pause replaces an earlier one.
        // The start is the host's clock at this moment, which keeps a replay in step.
        mPauseLength = ParseInt(argument(pause ? "pause" : "wait"));
        mStepTime = mHost.Now();
        mState = pause ? "Pause" : "WaitPause";
    } else if (starts("temp")) {
        const std::string name = argument("temp");
        bool any = false;
        // The name must match the cached one exactly, and marking changes nothing else: the
        // picture stays in the cache at this point.
        for (CachedImage& image : mImages)
            if (image.name == name)
                image.temporary = any = true;
        if (!any)
            Error("Error in [temp] command. No '" + name + "' loaded");
    } else if (starts("load")) {
        GetImage(argument("load"));
    } else if (starts("goto")) {
        // Reading goes on at the label's own '[', so the label is met as a command too and falls
        // through to the last branch, which stays silent about it. Without a label the comic
        // simply reads on.
        const size_t at = LabelPosition(argument("goto"));
        if (at != std::string::npos)
            mRead = at;
    } else if (starts("drop")) {
        const std::string name = argument("drop");
        // A dropped picture is moved out of sight rather than erased: x = 1000 lies beyond the
        // 800-wide screen. The target moves with it so that a slide cannot bring it back, and the
        // wobble is cleared so that it stays put. It still takes up one of the kMaxPictures
        // places. The name need only be part of the picture's name.
        for (Picture& p : mPictures)
            if (p.name.find(name) != std::string::npos) {
                p.x = 1000;
                p.targetX = 1000;
                p.wobbleX = p.wobbleY = 0;
            }
    } else if (starts("out") || starts("in ")) {
        const bool out = starts("out");
        // The speaker's words are cleared before the named character is looked up, so this touches
        // whoever was speaking, who may be someone other than the one leaving.
        if (out)
            if (Character* c = Current())
                c->speech.clear();
        const int found = findCharacter(argument(out ? "out" : "in"));
        if (found < 0) {
            Error(std::string("Script called for a unidentified character, with '") + (out ? "out" : "in") +
                  "' command.");
            return;
        }
        mCurrent = found;
        mState = out ? "Char_out" : "Char_in";
    } else if (starts("snd")) {
        std::string path;
        if (!GameFile(argument("snd"), kSoundFileEndings, path))
            return;
        // Each [snd] loads into the same id 200 before playing it, so an [l_sound] into 200 shares
        // that place and is replaced.
        mHost.LoadSound(200, path);
        mHost.PlaySoundEffect(200);
    } else if (IsIf(cmd)) {
        // On a match nothing is done and the text after the [if] is read as usual; the [endif] met
        // later has an empty branch above. On a mismatch SkipIf moves mRead past that [endif].
        if (mCondition != argument("if"))
            SkipIf(argument("if"));
    } else if (starts("il") && cmd[2] == ' ') {
        const int spacing = ParseInt(argument("il"));
        if (Character* c = Current())
            c->lineSpacing = spacing;
    } else if (starts("i ") || starts("f ") || starts("s ") || starts("e ")) {
        Character* c = Current();
        std::string text;
        if (first == 'e') {
            text = "\r\n";
        } else {
            // The argument is an index into one of the three variable tables. Outside 0 to
            // kVariables - 1 the tables are not touched: the number forms give 0 and the text form
            // adds nothing.
            const int n = ParseInt(argument(std::string(1, first)));
            const bool inRange = n >= 0 && n < kVariables;
            if (first == 'i') {
                text = std::to_string(inRange ? mInts[n] : 0);
            } else if (first == 'f') {
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "%f", inRange ? mReals[n] : 0.0);
                text = buffer;
                // "%f" writes six decimals, so 2.5 arrives as "2.500000" and leaves as "2.5".
                while (!text.empty() && text.back() == '0')
                    text.pop_back();
            } else if (inRange) {
                text = mTexts[n];
            }
        }
        if (c)
            c->speech += text;
    } else if (starts("window")) {
        const auto w = Words(cmd, 6);
        // Words that are left out keep the window's earlier values, so [window 10 20] changes the
        // first two alone.
        for (size_t i = 0; i < 4 && Has(w, i); ++i)
            mWindow[i] = ParseInt(w[i]);
    } else if (starts("color")) {
        const auto w = Words(cmd, 5);
        Character* c = Current();
        for (size_t i = 0; i < 4 && Has(w, i); ++i) {
            const int v = ParseInt(w[i]);
            if (c) {
                c->color[i] = v;
                // The first value resets the fourth to 255, and a fourth word, read later in the
                // loop, replaces it. So [color 200 0 0] gives 200, 0, 0, 255 whatever the speaker
                // had before, while adding 128 ends in 128.
                if (i == 0)
                    c->color[3] = 255;
            }
        }
    } else if (starts("frame")) {
        const auto w = Words(cmd, 5);
        Character* c = Current();
        int* fields[3] = {c ? &c->textX : nullptr, c ? &c->textY : nullptr, c ? &c->textWidth : nullptr};
        // The words are parsed even when there is no speaker; just the storing is skipped. Missing
        // words leave the earlier position or width.
        for (size_t i = 0; i < 3 && Has(w, i); ++i) {
            const int v = ParseInt(w[i]);
            if (fields[i])
                *fields[i] = v;
        }
    } else if (starts("slide") || starts("move")) {
        const bool slide = starts("slide");
        const auto w = Words(cmd, slide ? 5 : 4);
        if (w.empty())
            return;
        const double x = Has(w, 1) ? ParseInt(w[1]) : 0;
        // The forms differ in word order: [slide name x time] and [move name x y time]. The third
        // word of a slide is its time and must not be taken for y.
        const double y = !slide && Has(w, 2) ? ParseInt(w[2]) : 0;
        const size_t timeWord = slide ? 2 : 3;
        const double time = Has(w, timeWord) ? ParseDouble(w[timeWord]) : 0;
        // A time of 0 or below arrives at once: the speed is then the whole distance.
        auto speed = [&](double to, double from) { return time > 0 ? (to - from) / time * 10 : to - from; };
        // Speed is the distance over the time, times ten: from x = 100 to 300 in 50 it is 200 / 50
        // x 10 = 40, and negative going left. A picture matches when its name contains the word, a
        // character when its name equals it, and one command may move several of both. A slide
        // leaves the vertical target and speed alone, so a vertical movement under way goes on.
        for (Picture& p : mPictures)
            if (p.name.find(w[0]) != std::string::npos) {
                p.targetX = static_cast<int>(x);
                p.speedX = speed(x, p.x);
                if (!slide) {
                    p.targetY = static_cast<int>(y);
                    p.speedY = speed(y, p.y);
                }
            }
        for (Character& c : mCharacters)
            if (c.name == w[0]) {
                c.targetX = static_cast<int>(x);
                c.speedX = speed(x, c.x);
                if (!slide) {
                    c.targetY = static_cast<int>(y);
                    c.speedY = speed(y, c.y);
                }
            }
    } else if (starts("swap")) {
        const auto w = Words(cmd, 4);
        if (w.empty())
            return;
        const double time = Has(w, 1) ? ParseDouble(w[1]) : 0.0001;
        for (Character& c : mCharacters)
            if (c.name == w[0]) {
                // The length is kept above 0, which sets a swapped character apart from the
                // default of 0 and leaves a divisor that is not zero. A missing, zero or negative
                // time all end at 0.0001, a turn that is over almost at once.
                c.turnLength = time > 0 ? time : 0.0001;
                c.turnTime = 0;
            }
    } else if (starts("char")) {
        const auto w = Words(cmd, 4);
        if (mCharacters.size() >= static_cast<size_t>(kMaxCharacters))
            return;
        Character c;
        if (Has(w, 0))
            c.name = w[0];
        if (Has(w, 1))
            c.image = GetImage(w[1]);
        if (Has(w, 2))
            c.homeX = ParseInt(w[2]);
        if (Has(w, 3))
            c.homeY = ParseInt(w[3]);
        if (Has(w, 4))
            c.direction = ParseDouble(w[4]);
        c.y = c.homeY;
        c.mirrored = !(c.direction > 0);
        // The character starts just off the screen: with a direction above 0, a picture 200 wide
        // starts at x = -200, otherwise at 800, the right edge, and mirrored. This needs the
        // picture loaded first, for its width. Its home place is just stored, and the targets
        // equal the start so that it waits there.
        c.x = c.direction > 0 ? -ImageWidth(c.image) : kScreenWidth;
        c.targetX = static_cast<int>(c.x);
        c.targetY = static_cast<int>(c.y);
        mCharacters.push_back(std::move(c));
    } else if (starts("anim")) {
        const auto w = Words(cmd, 4);
        const int found = Has(w, 0) ? findCharacter(w[0]) : -1;
        if (found < 0) {
            Error("Script called for a unidentified character, while loading an animation.");
            return;
        }
        Character& c = mCharacters[found];
        if (c.frames.size() >= static_cast<size_t>(kMaxFrames))
            return;
        AnimFrame f;
        if (Has(w, 1))
            f.animation = w[1];
        if (Has(w, 2))
            f.image = GetImage(w[2]);
        // The words come in the order index, period, dx, dy, which is not the order of the
        // struct's fields. In [anim Bob :-) s.png 0 100 5 8] the period is 100 and the offset 5,
        // 8.
        int* fields[4] = {&f.index, &f.period, &f.dx, &f.dy};
        for (size_t i = 0; i < 4 && Has(w, i + 3); ++i)
            *fields[i] = ParseInt(w[i + 3]);
        c.frames.push_back(f);
    } else if (starts("fade")) {
        const auto w = Words(cmd, 4);
        Picture* found = nullptr;
        // When several names contain the word, the last picture added is the one that fades,
        // unlike [drop] and [slide], which act on all matches. The pointer stays valid because
        // nothing is added to mPictures before it is used.
        for (Picture& p : mPictures)
            if (Has(w, 0) && p.name.find(w[0]) != std::string::npos)
                found = &p;
        if (!found) {
            Error("Script called for a unidentified image, while seting a fade.");
            return;
        }
        if (Has(w, 1))
            found->targetOpacity = ParseDouble(w[1]);
        if (Has(w, 2))
            found->opacitySpeed = ParseDouble(w[2]);
    } else if (cmd.size() > 3 && cmd[0] == 'F' && cmd[3] == ' ') {
        static const char* const kFades[][2] = {{"FFW", "from_white"},   {"FTW", "to_white"},
                                                {"FFB", "from_black"},   {"FTB", "to_black"},
                                                {"FFN", "from_nothing"}, {"FTN", "to_nothing"},
                                                {"FRN", "frames_to_nothing"}};
        // The three letters choose the mode and the argument its length; the time restarts at 0,
        // so a new fade replaces one under way. Letters that are not in the table change nothing.
        for (const auto& fade : kFades)
            if (cmd.compare(0, 3, fade[0]) == 0) {
                mFadeLength = ParseDouble(argument(fade[0]));
                mFadeTime = 0;
                mFadeMode = fade[1];
            }
    } else if (starts("img") || starts("im0") || starts("bkg")) {
        const auto w = Words(cmd, 3);
        if (mPictures.size() >= static_cast<size_t>(kMaxPictures) || w.empty())
            return;
        Picture p;
        p.image = GetImage(w[0]);
        p.name = w[0];
        // Both the opacity and its target start at 0, so the picture is in place but unseen until
        // a [fade] raises the target.
        if (starts("im0"))
            p.opacity = p.targetOpacity = 0;
        if (Has(w, 1))
            p.x = ParseDouble(w[1]);
        if (Has(w, 2))
            p.y = ParseDouble(w[2]);
        p.targetX = static_cast<int>(p.x);
        p.targetY = static_cast<int>(p.y);
        // Bubble works on mPictures.back(), so the picture must be added first. The return matters
        // as well: from the fourth word on, a bubble's words are its size and placing, which the
        // code below would read as a wobble.
        if (starts("bkg")) {
            mPictures.push_back(p);
            Bubble(w);
            return;
        }
        int* fields[3] = {&p.wobbleX, &p.wobbleY, &p.wobblePeriod};
        for (size_t i = 0; i < 3 && Has(w, i + 3); ++i)
            *fields[i] = ParseInt(w[i + 3]);
        mPictures.push_back(p);
    } else if (starts("btn")) {
        const auto w = Words(cmd, 3);
        if (mButtons.size() >= static_cast<size_t>(kMaxButtons) || w.empty())
            return;
        Button b;
        b.image = GetImage(w[0]);
        // The clickable size comes from the picture, so the image must be fetched before this.
        b.width = ImageWidth(b.image);
        b.height = ImageHeight(b.image);
        if (Has(w, 1))
            b.x = ParseInt(w[1]);
        if (Has(w, 2))
            b.y = ParseInt(w[2]);
        if (Has(w, 3))
            b.label = w[3];
        if (Has(w, 4))
            b.pressedDx = ParseInt(w[4]);
        if (Has(w, 5))
            b.pressedDy = ParseInt(w[5]);
        mButtons.push_back(b);
    } else if (starts("l_music") || starts("l_sound")) {
        const auto w = Words(cmd, 7);
        const int id = Has(w, 0) ? ParseInt(w[0]) : 0;
        const bool music = starts("l_music");
        // Music is named with its extension; a sound without, and opened with each ending a sound may have.
        std::string path;
        if (!GameFile(Has(w, 1) ? w[1] : std::string(), music ? std::span<const char* const>() : kSoundFileEndings, path))
            return;
        if (music)
            mHost.LoadMusic(id, path);
        else
            mHost.LoadSound(id, path);
    } else if (starts("p_music")) {
        const auto w = Words(cmd, 7);
        mHost.PlayMusic(Has(w, 0) ? ParseInt(w[0]) : 0);
    } else if (starts("p_sound")) {
        const auto w = Words(cmd, 7);
        const int id = Has(w, 0) ? ParseInt(w[0]) : 0;
        // The sound is started just when a record can hold its instance, since [no_sound] finds
        // what to stop through mSounds. A sound without a record could not be stopped that way.
        if (mSounds.size() < static_cast<size_t>(kMaxSounds))
            mSounds.push_back({id, mHost.StartSound(id)});
    } else if (starts("no_sound")) {
        const auto w = Words(cmd, 8);
        const int id = Has(w, 0) ? ParseInt(w[0]) : 0;
        // The same id may have been started several times; each instance is stopped. The records
        // themselves remain in the list here, and instance 0 means that nothing was started.
        for (const SoundRecord& r : mSounds)
            if (r.id == id && r.instance != 0)
                mHost.StopSound(r.instance);
    } else if (first != '_' && (first < 'a' || first > 'z')) {
        // A face such as [:-)] names the speaker's animation (above).
    } else {
        // A word that a [goto] jumps to is a label; anything else does nothing, and only the author hears of it.
        const std::string name = cmd.back() == ']' ? cmd.substr(0, cmd.size() - 1) : cmd;
        // The test looks for the opening "[goto name" anywhere in the text, before or after this
        // point, so a label is known even when its jump comes later.
        if (mScript.find("[goto " + name) == std::string::npos)
            Warning("Unknown command [" + name + "]");
    }
}

// The search compares opening letters and takes the last hit: "[goto menu]" looks for "[menu",
// which "[menu2]" also satisfies. A label should therefore not be the beginning of another command
// further down.
size_t UCD::LabelPosition(const std::string& label) const {
    const std::string mark = "[" + label;
    // Without this, a mark longer than the text would make the unsigned subtraction below wrap
    // round. At equal length the one possible hit is position 0, which is refused anyway.
    if (mScript.size() <= mark.size())
        return std::string::npos;
    const size_t at = mScript.rfind(mark, mScript.size() - mark.size());
    return at != std::string::npos && at > 0 ? at : std::string::npos;
}

// Reads the text without playing it, in three passes: gather the commands, collect the answers and
// jumps they offer, then test each [if] and each jump against those. It uses the same Normalise,
// Words and LabelPosition as playing does, so a change to the syntax there reaches this check too.
void UCD::WarnDeadBranches() {
    // The commands as typing meets them: from a '[' to the next ']'.
    std::vector<std::pair<size_t, std::string>> commands;
    for (size_t at = mScript.find('['); at != std::string::npos;) {
        const size_t end = mScript.find(']', at + 1);
        if (end == std::string::npos)
            break;
        // The piece keeps its ']' and loses its '[', the form ExecuteCommand takes: in "a[wait]b"
        // the brackets are at 1 and 6, and five characters from 2 give "wait]".
        commands.emplace_back(at, Normalise(mScript.substr(at + 1, end - at)));
        at = mScript.find('[', end + 1);
    }
    // The answers the comic can give: a button's label answers an [ask] unless it skips or jumps.
    std::set<std::string> answers;
    bool skipButton = false;
    std::vector<std::pair<size_t, std::string>> jumps;  // the command's index, the label it jumps to
    for (size_t i = 0; i < commands.size(); ++i) {
        const std::string& cmd = commands[i].second;
        if (Starts(cmd, "check_file")) {
            answers.insert("yes");
            answers.insert("no");
        } else if (Starts(cmd, "goto")) {
            jumps.emplace_back(i, Argument(cmd, "goto"));
        } else if (Starts(cmd, "btn")) {
            const auto w = Words(cmd, 3);
            // A button without a label word answers with the struct's default, so [btn a.png 10
            // 20] makes "ok" a possible answer.
            const std::string label = Has(w, 3) ? w[3] : Button().label;
            if (!label.empty() && label[0] == '@')
                jumps.emplace_back(i, label);
            else if (label == "skip")
                skipButton = true;
            else
                answers.insert(label);
        }
    }
    const auto lineOf = [this](size_t at) {
        return std::to_string(1 + std::count(mScript.begin(), mScript.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    };
    for (size_t i = 0; i < commands.size(); ++i) {
        const auto& [at, cmd] = commands[i];
        // An empty answer stands both for a command that is not an [if] and for an [if] that names
        // none; neither is checked.
        const std::string answer = IsIf(cmd) ? Argument(cmd, "if") : std::string();
        if (answer.empty())
            continue;
        // A "skip" label is not entered in the answers, so this case comes first to give the more
        // exact message. Without such a button, [if skip] gets the general one below.
        if (answer == "skip" && skipButton)
            Warning("[" + cmd +
                        ": the button labelled 'skip' ends the comic instead of answering, so its text never plays",
                    at);
        else if (!answers.count(answer))
            Warning("[" + cmd + ": no button gives the answer '" + answer + "', so its text never plays", at);
        // Another answer skips to the first [endif] after the [if]: one that belongs to a later [if], or none.
        size_t next = i + 1;
        // Stops at whichever comes first, an [endif] or another [if]. In "[if yes]A[if
        // no]B[endif]" the first [if] stops at the second: the answer "no" would skip A and B
        // together, because SkipIf does not count nested ones.
        while (next < commands.size() && commands[next].second != "endif]" && !IsIf(commands[next].second))
            ++next;
        if (next == commands.size())
            Warning("[" + cmd + ": no [endif] follows it, so another answer skips all the text after it", at);
        else if (IsIf(commands[next].second))
            Warning("[" + cmd + ": no [endif] ends it before [" + commands[next].second + " on line " +
                        lineOf(commands[next].first) +
                        ", so another answer skips that text too, up to the next [endif]",
                    at);
    }
    // The label is held as written, so a button's "@end" is looked for as "[@end". The index leads
    // back to the command, which gives the warning its words and its line.
    for (const auto& [i, label] : jumps)
        if (LabelPosition(label) == std::string::npos)
            Warning("[" + commands[i].second + ": the text holds no [" + label + " to jump to", commands[i].first);
}

// Sizes the picture just added and, in the "auto" form, fits the speaker's text frame into it. The
// fifth word is then the margin, otherwise the height. With a picture 90 high, width 200 and
// margin 10, the text is 180 wide and starts 10 in and 30 down; if it measures 40 high, the bubble
// is 60 + 40 = 100 high.
void UCD::Bubble(const std::vector<std::string>& w) {
    Picture& p = mPictures.back();
    Character* c = Current();
    const int width = Has(w, 3) ? ParseInt(w[3]) : 0;
    const int fifth = Has(w, 4) ? ParseInt(w[4]) : 0;
    const bool autoSize = Has(w, 5) && w[5] == "auto";
    const bool right = Has(w, 6) && w[6] == "right";
    const bool top = Has(w, 7) && w[7] == "top";
    const int imageHeight = ImageHeight(p.image);
    const int cel = imageHeight / 3;
    p.bubbleWidth = width;
    int margin = 0, measured = fifth;
    if (!autoSize) {
        p.bubbleHeight = fifth;
    } else {
        margin = fifth;
        if (c) {
            c->textWidth = width - 2 * margin;
            c->textX = static_cast<int>(p.x + margin);
            c->textY = static_cast<int>(p.y + cel);
        }
        // The text that will be typed next: up to the next command, or a line break just before one.
        size_t i = mRead;
        // Line breaks and other control characters, then a single space, are passed over so that
        // they do not add to the measured height. A local index is used: mRead stays put, and the
        // text is still there to be typed.
        while (i < mScript.size() && static_cast<unsigned char>(mScript[i]) < 32)
            ++i;
        if (i < mScript.size() && mScript[i] == ' ')
            ++i;
        size_t end = i;
        // A line break counts as the end when a '[' stands two places after its '\r', that is,
        // after "\r\n". Otherwise the break before the next command would be measured as one more
        // line.
        while (end < mScript.size() && mScript[end] != '[' &&
               !(mScript[end] == '\r' && end + 2 < mScript.size() && mScript[end + 2] == '['))
            ++end;
        measured = mHost.MeasureWrappedHeight(mScript.substr(i, end - i), c ? c->textWidth : width - 2 * margin);
        p.bubbleHeight = 2 * imageHeight / 3 + measured;
    }
    // In the "auto" form with a speaker, the given x becomes the right edge: with text 180 wide
    // and margins of 10, the picture moves left by 200. The text frame moves by the same amount to
    // stay inside it.
    if (right) {
        const int shift = (c ? c->textWidth : 0) + 2 * margin;
        p.x -= shift;
        if (c)
            c->textX -= shift;
    }
    // For "auto" the given y becomes the bottom edge in the same way: the 100-high bubble of the
    // example moves up by 100, and its text with it.
    if (top) {
        const int shift = 2 * imageHeight / 3 + measured;
        p.y -= shift;
        if (c)
            c->textY -= shift;
    }
    // The targets set before the call are those of the unshifted corner, so they are taken again
    // from the final place.
    p.targetX = static_cast<int>(p.x);
    p.targetY = static_cast<int>(p.y);
}

// Moves mRead past the next [endif] without running what lies between. From "A[wait]B[endif]C"
// reading goes on at C. An inner [if] is not counted, so its [endif] ends the outer one as well.
void UCD::SkipIf(const std::string& text) {
    std::string buffer = text;
    while (mRead < mScript.size()) {
        const char ch = mScript[mRead++];
        if (ch == '[')
            buffer.clear();
        else
            buffer += ch;
        // The raw text is compared, not a normalised command, so the word must stand in the script
        // exactly as "[endif]", without spaces.
        if (buffer == "endif]")
            return;
    }
    // Reaching this point means mRead stands at the end of the text, so the rest of the comic has
    // been skipped.
    Error("An 'if' does not have a coresponding 'endif'.");
}

} // namespace Vell
