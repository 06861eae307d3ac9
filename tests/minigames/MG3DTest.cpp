// The thrown die: its model reader on text, the throw, the settling and the result table, the clicks and their
// switches, the files a start reads, the script's commands, and its picture against a golden one.
#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "tests/GoldenImage.h"
#include "tests/minigames/BallAndDieSupport.h"

#include <cmath>

namespace Vell::Test {
namespace {

using K = MiniGameKind;

// ----- the model reader

TEST(DiceModel, ReadsBothFaceFormsWithTheirCoordinatesAndNormals) {
    std::vector<DiceTriangle> model;
    EXPECT_EQ(ReadDiceModel(kCubeModel, model), 0);
    ASSERT_EQ(model.size(), 12u);
    // The first front triangle, positions / texture indices: v is flipped, no corner normals.
    const DiceTriangle& front = model[0];
    EXPECT_EQ(front.mP[1].x, 1);
    EXPECT_EQ(front.mP[1].y, -1);
    EXPECT_EQ(front.mP[1].z, 1);
    EXPECT_EQ(front.mP[1].w, 1);
    EXPECT_EQ((std::vector<float>{front.mU[0], front.mU[1], front.mU[2]}), (std::vector<float>{0, 1, 1}));
    EXPECT_EQ((std::vector<float>{front.mV[0], front.mV[1], front.mV[2]}), (std::vector<float>{1, 1, 0}));
    EXPECT_FALSE(front.mHasNormals);
    EXPECT_FLOAT_EQ(front.mFaceNormal.z, 1);
    EXPECT_EQ(front.mFaceNormal.w, 0);
    // A back triangle, with normals: the corner normals are the file's, the face normal is the winding's.
    const DiceTriangle& back = model[6];
    EXPECT_TRUE(back.mHasNormals);
    EXPECT_EQ(back.mN[2].z, -1);
    EXPECT_FLOAT_EQ(back.mFaceNormal.z, -1);
    // Every face of the cube points away from its centre.
    for (const DiceTriangle& t : model) {
        const Vector4 middle = (t.mP[0] + t.mP[1] + t.mP[2]) * (1.0f / 3);
        EXPECT_GT(middle.x * t.mFaceNormal.x + middle.y * t.mFaceNormal.y + middle.z * t.mFaceNormal.z, 0);
    }
}

TEST(DiceModel, LineEndingsPositionsAndNumberLimits) {
    std::string crlf;
    for (const char* c = kCubeModel; *c; ++c) {
        if (*c == '\n')
            crlf += '\r';
        crlf += *c;
    }
    std::vector<DiceTriangle> plain, windows;
    ReadDiceModel(kCubeModel, plain);
    EXPECT_EQ(ReadDiceModel(crlf, windows), 0);
    ASSERT_EQ(windows.size(), plain.size());
    EXPECT_EQ(windows[11].mP[2].y, plain[11].mP[2].y);
    EXPECT_EQ(windows[11].mU[2], plain[11].mU[2]);

    // "vp" is a position; a fifth number is ignored; a lone '-' reads as 0, and so does a tiny texture coordinate
    // written with an exponent; a tenth face number is ignored; the last line needs no line feed.
    std::vector<DiceTriangle> model;
    EXPECT_EQ(ReadDiceModel("vp 1 2 3\nv 4 5 6 7 8 9\nv - -2.5 .5\nvt 0.25 7.5e-9\nvn 0 0 1\n"
                            "f 1/1/1 2/1/1 3/1/1 99\nf 3/1 2/1 1/1",
                            model),
              0);
    ASSERT_EQ(model.size(), 2u);
    EXPECT_EQ(model[0].mP[0].x, 1);
    EXPECT_EQ(model[0].mP[0].z, 3);
    EXPECT_EQ(model[0].mP[1].w, 1);  // its own fourth number gives way to the position's w
    EXPECT_EQ(model[0].mP[2].x, 0);
    EXPECT_EQ(model[0].mP[2].y, -2.5f);
    EXPECT_EQ(model[0].mU[0], 0.25f);
    EXPECT_EQ(model[0].mV[0], 1.0f);
    EXPECT_TRUE(model[0].mHasNormals);
    EXPECT_FALSE(model[1].mHasNormals);
}

TEST(DiceModel, SkipsFacesItCannotUse) {
    const char* lists = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n";
    const struct {
        const char* face;
        const char* why;
    } bad[] = {
        {"f 1 2 3", "no slashes"},
        {"f 1/1 2/1 3/1 1/1", "four corners"},
        {"f 1//1 2//1 3//1", "empty texture indices: six slashes, too few numbers"},
        {"f 1/1 2/1 4/1", "a position past the list"},
        {"f 1/1 2/2 3/1", "a texture coordinate past the list"},
        {"f 1/1/1 2/1/2 3/1/1", "a normal past the list"},
        {"f 0/1 2/1 3/1", "index 0"},
        {"f -1/1 2/1 3/1", "a relative index"},
        {"f 1/1 2/1 /1", "a missing number"},
    };
    for (const auto& row : bad) {
        std::vector<DiceTriangle> model;
        EXPECT_EQ(ReadDiceModel(std::string(lists) + row.face + "\nf 1/1 2/1 3/1\n", model), 1) << row.why;
        EXPECT_EQ(model.size(), 1u) << row.why;
    }
    // A face may only use what stands above it.
    std::vector<DiceTriangle> model;
    EXPECT_EQ(ReadDiceModel("f 1/1 2/1 3/1\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n", model), 1);
    EXPECT_TRUE(model.empty());
}

// ----- the game

class Dice : public ::testing::Test, public BallAndDieScene {
protected:
    Dice() : BallAndDieScene({K::Dice3D}) {
        mFiles.mFiles["images/3d/dice.obj"] = kCubeModel;
        mFiles.mPictures["images/3d/dice0.png"] = TwoByTwo();
        mFiles.mPictures["images/3d/dice4.gif"] = PlainPicture(2, 2, 0xFF3050C0);
        mFiles.mPictures["images/3d/shadow.png"] = PlainPicture(60, 60, 0x80000000);
        SeedRandom(4357);
    }
    static std::vector<uint32_t> TwoByTwo() {
        return {2, 2, 0xFFE03020, 0xFF20C040, 0xFFF0E040, 0xFF2040E0};
    }
    MG3D& Die() { return *mSet.Get<MG3D>(K::Dice3D); }
    // Steps until a roll is posted (or the limit); the roll's name, or empty.
    std::string StepToRoll(int limit = 5000) {
        for (int i = 0; i < limit; ++i) {
            Step(Die());
            for (const std::string& name : mQuest->mMessages)
                if (name.rfind("mg_3d_roll_", 0) == 0)
                    return name;
        }
        return {};
    }
    int Placeholders() {
        int count = 0;
        for (int i = 1; i < mQuest->mObjectCount; ++i)
            count += mQuest->mObjects[static_cast<size_t>(i)].mSpecialKind == MG_3D_DICE;
        return count;
    }
    // The scene drawn on a plain floor.
    std::unique_ptr<MemoryImage> Screen(uint32_t floor = 0xFF000000u) {
        auto screen = std::make_unique<MemoryImage>();
        screen->Create(800, 600);
        std::fill_n(screen->GetPixels(), 800 * 600, floor);
        screen->MarkPixelsChanged();
        Graphics g(screen.get());
        mQuest->Draw(&g);
        return screen;
    }
};

TEST_F(Dice, StartReadsTheFilesAndMakesAPlaceholderEveryTime) {
    Do("start_mg_3d");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Die().IsRunning());
    EXPECT_EQ(Die().mModel.size(), 12u);
    EXPECT_EQ(Die().mModel[0].mP[1].x, 20);  // the model is scaled by 20
    EXPECT_EQ(Die().mTextures.size(), 2u);
    EXPECT_EQ(Die().mTexture, Die().mTextures[0].get());
    EXPECT_EQ(Die().mPosition.x, 400);
    EXPECT_EQ(Die().mAngles.x, 30);
    EXPECT_TRUE(mQuest->mNotes.count("mg_3d_shown"));
    EXPECT_EQ(Placeholders(), 1);

    // A second start replaces the textures rather than adding to them; number 1 is still the first one loaded.
    ASSERT_TRUE(Die().SwitchTexture(2));
    Do("start_mg_3d");
    EXPECT_EQ(Die().mTextures.size(), 2u);
    EXPECT_EQ(Die().mTexture, Die().mTextures[0].get());
    Do("switch_mg_3d_texture 2");
    EXPECT_EQ(Die().mTexture, Die().mTextures[1].get());
    EXPECT_EQ(Placeholders(), 2);

    // Numbers outside the list are script errors that change nothing.
    for (const char* statement : {"switch_mg_3d_texture 3", "switch_mg_3d_texture 0", "switch_mg_3d_texture -1"}) {
        Do(statement);
        EXPECT_EQ(Boxes().size(), 1u) << statement;
        EXPECT_EQ(Die().mTexture, Die().mTextures[1].get()) << statement;
    }

    // Stop keeps the die where it is; only the note goes.
    Do("stop_mg_3d");
    EXPECT_FALSE(Die().IsRunning());
    EXPECT_FALSE(mQuest->mNotes.count("mg_3d_shown"));
    EXPECT_EQ(Die().mModel.size(), 12u);
}

TEST_F(Dice, SecondPlaceholderDrawsTheDieTwice) {
    Do("start_mg_3d");
    Do("start_mg_3d");
    ASSERT_EQ(Placeholders(), 2);
    const auto twice = Screen(0xFFFFFFFFu);
    mQuest->mObjects[static_cast<size_t>(mQuest->mObjectCount - 1)].mSpecialKind = 0;
    const auto once = Screen(0xFFFFFFFFu);
    // Beside the die its half-transparent shadow darkens the white floor, and once more for the second placeholder.
    const auto grey = [](MemoryImage& image) { return image.GetPixels()[277 * 800 + 377] & 0xFF; };
    EXPECT_LT(grey(*once), 160u);
    EXPECT_LT(grey(*twice), grey(*once) - 40);
}

TEST_F(Dice, MissingFilesAndBadFacesAreReported) {
    mFiles.mFiles.erase("images/3d/dice.obj");
    Do("start_mg_3d");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"No model for 3d found"});
    EXPECT_TRUE(Die().mModel.empty());
    EXPECT_TRUE(Die().IsRunning());
    EXPECT_EQ(Screen()->GetPixels()[300 * 800 + 400], 0xFF000000u) << "nothing to draw, not even a shadow";

    // One box for a file with two faces the die cannot use; the good faces stay.
    mFiles.mFiles["images/3d/dice.obj"] = std::string(kCubeModel) + "f 1 2 3\nf 1/1 2/2 3/3 4/4\n";
    Do("start_mg_3d");
    ASSERT_EQ(Boxes(), std::vector<std::string>{"This format is not supported, try trianglizing the mesh"});
    EXPECT_EQ(Die().mModel.size(), 12u);
}

// A model file past its size bound is read one byte past the bound, not whole, and refused as a missing one is; a
// file of exactly the bound is read as ever.
TEST_F(Dice, ModelFilePastItsBoundIsReadOnlyToItAndLeftOut) {
    const auto padded = [](size_t size) {
        std::string model = std::string(kCubeModel) + "# ";
        model += std::string(size - model.size() - 1, '-') + "\n";
        return model;
    };
    mFiles.mFiles["images/3d/dice.obj"] = padded(kDiceModelMaxBytes);
    Do("start_mg_3d");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Die().mModel.size(), 12u);

    mFiles.mFiles["images/3d/dice.obj"] = padded(3 * kDiceModelMaxBytes);
    mFiles.mLargestRead = 0;
    Do("start_mg_3d");
    EXPECT_EQ(mFiles.mLargestRead, kDiceModelMaxBytes + 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"The 3d model images/3d/dice.obj grows beyond 4194304 bytes; it is "
                                                "left out"});
    EXPECT_TRUE(Die().mModel.empty());
    EXPECT_TRUE(Die().IsRunning());
    EXPECT_EQ(Screen()->GetPixels()[300 * 800 + 400], 0xFF000000u) << "nothing to draw, not even a shadow";
}

// Corners out of reach (a die bigger than the screen, or numbers written as "nan", "inf" or an exponent that reads
// as 0 where it means more, which would shrink the die) would leave the die invisible, nowhere or a dot, and so
// would texture coordinates that are no numbers or thousands of pictures away: the faces that use them are left out
// with a box naming the file, its line as written and the range, and the others are drawn.
TEST_F(Dice, ModelCornersOutOfReachAreReportedAndTheirFacesLeftOut) {
    const std::string big(31, '9'); // 9.99e30, read as a plain decimal
    const std::string corner = "' is out of reach: the die model's coordinates must be plain numbers from -10 to 10; ";
    const std::string texture =
        "' is out of reach: the die model's texture coordinates must be plain numbers from -1000 to 1000; ";
    const struct {
        std::string mLine;
        std::string mBox; // after the file and line
    } cases[] = {
        {"v 0 " + big + " 0", "the corner 'v 0 " + big + " 0" + corner},
        {"v 0 -" + big + " 0", "the corner 'v 0 -" + big + " 0" + corner},
        {"v 0 " + std::string(400, '9') + " 0", "the corner 'v 0 " + std::string(36, '9') + "..." + corner},
        {"v 0 10.5 0", "the corner 'v 0 10.5 0" + corner},
        {"v 0 1e30 0", "the corner 'v 0 1e30 0" + corner},
        {"v 0 5e-1 0", "the corner 'v 0 5e-1 0" + corner},
        {"v 0 nan 0", "the corner 'v 0 nan 0" + corner},
        {"v 0 -NaN 0", "the corner 'v 0 -NaN 0" + corner},
        {"v 0 inf 0", "the corner 'v 0 inf 0" + corner},
        {"vt nan 0.48", "the texture coordinate 'vt nan 0.48" + texture},
        {"vt 1e8 0.48", "the texture coordinate 'vt 1e8 0.48" + texture},
        {"vt 0.5 1250", "the texture coordinate 'vt 0.5 1250" + texture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mLine);
        const bool isTexture = c.mLine[1] == 't';
        mFiles.mFiles["images/3d/dice.obj"] =
            std::string(kCubeModel) + c.mLine + (isTexture ? "\nf 1/1 2/2 3/5\n" : "\nf 1/1 2/2 9/3\n");
        Do("start_mg_3d");
        const std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "images/3d/dice.obj, line 32: " + c.mBox + "1 faces left out");
        EXPECT_EQ(Die().mModel.size(), 12u);
        EXPECT_NE(Screen()->GetPixels()[300 * 800 + 400], 0xFF000000u) << "the die is still drawn";
    }
    // A whole model written with exponents is left out whole, not drawn as a dot.
    mFiles.mFiles["images/3d/dice.obj"] = "v 1e0 0 0\nv 0 1e0 0\nv 0 0 1e0\nvt 0 0\nf 1/1 2/1 3/1\n";
    Do("start_mg_3d");
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Die().mModel.empty());
    // A corner and a texture coordinate out of reach in one file: a box for each.
    mFiles.mFiles["images/3d/dice.obj"] = std::string(kCubeModel) + "v 0 inf 0\nvt inf 0\nf 1/1 2/2 9/3\n" +
                                          "f 9/1 2/2 3/5\nf 1/1 2/2 3/5\n";
    Do("start_mg_3d");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           "images/3d/dice.obj, line 32: the corner 'v 0 inf 0" + corner + "2 faces left out",
                           "images/3d/dice.obj, line 33: the texture coordinate 'vt inf 0" + texture +
                               "1 faces left out"}));
    EXPECT_EQ(Die().mModel.size(), 12u);
}

// Every line is read number by number, each run of number characters converted as it stands: a comment or a
// number the die does not use after its own numbers, a suffix on a number and an exporter's tiny exponent (read as
// 0) are taken, and so are texture coordinates past the texture's edges (exporters write them for repeated textures;
// the edge is drawn there). Refused, with the faces that use them: a word where a number belongs (also after a lone
// sign, in any place), a run that is no number, an exponent that reads as 0 where it means more, a number the reader
// splits in two, and values out of reach (a texture coordinate beyond a thousand widths).
TEST_F(Dice, ModelLinesTakenAndRefused) {
    const struct {
        const char* mLine;
        bool mTaken;
        float mA, mB, mC; // taken: the corner (scaled by 20), or u and v
    } rows[] = {
        {"v -1.4 -1.4 1.4 # front", true, -28, -28, 28},
        {"v -1.4 -1.4 1.4 1e-07", true, -28, -28, 28},
        {"v -1.4 -1.4e-07 1.4", true, -28, 0, 28},
        {"v 1e-400 1 1", true, 0, 20, 20},
        {"v 1 2 3 nan", true, 20, 40, 60},
        {"v 1.0f 2.0f 3.0f", true, 20, 40, 60},
        {"v nan 0 0", false, 0, 0, 0},
        {"v 0 -inf 0", false, 0, 0, 0},
        {"v 1 2 three", false, 0, 0, 0},
        {"v 0 1.5e0 0", false, 0, 0, 0},
        {"v 0 0 1e30", false, 0, 0, 0},
        {"v 0 0 1e400", false, 0, 0, 0},
        {"v 0 1.2.3 0", false, 0, 0, 0},
        {"v 0 e 0", false, 0, 0, 0},
        {"v 0 0 1.0E-5", false, 0, 0, 0},
        {"v -1.4 -1.4 -inf", false, 0, 0, 0},
        {"v -1.4 -1.4 -nan", false, 0, 0, 0},
        {"v -1.4 -1.4 -inf 1", false, 0, 0, 0},
        {"v -1.4 -1.4 -", true, -28, -28, 0},
        {"vt 0.5 0.48 # top", true, 0.5f, 0.52f, 0},
        {"vt 0.5 0.48 1e9", true, 0.5f, 0.52f, 0},
        {"vt 0.5 -4e-08", true, 0.5f, 1, 0},
        {"vt 1.0000001 0", true, 1, 1, 0},
        {"vt 1.3467 0.48", true, 1.3467f, 0.52f, 0},
        {"vt -0.3467 0.48", true, -0.3467f, 0.52f, 0},
        {"vt 0.3467 1.002", true, 0.3467f, 1 - 1.002f, 0},
        {"vt -1000 1000", true, -1000, -999, 0},
        {"vt nan 0.48", false, 0, 0, 0},
        {"vt 1e8 0.48", false, 0, 0, 0},
        {"vt 0.5 inf", false, 0, 0, 0},
        {"vt 0.5 -inf", false, 0, 0, 0},
        {"vt 1000.5 0.48", false, 0, 0, 0},
        {"vt 0.5 -1001", false, 0, 0, 0},
        {"vt 5e-1 0.5", false, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mLine);
        const bool isTexture = row.mLine[1] == 't';
        mFiles.mFiles["images/3d/dice.obj"] =
            std::string(kCubeModel) + row.mLine + (isTexture ? "\nf 1/1 2/2 3/5\n" : "\nf 1/1 2/2 9/3\n");
        Do("start_mg_3d");
        const std::vector<std::string> boxes = Boxes();
        if (!row.mTaken) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find(StrFormat("line 32: the %s '%s' is out of reach",
                                              isTexture ? "texture coordinate" : "corner", row.mLine)),
                      std::string::npos)
                << boxes[0];
            EXPECT_EQ(Die().mModel.size(), 12u);
            continue;
        }
        EXPECT_EQ(boxes, std::vector<std::string>{});
        ASSERT_EQ(Die().mModel.size(), 13u);
        const DiceTriangle& t = Die().mModel.back();
        if (isTexture) {
            EXPECT_FLOAT_EQ(t.mU[2], row.mA);
            EXPECT_FLOAT_EQ(t.mV[2], row.mB);
        } else {
            EXPECT_FLOAT_EQ(t.mP[2].x, row.mA);
            EXPECT_FLOAT_EQ(t.mP[2].y, row.mB);
            EXPECT_FLOAT_EQ(t.mP[2].z, row.mC);
            EXPECT_EQ(t.mP[2].w, 1);
        }
    }
}

TEST_F(Dice, WithoutTexturesTheDieIsDrawnShadedOnly) {
    mFiles.mPictures.erase("images/3d/dice0.png");
    mFiles.mPictures.erase("images/3d/dice4.gif");
    Do("start_mg_3d");
    EXPECT_EQ(Die().mTexture, nullptr);
    Do("switch_mg_3d_texture 1");
    EXPECT_EQ(Boxes().size(), 1u);
    const uint32_t middle = Screen()->GetPixels()[300 * 800 + 400];
    const uint32_t r = (middle >> 16) & 0xFF, g = (middle >> 8) & 0xFF, b = middle & 0xFF;
    EXPECT_GT(r, 40u);
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
}

TEST_F(Dice, ThrowFromASeedSettlesOnItsRoll) {
    Do("start_mg_3d");
    mQuest->mMessages.clear();
    Do("throw_mg_3d 400 300");
    EXPECT_TRUE(Posted("mg_3d_just_thrown"));
    EXPECT_TRUE(Die().mThrown);
    EXPECT_FALSE(Die().mClickAllowed);
    Step(Die());
    EXPECT_TRUE(Posted("mg_3d_thrown"));
    EXPECT_GT(Die().mPosition.z, 5) << "a script throw first rises";

    int floorHits = 0;
    std::string roll;
    for (int i = 0; i < 5000 && roll.empty(); ++i) {
        Step(Die());
        floorHits += Posted("mg_3d_floor_hit");
        for (const std::string& name : mQuest->mMessages)
            if (name.rfind("mg_3d_roll_", 0) == 0)
                roll = name;
    }
    EXPECT_EQ(roll, "mg_3d_roll_4");
    EXPECT_GT(floorHits, 0);
    EXPECT_FALSE(Die().mThrown);
    EXPECT_EQ(Die().RollOfAngles(), 4);
    // Once: the die rests and says nothing more.
    Step(Die(), 20);
    EXPECT_TRUE(mQuest->mMessages.empty());

    // After a result a release does nothing until the restart.
    mQuest->mMessages.clear();
    Die().MouseUp(400, 300, 0, 1);
    EXPECT_FALSE(Posted("mg_3d_just_thrown"));
    Do("restart_mg_3d");
    Die().MouseUp(400, 300, 0, 1);
    EXPECT_TRUE(Posted("mg_3d_just_thrown"));
}

TEST_F(Dice, ResultTable) {
    Do("start_mg_3d");
    const struct {
        float z, y;
        int roll;
    } rows[] = {
        {0, 0, 5},     {0, 90, 1},     {0, 180, 2},    {0, 270, 6},   {180, 0, 2},  {180, 90, 6},
        {180, 180, 5}, {180, 270, 1},  {90, 33, 4},    {270, 180, 3}, {90.9f, 0, 4}, {-0.5f, 90.5f, 1},
        {45, 0, 0},    {0, 45, 0},     {180, 89.9f, 0}, {360, 0, 0},  {0, -90, 0},
    };
    for (const auto& row : rows) {
        Die().mAngles.z = row.z;
        Die().mAngles.y = row.y;
        EXPECT_EQ(Die().RollOfAngles(), row.roll) << row.z << ", " << row.y;
    }
}

TEST_F(Dice, SettleNudgeFromSetAngles) {
    Do("start_mg_3d");
    MG3D& die = Die();
    const struct {
        float z, y, h, bias;
        float z2, y2;  // after one nudge
    } rows[] = {
        {5, 100, 0, 0, 4.9f, 99.95f},       // towards 0 and 90: 5 / d / 10
        {50, 0, 0, 0, 50.0125f, 0},         // 90 is nearer: z moves up, y is left alone
        {50, 10, 0, 10, 49.99f, 9.95f},     // the bias keeps 0
        {400, 0, 0, 0, 39.9875f, 0},        // brought into range first
        {-50, 0, 0, 0, 309.9875f, 0},   // (-45, 315]: towards 270
        {180.5f, 0.5f, 0, 0, 180, 0},       // a step past the target lands on it
        {180, 90, 0, 0, 180, 90},           // on the targets: nothing moves (no division by a zero distance)
        {170, 80, -10, 0, 180, 90},         // a zero height term: lands on the targets
        {20, 20, 90, 0, 19.9975f, 19.9975f}, // higher up, smaller steps
    };
    for (const auto& row : rows) {
        die.mAngles = {0, row.y, row.z, 0};
        die.mPosition.z = row.h;
        die.mSettleBias = row.bias;
        die.mAngularVelocity = {10, 10, 10, 0};
        die.SettleNudge();
        EXPECT_NEAR(die.mAngles.z, row.z2, 1e-4) << row.z << ", " << row.y;
        EXPECT_NEAR(die.mAngles.y, row.y2, 1e-4) << row.z << ", " << row.y;
        EXPECT_FLOAT_EQ(die.mAngularVelocity.x, 9.8f);
    }

    // A settled die on no listed pair stays thrown and quiet while the nudge turns it onto one.
    die.mAngles = {0, 0, 80, 0};
    die.mPosition = {400, 300, 0, 0};
    die.mVelocity = die.mAngularVelocity = {};
    die.mSettleBias = 0;
    die.mThrown = true;
    Step(die);
    EXPECT_TRUE(die.mThrown);
    EXPECT_TRUE(mQuest->mMessages.count("mg_3d_thrown"));
    EXPECT_EQ(mQuest->mMessages.size(), 1u);
    EXPECT_EQ(StepToRoll(500), "mg_3d_roll_4");
    EXPECT_EQ(die.mAngles.z, 90);
}

TEST_F(Dice, ClicksAndTheirSwitches) {
    Do("start_mg_3d");
    MG3D& die = Die();
    // Skip-click: a release outside the box neither throws nor uses up the skip; the next one inside is swallowed.
    Do("restart_mg_3d_skip_click");
    die.MouseUp(20, 300, 0, 1);
    die.MouseUp(400, 560, 0, 1);
    EXPECT_TRUE(die.mSkipClick);
    die.MouseUp(750, 550, 0, 1);
    EXPECT_FALSE(die.mSkipClick);
    EXPECT_FALSE(die.mThrown);

    // Hidden: not drawn and deaf to the mouse.
    Do("hide_mg_3d");
    die.MouseUp(400, 300, 0, 1);
    EXPECT_FALSE(die.mThrown);
    Do("show_mg_3d");

    // Forbidden clicks leave the script's throw working.
    Do("forbid_mg_3d_click");
    die.MouseUp(400, 300, 0, 1);
    EXPECT_FALSE(die.mThrown);
    Do("throw_mg_3d 400 300");
    EXPECT_TRUE(die.mThrown);
}

TEST_F(Dice, HeldButtonLiftsTheDieAndADragOutOfTheBoxThrowsIt) {
    Do("start_mg_3d");
    MG3D& die = Die();
    mFiles.mButtons[0] = true;
    mQuest->mMouseX = 500;
    mQuest->mMouseY = 250;
    Step(die);
    EXPECT_FLOAT_EQ(die.mPosition.z, 25);
    EXPECT_FLOAT_EQ(die.mVelocity.x, 10);
    EXPECT_FLOAT_EQ(die.mVelocity.y, -5);
    EXPECT_FALSE(die.mThrown);
    Step(die, 30);
    EXPECT_EQ(die.mPosition.z, 400) << "held up to the ceiling";

    // Pulled out of the box while up: thrown as if let go in the middle.
    mQuest->mMouseX = 790;
    Step(die);
    EXPECT_TRUE(Posted("mg_3d_just_thrown"));
    EXPECT_TRUE(die.mThrown);

    // A release is a throw too; the position of the press is only noted.
    Do("restart_mg_3d");
    mFiles.mButtons[0] = false;
    Step(die, 3000);
    die.MouseDown(300, 200, 0, 1);
    EXPECT_EQ(die.mLastX, 300);
    die.MouseUp(300, 200, 0, 1);
    EXPECT_TRUE(die.mThrown);
}

TEST_F(Dice, CoordinatesArePostedWithThreeDigits) {
    Do("start_mg_3d");
    const struct {
        const char* statement;
        const char* x;
        const char* y;
    } rows[] = {
        {"set_mg_3d_coords 5 42", "mg_3d_dice_x=005", "mg_3d_dice_y=042"},
        {"set_mg_3d_coords 123 7", "mg_3d_dice_x=123", "mg_3d_dice_y=007"},
        {"set_mg_3d_coords 7 123", "mg_3d_dice_x=007", "mg_3d_dice_y=123"},
        {"set_mg_3d_coords -5 99", "mg_3d_dice_x=00-5", "mg_3d_dice_y=099"},
        {"set_mg_3d_coords 1000 10", "mg_3d_dice_x=1000", "mg_3d_dice_y=010"},
    };
    for (const auto& row : rows) {
        Do(row.statement);
        mQuest->mMessages.clear();
        Do("get_mg_3d_coords");
        EXPECT_EQ(mQuest->mMessages, (std::set<std::string>{row.x, row.y})) << row.statement;
    }
}

TEST_F(Dice, ParameterCommandsStoreInOrderOrReportTooFewWords) {
    MG3D& die = Die();
    Do("set_mg_3d_persp_light 0.01 0.3");
    Do("set_mg_3d_margins 10 20 30 40 -5 200");
    Do("set_mg_3d_restitutions 0.1 0.2 0.3 0.4");
    Do("set_mg_3d_g 0.5 6");
    Do("set_mg_3d_hacks 0.7 8 9");
    Do("set_mg_3d_randoms 11 12");
    EXPECT_TRUE(Boxes().empty());
    const std::vector<double> stored{die.mPerspective,     die.mLight,           die.mFlightRestitution,
                                     die.mGroundRestitution, die.mFloorRestitution, die.mWallRestitution,
                                     die.mGravity,         die.mSettlePull,      die.mSettleSpeed,
                                     die.mSettleHeight,    die.mSettleBias,      die.mThrowSpeed,
                                     die.mThrowTorque};
    const std::vector<double> given{0.01, 0.3, 0.1, 0.2, 0.3, 0.4, 0.5, 6, 0.7, 8, 9, 11, 12};
    for (size_t i = 0; i < given.size(); ++i)
        EXPECT_DOUBLE_EQ(stored[i], given[i]) << i;
    EXPECT_EQ((std::vector<int>{die.mLeftWall, die.mRightWall, die.mTopWall, die.mBottomWall, die.mFloor,
                                die.mCeiling}),
              (std::vector<int>{10, 20, 30, 40, -5, 200}));

    const std::pair<const char*, const char*> short_[] = {
        {"set_mg_3d_persp_light 1", "Perspective and a light are two doubles, eg. 0.05, 0.1"},
        {"set_mg_3d_margins 1 2 3 4 5", "3D margins are integers: left, right, top, bottom, far and near"},
        {"set_mg_3d_restitutions 1 2 3", "Restitutions are doubles: flying, sliding, floor and wall, eg. 0.98 0.98 0.6 0.8"},
        {"set_mg_3d_g 1", "G are two integers: 'free fall' and 'on the ground' which differs drastically, eg. 0.05, 5.0"},
        {"set_mg_3d_hacks 1 2",
         "Hacks are minimum speed to switch mechanics to a hack mode, minimum height and a probability disballance "
         "constant eg. 0.05, 0.1, 10"},
        {"set_mg_3d_randoms 1", "Randoms are thrown speed and throw torque, eg. 30, 10"},
        {"switch_mg_3d_texture", "'switch_mg_3d_texture' requires number of texture"},
        {"set_mg_3d_coords 1", "Coords are model coordinates"},
        {"throw_mg_3d 1", "'throw_mg_3d' requires two coordinates"},
    };
    for (const auto& [statement, message] : short_) {
        Do(statement);
        EXPECT_EQ(Boxes(), std::vector<std::string>{message}) << statement;
    }
    EXPECT_EQ(die.mPerspective, 0.01);
    EXPECT_EQ(die.mLeftWall, 10);
    EXPECT_EQ(die.mThrowSpeed, 11);
    EXPECT_FALSE(die.mThrown);
}

TEST_F(Dice, GoldenCubeAtTwoAnglesWithItsShadow) {
    Do("start_mg_3d");
    MG3D& die = Die();
    MemoryImage screen;
    ASSERT_TRUE(screen.Create(240, 120));
    std::fill_n(screen.GetPixels(), 240 * 120, 0xFFC8B48Cu);
    screen.MarkPixelsChanged();
    Graphics g(&screen);
    const struct {
        Vector4 angles;
        float x, h;
    } poses[] = {{{30, 0, 0, 0}, 60, 5}, {{-35, 40, 25, 0}, 175, 20}};
    for (const auto& pose : poses) {
        die.mAngles = pose.angles;
        die.mPosition = {pose.x, 60, pose.h, 0};
        die.DrawForScene(&g);
    }
    VellTest::ExpectGoldenImage(screen.GetPixels(), 240, 120,
                                std::string(VELL_TEST_DATA_DIR "/../minigames/golden/dice_cube.png"), "dice_cube",
                                {8, 20, true});
}

} // namespace
} // namespace Vell::Test
