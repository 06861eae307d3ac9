/*
 * Checks how the game's configuration XML becomes a GameConfig. The tests feed literal documents
 * through an in-memory parser, then compare fields with the values that the section, key spelling
 * and text should give. Reading and validating are separate steps: extraction keeps even a useless
 * zero or negative number, and ValidateConfig, run afterwards on the same object, replaces it and
 * records warnings.
 */
#include "game/scene/GameConfig.h"

#include "engine/foundation/XMLParser.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace Vell;
using VellTest::Bytes;

namespace {

// Fills the caller's config in place, so a test can seed fields first to see what the reader
// resets. The result is ExtractConfigData's own, which is false for malformed XML.
bool Extract(const std::string& text, GameConfig& config) {
    XMLParser parser;
    parser.OpenBuffer("properties/config.xml", Bytes(text));
    return ExtractConfigData(parser, config);
}

} // namespace

TEST(GameConfig, KeysBySectionPathAndTheirTypes) {
    GameConfig config;
    // The read must succeed although the document holds an unknown key, a malformed number and
    // repeated keys. HDY appears only under Other and lower-case common, so its field has to keep
    // 0.
    ASSERT_TRUE(Extract("<Common>"
                        "<LongestName>12</LongestName><COVERT>0.25</COVERT><HDLX>-7</HDLX><MGy>0x20</MGy>"
                        "<IHDIV>4.5</IHDIV><def_pause>abc</def_pause><Entry>scenes/start</Entry><Local>de</Local>"
                        "<debug_mode>true</debug_mode><RES_CUR_0>true</RES_CUR_0><RES_CUR_13>true</RES_CUR_13>"
                        "<RES_CUR_14>true</RES_CUR_14><RES_CUR_1>yes</RES_CUR_1>"
                        "<HOUT>5</HOUT><HOUT>9</HOUT><Unknown>3</Unknown><loading_time>2000</loading_time>"
                        "</Common><Other><HDY>99</HDY></Other><common><HDY>98</HDY></common>",
                        config));
    EXPECT_EQ(config.mLongestName, 12);
    EXPECT_DOUBLE_EQ(config.mCoverSpeed, 0.25);
    EXPECT_EQ(config.mLabelLeftOffset, -7);
    // The text was 0x20, so integers are accepted in hexadecimal as well as decimal.
    EXPECT_EQ(config.mMiniGameY, 32);
    EXPECT_DOUBLE_EQ(config.mLiftDivisor, 4.5);
    EXPECT_EQ(config.mDefaultPause, 0); // malformed number
    EXPECT_EQ(config.mEntry, "scenes/start");
    EXPECT_EQ(config.mLocalScript, "de");
    EXPECT_TRUE(config.mDebugMode);
    EXPECT_FALSE(config.mDebugKeysOff);
    // Cursor keys count from 0, so RES_CUR_0 sets element 0, unlike the inventory slots, which
    // count from 1. The text yes does not count as true.
    EXPECT_TRUE(config.mRescaleCursor[0]);
    EXPECT_FALSE(config.mRescaleCursor[1]);
    EXPECT_TRUE(config.mRescaleCursor[13]);
    EXPECT_EQ(config.mLabelTime, 9); // the last of two
    EXPECT_EQ(config.mLabelYOffset, 0); // wrong section, wrong letter case
    EXPECT_EQ(config.mLoadingTime, 2000);
    // An absent key leaves the optional empty, which stays distinct from a fade given as 0.
    EXPECT_FALSE(config.mLoadingFade.has_value());
}

TEST(GameConfig, DebugModeIsExactlyTrue) {
    for (const auto& [text, mode, keysOff] : {std::tuple{"true", true, false}, std::tuple{"True", false, true},
                                              std::tuple{"false", false, true}, std::tuple{"TRUE", false, true}}) {
        GameConfig config;
        // Starts as true so that the false cases prove the reader overwrites the old value.
        config.mDebugMode = true;
        ASSERT_TRUE(Extract(std::string("<Common><debug_mode>") + text + "</debug_mode></Common>", config));
        EXPECT_EQ(config.mDebugMode, mode) << text;
        EXPECT_EQ(config.mDebugKeysOff, keysOff) << text;
    }
    // A missing key is a third state: debug mode is off, yet the debug keys are not turned off as
    // they are by an explicit false.
    GameConfig absent;
    absent.mDebugMode = true;
    ASSERT_TRUE(Extract("<Common/>", absent));
    EXPECT_FALSE(absent.mDebugMode);
    EXPECT_FALSE(absent.mDebugKeysOff);
}

TEST(GameConfig, InventorySlots) {
    GameConfig config;
    config.mInvSlots[5] = {1, 1}; // reset before reading
    // The number in the key is one-based: i_slot1 fills element 0 and i_slot32 element 31. Numbers
    // 0 and 33, the trailing letter in i_slot2x and the slot under Common must all be ignored, and
    // a missing y reads as 0.
    ASSERT_TRUE(Extract("<Gameplay><i_slot1 x=\"10\" y=\"20\"/><i_slot32 x=\"5\"/><i_slot33 x=\"1\" y=\"1\"/>"
                        "<i_slot0 x=\"1\"/><i_slot2x x=\"1\"/><i_slot3 x=\"7\" y=\"8\"></i_slot3></Gameplay>"
                        "<Common><i_slot4 x=\"1\" y=\"1\"/></Common>",
                        config));
    EXPECT_EQ(config.mInvSlots[0], (InventorySlot{10, 20}));
    EXPECT_EQ(config.mInvSlots[31], (InventorySlot{5, 0}));
    EXPECT_EQ(config.mInvSlots[2], (InventorySlot{7, 8}));
    EXPECT_EQ(config.mInvSlots[1], InventorySlot{});
    EXPECT_EQ(config.mInvSlots[3], InventorySlot{});
    EXPECT_EQ(config.mInvSlots[5], InventorySlot{});
}

TEST(GameConfig, MalformedFileIsAnError) {
    GameConfig config;
    EXPECT_FALSE(Extract("<Common><HDLX>3</HDLX><Entry>a</Common>", config));
    EXPECT_EQ(config.mLabelLeftOffset, 3); // what came before the fault stays
}

TEST(GameConfig, LocalDefaultName) {
    GameConfig config;
    XMLParser parser;
    parser.OpenBuffer("properties/local.xml", Bytes("<Common><default_name>Player</default_name><Entry>x</Entry></Common>"));
    // The local file shares the Common section, but its Entry must not reach the config.
    ASSERT_TRUE(ExtractLocalData(parser, config));
    EXPECT_EQ(config.mDefaultPlayerName, "Player");
    EXPECT_TRUE(config.mEntry.empty());
}

TEST(GameConfig, DivisorsAndDurationsAreValidated) {
    GameConfig config;
    ASSERT_TRUE(Extract("<Common><IHDIV>0</IHDIV><RET_ANIM>-3</RET_ANIM><in_all_time>80</in_all_time>"
                        "<loading_fade>0</loading_fade><loading_time>-5</loading_time><HOUT>20</HOUT>"
                        "<COVERT>0</COVERT><IVDX>0.5</IVDX><IPROP>-1</IPROP></Common>",
                        config));
    ValidateConfig(config);
    EXPECT_DOUBLE_EQ(config.mLiftDivisor, kDefaultLiftDivisor);
    EXPECT_DOUBLE_EQ(config.mReturnTime, kDefaultReturnTime);
    EXPECT_DOUBLE_EQ(config.mFlightTime, 80);                           // valid values stay
    EXPECT_DOUBLE_EQ(config.mFlightFadeTime, kDefaultFlightFadeTime);   // absent
    EXPECT_EQ(config.mLabelTime, 20);
    EXPECT_EQ(config.mLoadingFade, 0);                                  // the splash takes 0 as no fade
    EXPECT_EQ(config.mLoadingTime, 0);
    // Without them the cover, the slot shifts, the hovered item and the animated cursor would never move.
    EXPECT_DOUBLE_EQ(config.mCoverSpeed, kDefaultCoverSpeed);
    EXPECT_DOUBLE_EQ(config.mSlotShiftStep, 0.5);
    EXPECT_DOUBLE_EQ(config.mHoverScale, kDefaultHoverScale);
    EXPECT_DOUBLE_EQ(config.mCursorAnimSpeed, kDefaultCursorAnimSpeed);  // absent
    EXPECT_EQ(config.mWarnings.size(), 8u);
}
