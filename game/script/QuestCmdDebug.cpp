// Text-input and developer commands: the scene's text-entry box, a breakpoint box, monitor lines and direct
// evaluation of an expression.
//
// The monitor commands send to the outside window whose id the script gives, through the platform's debug channel:
// a message of our own type that no other program acts on, and a title. In debug mode they also write what they sent
// as a log line, which is all they do where the platform has no such channel.
#include "engine/foundation/Common.h"
#include "engine/platform/DebugChannel.h"
#include "engine/widgets/WidgetManager.h"
#include "game/scene/WInput.h"
#include "game/script/Quest.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

// The scene's text-entry box, made when the scene has none yet (a scene not yet placed in a widget tree).
WInput& Input(Quest& q) {
    if (!q.mInput) q.mInput = new WInput(&q);
    return *q.mInput;
}

bool CmdStartWInput(Quest& q) {
    Input(q).Show();
    return true;
}

bool CmdStopWInput(Quest& q) {
    Input(q).Hide();
    if (q.mWidgetManager) q.mWidgetManager->SetFocus(&q);
    return true;
}

bool CmdTportWInput(Quest& q) {
    if (!HasWords(q, 3, "'tport_w_input' requires two integers")) return true;
    q.ArgToInt(q.Word(1), Input(q).mBoxX);
    q.ArgToInt(q.Word(2), Input(q).mBoxY);
    return true;
}

bool CmdResizeWInput(Quest& q) {
    if (!HasWords(q, 3, "'resize_w_input' requires two integers")) return true;
    q.ArgToInt(q.Word(1), Input(q).mBoxWidth);
    q.ArgToInt(q.Word(2), Input(q).mBoxHeight);
    return true;
}

bool CmdSetFontWInput(Quest& q) {
    if (HasWords(q, 2, "'set_font_w_input' requires an integer")) Input(q).SetFont(WordInt(q, 1));
    return true;
}

bool CmdSetLengthWInput(Quest& q) {
    if (HasWords(q, 2, "'set_length_w_input' requires an integer")) Input(q).SetMaxLength(WordInt(q, 1));
    return true;
}

bool CmdSetColorWInput(Quest& q) {
    if (!HasWords(q, 4, "'set_color_w_input' requires three integers and can take a colour slot")) return true;
    const int r = WordInt(q, 1), g = WordInt(q, 2), b = WordInt(q, 3);
    if (q.mWordCount == 4) Input(q).SetTextColor(r, g, b);
    else if (q.mWordCount == 5) {
        // The edit field has a fixed set of colour slots; a slot number from a script never grows its table.
        const int slot = WordInt(q, 4);
        if (slot < 0 || slot >= WInput::kColorSlots)
            q.ReportError(StrFormat("Colour slot %d of 'set_color_w_input' must be from 0 to %d", slot,
                                    WInput::kColorSlots - 1));
        else Input(q).SetColor(slot, r, g, b);
    }
    return true;
}

bool CmdGetWInput(Quest& q) {
    if (!HasWords(q, 2, "'get_w_input' requires a string name")) return true;
    const int index = q.FindString(q.Word(1));
    if (index > 0 && index < Quest::kMaxStrings) q.mStrings[static_cast<size_t>(index)].mText = Input(q).GetText();
    q.NoteStringWrite(index);
    return true;
}

bool CmdForbidWInput(Quest& q) {
    if (HasWords(q, 2, "'forbid_w_input' requires a string of forbidden chars")) Input(q).mForbidden = q.Word(1);
    return true;
}

bool CmdSetWInput(Quest& q) {
    if (!HasWords(q, 2, "'set_w_input' requires a string name or a string")) return true;
    std::string text;
    q.ArgToText(q.Word(1), text);
    Input(q).SetText(text);
    return true;
}

// ----- developer commands

bool CmdHalt(Quest& q) {
    q.ReportError(q.mWordCount >= 2 ? q.Word(1) : std::string("Stopped by halt!"));
    return true;
}

bool CmdSpy(Quest& q) {
    if (!HasWords(q, 3, "Not enough parameters to give 'spion'")) return true;
    const int window = WordInt(q, 1), channel = WordInt(q, 2);
    const int wParam = q.mWordCount >= 4 ? channel : channel + 10;
    const int lParam = q.mWordCount >= 4 ? TruncToInt(WordDouble(q, 3) * 100) : 100;
    if (q.mHost->DebugMode()) q.mHost->LogLine(StrFormat("spy! %d: %d %d", window, wParam, lParam));
    SendDebugChannelValues(window, wParam, lParam);
    return true;
}

bool CmdLog(Quest& q) {
    if (!HasWords(q, 3, "Not enough parameters to give 'logger'")) return true;
    const int window = WordInt(q, 1);
    if (q.mHost->DebugMode()) q.mHost->LogLine(StrFormat("log! %d: %s", window, q.Word(2).c_str()));
    SetDebugChannelTitle(window, q.Word(2));
    return true;
}

bool CmdTesk(Quest& q) {
    if (!HasWords(q, 2, "No string set for tesk")) return true;
    const std::string& word = q.Word(1);
    if (word.size() >= 2 && word.front() == '{' && word.back() == '}')
        q.mTeSk->Evaluate(word.substr(1, word.size() - 2) + "\n");
    else
        q.mTeSk->Evaluate(q.mTeSk->Compile(word + "\n"));
    return true;
}

} // namespace

void AddDebugCommands(QuestCommandTable& table) {
    table.Add({{"start_w_input", CmdStartWInput},
               {"stop_w_input", CmdStopWInput},
               {"tport_w_input", CmdTportWInput},
               {"resize_w_input", CmdResizeWInput},
               {"set_font_w_input", CmdSetFontWInput},
               {"set_length_w_input", CmdSetLengthWInput},
               {"set_color_w_input", CmdSetColorWInput},
               {"get_w_input", CmdGetWInput},
               {"forbid_w_input", CmdForbidWInput},
               {"set_w_input", CmdSetWInput},
               {"halt!", CmdHalt},
               {"spy!", CmdSpy},
               {"log!", CmdLog},
               {"tesk!", CmdTesk}});
}

} // namespace Vell
