// Flow commands: conditional and comment blocks, once blocks, loops, expectations that bind the question text,
// labels with goto and subroutines, the question text stack and conditional expressions. They move the pass only
// through mJumpTo (taken from the jump and label tables the loader built) or by ending it.
#include "engine/foundation/Common.h"
#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"
#include "game/script/ScriptWord.h"
#include <utility>
#include <vector>

namespace Vell {

namespace {

// Jumps to the end of the block this statement opens. A block whose closing statement is missing (reported at
// load) runs to the end of the text, so skipping it ends the pass instead of starting the text over.
bool SkipBlock(Quest& q, int entryKey) {
    const int entry = q.JumpAt(entryKey);
    if (entry <= 0) return false;
    q.mJumpTo = entry;
    return true;
}

// Jumps back to the head of a loop; an end statement whose head is missing makes no jump.
void JumpBack(Quest& q, int back, bool reentry) {
    const int entry = q.JumpAt(q.mStatementStart);
    if (entry <= 0) return;
    if (reentry) q.mLoopReentry = true;
    q.mJumpTo = entry - back;
}

// The value of an expression word (compiled text between braces) or of a plain word.
double EvalWord(Quest& q, const std::string& word) {
    if (word.size() >= 2 && word.front() == '{' && word.back() == '}')
        return q.mTeSk->Evaluate(word.substr(1, word.size() - 2));
    return q.mTeSk->Evaluate(word);
}

// The question text outside bound blocks.
void ResetQuestion(Quest& q) { q.mQuestion.assign(1, '?'); }

std::string TwoDigits(int n) { return n < 10 ? StrFormat("0%d", n) : StrFormat("%d", n); }

// ----- blocks

bool CmdIf(Quest& q) {
    if (q.EvalConditionList(1, true, "'if' error: Nor \"or\" neither \"and\" found between statements")) return true;
    return SkipBlock(q, q.mStatementStart);
}

bool CmdSkip(Quest& q) { return SkipBlock(q, q.mStatementStart); }

bool CmdNothing(Quest&) { return true; }

bool CmdOnce(Quest& q) { return SkipBlock(q, q.mStatementStart); }

bool CmdEndo(Quest& q) {
    int& entry = q.mJumps[q.mStatementStart];
    q.mJumpTo = entry;
    entry = -1;
    return true;
}

bool CmdWhile(Quest& q) {
    if (q.EvalConditionList(1, true, "'while' error: Nor \"or\" neither \"and\" found between statements")) return true;
    return SkipBlock(q, q.mStatementStart);
}

bool CmdEndw(Quest& q) {
    JumpBack(q, 2, false);
    return true;
}

// [for {v=a..b}]: the compiled word is cut into the variable, the start and the end text, and the statement is
// rewritten into the general form (v = a - 1; then v = v + 1 and v <= b as the condition) for this run only.
bool RewriteCountingFor(Quest& q) {
    const std::string& word = q.Word(1);
    std::string parts[3];
    int part = 0;
    for (char c : word) {
        if (c == '{' || c == '}' || c == ';') continue;
        if (c == '=') part = 1;
        else if (c == '.') part = 2;
        else parts[part] += c;
    }
    if (word.find("..") == std::string::npos) {
        q.ReportError("'for' syntax error");
        return false;
    }
    const std::string& name = parts[0];
    double start = 0, end = 0;
    q.ArgToDouble("{" + parts[2] + "}", end);
    q.ArgToDouble("{" + parts[1] + "}", start);
    if (start > end) {
        q.ReportError("[for {i=a..b}] error: a>b");
        return false;
    }
    q.mWords[1] = "{" + name + " = " + parts[1] + " 1 - }";
    q.mWords[2] = "{" + name + " = " + name + " 1 + ; " + name + " " + parts[2] + " <= }";
    q.mWordCount = 3;
    return true;
}

bool CmdFor(Quest& q) {
    // A for statement that cannot run skips its loop, so that its "endf" does not bring the pass back to it.
    if (q.mWordCount < 3 && (q.mWordCount < 2 || !RewriteCountingFor(q))) {
        if (q.mWordCount < 2) q.ReportError("'for' syntax error");
        q.mLoopReentry = false;
        return SkipBlock(q, q.mStatementStart);
    }
    if (!q.mLoopReentry) EvalWord(q, q.Word(1));
    q.mLoopReentry = false;
    if (q.EvalConditionList(2, true, "'for' error: Nor \"or\" neither \"and\" found between statements")) return true;
    return SkipBlock(q, q.mStatementStart);
}

bool CmdEndf(Quest& q) {
    JumpBack(q, 2, true);
    return true;
}

bool CmdUntil(Quest& q) {
    if (!q.EvalConditionList(1, true, "'until' error: nor \"or\" neither \"and\" found between statements"))
        JumpBack(q, 2, false);
    return true;
}

// ----- expectations

// Matches a message against a pattern of the same length; wildcard characters capture what they stand on.
bool MatchPattern(const std::string& pattern, const std::string& text, bool starIsWildcard, std::string& capture) {
    if (text.size() != pattern.size()) return false;
    capture.clear();
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char p = pattern[i];
        if (p == '?' || (starIsWildcard && p == '*')) capture += text[i];
        else if (p != text[i]) return false;
    }
    return true;
}

bool CmdExpect(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("No messages set for expectation");
        return true;
    }
    const std::string& pattern = q.Word(1);
    std::string capture;
    for (auto it = q.mMessages.rbegin(); it != q.mMessages.rend(); ++it) {
        if (MatchPattern(pattern, *it, true, capture)) {
            q.mQuestion = capture;
            return true;
        }
    }
    ResetQuestion(q);
    return SkipBlock(q, q.mStatementStart);
}

bool CmdEndExpect(Quest& q) {
    ResetQuestion(q);
    return true;
}

bool CmdForEach(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("No messages set for expectation in 'for_each'");
        return true;
    }
    // The body statements reuse the word slots and the statement start: everything needed is taken first, and
    // the walk is finished before the first round, so messages posted by the body do not join it.
    const std::string pattern = q.Word(1);
    const int statementStart = q.mStatementStart;
    std::vector<std::string> captures;
    std::string capture;
    for (const std::string& message : q.mMessages)
        if (MatchPattern(pattern, message, false, capture)) captures.push_back(capture);
    const size_t close = q.mScript.find(']', static_cast<size_t>(statementStart));
    if (close != std::string::npos) {
        const int body = static_cast<int>(close) + 1;
        const unsigned generation = q.mScriptGeneration;
        for (const std::string& each : captures) {
            q.mQuestion = each;
            q.RunForEachBody(body);
            // A body that ran another script ("run") ends the pass: the offsets belong to the old text.
            if (q.mScript.empty() || generation != q.mScriptGeneration) return false;
        }
    }
    ResetQuestion(q);
    q.mJumpTo = -1;
    return SkipBlock(q, statementStart);
}

bool CmdExpectCounter(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("No counter set for expectation");
        return true;
    }
    const size_t width = q.mWordCount > 2 ? q.Word(2).size() : 1;
    const int counter = q.FindCounter(q.Word(1));
    std::string text = StrFormat("%d", q.mCounters[static_cast<size_t>(counter)].mValue);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    q.mQuestion = text;
    return true;
}

// ----- question text stack

bool CmdPushQ(Quest& q) {
    q.mQuestionStack.push_back(q.mQuestion);
    return true;
}

bool CmdPopQ(Quest& q) {
    if (q.mQuestionStack.empty()) {
        q.ReportError("'pop_q' error: Stack of question marks is empty");
        return true;
    }
    q.mQuestion = std::move(q.mQuestionStack.back());
    q.mQuestionStack.pop_back();
    return true;
}

bool FillQuestion(Quest& q, int digits, const char* missing) {
    if (q.mWordCount < 2) {
        q.ReportError(missing);
        return true;
    }
    const int n = TruncToInt(EvalWord(q, q.Word(1)));
    if (digits == 1) q.mQuestion = StrFormat("%d", n % 10);
    else if (digits == 2) q.mQuestion = TwoDigits(n % 100);
    else {
        const int m = n % 1000;
        q.mQuestion = m < 10 ? StrFormat("00%d", m) : m < 100 ? StrFormat("0%d", m) : StrFormat("%d", m);
    }
    return true;
}

bool CmdFillQ(Quest& q) { return FillQuestion(q, 1, "Nothing set for 'fill_?_with'"); }
bool CmdFillQQ(Quest& q) { return FillQuestion(q, 2, "Nothing set for 'fill_??_with'"); }
bool CmdFillQQQ(Quest& q) { return FillQuestion(q, 3, "Nothing set for 'fill_???_with'"); }

// ----- repeat block

bool CmdRepeatBlock(Quest& q) {
    const int rounds = q.RepeatCount(q.Word(0));
    const int entryKey = q.mStatementStart - 1;
    if (!q.mLoopReentry) {
        if (rounds < 1) {
            ResetQuestion(q);
            return SkipBlock(q, entryKey);
        }
        q.mQuestion = TwoDigits(1);
        return true;
    }
    q.mLoopReentry = false;
    int round = 0;
    q.ArgToInt(q.mQuestion, round);
    if (round + 1 <= rounds) {
        q.mQuestion = TwoDigits(round + 1);
        return true;
    }
    ResetQuestion(q);
    return SkipBlock(q, entryKey);
}

bool CmdEndx(Quest& q) {
    JumpBack(q, 1, true);
    return true;
}

// ----- pass, labels, subroutines

bool CmdNoMore(Quest&) { return false; }

int LabelPosition(const Quest& q, const std::string& name) {
    const auto found = q.mLabels.find(name);
    return found == q.mLabels.end() ? 0 : found->second;
}

// The "if"/"if_not" tail of goto and let: true when the action is to be taken.
// A wrong keyword in place of "if" is reported; actOnBadKeyword says whether the action is still taken.
bool ConditionalTail(Quest& q, int count, const char* badKeyword, bool actOnBadKeyword, const char* noConditions) {
    if (count < 3) return true;
    const std::string& keyword = q.Word(2);
    const bool negate = keyword == "if_not";
    if (!negate && keyword != "if") {
        q.ReportError(badKeyword);
        return actOnBadKeyword;
    }
    if (count < 4) {
        q.ReportError(noConditions);
        return true;
    }
    return q.EvalConditionList(3, false, "Nor \"or\" neither \"and\" found") != negate;
}

bool CmdGoto(Quest& q) {
    const int count = CountedWords(q);
    if (count < 2) {
        q.ReportError("No label for goto");
        return true;
    }
    const int position = LabelPosition(q, q.Word(1));
    if (position == 0) {
        q.ReportError(StrFormat("No such label: '%s'", q.Word(1).c_str()));
        return true;
    }
    if (ConditionalTail(q, count, "There shoud be an 'if' or 'if_not' in conditional goto", false,
                        "No conditions givn for conditional goto"))
        q.mJumpTo = position - 1;
    return true;
}

bool CmdGosub(Quest& q) {
    if (CountedWords(q) < 2) {
        q.ReportError("No label for gosub");
        return true;
    }
    const int position = LabelPosition(q, q.Word(1));
    if (position == 0) {
        q.ReportError(StrFormat("No such subroutine: '%s'", q.Word(1).c_str()));
        return true;
    }
    const size_t close = q.mScript.find(']', static_cast<size_t>(q.mStatementStart));
    int back = 0;
    if (close == std::string::npos) {
        q.ReportError("Gosub can't find a place to return");
        back = static_cast<int>(q.mScript.size()) - 2;
    } else {
        back = static_cast<int>(close);
    }
    q.mReturnStack.push_back(back);
    q.mJumpTo = position - 1;
    return true;
}

bool CmdSub(Quest& q) { return SkipBlock(q, q.mStatementStart); }

bool CmdReturn(Quest& q) {
    if (q.mReturnStack.empty()) {
        q.ReportError("'return' called with empty return stack");
        return true;
    }
    q.mJumpTo = q.mReturnStack.back();
    q.mReturnStack.pop_back();
    return true;
}

bool CmdLet(Quest& q) {
    const int count = CountedWords(q);
    if (count < 2) {
        q.ReportError("'let' error: nothing to process'");
        return true;
    }
    const std::string expression = q.Word(1);
    if (ConditionalTail(q, count, "There shoud be an 'if' or 'if_not' in conditional let", true,
                        "No conditions given for conditional 'let'"))
        EvalWord(q, expression);
    return true;
}

} // namespace

void AddFlowCommands(QuestCommandTable& table) {
    table.Add({
        {"if", CmdIf},
        {"skip", CmdSkip},
        {"ends", CmdNothing},
        {"once", CmdOnce},
        {"endo", CmdEndo},
        {"while", CmdWhile},
        {"endw", CmdEndw},
        {"for", CmdFor},
        {"endf", CmdEndf},
        {"repeat", CmdNothing},
        {"until", CmdUntil},
        {"expect", CmdExpect},
        {"for_each", CmdForEach},
        {"expect_counter", CmdExpectCounter},
        {"ende", CmdEndExpect},
        {"endfe", CmdEndExpect},
        {"no_more", CmdNoMore},
        {"goto", CmdGoto},
        {"gosub", CmdGosub},
        {"sub", CmdSub},
        {"return", CmdReturn},
        {"push_q", CmdPushQ},
        {"pop_q", CmdPopQ},
        {"fill_q_with", CmdFillQ},
        {"fill_qq_with", CmdFillQQ},
        {"fill_qqq_with", CmdFillQQQ},
        {"let", CmdLet},
        {kRepeatBlockKeyword, CmdRepeatBlock},
        {"endx", CmdEndx},
    });
}

} // namespace Vell
