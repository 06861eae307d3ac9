// Per-update playback of a comic scene: typing, waits, motions, fades, clicks and the end of the scene.
#include "game/scene/UCD.h"

#include <cmath>
#include <numbers>

namespace Vell {

namespace {

void MoveTowards(double& value, double target, double amount) {
    if (value < target)
        value = std::min(target, value + amount);
    else if (value > target)
        value = std::max(target, value - amount);
}

bool WordLetter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || std::string_view("!',-.:;?").find(ch) !=
                                                                          std::string_view::npos;
}

} // namespace

void UCD::UpdateF(float fraction) {
    // Typing, motions and fades change the picture on most updates: a visible player is drawn every frame.
    if (mVisible)
        MarkDirty();
    double step = fraction;
    // The sounds are looked at once an update, not on every pass of typing at once.
    if (!UpdateSounds())
        return;
    // Typing at once (delay 0) runs further steps within this update, up to a fixed number, so that no comic can
    // keep an update busy for ever. A jump back is a loop: its next round waits for the next update, so a loop
    // without a wait costs one round an update however little it shows.
    mStepsLeft = kMaxStepsPerUpdate;
    for (size_t read = mRead; RunOnce(step) && --mStepsLeft > 0 && mRead > read; read = mRead)
        step = 1;
}

void UCD::Advance(double step) {
    if (mFadeLength > 0) {
        mFadeTime += 10 * step;
        if (mFadeTime > mFadeLength) {
            if (mFadeMode == "from_white" || mFadeMode == "from_black" || mFadeMode == "from_nothing")
                mFadeLength = 0;
            else
                mFadeTime = mFadeLength;
        }
    }
    for (Picture& p : mPictures) {
        MoveTowards(p.x, p.targetX, std::fabs(p.speedX) * step);
        MoveTowards(p.y, p.targetY, std::fabs(p.speedY) * step);
        MoveTowards(p.opacity, p.targetOpacity, step * p.opacitySpeed);
    }
    for (Character& c : mCharacters) {
        if (mState != "Char_out" && mState != "Char_in") {
            if (c.speedX != 0) {
                MoveTowards(c.x, c.targetX, std::fabs(c.speedX) * step);
                if (c.x == c.targetX)
                    c.speedX = 0;
            }
            if (c.speedY != 0) {
                MoveTowards(c.y, c.targetY, std::fabs(c.speedY) * step);
                if (c.y == c.targetY)
                    c.speedY = 0;
            }
        }
        if (c.turnLength > c.turnTime) {
            c.turnTime += 10;
            if (c.turnTime >= c.turnLength) {
                c.turnLength = c.turnTime = 0;
                c.mirrored = !c.mirrored;
                c.direction = -c.direction;
            }
        }
    }
}

// The sounds' share of an update: stopped while the application is muted (the comic then stands still), started
// again from their beginning when it is not, and let go of once they have ended. False while muted.
bool UCD::UpdateSounds() {
    if (mHost.IsMuted()) {
        if (!mMuted)
            for (const SoundRecord& r : mSounds)
                if (r.instance != 0)
                    mHost.StopSound(r.instance);
        mMuted = true;
        mStepTime = mHost.Now();
        return false;
    }
    if (mMuted) {
        for (const SoundRecord& r : mSounds)
            if (r.instance != 0)
                mHost.RestartSound(r.instance);
        mMuted = false;
    }
    std::erase_if(mSounds, [this](const SoundRecord& r) {
        if (r.instance == 0 || mHost.SoundPlaying(r.instance))
            return false;
        mHost.ReleaseSound(r.instance);
        return true;
    });
    return true;
}

// One pass of the update; true when typing at once should run another pass.
bool UCD::RunOnce(double step) {
    if (mState.empty())
        return false;
    Advance(step);
    const uint32_t now = mHost.Now();
    const uint32_t elapsed = now - mStepTime;
    if (mState == "Reading") {
        if (mRead >= mScript.size()) {
            mState = "Done";
            return false;
        }
        if (mTypingDelay != 0 && elapsed < static_cast<uint32_t>(mTypingDelay))
            return false;
        TypeStep(now);
        return mState == "Reading" && mTypingDelay == 0;
    }
    if (mState == "Pause" || mState == "WaitPause") {
        if (static_cast<int64_t>(elapsed) > mPauseLength) {
            mStepTime = now;
            mState = "Reading";
        }
    } else if (mState == "WaitSample") {
        bool playing = false;
        for (const SoundRecord& r : mSounds)
            playing = playing || (r.instance != 0 && mHost.SoundPlaying(r.instance));
        if (!playing) {
            mStepTime = now;
            mState = "Reading";
        }
    } else if (mState == "Char_in" || mState == "Char_out") {
        Character* c = Current();
        if (!c) {
            mState = "Reading";
            return false;
        }
        const bool in = mState == "Char_in";
        // A direction of 0 would never arrive: such a character arrives or leaves at once.
        const double limit = in ? c->homeX : (c->direction > 0 ? -ImageWidth(c->image) : kScreenWidth);
        const double move = in ? c->direction : -c->direction;
        const bool towardsGreater = in ? c->direction > 0 : c->direction < 0;
        if (c->direction != 0)
            c->x += move;
        if (c->direction == 0 || (towardsGreater ? c->x >= limit : c->x <= limit)) {
            c->x = limit;
            c->targetX = static_cast<int>(c->x);
            mState = "Reading";
        }
    } else if (mState == "Done") {
        FinishScene();
    }
    return false;
}

void UCD::TypeStep(uint32_t now) {
    Character* c = Current();
    mStepTime = now;
    char ch = mScript[mRead++];
    if (ch == ' ' && mHasDrawContext && c) {
        size_t end = mRead;
        while (end < mScript.size() && WordLetter(mScript[end]))
            ++end;
        // Only the speech's last line can change when the word is added (earlier lines are already broken), so
        // the look-ahead measures that line alone and typing stays linear in the speech's length. A line is sought
        // back no further than a screen's width of letters: one that long has outgrown any bubble (no letter is
        // narrower than a pixel) and has no break left to find, and scanning it on every space would not be linear.
        const std::string& speech = c->speech;
        const size_t from = speech.size() > kLongestLine ? speech.size() - kLongestLine : 0;
        size_t lineStart = speech.size();
        while (lineStart > from && speech[lineStart - 1] != '\r' && speech[lineStart - 1] != '\n')
            --lineStart;
        if (lineStart > from || from == 0) {
            const std::string line = speech.substr(lineStart);
            const std::string word = mScript.substr(mRead, end - mRead);
            if (mHost.MeasureWrappedHeight(line, c->textWidth) !=
                mHost.MeasureWrappedHeight(line + " " + word, c->textWidth)) {
                c->speech += "\r";
                ch = '\n';
            }
        }
    }
    if (ch == '\n' || ch == '\r') {
        if (mLineColumn > 0) {
            if (c)
                c->speech += ch;
            ++mAnimCounter;
        } else {
            mStepTime = now - static_cast<uint32_t>(mTypingDelay) - 1;
        }
        if (ch == '\n')
            mLineColumn = 0;
    } else if (ch == '[') {
        mCommandAt = mRead - 1;
        std::string command;
        bool closed = false;
        while (mRead < mScript.size()) {
            const char next = mScript[mRead++];
            if (next == '[')
                Error("Command enclosure is not allowed");
            command += next;
            if (next == ']') {
                closed = true;
                break;
            }
        }
        mStepTime = now - static_cast<uint32_t>(mTypingDelay) - 1;
        if (!closed) {
            // A command cut off by the end of the text is reported and dropped.
            Error("Script ended within '[]'");
            return;
        }
        ExecuteCommand(command);
    } else if (ch == '\t') {
    } else {
        if (c)
            c->speech += ch;
        ++mAnimCounter;
        ++mLineColumn;
    }
}

void UCD::FinishScene() {
    mState.clear();
    for (Character& c : mCharacters) {
        c.speech.clear();
        c.lineSpacing = -1;
        OffStage(c);
    }
    for (const SoundRecord& r : mSounds)
        if (r.instance != 0)
            mHost.StopSound(r.instance);
    // Records of sounds that never started (no free channel) would never be let go of.
    std::erase_if(mSounds, [](const SoundRecord& r) { return r.instance == 0; });
    SetVisible(false);
    mPictures.clear();
    mButtons.clear();
    PurgeTempImages();
    if (mHost.SceneVisible()) {
        mHost.PostToScene("scene_" + mSceneName + "_done");
        mHost.PostToScene("scene_done");
    }
}

void UCD::MouseDown(int x, int y, int, int) {
    mPressed = -1;
    for (size_t i = 0; i < mButtons.size(); ++i) {
        const Button& b = mButtons[i];
        if (x > b.x && x < b.x + b.width && y > b.y && y < b.y + b.height)
            mPressed = static_cast<int>(i);
    }
}

void UCD::MouseUp(int, int, int, int) {
    if (mHost.FadeOverlayLevel() > 0)
        return;
    const Button* pressed = mPressed >= 0 && mPressed < static_cast<int>(mButtons.size()) ? &mButtons[mPressed]
                                                                                          : nullptr;
    const bool waiting = mState == "Waiting" || mState == "WaitPause" || mState == "WaitSample";
    if (pressed && pressed->label == "skip") {
        for (Character& c : mCharacters) {
            c.x = c.direction > 0 ? -ImageWidth(c.image) : kScreenWidth;
            c.targetX = static_cast<int>(c.x);
        }
        mState = "Done";
        mPressed = -1;
        return;
    }
    if (pressed && !pressed->label.empty() && pressed->label[0] == '@') {
        const std::string label = pressed->label;
        // A jump out of a question ends it as an answer would: were it left up, its buttons would only jump again
        // and the comic would never go on.
        if (mState == "Asking")
            mButtons.clear();
        if (waiting || mState == "Asking")
            mState = "Reading";
        mPressed = -1;
        ExecuteCommand("goto " + label + "]");
        return;
    }
    if (mState != "Asking") {
        if (waiting) {
            mState = "Reading";
        } else if (mState == "Char_in" || mState == "Char_out") {
            // A click ends an entrance or exit as it ends other waits: the character is put where it was going.
            if (Character* c = Current()) {
                c->x = mState == "Char_in" ? c->homeX : (c->direction > 0 ? -ImageWidth(c->image) : kScreenWidth);
                c->targetX = static_cast<int>(c->x);
            }
            mState = "Reading";
        } else if (!mIgnoreClicks) {
            mTypingDelay = 0;
        }
    } else if (pressed) {
        mCondition = pressed->label;
        mButtons.clear();
        mState = "Reading";
    }
    mPressed = -1;
}

// The scene gets the move unless it is kept still, and (again) whenever the move is inside the input window.
void UCD::PassMove(int x, int y, bool drag) {
    if (!mKeepSceneStill)
        mHost.SceneMouseMove(x, y, drag);
    if (x > mWindow[0] && x < mWindow[2] && y > mWindow[1] && y < mWindow[3])
        mHost.SceneMouseMove(x, y, drag);
}

void UCD::MouseMove(int x, int y) { PassMove(x, y, false); }
void UCD::MouseDrag(int x, int y) { PassMove(x, y, true); }

void UCD::WobbleOffset(const Picture& picture, uint32_t now, double& dx, double& dy) {
    dx = dy = 0;
    if ((picture.wobbleX == 0 && picture.wobbleY == 0) || picture.wobblePeriod <= 0)
        return;
    const double angle =
        static_cast<double>(now % static_cast<uint32_t>(picture.wobblePeriod)) / picture.wobblePeriod * 2 *
        std::numbers::pi;
    dx = std::sin(angle) * picture.wobbleX;
    dy = std::cos(angle) * picture.wobbleY;
}

} // namespace Vell
