/*
 * Fills a GameConfig from two XML property files and then corrects the values that must be
 * positive. LoadGameConfig opens each file, plain or twin, and hands a parser over it to that
 * file's extractor, which pulls nodes until the parser ends or stops. Text nodes are matched by
 * their whole section path against tables of member pointers, while inventory slots are read from
 * start elements and their attributes. ValidateConfig has to run after the extractors, because a
 * value that no file supplied is still at its initial 0 and gets its fallback only there.
 */
#include "game/scene/GameConfig.h"

#include "engine/foundation/Common.h"
#include "engine/foundation/XMLParser.h"
#include "game/scene/Scramble.h"

#include <string_view>

namespace Vell {

namespace {

// A row ties a section path to the member it fills, so a plain int, double or string value needs
// only a new row in the table of its type. The table decides how the text is converted.
struct IntKey { const char* mKey; int GameConfig::*mMember; };
struct DoubleKey { const char* mKey; double GameConfig::*mMember; };
struct StringKey { const char* mKey; std::string GameConfig::*mMember; };

const IntKey kIntKeys[] = {
    {"Common/LongestName", &GameConfig::mLongestName}, {"Common/HDLX", &GameConfig::mLabelLeftOffset},
    {"Common/HDRX", &GameConfig::mLabelRightOffset},   {"Common/HDY", &GameConfig::mLabelYOffset},
    {"Common/HIN", &GameConfig::mLabelDelay},          {"Common/HOUT", &GameConfig::mLabelTime},
    {"Common/HN", &GameConfig::mLabelWait},            {"Common/H_LR", &GameConfig::mLabelSide},
    {"Common/MGy", &GameConfig::mMiniGameY},           {"Common/def_pause", &GameConfig::mDefaultPause},
    {"Common/CURSOR_DX", &GameConfig::mCursorDX},      {"Common/CURSOR_DY", &GameConfig::mCursorDY},
};

const DoubleKey kDoubleKeys[] = {
    {"Common/COVERT", &GameConfig::mCoverSpeed},
    {"Common/in_all_time", &GameConfig::mFlightTime},
    {"Common/in_fade_time", &GameConfig::mFlightFadeTime},
    {"Common/in_to_point_time", &GameConfig::mFlightToMiddleTime},
    {"Common/in_mid_x", &GameConfig::mFlightMidX},
    {"Common/in_mid_y", &GameConfig::mFlightMidY},
    {"Common/in_mid_scale", &GameConfig::mFlightMidScale},
    {"Common/IDX", &GameConfig::mSlotShiftMax},
    {"Common/IVDX", &GameConfig::mSlotShiftStep},
    {"Common/IHDIV", &GameConfig::mLiftDivisor},
    {"Common/IPROP", &GameConfig::mHoverScale},
    {"Common/IDSCALE", &GameConfig::mHoverScaleSpeed},
    {"Common/IPROPN", &GameConfig::mNeighbourScale},
    {"Common/IDSCALEN", &GameConfig::mNeighbourScaleSpeed},
    {"Common/RET_ANIM", &GameConfig::mReturnTime},
    {"Common/RET_DIFF", &GameConfig::mReturnGap},
    {"Common/CURSOR_DROT", &GameConfig::mCursorAnimSpeed},
};

const StringKey kStringKeys[] = {
    {"Common/Entry", &GameConfig::mEntry},
    {"Common/Local", &GameConfig::mLocalScript},
};

// The conversion's outcome is not checked: the result starts at 0 and stays so unless StringToInt
// stores something else. For the keys that ValidateConfig tests, a 0 then becomes the fallback.
int ReadInt(const std::string& text) {
    int value = 0;
    StringToInt(text, value);
    return value;
}

double ReadDouble(const std::string& text) {
    double value = 0;
    StringToDouble(text, value);
    return value;
}

// The number written in one or two plain digits after a prefix ("i_slot12", "Common/RES_CUR_3"); -1 otherwise.
int NumberAfter(const std::string& text, std::string_view prefix) {
    // One or two characters must follow the prefix: "i_slot" and "i_slot123" are both refused. The
    // limit also keeps the result at 99 or less, so the sum below cannot overflow.
    if (text.size() <= prefix.size() || text.size() > prefix.size() + 2 || text.compare(0, prefix.size(), prefix) != 0)
        return -1;
    int n = 0;
    for (size_t i = prefix.size(); i < text.size(); ++i) {
        // A sign or a space is refused too, but a leading zero passes: "i_slot07" and "i_slot7"
        // both give 7.
        if (text[i] < '0' || text[i] > '9') return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

std::string AttributeOrEmpty(const XMLElement& e, const char* name) {
    auto it = e.mAttributes.find(name);
    return it == e.mAttributes.end() ? std::string() : it->second;
}

// The first matching key ends the search, and a key found nowhere is ignored without a warning.
// When a file repeats a key, the later text overwrites the earlier.
void TakeConfigValue(const std::string& key, const std::string& text, GameConfig& config) {
    for (const IntKey& k : kIntKeys)
        if (key == k.mKey) {
            config.*k.mMember = ReadInt(text);
            return;
        }
    for (const DoubleKey& k : kDoubleKeys)
        if (key == k.mKey) {
            config.*k.mMember = ReadDouble(text);
            return;
        }
    for (const StringKey& k : kStringKeys)
        if (key == k.mKey) {
            config.*k.mMember = text;
            return;
        }
    if (key == "Common/debug_mode") {
        // Together the two flags tell three cases apart: "true" sets only the first, any other
        // text, such as "True" or "1", sets only the second, and an absent key leaves both as
        // ExtractConfigData reset them.
        config.mDebugMode = text == "true";
        config.mDebugKeysOff = !config.mDebugMode;
    } else if (key == "Common/loading_time") {
        // Assigning makes the optional present, so a written 0 stays distinct from a key that is
        // absent.
        config.mLoadingTime = ReadInt(text);
    } else if (key == "Common/loading_fade") {
        config.mLoadingFade = ReadInt(text);
    } else if (int kind = NumberAfter(key, "Common/RES_CUR_"); kind >= 0 && kind < kRescaledCursorKinds) {
        // The range test above keeps the index inside the array: 13 is the last kind accepted, and
        // "Common/RES_CUR_14" is ignored.
        config.mRescaleCursor[static_cast<size_t>(kind)] = text == "true";
    }
}

} // namespace

bool ExtractConfigData(XMLParser& parser, GameConfig& config) {
    config.mInvSlots.fill({});
    config.mDebugMode = false;
    config.mDebugKeysOff = false;
    XMLElement e;
    while (parser.ReadNextNode(&e)) {
        // For a start element the section is the path of its parent and the value is its own name;
        // for a text node the section already includes the element that holds the text.
        if (e.mType == XMLElement::TYPE_START && e.mSection == "Gameplay") {
            if (int n = NumberAfter(e.mValue, "i_slot"); n >= 1 && n <= kInventorySlotCount) {
                // Names count from 1 and the array from 0: "i_slot1" fills index 0 and "i_slot32"
                // index 31, while "i_slot0" and "i_slot33" are passed over.
                InventorySlot& slot = config.mInvSlots[static_cast<size_t>(n - 1)];
                slot.mX = ReadInt(AttributeOrEmpty(e, "x"));
                slot.mY = ReadInt(AttributeOrEmpty(e, "y"));
            }
        } else if (e.mType == XMLElement::TYPE_TEXT) {
            TakeConfigValue(e.mSection, e.mValue, config);
        }
    }
    return !parser.HasFailed();
}

// Shares its signature with ExtractConfigData so that LoadGameConfig can call either through one
// pointer. It resets nothing, so an absent key keeps the name already held.
bool ExtractLocalData(XMLParser& parser, GameConfig& config) {
    XMLElement e;
    while (parser.ReadNextNode(&e))
        if (e.mType == XMLElement::TYPE_TEXT && e.mSection == "Common/default_name") config.mDefaultPlayerName = e.mValue;
    return !parser.HasFailed();
}

// An absent key is handled like a bad one: without "Common/IHDIV" the divisor is still 0, so it
// becomes 2 and a warning is added. Warnings are appended, never cleared, but a second run adds
// none, since the replaced values now pass.
void ValidateConfig(GameConfig& config) {
    struct Positive { const char* mKey; double GameConfig::*mMember; double mFallback; };
    static const Positive kPositive[] = {
        {"Common/IHDIV", &GameConfig::mLiftDivisor, kDefaultLiftDivisor},
        {"Common/RET_ANIM", &GameConfig::mReturnTime, kDefaultReturnTime},
        {"Common/in_all_time", &GameConfig::mFlightTime, kDefaultFlightTime},
        {"Common/in_fade_time", &GameConfig::mFlightFadeTime, kDefaultFlightFadeTime},
        {"Common/in_to_point_time", &GameConfig::mFlightToMiddleTime, kDefaultFlightToMiddleTime},
        // Speeds and a scale: at 0 the cover, the slot shifts, the hovered item and the animated cursor never move.
        {"Common/COVERT", &GameConfig::mCoverSpeed, kDefaultCoverSpeed},
        {"Common/IVDX", &GameConfig::mSlotShiftStep, kDefaultSlotShiftStep},
        {"Common/IPROP", &GameConfig::mHoverScale, kDefaultHoverScale},
        {"Common/CURSOR_DROT", &GameConfig::mCursorAnimSpeed, kDefaultCursorAnimSpeed},
    };
    for (const Positive& p : kPositive) {
        // Written so that a not-a-number fails the test too.
        if (!(config.*p.mMember > 0)) {
            config.mWarnings.push_back(StrFormat("%s must be above 0; using %g", p.mKey, p.mFallback));
            config.*p.mMember = p.mFallback;
        }
    }
    // Tested apart from the table because this member is an int and the table's pointers are to
    // doubles.
    if (config.mLabelTime <= 0) {
        config.mWarnings.push_back(StrFormat("Common/HOUT must be above 0; using %d", kDefaultLabelTime));
        config.mLabelTime = kDefaultLabelTime;
    }
    // The splash takes a fade of 0 as none at all.
    if (config.mLoadingFade && *config.mLoadingFade < 0) {
        config.mWarnings.push_back("Common/loading_fade must not be negative; using 0");
        config.mLoadingFade = 0;
    }
    // Only a value that is present is tested; an absent one must stay absent rather than turn into
    // 0.
    if (config.mLoadingTime && *config.mLoadingTime < 0) {
        config.mWarnings.push_back("Common/loading_time must not be negative; using 0");
        config.mLoadingTime = 0;
    }
}

bool LoadGameConfig(GameConfig& config, std::string& problem) {
    struct File { const char* mName; bool (*mExtract)(XMLParser&, GameConfig&); };
    static const File kFiles[] = {{"properties/config.xml", ExtractConfigData},
                                  {"properties/local.xml", ExtractLocalData}};
    bool ok = true;
    for (const File& file : kFiles) {
        std::vector<uint8_t> bytes;
        std::string used;
        // A file that cannot be had is skipped and does not count as a failure. The name actually
        // read comes back in `used`, so the message below points at the right one of the pair.
        if (!ReadPlainOrTwin(file.mName, bytes, nullptr, &used)) continue;
        XMLParser parser;
        parser.OpenBuffer(used, std::move(bytes));
        if (!file.mExtract(parser, config)) {
            problem = StrFormat("%s: %s (line %d)", used.c_str(), parser.GetErrorText().c_str(),
                                parser.GetCurrentLineNum());
            ok = false;
            // The first file that fails to parse ends the loop: after an error in the
            // configuration, the local file is not read.
            break;
        }
    }
    // Runs after a parse error as well, so values read before the error, and those never reached,
    // are still checked when the caller gets false.
    ValidateConfig(config);
    return ok;
}

} // namespace Vell
