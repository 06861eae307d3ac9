/*
 * Compiles infix script expressions into postfix text and evaluates that text on a stack of
 * doubles. Compile cuts the source into tokens and reorders its statements. Evaluate looks the
 * compiled text up among the parsed programs, builds one on a miss, and RunProgram runs it,
 * handing what its quick loop cannot do to Step and Apply. Names become slots that point into the
 * variable and macro maps, so programs and slots must go whenever those maps are cleared. Nested
 * calls share the stack, the depth, the stop flag and the macro budget.
 */
#include "game/script/TeSk.h"

#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/Font.h"
#include "engine/platform/MessageBox.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace Vell {

namespace {

constexpr double kPi = 3.1415927410125732;  // pi as a float holds it
// Brace groups below this depth are reported and compiled to an empty "{}", which bounds the
// recursion of CompileInto.
constexpr int kMaxCompileNesting = 64;
// Compared with mDepth, which macros and '&' names raise. Both recurse through Apply, so without
// the limit a long chain of them could use up the thread's own stack.
constexpr int kMaxRunNesting = 256;
// Operations that macro bodies may run within one evaluation: macros that use each other twice or more grow
// exponentially with their nesting.
constexpr long kMacroBudget = 100000;
// Parsed forms kept before the caches start again from nothing.
constexpr size_t kMaxPrograms = 8192;
constexpr size_t kMaxSlots = 32768;

// What an operation does when it is applied. Kinds up to Name come from Classify; the fused ones
// are made by BuildProgram and stand only in a program's mRun.
enum class Kind : uint8_t {
    Nothing,  // ";", "{", "}"
    Semicolon,
    OpenBrace,
    Assign,
    Number,
    ShowTop,  // "@"
    Ampersand,
    Multiply,
    Add,
    Binary,
    Minus,
    Divide,
    Negate,
    Log,
    Function,
    Constant,
    Name,
    // Fused forms of a name or number and an arithmetic operator: "Top" applies the operator to the top entry and
    // the operand, "Pair" pushes the result of two operands.
    TopMultiply,
    TopAdd,
    TopSubtract,
    TopDivide,
    TopBinary,
    // The Pair forms keep the order of the Top forms, because BuildProgram gets one from the other
    // by adding the distance from TopMultiply to PairMultiply. A new fused operator needs the same
    // place in both groups.
    PairMultiply,
    PairAdd,
    PairSubtract,
    PairDivide,
    PairBinary,
};

// These codes travel in Op::mCode and mean something only together with the kind: code 0 is
// kIntDiv for Binary, kTrunc for Function and kTime for Constant.
enum BinaryCode : uint8_t { kIntDiv, kRemainder, kPower, kHypot, kLess, kLessEq, kGreater, kGreaterEq,
                            kEqual, kNotEqual };
enum FunctionCode : uint8_t { kTrunc, kExp, kLn, kLg, kAbs, kSign, kCos, kSin, kTan, kCtan, kArctan, kArcctan,
                              kArcsin, kArccos };
enum ConstantCode : uint8_t { kTime, kPiConst, kRnd, kCovered, kDebugMode, kMouseX, kMouseY, kMouseLB, kMouseRB,
                              kMusicVolume, kSfxVolume, kAmbientVolume };

struct FixedToken {
    const char* mText;
    Kind mKind;
    uint8_t mCode;
};

// The tokens whose meaning never changes, in the order the dispatch rules give them.
constexpr FixedToken kFixedTokens[] = {
    {";", Kind::Semicolon, 0}, {"{", Kind::OpenBrace, 0}, {"}", Kind::Nothing, 0}, {"=", Kind::Assign, 0},
    {"@", Kind::ShowTop, 0},
    {"*", Kind::Multiply, 0}, {"and", Kind::Multiply, 0}, {"+", Kind::Add, 0}, {"or", Kind::Add, 0},
    {"-", Kind::Minus, 0}, {"!", Kind::Negate, 0}, {"/", Kind::Divide, 0}, {"//", Kind::Binary, kIntDiv},
    {"\\", Kind::Binary, kRemainder}, {"^", Kind::Binary, kPower}, {"~", Kind::Binary, kHypot},
    {"<", Kind::Binary, kLess}, {"<=", Kind::Binary, kLessEq}, {">", Kind::Binary, kGreater},
    {">=", Kind::Binary, kGreaterEq}, {"==", Kind::Binary, kEqual}, {"!=", Kind::Binary, kNotEqual},
    {"<>", Kind::Binary, kNotEqual},
    {"time", Kind::Constant, kTime}, {"pi", Kind::Constant, kPiConst}, {"rnd", Kind::Constant, kRnd},
    {"covered", Kind::Constant, kCovered}, {"debug_mode", Kind::Constant, kDebugMode},
    {"mouse_x", Kind::Constant, kMouseX}, {"mouse_y", Kind::Constant, kMouseY},
    {"mouse_lb", Kind::Constant, kMouseLB}, {"mouse_rb", Kind::Constant, kMouseRB},
    {"music_volume", Kind::Constant, kMusicVolume}, {"sfx_volume", Kind::Constant, kSfxVolume},
    {"ambient_volume", Kind::Constant, kAmbientVolume},
    {"trunc", Kind::Function, kTrunc}, {"exp", Kind::Function, kExp}, {"ln", Kind::Function, kLn},
    {"lg", Kind::Function, kLg}, {"log", Kind::Log, 0}, {"abs", Kind::Function, kAbs},
    {"sign", Kind::Function, kSign}, {"cos", Kind::Function, kCos}, {"sin", Kind::Function, kSin},
    {"tan", Kind::Function, kTan}, {"ctan", Kind::Function, kCtan}, {"arctan", Kind::Function, kArctan},
    {"arcctan", Kind::Function, kArcctan}, {"arcsin", Kind::Function, kArcsin},
    {"arccos", Kind::Function, kArccos},
};

// The table is built on the first call. Its keys view the literals of kFixedTokens and its values
// point into that array, so both stay valid for the whole run. Null means the token is a number, a
// name or a stray run.
const FixedToken* FindFixedToken(std::string_view token) {
    static const std::unordered_map<std::string_view, const FixedToken*> table = [] {
        std::unordered_map<std::string_view, const FixedToken*> built;
        for (const FixedToken& fixed : kFixedTokens) built.emplace(fixed.mText, &fixed);
        return built;
    }();
    auto found = table.find(token);
    return found == table.end() ? nullptr : found->second;
}

// Casting a double beyond float's range is undefined in C++, so such values become an infinity
// first: 1e39 gives +infinity. A NaN fails both comparisons and passes through the cast.
float ToFloat(double value) {
    if (value > FLT_MAX) return HUGE_VALF;
    if (value < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(value);
}

// An angle in degrees brought into 0 <= angle < 360.
double WrapDegrees(double angle) {
    // fmod keeps the sign of the angle: -90 stays -90 and becomes 270 by the next line. A tiny
    // negative such as -1e-20 plus 360 rounds to exactly 360, which the last line turns into 0.
    double wrapped = std::fmod(angle, 360.0);
    if (wrapped < 0) wrapped += 360;
    return wrapped >= 360 ? 0 : wrapped;
}

// The left operand is the one pushed first. Comparisons give 1 or 0, which is why "and" and "or"
// can be plain multiplication and addition.
double Binary(uint8_t code, double left, double right) {
    switch (code) {
        // The division is done on doubles, so a zero divisor causes no integer division by zero
        // here; the quotient is made whole afterwards.
        case kIntDiv: return TruncToInt(left / right);
        case kRemainder: {
            const long long a = TruncToInt(left);
            const long long b = TruncToInt(right);
            // Widened, INT_MIN % -1 is 0 like every other exact division; a zero divisor leaves no remainder.
            return b == 0 ? 0.0 : static_cast<double>(a % b);
        }
        case kPower: return right == 2 ? left * left : std::pow(left, right);
        case kHypot: return std::sqrt(left * left + right * right);
        case kLess: return left < right;
        case kLessEq: return left <= right;
        case kGreater: return left > right;
        case kGreaterEq: return left >= right;
        case kEqual: return left == right;
        // Stands for kNotEqual, the one code without a case of its own. A new code needs its case
        // above, or it would compare for inequality.
        default: return left != right;
    }
}

// Angles are in radians, as the standard library takes them, unlike the degrees of an object's
// rotation property.
double Function(uint8_t code, double x) {
    switch (code) {
        case kTrunc: return TruncToInt(x);
        case kExp: return std::exp(x);
        case kLn: return std::log(x);
        case kLg: return std::log10(x);
        case kAbs: return std::fabs(x);
        case kSign: return x < 0 ? -1 : (x == 0 ? 0 : 1);
        case kCos: return std::cos(x);
        case kSin: return std::sin(x);
        case kTan: return std::tan(x);
        case kCtan: return 1 / std::tan(x);
        case kArctan: return std::atan(x);
        // The result has the sign of x: -1 gives -pi/4. For x = 0 the division gives an infinity,
        // whose arctangent is pi/2.
        case kArcctan: return std::atan(1 / x);
        // The arcsine by way of the arctangent: for 0.6 the root is 0.8, the quotient 0.75, and
        // its arctangent 0.6435 is the arcsine of 0.6. At 1 the quotient is infinite and gives
        // pi/2; beyond 1 the root is NaN.
        case kArcsin: return std::atan(x / std::sqrt(1 - x * x));
        default: return std::acos(x);
    }
}

// Property codes of scene objects, found once when a name gets its slot, so that evaluation
// switches on a number instead of comparing text. kObjUnknown makes ObjectProperty return false.
enum ObjProp : uint8_t { kObjX, kObjY, kObjW, kObjH, kObjNo, kObjChildren, kObjChildrenVisible, kObjGroupN,
                                kObjRot, kObjMrot, kObjDrot, kObjOpacity, kObjFrame, kObjScaleX, kObjScaleY,
                                kObjStretchX, kObjStretchY, kObjScrolling, kObjCrawling, kObjRotating, kObjBlinking,
                                kObjVisible, kObjInventory, kObjChecked, kObjFlashVisible, kObjAnimating, kObjFading,
                                kObjReady, kObjMoving, kObjUnknown };
enum StrProp : uint8_t { kStrX, kStrY, kStrOpacity, kStrLength, kStrPxLength, kStrPrinted, kStrFading,
                                kStrPrinting, kStrVisible, kStrFontNumber, kStrUnknown };

// The property is given with its leading '_', and upper and lower case differ, as in "_scaleX".
uint8_t ObjectPropertyCode(std::string_view property) {
    static const std::unordered_map<std::string_view, uint8_t> table = {
        {"_x", kObjX}, {"_y", kObjY}, {"_w", kObjW}, {"_h", kObjH}, {"_no", kObjNo}, {"_children", kObjChildren},
        {"_children_visible", kObjChildrenVisible}, {"_group_n", kObjGroupN}, {"_rot", kObjRot},
        {"_mrot", kObjMrot}, {"_drot", kObjDrot}, {"_opacity", kObjOpacity}, {"_frame", kObjFrame},
        {"_scaleX", kObjScaleX}, {"_scaleY", kObjScaleY}, {"_stretchX", kObjStretchX},
        {"_stretchY", kObjStretchY}, {"_is_scrolling", kObjScrolling}, {"_is_crawling", kObjCrawling},
        {"_is_rotating", kObjRotating}, {"_is_blinking", kObjBlinking}, {"_is_visible", kObjVisible},
        {"_is_inventory", kObjInventory}, {"_is_checked", kObjChecked}, {"_is_flashvisible", kObjFlashVisible},
        {"_is_animating", kObjAnimating}, {"_is_fading", kObjFading}, {"_is_ready", kObjReady},
        {"_is_moving", kObjMoving},
    };
    auto found = table.find(property);
    return found == table.end() ? uint8_t(kObjUnknown) : found->second;
}

// Some names, such as "_x", exist for objects too but have other codes here. Slot asks both
// tables, and ApplySceneName uses the code that fits the owner.
uint8_t StringPropertyCode(std::string_view property) {
    static const std::unordered_map<std::string_view, uint8_t> table = {
        {"_x", kStrX}, {"_y", kStrY}, {"_opacity", kStrOpacity}, {"_length", kStrLength},
        {"_px_length", kStrPxLength}, {"_printed", kStrPrinted}, {"_is_fading", kStrFading},
        {"_is_printing", kStrPrinting}, {"_is_visible", kStrVisible}, {"_font_number", kStrFontNumber},
    };
    auto found = table.find(property);
    return found == table.end() ? uint8_t(kStrUnknown) : found->second;
}

} // namespace

// One applied token, resolved as far as its meaning cannot change.
struct TeSk::Op {
    Kind mKind = Kind::Nothing;
    // A BinaryCode, FunctionCode or ConstantCode, depending on mKind.
    uint8_t mCode = 0;
    uint32_t mFirst = 0;  // in the run: the operations of mOps this one stands for
    uint32_t mSpan = 1;
    // mNumber belongs to Number and mSlot to Name; mKind says which one may be read. A fused
    // operation still carries the member of its first operand but works through the pointers
    // below.
    union {
        double mNumber;
        NameSlot* mSlot;
    };
    // Operand values of names and numbers; a name's value counts only while its guard (the variable's name) is set.
    const double* mLeft = nullptr;
    const std::string* mLeftGuard = nullptr;
    // The operand of a plain or Top form, and the second operand of a Pair form. For a number it
    // points at mNumber of an element of Program::mOps, for a name into the variable map.
    const double* mRight = nullptr;
    const std::string* mRightGuard = nullptr;
    Op() : mNumber(0) {}
};

// A parsed text. The operations hold pointers to numbers inside mOps, so mOps must not grow once
// BuildProgram has set them, and a copied Program would still point into the one it was copied
// from.
struct TeSk::Program {
    std::string mText;
    std::vector<Op> mOps;              // one a token
    std::vector<Op> mRun;              // what runs: mOps with common sequences fused
    std::vector<std::string> mTokens;  // the text of each token
    // Remembered at parsing, so that Evaluate can report a '?' on each evaluation without
    // searching the text again.
    bool mHasQuestion = false;
};

// What a name token may stand for. Variables and macros are entries of their maps (made empty on first lookup, as a
// lookup makes them), so a later assignment or definition is seen without looking the name up again.
struct TeSk::NameSlot {
    std::string mName;
    // The entry exists as soon as the slot does; the variable itself exists once the entry's mName
    // is filled. The macro entry works the same way.
    TeSkVariable* mVariable = nullptr;
    TeSkMacro* mMacro = nullptr;
    std::shared_ptr<const Program> mMacroProgram;  // the parsed body, made when first run
    // Set while RunProgram is inside the body, so that a macro reaching itself, directly or
    // through others, is stopped.
    bool mRunning = false;                         // the macro's body is under way
    // Where the token may be cut into an owner and a property: the last '_' and the one before it (npos: none).
    size_t mCuts[2] = {std::string::npos, std::string::npos};
    // The property codes for the text from mCuts[0] and mCuts[1] on, in the same order.
    uint8_t mObjectProperty[2] = {kObjUnknown, kObjUnknown};
    uint8_t mStringProperty[2] = {kStrUnknown, kStrUnknown};
};

// Fills the two tables that the rest reads: operator precedences and character classes. A higher
// precedence binds tighter, and a token missing from the table counts as an operand.
TeSk::TeSk() {
    mStack[0] = 0;
    mStack[1] = 0;
    static const std::pair<const char*, int> precedence[] = {
        {"and", 1}, {"or", 1}, {"<", 2}, {"<=", 2}, {">", 2}, {">=", 2}, {"==", 2}, {"!=", 2}, {"<>", 2},
        {"+", 3}, {"-", 3}, {"*", 4}, {"/", 4}, {"//", 4}, {"\\", 4}, {"^", 5}, {"~", 5},
        {"!", 6}, {"cos", 6}, {"sin", 6}, {"tan", 6}, {"ctan", 6}, {"arctan", 6}, {"arcctan", 6}, {"arcsin", 6},
        {"arccos", 6}, {"exp", 6}, {"ln", 6}, {"log", 6}, {"lg", 6}, {"abs", 6}, {"sign", 6}, {"pi", 6},
        {"time", 6}, {"trunc", 6}, {"}", 7},
    };
    for (const auto& [name, value] : precedence) mPrecedence.emplace(name, value);
    // Classes: 0 separates tokens, 1 makes names and numbers, 2 and 3 are characters that stand
    // alone, 4 makes operators, 5 is the remainder. Neighbours of one class join into one token,
    // so "a<=b" splits into three, while "= -" needs its blank because "=-" would be a single run.
    for (int c = 0; c < 256; ++c) {
        int cls = 5;
        // This test has to come first: strchr below would also find the terminating zero for c =
        // 0.
        if (c <= 32 || c == ',' || c == '|') cls = 0;
        else if (c == '$' || c == '&' || c == '.' || c == '?' || c == '_' || (c >= '0' && c <= '9') ||
                 (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            cls = 1;
        else if (c == '(' || c == ')' || c == ';') cls = 2;
        else if (c == '{' || c == '}') cls = 3;
        else if (std::strchr("!*+-/<=>\\^~", c)) cls = 4;
        mCharClass[c] = cls;
    }
}

// Defined here, where Program and NameSlot are complete types, as the smart pointers to them need
// for deletion.
TeSk::~TeSk() = default;

// Starts over for another quest. The programs and slots point into the variable and macro maps, so
// they go together with the entries; what was kept would dangle. With a null quest nothing is
// evaluated.
void TeSk::Reset(Quest* quest) {
    mQuest = quest;
    ForgetPrograms();
    mVariables.clear();
    mMacros.clear();
}

// Drops the parsed forms but keeps variables and macros. The three containers must be emptied
// together: mRecent points at programs, and the programs point at slots. It must not happen while
// a program is running, hence the depth test in Evaluate.
void TeSk::ForgetPrograms() {
    mPrograms.clear();
    mSlots.clear();
    for (RecentEntry& entry : mRecent) entry = RecentEntry();
}

// Returns 0 for operands and also for "(", which is how an open parenthesis stops the popping loop
// in ToPostfix.
int TeSk::Precedence(std::string_view name) const {
    auto found = mPrecedence.find(name);
    return found == mPrecedence.end() ? 0 : found->second;
}

// An entry with an empty name was only made by a slot's lookup and was not assigned yet, so it is
// treated as absent.
const TeSkVariable* TeSk::FindVariable(std::string_view name) const {
    auto found = mVariables.find(name);
    return found == mVariables.end() || found->second.mName.empty() ? nullptr : &found->second;
}

// As with variables, an entry without a name is a placeholder and no macro.
const TeSkMacro* TeSk::FindMacro(std::string_view name) const {
    auto found = mMacros.find(name);
    return found == mMacros.end() || found->second.mName.empty() ? nullptr : &found->second;
}

// ----- compilation

std::string TeSk::Compile(std::string_view text) {
    // Compiling also puts the evaluation stack back to its start, a single 0 at entry 1, so a call
    // in the middle of an evaluation would lose its operands.
    mStack[1] = 0;
    mStackTop = 1;
    std::string out;
    CompileInto(text, out, 0);
    return out;
}

// Appends the postfix form of the source to `out`, with a blank after each token and "; " after
// each statement. "x = a + b * 2" becomes "x = a b 2 * + ; ". Brace groups are compiled by a
// recursive call.
void TeSk::CompileInto(std::string_view source, std::string& out, int depth) {
    std::string text(source);
    // The ';' closes a last statement that has none, and the blank after it is what makes the loop
    // see the ';' as finished. A source that already ends in ';' only gets an extra empty
    // statement.
    text += " ; ";
    std::vector<std::string> statement;
    std::string pending;
    int pendingClass = 0;
    auto endStatement = [&] {
        ToPostfix(statement);
        statement.push_back(";");
        for (const std::string& token : statement) {
            out += token;
            out += ' ';
        }
        statement.clear();
    };
    // Called where a token ends. A run of separators (class 0) is dropped, a ';' closes the
    // statement, and other tokens wait in it for the reordering.
    auto endPending = [&] {
        if (pendingClass != 0) {
            if (pending == ";") endStatement();
            else statement.push_back(pending);
        }
        pending.clear();
        pendingClass = 0;
    };
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '{') {
            endPending();
            size_t end = i + 1;
            // Finds the brace that matches the one at i by counting, so inner groups stay part of
            // this group and are compiled by the recursion.
            for (int nesting = 1; end < text.size(); ++end) {
                if (text[end] == '{') ++nesting;
                else if (text[end] == '}' && --nesting == 0) break;
            }
            if (end >= text.size()) {
                CompileError("{{ } mismatch");
                // The unclosed group and everything after it are dropped; the statement before it still closes.
                if (!statement.empty()) endStatement();
                return;
            }
            // The compiled group becomes one single token of the outer statement. Having no
            // precedence, it moves as an operand, and the operators inside do not mix with those
            // outside: "m = { a + b }" gives "m = {a b + ; } ; ".
            std::string group = "{";
            if (depth < kMaxCompileNesting) CompileInto(std::string_view(text).substr(i + 1, end - i - 1), group,
                                                        depth + 1);
            else CompileError("Brace groups nested too deeply");
            group += '}';
            statement.push_back(std::move(group));
            i = end + 1;
            continue;
        }
        const int cls = mCharClass[c];
        // Parentheses, ';' and stray braces end the run even between equals, so "((" gives two
        // tokens and not one.
        if (cls != pendingClass || cls == 2 || cls == 3) {
            endPending();
            pending.assign(1, static_cast<char>(c));
            pendingClass = cls;
        } else {
            pending += static_cast<char>(c);
        }
        ++i;
    }
}

// Reorders one statement by the usual operator stack: operands go straight to the output,
// operators wait until one that binds no tighter arrives. '=' has no precedence and therefore
// keeps its place right after the name, where Step looks for it.
void TeSk::ToPostfix(std::vector<std::string>& tokens) {
    // Starting from "{" makes a '-' at the very beginning of a statement a sign.
    std::string_view previous = "{";
    for (std::string& token : tokens) {
        // A '-' with no operand before it becomes '!', the negation, which takes one value: "x = -
        // 3" turns into "x = 3 !". Otherwise it would take two values from the stack.
        if (token == "-" && (previous == "{" || previous == "(" || previous == "=")) token = "!";
        previous = token;
    }
    std::vector<std::string> output;
    // Points into `tokens`, which must therefore stay unchanged until the operators have been
    // copied out.
    std::vector<const std::string*> operators;
    output.reserve(tokens.size());
    for (const std::string& token : tokens) {
        if (token == "(") {
            operators.push_back(&token);
        } else if (token == ")") {
            while (!operators.empty() && *operators.back() != "(") {
                output.push_back(*operators.back());
                operators.pop_back();
            }
            if (operators.empty()) {
                CompileError("Stack underflow in function parametrizing");
                return;  // the statement keeps its written order
            }
            operators.pop_back();
        } else if (const int precedence = Precedence(token); precedence == 0) {
            output.push_back(token);
        } else {
            // Equal precedence leaves the stack too, so operators group from the left: "8 - 3 - 2"
            // becomes "8 3 - 2 -", which is 3. With '>' it would be 8 - (3 - 2) = 7.
            while (!operators.empty() && Precedence(*operators.back()) >= precedence) {
                output.push_back(*operators.back());
                operators.pop_back();
            }
            operators.push_back(&token);
        }
    }
    // A "(" that was not closed also comes out here and stays in the compiled text, where
    // FindFaults recognises it.
    while (!operators.empty()) {
        output.push_back(*operators.back());
        operators.pop_back();
    }
    tokens = std::move(output);
}

// ----- parsed forms

void TeSk::Split(std::string_view text, std::vector<std::string>& tokens) const {
    // Cuts compiled text by the same character classes as CompileInto, except that braces come out
    // as single tokens here, so that a macro's body lies open in the token list.
    tokens.clear();
    size_t start = 0;
    int pendingClass = 0;
    // Runs one step past the end with class -1, which differs from the other classes and so
    // flushes the last token.
    for (size_t i = 0; i <= text.size(); ++i) {
        const int cls = i < text.size() ? mCharClass[static_cast<unsigned char>(text[i])] : -1;
        if (i < text.size() && cls == pendingClass && cls != 2 && cls != 3) continue;
        if (pendingClass != 0 && i > start) tokens.emplace_back(text.substr(start, i - start));
        start = i;
        pendingClass = cls;
    }
}

// ----- faults

std::string TeSk::NoNameMessage(const std::string& token) {
    return "'" + token + "' is no variable, timer, counter, property, list or macro";
}

// Checks compiled text without running it or touching the evaluation stack; the overload below
// does the walk and calls itself for macro bodies.
TeSk::Faults TeSk::FindFaults(std::string_view compiled) const {
    Faults faults;
    std::vector<std::string> tokens;
    Split(compiled, tokens);
    FindFaults(tokens, 0, tokens.size(), faults);
    return faults;
}

// Counts the values each token leaves above the entry under the stack, as evaluation would: every name pushes one
// (an unknown one a 0) except the target of an assignment, which its ';' then takes the value for. An operator with
// nothing at all to take ends the evaluation with the evaluator's own error, and the walk with it.
void TeSk::FindFaults(const std::vector<std::string>& tokens, size_t begin, size_t end, Faults& faults) const {
    // Depth 0 matches an evaluation whose stack holds only its starting 0 at entry 1. An operator
    // that reaches down to that 0 still runs, but an operand is missing in the text.
    int depth = 0;
    bool assigning = false;
    for (size_t i = begin; i < end; ++i) {
        const std::string& token = tokens[i];
        const FixedToken* fixed = FindFixedToken(token);
        if (!fixed) {
            // Names, numbers and "&" rewrites are runs of name characters; any other run names nothing. A '(' is
            // in the compiled text only when nothing closed it.
            if (token == "(") {
                faults.mUnclosed = true;
            } else if (mCharClass[static_cast<unsigned char>(token[0])] != 1 &&
                       std::find(faults.mStrayTokens.begin(), faults.mStrayTokens.end(), token) ==
                           faults.mStrayTokens.end()) {
                faults.mStrayTokens.push_back(token);
            }
            // A token is counted as a value unless '=' follows, because an assignment's target
            // leaves nothing for the statement to use.
            if (i + 1 >= end || tokens[i + 1] != "=") ++depth;
            continue;
        }
        switch (fixed->mKind) {
            case Kind::Semicolon:
                if (assigning) depth = std::max(depth - 1, 0);
                assigning = false;
                break;
            case Kind::Assign:
                if (i + 1 < end && tokens[i + 1] == "{") {
                    // A macro's body, up to the first ';', runs where the macro is named, as a statement of its own.
                    size_t body = i + 2;
                    while (body < end && tokens[body] != ";") ++body;
                    FindFaults(tokens, i + 2, body, faults);
                    // The loop's own step then lands on the ';'. As `assigning` was not set, that
                    // ';' takes no value.
                    i = body - 1;
                } else {
                    assigning = true;
                }
                break;
            case Kind::Constant: ++depth; break;
            case Kind::Negate:
            case Kind::Function:
                // One value is enough to run these, and the starting 0 serves as that value when
                // the text gave none.
                if (depth == 0) faults.mLacksOperand = true;
                depth = std::max(depth, 1);
                break;
            case Kind::Minus:
            case Kind::Divide:  // alone they negate or invert the entry under the stack
                if (depth < 2) faults.mLacksOperand = true;
                depth = std::max(depth - 1, 1);
                break;
            case Kind::Multiply:
            case Kind::Add:
            case Kind::Binary:
            case Kind::Log:
                // With the starting 0 alone, two operands cannot be had and the evaluation would
                // stop here; faults found so far are kept.
                if (depth == 0) return;
                if (depth == 1) faults.mLacksOperand = true;
                depth = std::max(depth - 1, 1);
                break;
            default: break;  // "{", "}", "@"
        }
    }
}

// Gives the one slot of a name, making it on first use. Operations keep its address, and it lives
// until ForgetPrograms.
TeSk::NameSlot* TeSk::Slot(const std::string& name) {
    auto found = mSlots.find(name);
    if (found != mSlots.end()) return found->second.get();
    auto slot = std::make_unique<NameSlot>();
    slot->mName = name;
    // operator[] makes an empty entry when there is none. The addresses are kept, so the maps must
    // be of a kind whose entries stay in place while others are added.
    slot->mVariable = &mVariables[name];
    slot->mMacro = &mMacros[name];
    const size_t last = name.rfind('_');
    if (last != std::string::npos) {
        // Two cuts are needed because some properties hold a second '_': "door_is_visible" is
        // first cut into "door_is" and "_visible", which is no property, then into "door" and
        // "_is_visible".
        slot->mCuts[0] = last;
        // For a '_' at position 0, last - 1 would wrap round to npos and search the whole name
        // again.
        if (last > 0) slot->mCuts[1] = name.rfind('_', last - 1);
        for (int cut = 0; cut < 2; ++cut) {
            if (slot->mCuts[cut] == std::string::npos) continue;
            const std::string_view property = std::string_view(name).substr(slot->mCuts[cut]);
            slot->mObjectProperty[cut] = ObjectPropertyCode(property);
            slot->mStringProperty[cut] = StringPropertyCode(property);
        }
    }
    NameSlot* result = slot.get();
    mSlots.emplace(name, std::move(slot));
    return result;
}

// Decides what a token is, in a fixed order. '&' comes first, because the final name depends on
// values known only when the token is applied. A leading digit makes a number, the fixed tokens
// follow, and what is left is a name with a slot.
TeSk::Op TeSk::Classify(const std::string& token) {
    Op op;
    if (token.find('&') != std::string::npos) {
        op.mKind = Kind::Ampersand;
    } else if (!token.empty() && token[0] >= '0' && token[0] <= '9') {
        op.mKind = Kind::Number;
        StringToDouble(token, op.mNumber);  // a malformed number reads 0
    } else if (const FixedToken* fixed = FindFixedToken(token)) {
        op.mKind = fixed->mKind;
        op.mCode = fixed->mCode;
    } else {
        op.mKind = Kind::Name;
        op.mSlot = Slot(token);
    }
    return op;
}

namespace {

// The guard of number operands. As it is not empty, the run loop can use one test for numbers and
// names alike.
const std::string kAlwaysSet = "constant";

// memcmp without the call, for the short texts expressions are.
bool SameBytes(const char* a, const char* b, size_t size) {
    size_t i = 0;
    // Compares eight bytes at a time. memcpy is what makes the reads valid at addresses of any
    // alignment; the remaining bytes follow one by one.
    for (; i + 8 <= size; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    for (; i < size; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The two kinds for which BuildProgram sets mRight and mRightGuard, and so the ones that may be
// fused.
bool IsOperand(Kind kind) { return kind == Kind::Number || kind == Kind::Name; }

// The fused kind of an arithmetic operator (Top form); Nothing when the operator does not fuse.
Kind TopKind(Kind kind) {
    switch (kind) {
        case Kind::Multiply: return Kind::TopMultiply;
        case Kind::Add: return Kind::TopAdd;
        case Kind::Minus: return Kind::TopSubtract;
        case Kind::Divide: return Kind::TopDivide;
        case Kind::Binary: return Kind::TopBinary;
        default: return Kind::Nothing;
    }
}

} // namespace

// Turns tokens into the two lists of a program: mOps with one operation a token, for Step, and
// mRun for the quick loop. With no assignment in it, "a b 2 * +" gives a, PairMultiply of b and 2,
// and Add: three operations for five tokens.
void TeSk::BuildProgram(Program& program, const std::vector<std::string>& tokens) {
    std::vector<Op>& ops = program.mOps;
    ops.clear();
    ops.reserve(tokens.size());
    for (const std::string& token : tokens) {
        Op op = Classify(token);
        if (op.mKind == Kind::Number) {
            op.mRight = &op.mNumber;  // set again below, once the operation has its place
            op.mRightGuard = &kAlwaysSet;
        } else if (op.mKind == Kind::Name) {
            // The run reads the variable's entry directly, so an assignment made later is seen
            // without another lookup.
            op.mRight = &op.mSlot->mVariable->mValue;
            op.mRightGuard = &op.mSlot->mVariable->mName;
        }
        ops.push_back(op);
    }
    // The copies in mOps have their final addresses now, so each number can point at its own
    // value.
    for (Op& op : ops)
        if (op.mKind == Kind::Number) op.mRight = &op.mNumber;
    program.mTokens = tokens;

    // A macro definition moves the reading position over its body, which only the unfused form can follow. Without
    // any assignment the separators do nothing and stay out of the run.
    bool fuse = true;
    // If there is an assignment, the separators must stay in the run, because a ';' is where the
    // value is stored.
    bool assigns = false;
    for (size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].mKind != Kind::Assign) continue;
        assigns = true;
        if (i + 1 < ops.size() && ops[i + 1].mKind == Kind::OpenBrace) fuse = false;
    }
    std::vector<Op>& run = program.mRun;
    run.clear();
    for (size_t i = 0; i < ops.size();) {
        Op op = ops[i];
        op.mFirst = static_cast<uint32_t>(i);
        op.mSpan = 1;
        if (!assigns && (op.mKind == Kind::Semicolon || op.mKind == Kind::OpenBrace || op.mKind == Kind::Nothing)) {
            ++i;
            continue;
        }
        // The longer pattern is tried first; otherwise the second operand and the operator would
        // fuse alone and leave the first as a separate push.
        if (fuse && i + 2 < ops.size() && IsOperand(ops[i].mKind) && IsOperand(ops[i + 1].mKind) &&
            TopKind(ops[i + 2].mKind) != Kind::Nothing) {
            // Moves from the Top kind to the Pair kind of the same operator, relying on the equal
            // order of both groups in Kind.
            op.mKind = static_cast<Kind>(static_cast<int>(TopKind(ops[i + 2].mKind)) +
                                         (static_cast<int>(Kind::PairMultiply) - static_cast<int>(Kind::TopMultiply)));
            op.mCode = ops[i + 2].mCode;
            // Only the second operand and the guards are left to set from the neighbours: an
            // operand keeps its value pointer in mRight, so the first one's moves to mLeft.
            op.mLeft = ops[i].mRight;
            op.mLeftGuard = ops[i].mRightGuard;
            op.mRight = ops[i + 1].mRight;
            op.mRightGuard = ops[i + 1].mRightGuard;
            op.mSpan = 3;
        } else if (fuse && i + 1 < ops.size() && IsOperand(ops[i].mKind) &&
                   TopKind(ops[i + 1].mKind) != Kind::Nothing) {
            // The single operand's mRight and guard are already in the copy; only kind, code and
            // span change.
            op.mKind = TopKind(ops[i + 1].mKind);
            op.mCode = ops[i + 1].mCode;
            op.mSpan = 2;
        }
        run.push_back(op);
        // Skips the tokens that went into a fused operation, so that mFirst and mSpan of the run
        // cover each token once.
        i += op.mSpan;
    }
}

// The quick way from a text to its program, for callers that evaluate the same stored text again
// and again. It avoids hashing the text.
inline const TeSk::Program& TeSk::ProgramFor(std::string_view text) {
    // Two ways per set, chosen by the text's address and length.
    const uint64_t key = (reinterpret_cast<uintptr_t>(text.data()) ^ text.size()) * 0x9E3779B97F4A7C15ull;
    // The top six bits of the product choose one of 64 sets, each with two neighbouring entries,
    // so mRecent has to hold 128.
    RecentEntry* const set = &mRecent[(key >> 58) * 2];
    for (int way = 0; way < 2; ++way) {
        // Address and length alone are not enough, since the same memory may hold another text by
        // now; the bytes are compared with the program's own copy.
        if (set[way].mText == text.data() && set[way].mSize == text.size() &&
            SameBytes(set[way].mProgram->mText.data(), text.data(), text.size()))
            return *set[way].mProgram;
    }
    return FindProgram(text, set);
}

// The slow way: finds the program by its text or parses it, then notes it in the set. It is kept
// out of line so that the quick check above stays small.
__attribute__((noinline)) const TeSk::Program& TeSk::FindProgram(std::string_view text, RecentEntry* set) {
    auto found = mPrograms.find(text);
    if (found == mPrograms.end()) {
        auto program = std::make_unique<Program>();
        program->mText = text;
        program->mHasQuestion = text.find('?') != std::string_view::npos;
        // The added ';' makes sure that a last assignment is stored even when the text does not
        // end its statement.
        std::string withEnd(text);
        withEnd += " ; ";
        // mTokens is a member only to reuse its memory between parses; BuildProgram copies the
        // tokens into the program.
        Split(withEnd, mTokens);
        BuildProgram(*program, mTokens);
        found = mPrograms.emplace(program->mText, std::move(program)).first;
    }
    // The newest text takes the first place, the former first moves to the second, and the one
    // that was there is dropped from the set, though its program stays in mPrograms.
    set[1] = set[0];
    set[0] = {text.data(), text.size(), found->second.get()};
    return *found->second;
}

// ----- evaluation

float TeSk::Evaluate(std::string_view text) {
    if (!mQuest) return 0;
    // Caches are emptied only between evaluations. At a greater depth a program is still running,
    // and clearing would free it along with its slots.
    if (mDepth == 0 && (mPrograms.size() > kMaxPrograms || mSlots.size() > kMaxSlots)) ForgetPrograms();
    // Entry 1 starts as 0, so an empty expression has the value 0 and a lone '-' or '/' has
    // something to work on.
    mStack[1] = 0;
    mStackTop = 1;
    mStopped = false;
    mMacroBudget = kMacroBudget;
    const Program& program = ProgramFor(text);
    if (program.mHasQuestion) ReportError("Found undefined '?' in statement");
    ++mDepth;
    RunProgram(program);
    --mDepth;
    // The value is what the last statement left on top. The stack can be empty: "x =" with a new x
    // stores the starting 0 and takes it off, and the result is then 0.
    return mStackTop >= 1 ? ToFloat(mStack[mStackTop]) : 0.0f;
}

// Runs tokens on the stack as earlier calls left it, unlike Evaluate, which starts it afresh. The
// program is built for this call alone and is not cached, though its names get lasting slots.
void TeSk::Run(const std::vector<std::string>& tokens) {
    if (!mQuest) return;
    // Only an outermost call renews the stop flag and the budget. A nested one must go on with
    // those of the evaluation around it, or the limits could be escaped by nesting.
    if (mDepth == 0) {
        mStopped = false;
        mMacroBudget = kMacroBudget;
    }
    Program program;
    BuildProgram(program, tokens);
    ++mDepth;
    RunProgram(program);
    --mDepth;
}

// Applies one token to the current stack. '=' and ';' have no effect this way, because Step
// handles assignments and is not involved here.
void TeSk::ApplyToken(const std::string& token) {
    if (!mQuest) return;
    if (mDepth == 0) {
        mStopped = false;
        mMacroBudget = kMacroBudget;
    }
    const Op op = Classify(token);
    ++mDepth;
    Apply(op, token);
    --mDepth;
}

bool TeSk::RunProgram(const Program& program) {
    const Op* const run = program.mRun.data();
    const Op* const runEnd = run + program.mRun.size();
    double* const stack = mStack;
    // The name waiting for its value between '=' and ';', pointing into the program's tokens; null
    // outside an assignment.
    const std::string* pending = nullptr;
    // The common operations run here on a local stack index, with the top entry held in `topValue` rather than in
    // the stack (entry `top` is written only when something else needs it). Everything else, and every case that
    // would leave the stack or meets a name that is no variable, runs the operations it stands for one by one
    // through Step, with the stack and its index in step. Entry 0 is never read, so writing the held value there
    // while the stack is empty is harmless.
    int top = mStackTop;
    double topValue = stack[top];
    for (const Op* next = run; next < runEnd; ++next) {
        const Op& op = *next;
        switch (op.mKind) {
            case Kind::Number:
                // Leaving the switch with `break` means the slow path below, where Push reports
                // the overflow; `continue` means the operation is done.
                if (top >= kStackSize - 1) break;
                stack[top++] = topValue;
                topValue = op.mNumber;
                continue;
            case Kind::Name:
                // An empty guard says that no variable has this name. Step must then look for
                // timers, properties, lists or macros.
                if (op.mRightGuard->empty() || top >= kStackSize - 1) break;
                stack[top++] = topValue;
                topValue = *op.mRight;
                continue;
            case Kind::Multiply:
                if (top < 2) break;
                // Entry `top` is held in topValue, so lowering the index makes stack[top] the left
                // operand. For "5 3 -" that is 5, with 3 in topValue, and 2 becomes the new top.
                topValue = stack[--top] * topValue;
                continue;
            case Kind::Add:
                if (top < 2) break;
                topValue = stack[--top] + topValue;
                continue;
            case Kind::Minus:
                // With a single entry the operator negates instead of subtracting, which Apply
                // does on the slow path. Divide likewise inverts a single entry.
                if (top < 2) break;
                topValue = stack[--top] - topValue;
                continue;
            case Kind::Divide:
                if (top < 2) break;
                topValue = stack[--top] / topValue;
                continue;
            case Kind::Binary:
                if (top < 2) break;
                --top;
                topValue = Binary(op.mCode, stack[top], topValue);
                continue;
            case Kind::Function:
                if (top < 1) break;
                topValue = Function(op.mCode, topValue);
                continue;
            case Kind::Nothing:
            case Kind::OpenBrace:
                continue;
            case Kind::Semicolon:
                // Without a pending assignment a ';' leaves the stack alone, so the values of
                // earlier statements stay under later ones.
                if (!pending) continue;
                break;
// Top form: works on the held value without pushing the operand. The overflow test is still
// needed, so that a full stack fails just as the separate push would.
#define VELL_TESK_TOP(KIND, EXPRESSION)                                                         \
            case Kind::KIND:                                                                    \
                if (top < 1 || top >= kStackSize - 1 || op.mRightGuard->empty()) break;         \
                topValue = EXPRESSION(topValue, *op.mRight);                                    \
                continue;
// Pair form: the separate operations would push two values before joining them, so two entries
// must be free although the result takes one. Both guards are tested before anything changes, so
// the slow path can start from the first operand.
#define VELL_TESK_PAIR(KIND, EXPRESSION)                                                        \
            case Kind::KIND:                                                                    \
                if (top >= kStackSize - 2 || op.mLeftGuard->empty() || op.mRightGuard->empty()) \
                    break;                                                                      \
                stack[top++] = topValue;                                                        \
                topValue = EXPRESSION(*op.mLeft, *op.mRight);                                   \
                continue;
// Macro arguments are bracketed so that the operand expressions keep together when pasted in.
#define VELL_TESK_MUL(a, b) ((a) * (b))
#define VELL_TESK_ADD(a, b) ((a) + (b))
#define VELL_TESK_SUB(a, b) ((a) - (b))
#define VELL_TESK_DIV(a, b) ((a) / (b))
#define VELL_TESK_BINARY(a, b) Binary(op.mCode, (a), (b))
            VELL_TESK_TOP(TopMultiply, VELL_TESK_MUL)
            VELL_TESK_TOP(TopAdd, VELL_TESK_ADD)
            VELL_TESK_TOP(TopSubtract, VELL_TESK_SUB)
            VELL_TESK_TOP(TopDivide, VELL_TESK_DIV)
            VELL_TESK_TOP(TopBinary, VELL_TESK_BINARY)
            VELL_TESK_PAIR(PairMultiply, VELL_TESK_MUL)
            VELL_TESK_PAIR(PairAdd, VELL_TESK_ADD)
            VELL_TESK_PAIR(PairSubtract, VELL_TESK_SUB)
            VELL_TESK_PAIR(PairDivide, VELL_TESK_DIV)
            VELL_TESK_PAIR(PairBinary, VELL_TESK_BINARY)
#undef VELL_TESK_TOP
#undef VELL_TESK_PAIR
#undef VELL_TESK_MUL
#undef VELL_TESK_ADD
#undef VELL_TESK_SUB
#undef VELL_TESK_DIV
#undef VELL_TESK_BINARY
            default:
                // Assignments, constants, log, "@" and '&' names have no quick form and go through
                // Step.
                break;
        }
        // Step and Apply work on mStack and mStackTop, so the held value and the local index must
        // be written back first and read again afterwards.
        stack[top] = topValue;
        mStackTop = top;
        const size_t end = op.mFirst + op.mSpan;
        size_t i = op.mFirst;
        // A fused operation is replayed token by token from mOps, so an unknown name or an
        // overflow is met at the very token that causes it. A false result ends the whole run.
        for (; i < end; ++i)
            if (!Step(program, i, pending)) return false;
        // Only an unfused run, where both counts agree, moves over a macro body.
        next += i - end;
        top = mStackTop;
        topValue = stack[top];
    }
    stack[top] = topValue;
    mStackTop = top;
    return true;
}

// Runs the token at i on the shared stack and takes care of assignments, which span several
// tokens. It moves i itself only over a macro body.
bool TeSk::Step(const Program& program, size_t& i, const std::string*& pending) {
    const std::vector<Op>& ops = program.mOps;
    const Op& op = ops[i];
    if (op.mKind == Kind::Assign) {
        if (i == 0) return Fail("'=' has no name before it");
        // '=' itself pushes and stores nothing; the name before it is remembered until the ';'.
        pending = &program.mTokens[i - 1];
        if (i + 1 < ops.size() && ops[i + 1].mKind == Kind::OpenBrace) {
            TeSkMacro macro;
            macro.mName = *pending;
            // Starts after '=' and '{' and collects tokens up to the first ';'. From "m = {a b + ;
            // } ;" the body is "a b +", and the '}' that follows does nothing when it is reached.
            size_t end = i + 2;
            for (; end < ops.size() && ops[end].mKind != Kind::Semicolon; ++end) macro.mBody.push_back(program.mTokens[end]);
            DefineMacro(macro);
            pending = nullptr;
            i = end - 1;  // running goes on at the ';'
        }
        return true;
    }
    if (op.mKind == Kind::Semicolon) {
        if (!pending) return true;
        // For an existing x = 2, "x = 5 ;" has 2 and 5 on the stack: the first pop takes the new
        // 5, the second the old 2. A new x pushed nothing, so one pop is enough.
        double value = 0;
        if (!Pop(value)) return false;
        // The name token pushed the old value when the variable existed; it leaves with the statement.
        if (SetVariable(TeSkVariable{*pending, value}) && !Pop(value)) return false;
        pending = nullptr;
        return true;
    }
    // Tells ApplyName that '=' comes next, so an unknown name is being created here and not read.
    mAssignTarget = op.mKind == Kind::Name && i + 1 < ops.size() && ops[i + 1].mKind == Kind::Assign;
    return Apply(op, program.mTokens[i]);
}

// Entries are counted from 1, so mStackTop is also the number of values present.
bool TeSk::Need(int operands) {
    if (mStackTop >= operands) return true;
    return Fail("TeSk stack underflow!");
}

bool TeSk::Push(double value) {
    // The last usable index is kStackSize - 1.
    if (mStackTop >= kStackSize - 1) return Fail("TeSk stack overflow!");
    mStack[++mStackTop] = value;
    return true;
}

bool TeSk::Pop(double& value) {
    if (!Need(1)) return false;
    value = mStack[mStackTop--];
    return true;
}

// Reports the first fault only and sets mStopped, which makes Apply refuse further tokens until an
// outer call clears it. It returns false so that callers can pass the failure on in one statement.
bool TeSk::Fail(const std::string& message) {
    if (!mStopped) ReportError(message);
    mStopped = true;
    return false;
}

// Does a single operation directly on mStack. It is the slow path of a run and the way '&' names
// and ApplyToken evaluate, and it must give the same results as the quick loop in RunProgram.
bool TeSk::Apply(const Op& op, const std::string& text) {
    if (mStopped) return false;
    double* stack = mStack;
    int& top = mStackTop;
    switch (op.mKind) {
        // Separators and '=' get their meaning from the tokens around them, which only Step can
        // see.
        case Kind::Nothing:
        case Kind::Semicolon:
        case Kind::OpenBrace:
        case Kind::Assign:
            return true;
        case Kind::Number:
            return Push(op.mNumber);
        case Kind::Multiply:
            if (!Need(2)) return false;
            stack[top - 1] *= stack[top];
            --top;
            return true;
        case Kind::Add:
            if (!Need(2)) return false;
            stack[top - 1] += stack[top];
            --top;
            return true;
        case Kind::Binary:
            if (top < 2) return Need(2);
            stack[top - 1] = Binary(op.mCode, stack[top - 1], stack[top]);
            --top;
            return true;
        case Kind::Minus:
            // With two values this subtracts, with one it changes the sign of that value. Divide
            // below tells its two uses apart in the same way.
            if (top > 1) {
                stack[top - 1] -= stack[top];
                --top;
            } else {
                if (!Need(1)) return false;
                stack[top] = -stack[top];
            }
            return true;
        case Kind::Divide:
            if (top > 1) {
                stack[top - 1] /= stack[top];
                --top;
            } else {
                if (!Need(1)) return false;
                stack[top] = 1 / stack[top];
            }
            return true;
        case Kind::Negate:
            if (!Need(1)) return false;
            stack[top] = -stack[top];
            return true;
        case Kind::Log:
            if (!Need(2)) return false;
            // The base lies under the number: "2 8 log" gives ln 8 / ln 2 = 3.
            stack[top - 1] = std::log(stack[top]) / std::log(stack[top - 1]);
            --top;
            return true;
        case Kind::Function:
            if (!Need(1)) return false;
            stack[top] = Function(op.mCode, stack[top]);
            return true;
        case Kind::Constant:
            return Push(Constant(op.mCode));
        case Kind::ShowTop:
            if (!Need(1)) return false;
            // The value is only looked at and stays on the stack for what follows.
            ShowBox(StrFormat("%d", TruncToInt(stack[top])), "Last in stack");
            return true;
        case Kind::Ampersand:
            // The operation holds nothing of the token, so the text is passed along.
            return ApplyAmpersands(text);
        case Kind::Name:
            return ApplyName(*op.mSlot);
        default:  // fused forms exist only in runs
            return true;
    }
}

// Replaces each part between two '&' by its value and applies the name that results. With n = 3,
// "door&n&" becomes "door03"; with n = 12 it becomes "door12".
bool TeSk::ApplyAmpersands(const std::string& token) {
    if (mDepth > kMaxRunNesting) return Fail(StrFormat("Expression nested too deeply at '%s'", token.c_str()));
    std::string rewritten;
    size_t position = 0;
    for (;;) {
        const size_t open = token.find('&', position);
        if (open == std::string::npos) {
            rewritten.append(token, position, std::string::npos);
            break;
        }
        rewritten.append(token, position, open - position);
        const size_t close = token.find('&', open + 1);
        if (close == std::string::npos) break;  // an unpaired last '&' drops the rest
        const std::string name = token.substr(open + 1, close - open - 1);
        // The inner name may be a macro that holds '&' names itself, so the depth is raised around
        // it for the limit above to count.
        ++mDepth;
        const bool applied = Apply(Classify(name), name);
        --mDepth;
        double value = 0;
        // The value is taken off again, since it serves only to build the name.
        if (!applied || !Pop(value)) return false;
        const int number = TruncToInt(value);
        // Numbers up to 9 get a leading zero, so scene names built this way must be numbered 01,
        // 02 and so on.
        rewritten += number > 9 ? StrFormat("%d", number) : StrFormat("0%d", number);
        position = close + 1;
    }
    // The rewritten text holds no '&' any more, so this cannot come back here for the same token.
    // It gets a slot of its own for each different result.
    const Op op = Classify(rewritten);
    return Apply(op, rewritten);
}

// Looks a name up in a fixed order: variable, then timer, counter, property or list, then macro.
// An earlier meaning hides a later one, so a variable named like a timer takes its place.
bool TeSk::ApplyName(NameSlot& slot) {
    const bool assignTarget = mAssignTarget;
    // Cleared at once, so that names applied inside a macro or a later single token do not inherit
    // it.
    mAssignTarget = false;
    if (!slot.mVariable->mName.empty()) return Push(slot.mVariable->mValue);
    bool found = false;
    // A false result means a fault that ends the evaluation; that nothing in the scene has the
    // name is told by `found`.
    if (!ApplySceneName(slot, found)) return false;
    if (found) return true;
    if (!slot.mMacro->mName.empty()) {
        if (slot.mRunning) return Fail(StrFormat("Macro '%s' expands itself", slot.mName.c_str()));
        if (mDepth > kMaxRunNesting) return Fail(StrFormat("Macros nested too deeply at '%s'", slot.mName.c_str()));
        // Parsed on first use and kept; DefineMacro drops it when the body changes.
        if (!slot.mMacroProgram) {
            auto program = std::make_shared<Program>();
            BuildProgram(*program, slot.mMacro->mBody);
            slot.mMacroProgram = std::move(program);
        }
        // A redefinition while the body runs replaces the slot's program, not the one under way.
        const std::shared_ptr<const Program> body = slot.mMacroProgram;
        // The body's length plus one is charged on each run, so an empty body costs something too.
        // With m1 using m0 twice, m2 using m1 twice and so on, m20 would run m0 1,048,576 times;
        // the budget ends that long before.
        mMacroBudget -= static_cast<long>(body->mOps.size()) + 1;
        if (mMacroBudget < 0) return Fail(StrFormat("Macro '%s' expands too often", slot.mName.c_str()));
        slot.mRunning = true;
        ++mDepth;
        const bool ok = RunProgram(*body);
        --mDepth;
        // Put back after a failed run as well, otherwise the macro would be taken for
        // self-expanding from then on.
        slot.mRunning = false;
        return ok;
    }
    if (mQuest->mHost->DebugMode()) LogLine(StrFormat("%s - not found, used as an new variable", slot.mName.c_str()));
    // Only names that are read are collected; one before '=' is just being created.
    if (mCollectUnknownNames && !assignTarget) mUnknownNames.push_back(slot.mName);
    // Read as a value an unknown name is 0, so that {a == b} over two unset names compares without an underflow; as
    // the target of '=' it pushes nothing, because the assignment pops an old value only for a name that had one.
    return assignTarget || Push(0);
}

void TeSk::DefineMacro(const TeSkMacro& macro) {
    // When a slot exists, its parsed body belongs to the old definition and must be dropped.
    // Without a slot the map entry is enough, because a slot made later finds it there.
    auto found = mSlots.find(macro.mName);
    if (found != mSlots.end()) {
        *found->second->mMacro = macro;
        found->second->mMacroProgram.reset();
    } else {
        mMacros[macro.mName] = macro;
    }
}

bool TeSk::SetVariable(const TeSkVariable& variable) {
    TeSkVariable& entry = mVariables[variable.mName];
    // Has to be read before the name is written, as the name is what marks a variable as existing.
    // Step uses the answer to decide whether an old value must leave the stack.
    const bool existed = !entry.mName.empty();
    entry.mName = variable.mName;
    entry.mValue = variable.mValue;
    return existed;
}

// ----- the scene

double TeSk::Constant(int code) const {
    QuestHost& host = *mQuest->mHost;
    // A pass that reads the clock or draws a number may act on a later update with nothing else changed.
    if (code == kTime || code == kRnd || code == kCovered) mQuest->mClockRead = true;
    switch (code) {
        // Passed through float, so the time has float's precision, not that of a double.
        case kTime: return static_cast<float>(mQuest->mSceneTime);
        case kPiConst: return kPi;
        case kRnd: return RandomFloat(1);
        case kCovered: return host.CoverLevel();
        case kDebugMode: return host.DebugMode() ? 1 : 0;
        case kMouseX: return mQuest->mMouseX;
        case kMouseY: return mQuest->mMouseY;
        case kMouseLB: return host.IsMouseButtonDown(0) ? 1 : 0;
        case kMouseRB: return host.IsMouseButtonDown(1) ? 1 : 0;
        case kMusicVolume: return host.MusicVolume();
        case kSfxVolume: return host.SfxVolume();
        default: return host.AmbientVolume();
    }
}

// Looks the name up in the running scene and pushes its value. `found` is set to true first and
// back to false only when nothing matched, so a fault on the way returns false instead.
bool TeSk::ApplySceneName(NameSlot& slot, bool& found) {
    Quest& quest = *mQuest;
    const std::string& name = slot.mName;
    found = true;
    // An index above 0 means a hit for each of the lookups here; 0 or less means there is no such
    // thing.
    if (const int timer = quest.FindTimerQuiet(name); timer > 0) {
        // A timer reads as a whole number and not below 0, even if its time has run past zero.
        const int value = TruncToInt(quest.mTimers[timer].mTime);
        return Push(value < 0 ? 0 : value);
    }
    if (const int counter = quest.FindCounterQuiet(name); counter > 0) return Push(quest.mCounters[counter].mDouble);
    // A leading '$' makes the owner a string of the scene; other owners are looked up as objects.
    const bool isString = name[0] == '$';
    for (int cut = 0; cut < 2 && slot.mCuts[cut] != std::string::npos; ++cut) {
        const std::string owner = name.substr(0, slot.mCuts[cut]);
        double value = 0;
        bool known = false;
        if (isString) {
            const int string = quest.FindStringQuiet(owner);
            // No such owner at this cut, so the next '_' to the left is tried.
            if (string <= 0) continue;
            known = StringProperty(string, slot.mStringProperty[cut], value);
        } else {
            const int object = quest.FindObjectQuiet(owner);
            if (object <= 0) continue;
            known = ObjectProperty(object, slot.mObjectProperty[cut], value);
        }
        if (known) return Push(value);
        // The owner exists but lacks the property. This is reported, the other cut is not tried,
        // and the name may still turn out to be a list or macro.
        ReportError(StrFormat("%s doesn't have '%s' property", owner.c_str(), name.c_str() + slot.mCuts[cut]));
        break;
    }
    if (const int list = quest.FindListQuiet(name); list > 0) {
        // A list takes its index from the top of the stack and puts the item's number in its
        // place, so the stack keeps its height.
        if (!Need(1)) return false;
        const std::vector<std::string>& items = quest.mLists[list].mItems;
        const double index = mStack[mStackTop];
        // Items count from 1, and the range is tested before the cast: 2.7 picks the second item,
        // while 0, a NaN or an empty list goes to the report. The index then stays on the stack as
        // the value.
        if (index >= 1 && index <= static_cast<double>(items.size())) {
            double value = 0;
            StringToDouble(items[static_cast<size_t>(index) - 1], value);
            mStack[mStackTop] = value;
        } else {
            ReportError(StrFormat("(%d)%s is out of range", TruncToInt(index), name.c_str()));
        }
        return true;
    }
    found = false;
    return true;
}

// Reads one property of the object by the code found when the slot was made. Flags come out as 1
// or 0. False means an unknown code, which the caller reports.
bool TeSk::ObjectProperty(int index, int property, double& value) const {
    const Quest& quest = *mQuest;
    const QuestObject& object = quest.mObjects[index];
    switch (property) {
        case kObjX: value = object.mX; break;
        case kObjY: value = object.mY; break;
        case kObjW: value = object.mWidth; break;
        case kObjH: value = object.mHeight; break;
        case kObjNo: value = index; break;
        case kObjChildren: value = object.mMemberCount; break;
        case kObjChildrenVisible: {
            int visible = 0;
            // Members can be null and are then passed over.
            for (int i = 0; i < object.mMemberCount; ++i) visible += object.mMembers[i] && object.mMembers[i]->mVisible;
            value = visible;
            break;
        }
        // Finds the first object that lists this one among its members, comparing addresses, and
        // gives its number. The outer loop stops as soon as value is set; 0 means that it is in no
        // group.
        case kObjGroupN: {
            value = 0;
            for (int group = 1; group < quest.mObjectCount && value == 0; ++group) {
                const QuestObject& candidate = quest.mObjects[group];
                for (int i = 0; i < candidate.mMemberCount; ++i) {
                    if (candidate.mMembers[i] == &object) {
                        value = group;
                        break;
                    }
                }
            }
            break;
        }
        case kObjRot: value = WrapDegrees(object.mRotation); break;
        case kObjMrot: value = PointerDirection(quest, object); break;
        case kObjDrot: value = object.mRotationSpeed; break;
        case kObjOpacity: value = object.mOpacity; break;
        case kObjFrame: value = object.mFrame; break;
        case kObjScaleX: value = object.mScaleX; break;
        case kObjScaleY: value = object.mScaleY; break;
        case kObjStretchX: value = object.mStretchX; break;
        case kObjStretchY: value = object.mStretchY; break;
        case kObjScrolling: value = object.mScrolling; break;
        case kObjCrawling: value = object.mPathActive; break;
        case kObjRotating: value = object.mRotated; break;
        case kObjBlinking: value = object.mBlinking; break;
        case kObjVisible: value = object.mVisible; break;
        case kObjInventory: value = object.mInInventory; break;
        case kObjChecked: value = object.mChecked; break;
        case kObjFlashVisible: value = object.mFlashShown; break;
        case kObjAnimating: value = object.mFrameSpeed != 0; break;
        case kObjFading: value = object.mOpacitySpeed != 0; break;
        case kObjReady: value = object.IsReady(); break;
        case kObjMoving:
            // A slide speed up to 0.0001 in either direction counts as standing still.
            value = std::fabs(object.mSlideSpeedX) > 0.0001 || std::fabs(object.mSlideSpeedY) > 0.0001;
            break;
        default: return false;
    }
    return true;
}

bool TeSk::StringProperty(int index, int property, double& value) const {
    const QuestString& string = mQuest->mStrings[index];
    switch (property) {
        case kStrX: value = string.mX; break;
        case kStrY: value = string.mY; break;
        // The string's own opacity scales the alpha of its colour, so both have to be above 0 for
        // a value above 0.
        case kStrOpacity: value = string.mColor.mAlpha * string.mOpacity; break;
        case kStrLength: value = static_cast<double>(string.mText.size()); break;
        case kStrPxLength: {
            Font* font = mQuest->mHost->GetFont(string.mFontNumber);
            // The width depends on the font the string is shown in; without a font it reads 0.
            value = font ? font->StringWidth(string.mText) : 0;
            break;
        }
        case kStrPrinted: value = string.mShownChars; break;
        case kStrFading: value = string.mFadeSpeed > 0; break;
        case kStrPrinting: value = string.mTypingRate > 0; break;
        case kStrVisible: value = string.mOpacity > 0; break;
        case kStrFontNumber: value = string.mFontNumber; break;
        default: return false;
    }
    return true;
}

// With a quest the message goes through its own error report; before Reset has set one, a box is
// all there is.
void TeSk::ReportError(const std::string& message) {
    if (mQuest) mQuest->ReportError(message);
    else ShowBox(message, "TeSk error");
}

// An expression that does not compile is written where the scene's file is being read (or the statement run).
void TeSk::CompileError(const std::string& text) {
    // Counted apart from the message, because compiling goes on after a fault and the returned
    // text does not tell of it.
    ++mCompileErrors;
    if (mQuest && mQuest->mHost) mQuest->ShowPlacedBox(mQuest->ErrorPlace(), text, text, "TeSk error", MB_OK);
    else ShowBox(text, "TeSk error");
}

void TeSk::ShowBox(const std::string& text, const std::string& caption) {
    // The host shows the box when there is one; otherwise the platform's message box opens without
    // an owner window.
    if (mQuest && mQuest->mHost) mQuest->mHost->ShowBox(text, caption, MB_OK);
    else ShowMessageBox(nullptr, text, caption, MB_OK);
}

void TeSk::LogLine(const std::string& text) {
    // Without a host the line is dropped, as a log entry is not worth a box.
    if (mQuest && mQuest->mHost) mQuest->mHost->LogLine(text);
}

} // namespace Vell
