#pragma once
// The game's tunable values from "properties/config.xml" and "properties/local.xml" (or their scrambled twins).
// A value's key is its element's section path ("Common/Entry"); the inventory slots are empty elements
// "i_slot1".."i_slot32" inside "Gameplay" with attributes "x" and "y".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vell {

class XMLParser;

constexpr int kInventorySlotCount = 32;
constexpr int kRescaledCursorKinds = 14;

struct InventorySlot {
    int mX = 0;
    int mY = 0;
    bool operator==(const InventorySlot&) const = default;
};

struct GameConfig {
    std::array<InventorySlot, kInventorySlotCount> mInvSlots{};
    int mLongestName = 0;       // "Common/LongestName"
    double mCoverSpeed = 0;     // "Common/COVERT"
    int mLabelLeftOffset = 0;   // "Common/HDLX"
    int mLabelRightOffset = 0;  // "Common/HDRX"
    int mLabelYOffset = 0;      // "Common/HDY"
    int mLabelDelay = 0;        // "Common/HIN"
    int mLabelTime = 0;         // "Common/HOUT"
    int mLabelWait = 0;         // "Common/HN"
    int mLabelSide = 0;         // "Common/H_LR"
    bool mDebugMode = false;    // "Common/debug_mode" exactly "true"
    bool mDebugKeysOff = false; // "Common/debug_mode" present with any other text
    int mMiniGameY = 0;         // "Common/MGy"
    double mFlightTime = 0;          // "Common/in_all_time"
    double mFlightFadeTime = 0;      // "Common/in_fade_time"
    double mFlightToMiddleTime = 0;  // "Common/in_to_point_time"
    double mFlightMidX = 0;          // "Common/in_mid_x"
    double mFlightMidY = 0;          // "Common/in_mid_y"
    double mFlightMidScale = 0;      // "Common/in_mid_scale"
    int mDefaultPause = 0;           // "Common/def_pause"
    double mSlotShiftMax = 0;        // "Common/IDX"
    double mSlotShiftStep = 0;       // "Common/IVDX"
    double mLiftDivisor = 0;         // "Common/IHDIV"
    double mHoverScale = 0;          // "Common/IPROP"
    double mHoverScaleSpeed = 0;     // "Common/IDSCALE"
    double mNeighbourScale = 0;      // "Common/IPROPN"
    double mNeighbourScaleSpeed = 0; // "Common/IDSCALEN"
    double mReturnTime = 0;          // "Common/RET_ANIM"
    double mReturnGap = 0;           // "Common/RET_DIFF"
    int mCursorDX = 0;               // "Common/CURSOR_DX"
    int mCursorDY = 0;               // "Common/CURSOR_DY"
    double mCursorAnimSpeed = 0;     // "Common/CURSOR_DROT"
    // Copied into the splash when present; the splash keeps its own defaults otherwise.
    std::optional<int> mLoadingTime; // "Common/loading_time"
    std::optional<int> mLoadingFade; // "Common/loading_fade"
    std::string mEntry;              // "Common/Entry"
    std::string mLocalScript;        // "Common/Local"
    std::array<bool, kRescaledCursorKinds> mRescaleCursor{}; // "Common/RES_CUR_0".."Common/RES_CUR_13"
    // From "properties/local.xml".
    std::string mDefaultPlayerName;  // "Common/default_name"
    // What validation replaced, one line each, for the log.
    std::vector<std::string> mWarnings;
};

// Takes the values of "properties/config.xml" from an open parser: the slots and the debug flags are reset first,
// other values keep what they held when their key is absent. False when the parser stopped on an error (what was
// read before it stays).
bool ExtractConfigData(XMLParser& parser, GameConfig& config);
// Takes "Common/default_name" from an open parser of "properties/local.xml".
bool ExtractLocalData(XMLParser& parser, GameConfig& config);

// Values the game divides by or waits for must be positive: each one that is not is replaced by its fallback and a
// warning is recorded.
void ValidateConfig(GameConfig& config);

// The game's configuration as a program without the game application reads it from the current folder: the values of
// "properties/config.xml" and "properties/local.xml" (plain or twin), validated. A missing file leaves the defaults;
// false, with the file and the parser's line in `problem`, when one cannot be parsed.
bool LoadGameConfig(GameConfig& config, std::string& problem);

// Defaults for the values above that must be positive.
constexpr double kDefaultLiftDivisor = 2.0;
constexpr double kDefaultReturnTime = 30.0;
constexpr double kDefaultFlightTime = 100.0;
constexpr double kDefaultFlightFadeTime = 20.0;
constexpr double kDefaultFlightToMiddleTime = 50.0;
constexpr int kDefaultLabelTime = 50;
constexpr double kDefaultCoverSpeed = 0.02;
constexpr double kDefaultSlotShiftStep = 1.0;
constexpr double kDefaultHoverScale = 1.3;
constexpr double kDefaultCursorAnimSpeed = 0.1;

} // namespace Vell
