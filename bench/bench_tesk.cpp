// Evaluating arithmetic expressions with our expression language beside muparser, on the same expressions and
// variable values. Both sides parse outside the timing (the script compiles its expressions at load, muparser keeps
// its bytecode), and the run stops when the two disagree on any value.
#include "game/script/Quest.h"
#include "game/script/TeSk.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Times two evaluators on one list of expressions. TeSkSide and MuparserSide turn that list into
// ready-to-run forms in the same order, so an index means the same expression on both sides and in
// the benchmarks that take one as an argument. Each benchmark builds both sides from default
// Variables, has Agree compare their results, and enters its timed loop only when they match.
struct Expression {
    const char* tesk;
    const char* muparser;
};

// The same computations written in each language ("~" is our hypotenuse, "//" our integer division).
const Expression kExpressions[] = {
    {"a * b + c", "a * b + c"},
    {"(x + 1) * (y - 2) / 3", "(x + 1) * (y - 2) / 3"},
    {"a * 2 + b * 3 - c / 4 + x * y", "a * 2 + b * 3 - c / 4 + x * y"},
    {"(a + b) * (c + x) * (y + 1) - a * b * c", "(a + b) * (c + x) * (y + 1) - a * b * c"},
    {"sin(x) * cos(y) + x ^ 2", "sin(x) * cos(y) + x ^ 2"},
    {"abs(c - y) + exp(x) - ln(y)", "abs(c - y) + exp(x) - ln(y)"},
    {"(x > y) + (a < b) * 2", "(x > y) + (a < b) * 2"},
    {"((a + 1) * (b + 2) + (c + 3) * (x + 4)) / (y + 5)", "((a + 1) * (b + 2) + (c + 3) * (x + 4)) / (y + 5)"},
};

// The values keep the expressions finite: y is positive for ln(y), and y + 5 is not zero. With
// them a * b + c is 1.5 * 2.25 - 3 = 0.375, and abs(c - y) is about 7.2.
struct Variables {
    double a = 1.5, b = 2.25, c = -3, x = 0.7, y = 4.2;
};

class QuietHost : public Vell::StandaloneQuestHost {
public:
    // Returns at once, so a message from the quest cannot stop the run.
    int ShowBox(const std::string&, const std::string&, unsigned) override { return 1; }
};

struct TeSkSide {
    // Declared before quest, which keeps a pointer to it, so that it is destroyed after the quest.
    QuietHost host;
    std::unique_ptr<Vell::Quest> quest;
    std::vector<std::string> compiled;

    explicit TeSkSide(const Variables& v) {
        quest = std::make_unique<Vell::Quest>(nullptr, 0, &host);
        quest->ResetScene();
        Vell::TeSk& tesk = *quest->mTeSk;
        // The first pair fixes the element type, and the braced ones after it are converted to it.
        for (const auto& [name, value] : {std::pair{"a", v.a}, {"b", v.b}, {"c", v.c}, {"x", v.x}, {"y", v.y}})
            tesk.SetVariable(Vell::TeSkVariable{name, value});
        for (const Expression& e : kExpressions) compiled.push_back(tesk.Compile(e.tesk));
    }
    Vell::TeSk& Tesk() { return *quest->mTeSk; }
};

struct MuparserSide {
    // The parsers hold the addresses of these members and read them at each Eval, so the object
    // must stay where it was built; moving it would leave them pointing at the old place.
    Variables values;
    std::vector<std::unique_ptr<mu::Parser>> parsers;

    explicit MuparserSide(const Variables& v) : values(v) {
        for (const Expression& e : kExpressions) {
            auto parser = std::make_unique<mu::Parser>();
            parser->DefineVar("a", &values.a);
            parser->DefineVar("b", &values.b);
            parser->DefineVar("c", &values.c);
            parser->DefineVar("x", &values.x);
            parser->DefineVar("y", &values.y);
            parser->SetExpr(e.muparser);
            parser->Eval();  // parses now, outside the timing
            parsers.push_back(std::move(parser));
        }
    }
};

// Empty when both agree on every expression; else the first disagreement.
std::string Disagreement(TeSkSide& ours, MuparserSide& theirs) {
    for (size_t i = 0; i < ours.compiled.size(); ++i) {
        const float value = ours.Tesk().Evaluate(ours.compiled[i]);
        // Our side returns a float and muparser a double, so the reference is narrowed before an
        // exact comparison. A NaN would count as a disagreement even if both sides gave one,
        // because NaN differs from itself.
        const double reference = theirs.parsers[i]->Eval();
        if (value != static_cast<float>(reference))
            return std::string(kExpressions[i].tesk) + ": " + std::to_string(value) + " vs " + std::to_string(reference);
    }
    return {};
}

// On false the benchmark is already marked as failed, and the caller must return before its loop.
bool Agree(benchmark::State& state, TeSkSide& ours, MuparserSide& theirs) {
    const std::string problem = Disagreement(ours, theirs);
    if (problem.empty()) return true;
    state.SkipWithError(("the evaluators disagree: " + problem).c_str());
    return false;
}

void BM_TeSk(benchmark::State& state) {
    TeSkSide ours{Variables()};
    MuparserSide theirs{Variables()};
    if (!Agree(state, ours, theirs)) return;
    Vell::TeSk& tesk = ours.Tesk();
    for (auto _ : state)
        for (const std::string& text : ours.compiled) benchmark::DoNotOptimize(tesk.Evaluate(text));
    // One iteration runs the whole list, so the time is per pass while the item rate is per
    // expression.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ours.compiled.size()));
}

// The same texts held in other strings each pass, so every evaluation finds its parsed form by its text.
void BM_TeSkByText(benchmark::State& state) {
    TeSkSide ours{Variables()};
    MuparserSide theirs{Variables()};
    if (!Agree(state, ours, theirs)) return;
    Vell::TeSk& tesk = ours.Tesk();
    // Sixteen copies of the list, each string an object of its own. The loop takes copy 0 to 15
    // and then starts again, so a string object comes back only after 16 passes.
    std::vector<std::vector<std::string>> copies(16, ours.compiled);
    size_t round = 0;
    for (auto _ : state) {
        for (const std::string& text : copies[round]) benchmark::DoNotOptimize(tesk.Evaluate(text));
        round = (round + 1) % copies.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ours.compiled.size()));
}

void BM_Muparser(benchmark::State& state) {
    // Built only for the agreement check; the loop below runs the parsers alone.
    TeSkSide ours{Variables()};
    MuparserSide theirs{Variables()};
    if (!Agree(state, ours, theirs)) return;
    for (auto _ : state)
        for (const auto& parser : theirs.parsers) benchmark::DoNotOptimize(parser->Eval());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(theirs.parsers.size()));
}

} // namespace

// One expression at a time, by its place in the list.
void BM_TeSkOne(benchmark::State& state) {
    TeSkSide ours{Variables()};
    MuparserSide theirs{Variables()};
    if (!Agree(state, ours, theirs)) return;
    Vell::TeSk& tesk = ours.Tesk();
    // The argument is a row of kExpressions counted from 0; 6, for example, picks the two
    // comparisons.
    const std::string& text = ours.compiled[size_t(state.range(0))];
    for (auto _ : state) benchmark::DoNotOptimize(tesk.Evaluate(text));
}

void BM_MuparserOne(benchmark::State& state) {
    TeSkSide ours{Variables()};
    MuparserSide theirs{Variables()};
    if (!Agree(state, ours, theirs)) return;
    mu::Parser& parser = *theirs.parsers[size_t(state.range(0))];
    for (auto _ : state) benchmark::DoNotOptimize(parser.Eval());
}

// DenseRange includes its upper end, hence the minus one: 8 rows give 0 to 7. A row added to the
// list is picked up by both per-expression benchmarks.
constexpr int kLast = int(std::size(kExpressions)) - 1;

BENCHMARK(BM_TeSk)->Name("TeSk");
BENCHMARK(BM_TeSkByText)->Name("TeSk/by-text");
BENCHMARK(BM_Muparser)->Name("muparser");
BENCHMARK(BM_TeSkOne)->Name("TeSk/expression")->DenseRange(0, kLast);
BENCHMARK(BM_MuparserOne)->Name("muparser/expression")->DenseRange(0, kLast);

BENCHMARK_MAIN();
