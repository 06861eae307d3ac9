// Button, image, path, counter and list commands: button looks and behaviour of scene objects, nine-patch rebuilt
// button images, black silhouettes and scrolling images, paths of dots, and the script's counters and lists.
#include "engine/display/DDImage.h"
#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/script/Quest.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"
#include <memory>
#include <utility>

namespace Vell {

namespace {

// The most items a list made from a range may hold; a larger range is refused rather than exhausting memory.
constexpr int kMaxRangeItems = 100000;
// The largest side of an image that "buttonize" makes.
constexpr int kMaxButtonSide = 4096;

// The slot from find_obj indexes the table unchecked, so the commands here rely on it giving a
// valid slot for whatever name the script wrote. The result is a reference into q.mObjects, so
// writes through it change the scene's own object.
QuestObject& ObjectNamed(Quest& q, const std::string& name) { return q.mObjects[static_cast<size_t>(q.find_obj(name))]; }

// ----- buttons

bool SetButtonImage(Quest& q, Image* QuestObject::*slot, const char* missing) {
    if (q.mWordCount < 3) {
        q.ReportError(missing);
        return true;
    }
    QuestObject& object = ObjectNamed(q, q.Word(1));
    const int source = q.FindObjectQuiet(q.Word(2));
    // Slot 0 does not count as a found object here, so a result of 0 goes on to the file lookup.
    if (source > 0) {
        // Only the pointer is copied: both objects now show one image, which the scene's image
        // table still owns. ReusableImageEntry counts such borrowed slots before it lets an image
        // be replaced.
        object.*slot = q.mObjects[static_cast<size_t>(source)].mImage;
        return true;
    }
    // The flag is looked at only when the command has exactly four words, itself included.
    const bool bit32 = q.mWordCount == 4 && q.Word(3) == "32bit";
    std::string path;
    // ScriptFilePath has to run first because it fills in the path that LoadImage reads. If either
    // step fails, entry is null and the slot is cleared below, so an earlier hover or pressed
    // image does not stay in place.
    const QuestImage* entry = q.ScriptFilePath(q.Word(2), Quest::FileRoot::Scene, path) ? q.LoadImage(path, bit32) : nullptr;
    object.*slot = entry ? entry->mImage.get() : nullptr;
    return true;
}

bool CmdAddOverBmp(Quest& q) {
    return SetButtonImage(q, &QuestObject::mHoverImage, "Not enough parameters for 'add_over_bmp'");
}

bool CmdAddDownBmp(Quest& q) {
    return SetButtonImage(q, &QuestObject::mPressedImage, "Not enough parameters for 'add_down_bmp'");
}

bool CmdSetBtnShift(Quest& q) {
    if (q.mWordCount < 4) {
        q.ReportError("Not enough parameters for 'set_btn_shift'");
        return true;
    }
    QuestObject& object = ObjectNamed(q, q.Word(1));
    q.ArgToInt(q.Word(2), object.mPressShiftX);
    q.ArgToInt(q.Word(3), object.mPressShiftY);
    return true;
}

// One body for both commands; they differ only in the value stored in mToggleMode and in the
// message for a missing name.
bool SetCheckbox(Quest& q, bool checkbox, const char* missing) {
    if (q.mWordCount < 2) q.ReportError(missing);
    else ObjectNamed(q, q.Word(1)).mToggleMode = checkbox;
    return true;
}

bool CmdMakeBtnCheckbox(Quest& q) { return SetCheckbox(q, true, "'make_btn_checkbox' needs a name for an object"); }
bool CmdMakeBtnUsual(Quest& q) { return SetCheckbox(q, false, "'make_btn_usual' needs a name for an object"); }

// Draws the nine cels of source (given a 3 x 3 grid) into a new width x height image: corners at their size,
// edges and centre stretched.
std::unique_ptr<MemoryImage> NinePatch(Image* source, int width, int height) {
    std::unique_ptr<MemoryImage> image;
    // With a default display the picture is made as a DDImage, otherwise as a plain MemoryImage.
    // Both go through the same MemoryImage interface from here on.
    if (DDImage::GetDefaultDisplay()) image = std::make_unique<DDImage>();
    else image = std::make_unique<MemoryImage>();
    if (!image->Create(width, height)) return nullptr;
    // The cel calls below cut the source by its own grid, so it must be 3 x 3 before they run. The
    // grid is set on the source itself and is not put back afterwards.
    source->mNumRows = 3;
    source->mNumCols = 3;
    // Size of one corner cel. A 30 x 30 source gives 10 x 10 corners; in a 100 x 50 result the
    // centre is then stretched to 80 x 30, and the top and bottom edges to 80 x 10.
    const int cw = source->GetWidth() / 3;
    const int ch = source->GetHeight() / 3;
    Graphics g(image.get());
    // The last two arguments are row and column in the grid: 0, 0 is the top left cel and 2, 2 the
    // bottom right. Corners are placed from the result's outer edges, so they keep their size
    // whatever width and height are asked for.
    g.DrawImageCelRC(source, 0, 0, 0, 0);
    g.DrawImageCelStretchedRC(source, Rect(cw, 0, width - 2 * cw, ch), 0, 1);
    g.DrawImageCelRC(source, width - cw, 0, 0, 2);
    g.DrawImageCelStretchedRC(source, Rect(0, ch, cw, height - 2 * ch), 1, 0);
    g.DrawImageCelStretchedRC(source, Rect(cw, ch, width - 2 * cw, height - 2 * ch), 1, 1);
    g.DrawImageCelStretchedRC(source, Rect(width - cw, ch, cw, height - 2 * ch), 1, 2);
    g.DrawImageCelRC(source, 0, height - ch, 2, 0);
    g.DrawImageCelStretchedRC(source, Rect(cw, height - ch, width - 2 * cw, ch), 2, 1);
    g.DrawImageCelRC(source, width - cw, height - ch, 2, 2);
    return image;
}

// The scene's image table owns the images that "buttonize" makes, so that they go with the scene. An image an
// earlier "buttonize" made for the same place, shown nowhere else, gives up its entry: buttonizing again and again
// never fills the table.
Image* AdoptImage(Quest& q, std::unique_ptr<MemoryImage> image, Image* replaced) {
    QuestImage* entry = ReusableImageEntry(q, replaced);
    if (!entry) {
        // There is no check for a full table: CmdButtonize has already made sure that enough
        // entries are free.
        entry = &q.mImages[static_cast<size_t>(q.mImageCount)];
        // ReusableImageEntry recognises the "*buttonize*" prefix, so changing it here alone would
        // stop these entries from being reused. The number is the slot, as in "*buttonize*12" for
        // slot 12.
        entry->mName = StrFormat("*buttonize*%d", q.mImageCount);
        ++q.mImageCount;
    }
    entry->mImage = std::move(image);
    return entry->mImage.get();
}

// Works in three stages: check the words and the room in the table, draw up to three new pictures,
// then hand them to the table. Nothing on the object's image slots changes until every picture has
// been made, so a failure leaves its normal, hover and pressed images as they were.
bool CmdButtonize(Quest& q) {
    if (q.mWordCount < 4) {
        q.ReportError("Not enough parameters for 'buttonize'");
        return true;
    }
    QuestObject& object = ObjectNamed(q, q.Word(1));
    int width = 0, height = 0;
    q.ArgToInt(q.Word(2), width);
    q.ArgToInt(q.Word(3), height);
    if (width < 1 || height < 1 || width > kMaxButtonSide || height > kMaxButtonSide) {
        q.ReportError(StrFormat("'buttonize' size %d x %d is outside 1..%d", width, height, kMaxButtonSide));
        return true;
    }
    if (!object.mImage) {
        q.ReportError(StrFormat("'buttonize' needs an object with an image. Found: %s", object.mName.c_str()));
        return true;
    }
    Image* const sources[3] = {object.mImage, object.mHoverImage, object.mPressedImage};
    int needed = 0;
    // Counts the pictures that would need a new table entry. An object with a loaded image, a
    // reusable hover image and no pressed image needs one. If two slots share an image, both are
    // counted although the second may find it reusable once the first has moved away, so the
    // number is an upper limit.
    for (Image* source : sources) needed += source && !ReusableImageEntry(q, source);
    if (q.mImageCount + needed > Quest::kMaxImages) {
        q.ReportError("Warning: max number of bitmaps reached!");
        return true;
    }
    std::unique_ptr<MemoryImage> made[3];
    for (int k = 0; k < 3; ++k) {
        // An object without a hover or pressed image simply stays without one. The main image is
        // known to exist from the check above, so made[0] is always filled when the loop ends.
        if (!sources[k]) continue;
        made[k] = NinePatch(sources[k], width, height);
        if (!made[k]) {
            q.ReportError(StrFormat("'buttonize' could not make a %d x %d image", width, height));
            return true;
        }
    }
    // AdoptImage runs while the slot still holds the old pointer, which is the single use that
    // ReusableImageEntry expects to find. Clearing the slot beforehand would bring that count to
    // zero and the entry would not be reused.
    if (made[1]) object.mHoverImage = AdoptImage(q, std::move(made[1]), object.mHoverImage);
    if (made[2]) object.mPressedImage = AdoptImage(q, std::move(made[2]), object.mPressedImage);
    // The old main image may already be destroyed when SetImage is called, so SetImage must not
    // read through the previous pointer.
    object.SetImage(AdoptImage(q, std::move(made[0]), object.mImage));
    return true;
}

// ----- images

bool CmdShade(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("'shade' only parameter are object name");
        return true;
    }
    QuestObject& object = ObjectNamed(q, q.Word(1));
    // WritableImage first gives the object a private copy of a shared picture, so the silhouette
    // does not appear on other objects. The result is null when there is no image or no copy could
    // be made, and the cast gives null for an image that is not a MemoryImage.
    auto* image = dynamic_cast<MemoryImage*>(WritableImage(q, object));
    if (!image) return true;
    uint32_t* bits = image->GetPixels();
    if (!bits) return true;
    // The object's size and its picture's size can differ, so the loop stops at the smaller of the
    // two and stays inside the pixel buffer. Rows are still stepped by the image's full width.
    const int width = std::min(object.mWidth, image->GetWidth());
    const int height = std::min(object.mHeight, image->GetHeight());
    for (int y = 0; y < height; ++y) {
        uint32_t* row = bits + static_cast<size_t>(y) * static_cast<size_t>(image->GetWidth());
        // Keeps the alpha byte and sets the colour to black: 0x80FF4020 becomes 0x80000000, so
        // soft edges survive in the silhouette.
        for (int x = 0; x < width; ++x) row[x] &= 0xFF000000u;
    }
    // The pixels were written directly, so the image has to be told that they changed.
    image->MarkPixelsChanged();
    return true;
}

// Shared by 'scroll' and 'scroll_smooth'. The wrap size defaults to the object's own size and can
// be made larger, never smaller.
bool StartScroll(Quest& q, bool smooth) {
    if (q.mWordCount < 4) {
        q.ReportError("Not enough data for adding scroller");
        return true;
    }
    QuestObject& object = ObjectNamed(q, q.Word(1));
    q.ArgToDouble(q.Word(2), object.mScrollSpeedX);
    q.ArgToDouble(q.Word(3), object.mScrollSpeedY);
    int width = object.mWidth, height = object.mHeight;
    // A wrap size is read only when both numbers are present and nothing follows them. For an
    // object 80 wide, a width of 50 is reported and 80 is used, while 200 is taken as given.
    if (q.mWordCount == 6) {
        q.ArgToInt(q.Word(4), width);
        q.ArgToInt(q.Word(5), height);
        if (width < object.mWidth) {
            q.ReportError("Scroll width can not be below actual width");
            width = object.mWidth;
        }
        if (height < object.mHeight) {
            q.ReportError("Scroll height can not be below actual height");
            height = object.mHeight;
        }
    }
    object.mScrollWrapWidth = width;
    object.mScrollWrapHeight = height;
    object.mScrolling = true;
    // The offsets go back to zero, so repeating the command starts the scroll from the beginning.
    object.mScrollOffsetX = 0;
    object.mScrollOffsetY = 0;
    if (smooth) object.mScroller = true;
    return true;
}

bool CmdScroll(Quest& q) { return StartScroll(q, false); }
bool CmdScrollSmooth(Quest& q) { return StartScroll(q, true); }

// ----- paths

bool CmdAddPathDot(Quest& q) {
    if (q.mWordCount < 5) {
        q.ReportError("Not enough data for adding path step");
        return true;
    }
    QuestObject& object = ObjectNamed(q, q.Word(1));
    // The word "current" leaves the object's position at the time this command runs, not at the
    // time the path starts. With the object at (40, 10), a time of 2, "current" and 100 add a dot
    // at time 2 and position (40, 100).
    double time = 0, x = object.mX, y = object.mY;
    q.ArgToDouble(q.Word(2), time);
    if (q.Word(3) != "current") q.ArgToDouble(q.Word(3), x);
    if (q.Word(4) != "current") q.ArgToDouble(q.Word(4), y);
    // The three lists are parallel: index k in each belongs to the same dot. They must grow and be
    // cleared together.
    object.mPathKnotTimes.push_back(time);
    object.mPathKnotX.push_back(x);
    object.mPathKnotY.push_back(y);
    return true;
}

// Builds the path from the dots gathered by add_path_dot and starts it from time zero. Modes not
// named in this call are switched off, even if an earlier start_path had set them.
bool CmdStartPath(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("'start_path' requiers at least an object name");
        return true;
    }
    QuestObject& object = ObjectNamed(q, q.Word(1));
    if (object.mPathKnotX.size() < 2) {
        q.ReportError("Not enough path points");
        return true;
    }
    bool looped = false, onRails = false, sharp = false, unknown = false;
    // Reads at most three mode words, in any order; later words are ignored. An unknown mode is
    // reported, but the path still starts with the modes that were recognised.
    for (int k = 2; k < std::min(q.mWordCount, 5); ++k) {
        const std::string& mode = q.Word(k);
        if (mode == "looped") looped = true;
        else if (mode == "on_rails") onRails = true;
        else if (mode == "sharp") sharp = true;
        else unknown = true;
    }
    if (unknown) q.ReportError("Two modes allowed for 'start_path': 'looped' and 'on_rails'");
    object.mPathActive = true;
    object.mPathLoop = looped;
    object.mPathOrient = onRails;
    object.mPathTime = 0;
    // The dots turn into a path only here, by one of two routines: "sharp" selects
    // RebuildPathPoints, otherwise BuildPath is used.
    if (sharp) object.RebuildPathPoints();
    else object.BuildPath();
    return true;
}

// Only the active flag changes, so a paused path keeps its mPathTime and a resumed one goes on
// from there, unlike start_path, which sets the time back to zero.
bool SetPathActive(Quest& q, bool active) {
    if (q.CheckParamCount(q.mWordCount, 2, 2)) ObjectNamed(q, q.Word(1)).mPathActive = active;
    return true;
}

bool CmdPausePath(Quest& q) { return SetPathActive(q, false); }
bool CmdResumePath(Quest& q) { return SetPathActive(q, true); }

bool CmdSetPathTime(Quest& q) {
    if (q.mWordCount < 3) {
        q.ReportError("'set_path_time' requires an object name and a time");
        return true;
    }
    QuestObject& object = ObjectNamed(q, q.Word(1));
    // Moves the path's clock without starting or pausing it.
    q.ArgToDouble(q.Word(2), object.mPathTime);
    return true;
}

// Drops the dots and the segments together, so a later start_path needs at least two new dots. The
// loop, orientation and time fields are left alone because start_path sets them all again.
bool CmdClearPath(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 2, 2)) return true;
    QuestObject& object = ObjectNamed(q, q.Word(1));
    object.mPathActive = false;
    object.mPathKnotTimes.clear();
    object.mPathKnotX.clear();
    object.mPathKnotY.clear();
    object.mPathSegments.clear();
    return true;
}

// ----- counters and lists

bool CmdMakeCounter(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 2, 3)) return true;
    const std::string name = q.Word(1);
    // Tested before a slot is taken, so a refused counter changes neither the count nor the name
    // map.
    if (q.mCounterCount >= Quest::kMaxCounters) {
        q.ReportError(StrFormat("No room for the counter '%s': max number of counters reached", name.c_str()));
        return true;
    }
    double value = 0;
    if (q.mWordCount == 3) q.ArgToDouble(q.Word(2), value);
    const int slot = q.mCounterCount++;
    QuestCounter& counter = q.mCounters[static_cast<size_t>(slot)];
    counter.mName = name;
    counter.mDouble = value;
    // The value is kept in two forms that must agree: 2.6 is stored as 2.6 in mDouble and as 3 in
    // mValue.
    counter.mValue = RoundToInt(value);
    // Making a counter whose name is already in use takes a new slot and points the name at it;
    // the earlier slot stays occupied.
    q.mCounterMap[name] = slot;
    q.NoteNameMade(name);
    // This counter was still made; the warning says that it took the last free slot and that the
    // next one will be refused.
    if (q.mCounterCount == Quest::kMaxCounters) q.ReportError("Warning: max number of counters reached!");
    return true;
}

bool CmdMakeList(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("'make_list' requires a list name and optionaly the range of list");
        return true;
    }
    const std::string name = q.Word(1);
    if (q.mListCount >= Quest::kMaxLists) {
        q.ReportError(StrFormat("No room for the list '%s': max number of lists reached", name.c_str()));
        return true;
    }
    // The starting range 1..0 is empty, so a bare name makes an empty list. One number sets only
    // the end, so 5 gives 1 to 5; two numbers set both, so 3 and 6 give 3, 4, 5, 6. A range that
    // runs backwards is also empty.
    int first = 1, last = 0;
    if (q.mWordCount == 3) q.ArgToInt(q.Word(2), last);
    if (q.mWordCount == 4) {
        q.ArgToInt(q.Word(2), first);
        q.ArgToInt(q.Word(3), last);
    }
    // The subtraction is done in long long because the distance between two ints may not fit in an
    // int. The range holds last - first + 1 items, hence the >=: 1..100000 is accepted and
    // 0..100000 is refused.
    if (last >= first && static_cast<long long>(last) - first >= kMaxRangeItems) {
        q.ReportError(StrFormat("List '%s' of %d..%d would hold more than %d items", name.c_str(), first, last,
                                kMaxRangeItems));
        return true;
    }
    const int slot = q.mListCount++;
    QuestList& list = q.mLists[static_cast<size_t>(slot)];
    list.mName = name;
    list.mItems.clear();
    // The loop variable is wider than int, so a range that ends at the largest int still
    // terminates. Items are stored as decimal text.
    for (long long v = first; v <= last; ++v) list.mItems.push_back(StrFormat("%lld", v));
    q.mListMap[name] = slot;
    q.NoteNameMade(name);
    if (q.mListCount == Quest::kMaxLists) q.ReportError("Warning: max number of lists reached!");
    return true;
}

// As with ObjectNamed, the index is used unchecked, and the reference leads to the scene's own
// list.
QuestList& ListNamed(Quest& q, const std::string& name) { return q.mLists[static_cast<size_t>(q.FindList(name))]; }

bool CmdRandomizeList(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("'randomize_list' requires a list name");
        return true;
    }
    std::vector<std::string>& items = ListNamed(q, q.Word(1)).mItems;
    const int n = static_cast<int>(items.size());
    // With fewer than two items there is nothing to swap, and n - 1 would not be a usable range
    // for RandomInt.
    if (n < 2) return true;
    for (long long round = 0; round < 10LL * n; ++round) std::swap(items[0], items[static_cast<size_t>(1 + RandomInt(n - 1))]);
    return true;
}

// An index from a script word that is outside the list is reported and changes nothing.
bool IndexInList(Quest& q, const QuestList& list, int index, const std::string& word) {
    if (index >= 0 && index < static_cast<int>(list.mItems.size())) return true;
    q.ReportError(StrFormat("Index %s is out of the list '%s' of %d items", word.c_str(), list.mName.c_str(),
                            static_cast<int>(list.mItems.size())));
    return false;
}

bool CmdChangeInList(Quest& q) {
    if (q.mWordCount < 4) {
        q.ReportError("'change_in_list' requires a list name, an index and a value");
        return true;
    }
    QuestList& list = ListNamed(q, q.Word(1));
    int index = 0, value = 0;
    q.ArgToInt(q.Word(2), index);
    q.ArgToInt(q.Word(3), value);
    // The script counts from 1 in this command: index 1 changes the first item, and index 0
    // becomes -1 and is refused.
    if (IndexInList(q, list, index - 1, q.Word(2))) list.mItems[static_cast<size_t>(index - 1)] = StrFormat("%d", value);
    return true;
}

bool CmdDropFromList(Quest& q) {
    if (q.mWordCount < 3) {
        q.ReportError("'drop_from_list' requires a list name, and an index");
        return true;
    }
    QuestList& list = ListNamed(q, q.Word(1));
    int index = 0;
    q.ArgToInt(q.Word(2), index);
    // The index counts from 0 here, with no adjustment. Later items move down by one: dropping
    // index 0 from 4, 7, 9 leaves 7, 9, so a script that drops several has to allow for the shift.
    if (IndexInList(q, list, index, q.Word(2))) list.mItems.erase(list.mItems.begin() + index);
    return true;
}

bool CmdPutInList(Quest& q) {
    if (q.mWordCount < 3) {
        q.ReportError("'put_in_list' requires a list name and a value");
        return true;
    }
    QuestList& list = ListNamed(q, q.Word(1));
    int value = 0;
    q.ArgToInt(q.Word(2), value);
    // Goes at the end of the list, with no test for an equal item already there.
    list.mItems.push_back(StrFormat("%d", value));
    return true;
}

bool CmdCheckInList(Quest& q) {
    if (q.mWordCount < 3) {
        q.ReportError("'check_in_list' requires a list name and a value");
        return true;
    }
    const std::string listName = q.Word(1);
    const QuestList& list = ListNamed(q, listName);
    int value = 0;
    q.ArgToInt(q.Word(2), value);
    for (const std::string& item : list.mItems) {
        int itemValue = 0;
        // Posts one event for each matching item: checking 3 in a list L of 3, 5, 3 posts "3_in_L"
        // twice, and a value that is absent posts nothing. Items that do not read as an integer
        // are skipped. Post must not add to or remove from this list before it returns, since the
        // loop is still walking it.
        if (StringToInt(item, itemValue) && itemValue == value) q.Post(StrFormat("%d_in_%s", value, listName.c_str()));
    }
    return true;
}

} // namespace

// Ties the script's words to the handlers above. Each handler returns true even after reporting
// bad parameters, so an error shows only through ReportError.
void AddButtonCommands(QuestCommandTable& table) {
    table.Add({
        {"add_over_bmp", CmdAddOverBmp},
        {"add_down_bmp", CmdAddDownBmp},
        {"set_btn_shift", CmdSetBtnShift},
        {"make_btn_checkbox", CmdMakeBtnCheckbox},
        {"make_btn_usual", CmdMakeBtnUsual},
        {"buttonize", CmdButtonize},
        {"shade", CmdShade},
        {"scroll", CmdScroll},
        {"scroll_smooth", CmdScrollSmooth},
        {"add_path_dot", CmdAddPathDot},
        {"start_path", CmdStartPath},
        {"pause_path", CmdPausePath},
        {"resume_path", CmdResumePath},
        {"set_path_time", CmdSetPathTime},
        {"clear_path", CmdClearPath},
        {"make_counter", CmdMakeCounter},
        {"make_list", CmdMakeList},
        {"randomize_list", CmdRandomizeList},
        {"change_in_list", CmdChangeInList},
        {"drop_from_list", CmdDropFromList},
        {"put_in_list", CmdPutInList},
        {"check_in_list", CmdCheckInList},
    });
}

} // namespace Vell
