// Placeholder until the expression language lands: compiles to the text itself and evaluates to 0.
#include "game/script/TeSk.h"

namespace Vell {

TeSk::TeSk() {}

void TeSk::Reset(Quest* quest) {
    mQuest = quest;
    mVariables.clear();
    mMacros.clear();
}

std::string TeSk::Compile(const std::string& text) { return text; }

float TeSk::Evaluate(const std::string& /*text*/) { return 0.0f; }

void TeSk::Run(std::vector<std::string>& /*tokens*/) {}

void TeSk::ToPostfix(std::vector<std::string>& /*tokens*/) {}

void TeSk::ApplyToken(const std::string& /*token*/) {}

void TeSk::DefineMacro(const TeSkMacro& macro) { mMacros[macro.mName] = macro; }

bool TeSk::SetVariable(const TeSkVariable& variable) {
    TeSkVariable& slot = mVariables[variable.mName];
    const bool existed = !slot.mName.empty();
    slot = variable;
    return existed;
}

int TeSk::Precedence(const std::string& name) const {
    const auto found = mPrecedence.find(name);
    return found == mPrecedence.end() ? 0 : found->second;
}

} // namespace Vell
