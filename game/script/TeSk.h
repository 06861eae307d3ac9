#pragma once
// The scene script's expression language: brace texts are compiled once, at load, to postfix token text, and
// evaluated against the owning scene at run time. Each Quest owns one TeSk for its whole life.
#include <map>
#include <string>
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
    static constexpr int kStackTop = 1024;  // highest stack entry

    TeSk();
    // Binds the scene and forgets every variable and macro.
    void Reset(Quest* quest);
    // Compiles the inside of a brace group to postfix text.
    std::string Compile(const std::string& text);
    // Evaluates compiled text; 0 when no scene is bound.
    float Evaluate(const std::string& text);
    void Run(std::vector<std::string>& tokens);
    void ToPostfix(std::vector<std::string>& tokens);
    void ApplyToken(const std::string& token);
    void DefineMacro(const TeSkMacro& macro);
    bool SetVariable(const TeSkVariable& variable);
    int Precedence(const std::string& name) const;
    int CharClass(unsigned char c) const { return mCharClass[c]; }

    Quest* mQuest = nullptr;
    double mStack[kStackTop + 1] = {};
    int mStackTop = 1;
    std::vector<std::string> mTokens;
    std::map<std::string, TeSkVariable> mVariables;
    std::map<std::string, TeSkMacro> mMacros;
    std::map<std::string, int> mPrecedence;
    int mCharClass[256] = {};
};

} // namespace Vell
