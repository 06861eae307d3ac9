#pragma once
// The logic games: small rule engines that play a puzzle on ordinary scene objects. A logic draws nothing and keeps
// no pointer into the program but its scene and that scene's application; it reads the scene's counters, "$" texts,
// name sets and mouse state, changes objects directly or by running script statements, and reports by posting names.
//
// Signals between script and logic are names: "..._cpp" are posted by a logic (messages or notes), "..._to_cpp" are
// set by the script and consumed by the logic (ConsumeSignal), "..._cpp_note" are notes a logic leaves for the
// script; numbers inside names are written "%.2d".
//
// Lifetime. The scene owns its current logic (Quest::mLogicGame). A logic that a later "mg_logic_init" replaces, or
// that the scene's reset or unload drops, is retired: it is deleted once no logic code is running any more (see
// Quest::RetireLogic), never from inside its own step or Init. Its destructor clears the process-wide instance
// pointers it published and every scene object image that still points at a picture it owned.
//
// Kinds are made by a factory keyed by the kind word, exact and case-sensitive. Each kind adds one line to
// RegisterLogicKinds (MiniGameKinds.cpp); a word without a line makes no logic.
#include "engine/graphics/Image.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vell {

class GameApp;
class Image;
class Quest;
class QuestObject;

// Far beyond any screen, and small enough that a logic board's sums of coordinates stay within an int.
constexpr int kFarthest = 1000000;

class c_MgLogicBase {
public:
    c_MgLogicBase() = default;
    c_MgLogicBase(const c_MgLogicBase&) = delete;
    c_MgLogicBase& operator=(const c_MgLogicBase&) = delete;

    // Set-up, once, at binding: reads what the script set before "mg_logic_init".
    virtual void Init() {}
    // One step with the frame step.
    virtual void DoUpdateF(float /*step*/) {}
    virtual ~c_MgLogicBase();

    // In this order: the scene, the auto-update flag, the scene's application, the scene's pressed-button bytes
    // cleared, then Init.
    void Bind(Quest* quest, bool autoUpdate);
    void Update(float step);

    // ----- the bridge to the scene
    int GetCounter(const std::string& name);
    double GetCounterF(const std::string& name);
    void SetCounter(const std::string& name, int value);
    std::string& GetStringVar(const std::string& name);
    // The text with a final '|' appended to the variable itself when it is not empty and has none.
    std::string& GetListVar(const std::string& name);
    // The variable's text split at every '|' (each ends one item; empty items kept; a non-empty rest is one more).
    void SplitLines(const std::string& name, std::vector<std::string>& lines);
    // The variable's text split at every ',', each item converted as a script int; a count other than 4 is
    // reported, and the vector keeps what was read.
    void ReadIntVector4(const std::string& name, std::vector<int>& values);
    int EvalInt(const std::string& text);
    // True when the name holds as a script condition; the name is then removed from the note set.
    bool ConsumeSignal(const std::string& name);
    void ReferenceObject(const std::string& reference, const QuestObject& object);
    void RunLines(const std::vector<std::string>& lines);
    // A draw from the process-wide generator in 0 .. range - 1. A range of 0 or below (an empty list of pictures, a
    // counter left at 0) is a data error: it is reported, naming `what`, and the result is false with out = 0.
    bool DrawRandom(int range, const std::string& what, int& out);

    // ----- scene objects, name sets and input, for the kinds
    // The object of that name; a missing one is reported by the scene and its null object is given.
    QuestObject& Object(const std::string& name);
    // The object of that name, or null, without a report.
    QuestObject* ObjectQuiet(const std::string& name);
    // A new object without a picture, on top of the drawing order; null (after the scene's report) when the
    // scene's object table is full.
    QuestObject* MakeObject(const std::string& name);
    // How many more objects the scene's table holds.
    int FreeObjectSlots() const;
    // Moves the object at once, as "tport" does (no slide left running towards an old target); a child object's
    // place is relative to its parent.
    void PutObject(QuestObject& object, double x, double y);
    // The object's picture ready to be drawn into: a picture the object shares is first replaced by its own copy.
    // Null when it has none.
    Image* DrawableImage(QuestObject& object);
    // The scene's own hit test of an object (visible, inside its box, its click mask).
    bool HitTest(const QuestObject& object, int x, int y);
    void Post(const std::string& name);
    void AddNote(const std::string& name);
    void RemoveNote(const std::string& name);
    void Run(const std::string& statement);
    // Removes the named timer when it exists.
    void RemoveTimer(const std::string& name);
    int MouseX() const;
    int MouseY() const;
    // The left button went down on the scene since its last update.
    bool LeftPressed() const;

    // ----- what a kind hands to the frame so that nothing refers to it after it is gone
    // A process-wide pointer to the current instance of a kind: set now, cleared by the destructor when it still
    // points here.
    void PublishInstance(c_MgLogicBase** slot);
    // A picture the logic makes and owns (a drawing surface, say) that scene objects may show; the destructor takes
    // it off every object of the scene before deleting it.
    Image* OwnImage(std::unique_ptr<Image> image);

    Quest* mQuest = nullptr;
    GameApp* mApp = nullptr;
    bool mAutoUpdate = false;

private:
    bool mStepping = false;
    std::vector<c_MgLogicBase**> mPublished;
    std::vector<std::unique_ptr<Image>> mOwnedImages;
};

using LogicMaker = std::function<c_MgLogicBase*()>;

class LogicFactory {
public:
    // A later row for the same word replaces the earlier one.
    void Add(const std::string& word, LogicMaker maker);
    void Remove(const std::string& word);
    // A new, unbound logic of the word, or null.
    c_MgLogicBase* Make(const std::string& word) const;

private:
    std::vector<std::pair<std::string, LogicMaker>> mRows;
};

// The program's logic kinds, filled by RegisterLogicKinds on first use.
LogicFactory& LogicKinds();
void RegisterLogicKinds(LogicFactory& factory);

// A new logic of the kind word bound to the scene (its Init has run), or null for a word that names no kind.
c_MgLogicBase* CreateLogic(const std::string& word, Quest* quest, bool autoUpdate);

} // namespace Vell
