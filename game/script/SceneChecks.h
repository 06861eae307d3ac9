#pragma once
// Load-time checks of a scene's script that only the tools run: the game goes on without a word where they warn,
// and a check that asks the host about files would put those questions into a recorded demo.
namespace Vell {

class Quest;

// Warns where the loaded script gives a string a folder that holds no scene while a "switch_to" of the script goes
// to that string ([$gm_here scenes/attic_2/] for the game menu's way back from the options screen): the game tells
// it only when the change is made. Warns too where init.scr, or game.scr above the line that writes the string again
// in the same pass (the game menu's include line), gives it a folder the change then never sees, unless another line
// writes that folder where it stays: the game goes on without a word, and the way is never taken. A string is
// written by [$name TEXT], "write", "get_player" and "get_w_input", each also as a one-shot, repeated or delayed.
void WarnStringScenesMissing(Quest& scene);

} // namespace Vell
