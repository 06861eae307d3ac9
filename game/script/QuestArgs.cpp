// Argument conversions, lookups by name, the two error boxes and the parameter count check.
#include "engine/foundation/Common.h"
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"

namespace Vell {

void Quest::SetString(const std::string& name, const std::string& text) {
    int index = 0;
    const auto found = mStringMap.find(name);
    if (found != mStringMap.end() && (found->second != 0 || name == mStrings[0].mName)) index = found->second;
    else {
        if (mStringCount >= kMaxStrings) return;  // the table is full: no slot for another text
        index = mStringCount++;
        mStringMap[name] = index;
    }
    QuestString& entry = mStrings[static_cast<size_t>(index)];
    entry = QuestString();
    entry.mName = name;
    entry.mText = text;
    entry.mWrapWidth = mHost->LogicalWidth();
    entry.mColor = mDefaultColor;
    entry.mJustify = mDefaultJustify;
    mItString = index;
    if (mStringCount == kMaxStrings && index == kMaxStrings - 1) ReportError("Warning: max number of strings reached.");
}

void Quest::ReportError(const std::string& message) {
    const std::string caption =
        StrFormat("Error on line %s in %s (t: %.2f)", mCurrentLine.c_str(), mCurrentFile.c_str(), mSceneTime);
    const int answer = mHost->ShowBox(message + "\n\nContinue?", caption, MB_OKCANCEL | MB_ICONERROR);
    if (answer == IDCANCEL) mScript.clear();
}

void Quest::ReportLoadError(const std::string& message) {
    const std::string caption = StrFormat("Error in %s (t: %.2f)", mLoadingFile.c_str(), mSceneTime);
    const int answer = mHost->ShowBox(message + "\n\nContinue?", caption, MB_OKCANCEL | MB_ICONERROR);
    if (answer == IDCANCEL) mHost->RequestStop();
}

} // namespace Vell
