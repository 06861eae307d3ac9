#pragma once
// The scene script's expression language. The loader compiles the text of each brace group once into a postfix token
// text; the script hands that text back to Evaluate every time the expression is needed. Evaluate keeps the parsed
// form of every compiled text it has seen, so a repeated evaluation only walks ready-made operations.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Vell {

class Quest;

struct TeSkVariable {
    std::string mName;  // empty: the entry counts as absent
    double mValue = 0;
};

struct TeSkMacro {
    std::string mName;  // empty: the entry counts as absent
    std::vector<std::string> mBody;  // postfix tokens of one statement
};

class TeSk {
public:
    static constexpr int kStackSize = 1025;  // entries 0 to 1024; entry 1 is the bottom of the working stack

    TeSk();
    ~TeSk();
    TeSk(const TeSk&) = delete;
    TeSk& operator=(const TeSk&) = delete;

    // Binds the evaluator to its scene and forgets every variable and macro.
    void Reset(Quest* quest);
    // The postfix text of the inside of a brace group.
    std::string Compile(std::string_view text);
    // Evaluates compiled text; 0 while no scene is bound.
    float Evaluate(std::string_view text);
    void Run(const std::vector<std::string>& tokens);
    void ToPostfix(std::vector<std::string>& tokens);
    void ApplyToken(const std::string& token);
    void DefineMacro(const TeSkMacro& macro);
    // True when the variable existed and only its value changed.
    bool SetVariable(const TeSkVariable& variable);
    int Precedence(std::string_view name) const;
    int CharClass(unsigned char c) const { return mCharClass[c]; }

    Quest* GetQuest() const { return mQuest; }
    int GetStackTop() const { return mStackTop; }
    // Null when the name has no variable.
    const TeSkVariable* FindVariable(std::string_view name) const;
    const TeSkMacro* FindMacro(std::string_view name) const;

    // Faults of a compiled text that evaluation passes over: tokens that can be no name (a stray operator or
    // parenthesis, which is read as an unknown name), a '(' that no ')' closes (left in the compiled text, where it
    // too reads as an unknown name) and an operator or function short of an operand (which takes the 0 under the
    // stack). Found without evaluating, so any scene's text can be judged at load; a text that did not compile keeps
    // its written order, which these do not judge.
    struct Faults {
        std::vector<std::string> mStrayTokens;  // each once, in the order met
        bool mUnclosed = false;
        bool mLacksOperand = false;
    };
    Faults FindFaults(std::string_view compiled) const;
    static std::string NoNameMessage(const std::string& token);
    static constexpr const char* kUnclosedMessage = "a ')' is missing: a '(' is never closed";
    static constexpr const char* kLacksOperandMessage = "an operator lacks an operand, and the evaluator takes 0 for it";

    // While set, names read as values that stood for nothing (each read as 0) are kept, in the order read, for a
    // tool to report; the tool empties the list.
    bool mCollectUnknownNames = false;
    // Counts the texts that did not compile: their own error was reported, and their tokens keep the written order.
    unsigned mCompileErrors = 0;
    std::vector<std::string> mUnknownNames;

private:
    struct Op;
    struct Program;
    struct NameSlot;

    void Split(std::string_view text, std::vector<std::string>& tokens) const;
    void FindFaults(const std::vector<std::string>& tokens, size_t begin, size_t end, Faults& faults) const;
    void CompileInto(std::string_view text, std::string& out, int depth);
    Op Classify(const std::string& token);
    NameSlot* Slot(const std::string& name);
    struct RecentEntry;
    const Program& ProgramFor(std::string_view text);
    const Program& FindProgram(std::string_view text, RecentEntry* set);
    void BuildProgram(Program& program, const std::vector<std::string>& tokens);
    void ForgetPrograms();

    // Each returns false when the evaluation must end.
    bool RunProgram(const Program& program);
    bool Step(const Program& program, size_t& index, const std::string*& pending);
    bool Apply(const Op& op, const std::string& text);
    bool ApplyName(NameSlot& slot);
    bool ApplyAmpersands(const std::string& token);
    bool Push(double value);
    bool Pop(double& value);
    bool Need(int operands);
    bool Fail(const std::string& message);

    // The scene side of name lookup: timers, counters, properties and lists, then macros.
    bool ApplySceneName(NameSlot& slot, bool& found);
    bool ObjectProperty(int object, int property, double& value) const;
    bool StringProperty(int string, int property, double& value) const;
    double Constant(int code) const;

    void ReportError(const std::string& message);
    void ShowBox(const std::string& text, const std::string& caption);
    void CompileError(const std::string& text);
    void LogLine(const std::string& text);

    Quest* mQuest = nullptr;
    double mStack[kStackSize];
    int mStackTop = 1;
    std::vector<std::string> mTokens;
    std::map<std::string, TeSkVariable, std::less<>> mVariables;
    std::map<std::string, TeSkMacro, std::less<>> mMacros;
    std::map<std::string, int, std::less<>> mPrecedence;
    int mCharClass[256];

    // Parsed forms, by compiled text and by name; both are dropped together whenever they would grow too large or
    // the maps they point into are emptied.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::unique_ptr<Program>, TextHash, std::equal_to<>> mPrograms;
    std::unordered_map<std::string, std::unique_ptr<NameSlot>> mSlots;
    // Recently evaluated texts by address: a hit still compares the text, so a changed text is never mistaken.
    struct RecentEntry {
        const char* mText = nullptr;
        size_t mSize = 0;
        const Program* mProgram = nullptr;
    };
    RecentEntry mRecent[128];  // 64 sets of two
    int mDepth = 0;         // evaluations, macro runs and rewrites under way
    bool mStopped = false;  // a fault ended the evaluation
    bool mAssignTarget = false;  // the name being applied is the target of the '=' after it
    long mMacroBudget = 0;  // operations macro bodies may still run in this evaluation
};

} // namespace Vell
