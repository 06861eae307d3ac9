#pragma once
// Small helpers the command families share: word conversions that return their value, object access by name or
// slot, and the "too few words" check that reports a command's own text.
#include "game/script/Quest.h"
#include <cmath>
#include <string>

namespace Vell {

inline QuestObject& ObjectSlot(Quest& q, int index) { return q.mObjects[static_cast<size_t>(index)]; }
// The object a word names; an unknown name reports and gives the null object.
inline QuestObject& ObjectWord(Quest& q, int word) { return ObjectSlot(q, q.find_obj(q.Word(word))); }
// The named text a word names.
inline QuestString& StringWord(Quest& q, int word) { return q.mStrings[static_cast<size_t>(q.FindString(q.Word(word)))]; }

inline double WordDouble(Quest& q, int word, double fallback = 0) {
    double value = fallback;
    q.ArgToDouble(q.Word(word), value);
    return value;
}

inline int WordInt(Quest& q, int word, int fallback = 0) {
    int value = fallback;
    q.ArgToInt(q.Word(word), value);
    return value;
}

// True when the statement has at least `minimum` words; otherwise the command's own message is reported.
inline bool HasWords(Quest& q, int minimum, const char* message) {
    if (q.mWordCount >= minimum) return true;
    q.ReportError(message);
    return false;
}

inline bool IsStringWord(const std::string& word) { return !word.empty() && word[0] == '$'; }

// A change over a time: the rate that covers the distance in that time; a time of 0 or below (or one that is not
// a number) means "at once", which the caller marks by the target being set directly.
inline bool TimedRate(double distance, double time, double& rate) {
    if (!(time > 0)) return false;
    rate = distance / time;
    return std::isfinite(rate);
}

class Font;

// Appends an object to a group's or hint's member list unless it is there; false (after the report) when the list
// already holds its most members.
bool AddMember(Quest& q, QuestObject& list, QuestObject& member);

// The object's picture ready to be drawn into: a shared picture is first replaced by a private copy in the image
// table. Null when the object has none (or the table is full).
Image* WritableImage(Quest& q, QuestObject& o);
// A new blank private picture of that size for the object, which takes its size; null when it can't be made. The
// object's own made picture, when nothing else shows it, gives up its table entry instead of a new entry being used
// up on every call (unless the caller still needs the old picture).
Image* ImageForNewPicture(Quest& q, QuestObject& o, int width, int height, bool oldStillNeeded = false);
// The table entry of a picture the scene made ("|own|" and "*buttonize*" entries, never a loaded file's) that exactly
// one place shows, so that a new picture for that place may take the entry over; null otherwise.
QuestImage* ReusableImageEntry(Quest& q, const Image* image);
// The text broken into lines for the typing effect: a blank is appended, and lines break before the word that makes
// a line reach the width. A text that has its own line breaks keeps them.
std::string WrapTextForTyping(const std::string& text, int wrapWidth, Font* font);

} // namespace Vell
