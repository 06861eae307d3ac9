// The die's own script commands: restarts, the click switches, the hidden switch, the texture, the position, the
// script's throw and the parameters.
#include "engine/foundation/Common.h"
#include "game/minigames/MG3D.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

// Finds the running dice game for the calling scene's command. The commands below treat null as
// nothing to do: they still return true and report no error.
MG3D* Game(Quest& q) { return CommandGame<MG3D>(q, MiniGameKind::Dice3D); }

// The action is a template argument, so each use becomes a function of its own with the bare
// Quest& signature that the command table takes, and no handler has to be written out by hand.
template <void (*Act)(MG3D&)> bool Plain(Quest& q) {
    if (MG3D* game = Game(q))
        Act(*game);
    return true;
}

// The restarts, the coordinates and the throw answer the scene that asks: the player's throws then count there, and
// the names and the roll go there.
template <void (*Act)(MG3D&)> bool Answering(Quest& q) {
    if (MG3D* game = Game(q)) {
        // This has to come before the action, because the action may post names at once, as
        // PostCoords does, and they must reach the scene that asked.
        game->AnswerTo(q);
        Act(*game);
    }
    return true;
}

void Restart(MG3D& game) { game.Restart(); }
void RestartSkipClick(MG3D& game) { game.RestartSkipClick(); }
void ForbidClick(MG3D& game) { game.ForbidClick(); }
// Only the flag changes here, so position and speed stay as they are. TakesClicks reads the same
// flag, so a hidden die does not take the player's clicks either.
void Hide(MG3D& game) { game.mHidden = true; }
void Show(MG3D& game) { game.mHidden = false; }
void PostCoords(MG3D& game) { game.PostCoords(); }

// The count given to HasWords includes the command's own name: 3 means the name plus two values,
// read at positions 1 and 2. With too few words neither value changes.
bool CmdPerspLight(Quest& q) {
    MG3D* game = Game(q);
    if (!game || !HasWords(q, 3, "Perspective and a light are two doubles, eg. 0.05, 0.1"))
        return true;
    game->mPerspective = WordDouble(q, 1);
    game->mLight = WordDouble(q, 2);
    return true;
}

// The order is left, right, top, bottom, then far and near, where far is the floor height and near
// the ceiling. The header's defaults would be written 50 750 50 550 0 400.
bool CmdMargins(Quest& q) {
    MG3D* game = Game(q);
    if (!game || !HasWords(q, 7, "3D margins are integers: left, right, top, bottom, far and near"))
        return true;
    game->mLeftWall = WordInt(q, 1);
    game->mRightWall = WordInt(q, 2);
    game->mTopWall = WordInt(q, 3);
    game->mBottomWall = WordInt(q, 4);
    game->mFloor = WordInt(q, 5);
    game->mCeiling = WordInt(q, 6);
    return true;
}

// The values go to flight, sliding on the ground, floor bounce and wall bounce in that order; the
// defaults correspond to 0.98 0.98 0.6 0.7.
bool CmdRestitutions(Quest& q) {
    MG3D* game = Game(q);
    if (!game || !HasWords(q, 5, "Restitutions are doubles: flying, sliding, floor and wall, eg. 0.98 0.98 0.6 0.8"))
        return true;
    game->mFlightRestitution = WordDouble(q, 1);
    game->mGroundRestitution = WordDouble(q, 2);
    game->mFloorRestitution = WordDouble(q, 3);
    game->mWallRestitution = WordDouble(q, 4);
    return true;
}

// Both values are read as doubles, so a fall of 0.05 keeps its fraction. The second one sets the
// pull used while settling, not a second fall speed.
bool CmdGravity(Quest& q) {
    MG3D* game = Game(q);
    if (!game || !HasWords(q, 3,
                           "G are two integers: 'free fall' and 'on the ground' which differs drastically, eg. 0.05, "
                           "5.0"))
        return true;
    game->mGravity = WordDouble(q, 1);
    game->mSettlePull = WordDouble(q, 2);
    return true;
}

// Speed comes first, then height, then bias, which differs from the order of the fields in the
// header; the defaults correspond to 0.1 10 0.
bool CmdHacks(Quest& q) {
    MG3D* game = Game(q);
    if (!game || !HasWords(q, 4,
                           "Hacks are minimum speed to switch mechanics to a hack mode, minimum height and a "
                           "probability disballance constant eg. 0.05, 0.1, 10"))
        return true;
    game->mSettleSpeed = WordDouble(q, 1);
    game->mSettleHeight = WordDouble(q, 2);
    game->mSettleBias = WordDouble(q, 3);
    return true;
}

bool CmdRandoms(Quest& q) {
    MG3D* game = Game(q);
    if (!game || !HasWords(q, 3, "Randoms are thrown speed and throw torque, eg. 30, 10"))
        return true;
    game->mThrowSpeed = WordDouble(q, 1);
    game->mThrowTorque = WordDouble(q, 2);
    return true;
}

// Numbers count from 1. With three textures loaded, 3 is accepted, while 4 is reported and the
// current texture stays; with none loaded every number is refused.
bool CmdSwitchTexture(Quest& q) {
    MG3D* game = Game(q);
    if (!game || !HasWords(q, 2, "'switch_mg_3d_texture' requires number of texture"))
        return true;
    const int number = WordInt(q, 1);
    if (!game->SwitchTexture(number))
        q.ReportError(StrFormat("Texture number %d is not one of the %d die textures loaded", number,
                                static_cast<int>(game->mTextures.size())));
    return true;
}

// Unlike the throw, moving the die does not call AnswerTo, so later names keep going to the scene
// that was answered before.
bool CmdSetCoords(Quest& q) {
    MG3D* game = Game(q);
    if (game && HasWords(q, 3, "Coords are model coordinates"))
        game->SetCoords(WordInt(q, 1), WordInt(q, 2));
    return true;
}

// The words are checked before AnswerTo, so a throw with missing coordinates neither moves the die
// nor changes which scene gets the roll.
bool CmdThrow(Quest& q) {
    MG3D* game = Game(q);
    if (game && HasWords(q, 3, "'throw_mg_3d' requires two coordinates")) {
        game->AnswerTo(q);  // as Answering does
        game->Throw(WordInt(q, 1), WordInt(q, 2));
    }
    return true;
}

} // namespace

// Commands whose outcome is posted back to a scene go through Answering or call AnswerTo
// themselves; those that only set a value or a switch leave the answered scene alone.
void AddDiceCommands(QuestCommandTable& table) {
    table.Add({{"restart_mg_3d", Answering<Restart>},
               {"restart_mg_3d_skip_click", Answering<RestartSkipClick>},
               {"forbid_mg_3d_click", Plain<ForbidClick>},
               {"hide_mg_3d", Plain<Hide>},
               {"show_mg_3d", Plain<Show>},
               {"get_mg_3d_coords", Answering<PostCoords>},
               {"set_mg_3d_persp_light", CmdPerspLight},
               {"set_mg_3d_margins", CmdMargins},
               {"set_mg_3d_restitutions", CmdRestitutions},
               {"set_mg_3d_g", CmdGravity},
               {"set_mg_3d_hacks", CmdHacks},
               {"set_mg_3d_randoms", CmdRandoms},
               {"switch_mg_3d_texture", CmdSwitchTexture},
               {"set_mg_3d_coords", CmdSetCoords},
               {"throw_mg_3d", CmdThrow}});
}

} // namespace Vell
