/*
 * Feeds effect XML to the particle loader and checks the emitters, notes and errors that come
 * back. Many tests take an EmitterSpec, alter the attributes of interest, turn it into text with
 * EffectXml and pass it through the fixture; the XML is spelt out where its exact layout matters.
 * Images come from a recording API, so a sprite or mask exists if SetUp or the test registered its
 * name. A null system means that the load failed and the error text says why. A system that loads
 * may still have left parts of the file out, and those can be asked for as notes.
 */
#include "engine/graphics/ParticleFile.h"
#include "tests/graphics/ParticleTestFiles.h"
#include "tests/graphics/RecordingParticleAPI.h"
#include <gtest/gtest.h>
#include "engine/foundation/PakBuilder.h"
#include "engine/foundation/PakInterface.h"
#include <clocale>
#include <filesystem>
#include <fstream>
#include <random>

using namespace Vell;
using VellTest::EffectXml;
using VellTest::EmitterSpec;
using VellTest::RecordingParticleAPI;

namespace {

class ParticleFileTest : public ::testing::Test {
protected:
    // The strip is four times as wide as it is high, which the frame count test relies on. The
    // default sprite is registered because an emitter tries to load it on construction, before the
    // file's own sprite name is known.
    void SetUp() override {
        mAPI.AddImage("spark.png", 16, 16);
        mAPI.AddImage("strip.png", 64, 16);
        mAPI.AddImage(ParticleEmitter::kDefaultSprite, 32, 32);
    }
    // The error is cleared first, so that text left by an earlier load in the same test cannot
    // satisfy a later check.
    std::unique_ptr<ParticleSystem> Load(const std::string& xml) {
        mError.clear();
        return LoadParticleData(xml.data(), xml.size(), &mAPI, &mError);
    }
    std::unique_ptr<ParticleSystem> LoadOne(const EmitterSpec& spec) { return Load(EffectXml({spec})); }

    RecordingParticleAPI mAPI;
    std::string mError;
};

TEST_F(ParticleFileTest, ReadsEmittersUntilTheFirstNonElementChild) {
    EmitterSpec a, b, c;
    a.mSections["GeneralSettings"]["name"] = "a";
    b.mSections["GeneralSettings"]["name"] = "b";
    c.mSections["GeneralSettings"]["name"] = "c";
    // An unknown element is passed over and the reading goes on, but a comment is a child that is
    // not an element and ends it. Emitter c is therefore never read, although it is well formed.
    std::string xml = "<Effect>" + a.Xml() + "<Other/>" + b.Xml() + "<!-- stop -->" + c.Xml() + "</Effect>";
    auto system = Load(xml);
    ASSERT_TRUE(system);
    ASSERT_EQ(system->GetEmitters().size(), 2u);
    EXPECT_EQ(system->GetEmitters()[0]->mName, "a");
    EXPECT_EQ(system->GetEmitters()[1]->mName, "b");
}

TEST_F(ParticleFileTest, EmitterWithoutAllFourSectionsIsSkipped) {
    EmitterSpec complete, partial;
    // The section names are matched exactly as spelt here, MovingAandDynamic included. Tidying the
    // spelling on one side alone would make the loader skip emitters.
    partial.mSections.erase("MovingAandDynamic");
    auto system = Load(EffectXml({partial, complete}));
    ASSERT_TRUE(system);
    EXPECT_EQ(system->GetEmitters().size(), 1u);
}

TEST_F(ParticleFileTest, ReadsEverySetting) {
    EmitterSpec spec;
    // The spec is used untouched, so the expected numbers below are its defaults and have to
    // change along with them.
    auto system = LoadOne(spec);
    ASSERT_TRUE(system);
    const ParticleEmitter& e = *system->GetEmitters()[0];
    EXPECT_EQ(e.mName, "spark");
    EXPECT_EQ(e.mMaxParticles, 100);
    EXPECT_FLOAT_EQ(e.mTimeForGenerate, 0.5f);
    EXPECT_EQ(e.mNumGenerateParticle, 3);
    EXPECT_FLOAT_EQ(e.mStartSize1, 16.0f);
    EXPECT_FLOAT_EQ(e.mColor1[1], 0.5f);
    EXPECT_FLOAT_EQ(e.mColor2[3], 1.0f);
    EXPECT_FLOAT_EQ(e.mStartAngleMove0, 1.57f);
    EXPECT_FLOAT_EQ(e.mGravityForce, 1.0f);
    EXPECT_EQ(e.mSpriteName, "spark.png");
    ASSERT_TRUE(e.mSprite);
    EXPECT_EQ(e.mSprite->GetWidth(), 16);
    EXPECT_TRUE(e.mEmitting);
    EXPECT_TRUE(e.mGenerateNow);
}

TEST_F(ParticleFileTest, EnumeratedValuesOutsideTheirListKeepTheDefault) {
    struct Case {
        const char* section;
        const char* attribute;
        const char* value;
        // A pointer to member lets one table check different integer fields through the same loop.
        int ParticleEmitter::*field;
        int expected;
    };
    // Values outside the list are paired with accepted ones, so a loader that ignored the
    // attribute would fail too. For instance blendType 3 leaves the default 2, while blendType 1
    // is taken.
    const Case cases[] = {
        {"VisualParams", "partType", "7", &ParticleEmitter::mPartType, 1},
        {"VisualParams", "partType", "2", &ParticleEmitter::mPartType, 2},
        {"VisualParams", "typeResp", "-1", &ParticleEmitter::mTypeResp, 0},
        {"VisualParams", "typeResp", "1", &ParticleEmitter::mTypeResp, 1},
        {"VisualParams", "blendType", "3", &ParticleEmitter::mBlendType, 2},
        {"VisualParams", "blendType", "1", &ParticleEmitter::mBlendType, 1},
        {"MovingAandDynamic", "posType", "2", &ParticleEmitter::mPosType, 1},
        {"MovingAandDynamic", "posType", "0", &ParticleEmitter::mPosType, 0},
    };
    for (const Case& c : cases) {
        EmitterSpec spec;
        spec.mSections[c.section][c.attribute] = c.value;
        auto system = LoadOne(spec);
        ASSERT_TRUE(system);
        EXPECT_EQ(system->GetEmitters()[0].get()->*c.field, c.expected) << c.attribute << "=" << c.value;
    }
}

TEST_F(ParticleFileTest, NumbersReadLikeAtoiAndAtofInEveryLocale) {
    // A decimal-comma locale must not change how the files read; it is tried where the machine has one.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string that the returned
    // pointer refers to.
    std::string saved = previous ? previous : "C";
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        // setlocale returns null for a locale the machine lacks and leaves the current one in
        // place. If none of the names is known, the cases still run in the locale that was set
        // before.
        if (std::setlocale(LC_NUMERIC, name)) break;
    }
    struct Case {
        const char* text;
        float real;
        int integer;
    };
    // Each text is read both as a real and as an integer. "+2.5e1" is 25 as a real, but as an
    // integer it stops at the point and gives 2. "1,5" stops at the comma whatever the locale.
    // Integers beyond the int range saturate at its ends, while the real keeps 1e11.
    const Case cases[] = {
        {"1.5", 1.5f, 1},     {"  -0.25", -0.25f, 0}, {"+2.5e1", 25.0f, 2}, {"3abc", 3.0f, 3},
        {"abc", 0.0f, 0},     {"", 0.0f, 0},          {"1,5", 1.0f, 1},     {"99999999999", 1e11f, 2147483647},
        {"-99999999999", -1e11f, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        EmitterSpec spec;
        spec.mSections["VisualParams"]["posX"] = c.text;
        spec.mSections["VisualParams"]["numAnimFrame"] = c.text;
        auto system = LoadOne(spec);
        ASSERT_TRUE(system);
        EXPECT_FLOAT_EQ(system->GetEmitters()[0]->mPosX, c.real) << c.text;
        EXPECT_EQ(system->GetEmitters()[0]->mNumAnimFrame, c.integer) << c.text;
    }
    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(ParticleFileTest, MissingNumbersReadAsZero) {
    EmitterSpec spec;
    // ReadsEverySetting shows 1.0 and 100 for these two fields when the spec is left alone, so the
    // zeros below cannot be values the spec supplied.
    spec.mSections["VisualParams"]["color2A"] = "";
    spec.mSections["GeneralSettings"]["maxParticles"] = "";
    auto system = LoadOne(spec);
    ASSERT_TRUE(system);
    EXPECT_EQ(system->GetEmitters()[0]->mColor2[3], 0.0f);
    EXPECT_EQ(system->GetEmitters()[0]->mMaxParticles, 0);
}

TEST_F(ParticleFileTest, SpriteSetsFrameCountButTheFileWins) {
    EmitterSpec spec;
    spec.mSections["VisualParams"]["spriteName"] = "strip.png";
    // Loading the 64 x 16 strip sets 64 / 16 = 4 frames. The file's own count has to be applied
    // after the sprite, or the 2 would be lost.
    spec.mSections["VisualParams"]["numAnimFrame"] = "2";
    auto system = LoadOne(spec);
    ASSERT_TRUE(system);
    EXPECT_EQ(system->GetEmitters()[0]->mNumAnimFrame, 2);

    // An emitter built without a file shows the count that the sprite alone gives.
    ParticleEmitter bare(system.get(), &mAPI);
    bare.SetSprite(&mAPI, "strip.png");
    EXPECT_EQ(bare.mNumAnimFrame, 4);
}

TEST_F(ParticleFileTest, MissingSpriteDrawsSquares) {
    EmitterSpec spec;
    spec.mSections["VisualParams"]["spriteName"] = "nowhere.png";
    auto system = LoadOne(spec);
    ASSERT_TRUE(system);
    // When the named sprite cannot be loaded, the part type falls back to 0, and the default
    // sprite from the constructor is not kept in its place.
    EXPECT_EQ(system->GetEmitters()[0]->mPartType, 0);
    EXPECT_FALSE(system->GetEmitters()[0]->mSprite);
    // The constructor tried the default sprite first.
    EXPECT_EQ(mAPI.mLoaded.front(), ParticleEmitter::kDefaultSprite);
}

TEST_F(ParticleFileTest, MaskPointsAreTheNonBlackPixelsAroundTheCentre) {
    // The mask starts as opaque black, so it is colour and not alpha that decides whether a pixel
    // counts.
    std::vector<uint32_t> pixels(6, 0xFF000000u);
    pixels[1 * 3 + 2] = 0xFFFFFFFFu; // column 2, row 1
    mAPI.AddImage("mask.png", 3, 2, pixels);
    EmitterSpec spec;
    spec.mSections["VisualParams"]["respMaskName"] = "mask.png";
    auto system = LoadOne(spec);
    ASSERT_TRUE(system);
    const auto& points = system->GetEmitters()[0]->mMaskPoints;
    ASSERT_EQ(points.size(), 1u);
    // Points are stored relative to the centre, (3 / 2, 2 / 2) = (1, 1) in whole numbers, so
    // column 2, row 1 becomes (1, 0).
    EXPECT_EQ(points[0].mX, 1);
    EXPECT_EQ(points[0].mY, 0);
}

TEST_F(ParticleFileTest, CollisionSizesNeverReadPastThePresentElements) {
    EmitterSpec spec;
    // A size is an upper limit on what is read. The list claims five lines but has two, and the
    // first line claims ten points but has three, so the elements run out first. The second line
    // has two points but size 1, so its second point is dropped.
    spec.mCollisionSize = "5";
    spec.mCollisionBody = "<line size=\"10\"><p x=\"1\" y=\"2\"/><p x=\"3\" y=\"4\"/><p x=\"5\" y=\"6\"/></line>"
                          "<line size=\"1\"><p x=\"7\" y=\"8\"/><p x=\"9\" y=\"9\"/></line>";
    auto system = LoadOne(spec);
    ASSERT_TRUE(system);
    const auto& lines = system->GetEmitters()[0]->mCollisionLines;
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].size(), 3u);
    EXPECT_EQ(lines[1].size(), 1u);
    EXPECT_FLOAT_EQ(lines[0][2].mX, 5.0f);
    EXPECT_FLOAT_EQ(lines[0][2].mRelY, 6.0f);

    // Points keep their offset from the system and have their absolute position worked out again
    // on a move: 100 + 5 = 105 and 200 + 6 = 206. The offset stays as read, otherwise repeated
    // moves would add up.
    system->SetPosition(100, 200);
    EXPECT_FLOAT_EQ(lines[0][2].mX, 105.0f);
    EXPECT_FLOAT_EQ(lines[0][2].mY, 206.0f);
    EXPECT_FLOAT_EQ(lines[0][2].mRelX, 5.0f);
}

TEST_F(ParticleFileTest, CollisionSizeLimitsTheLinesRead) {
    EmitterSpec spec;
    spec.mCollisionSize = "1";
    spec.mCollisionBody = "<line size=\"2\"><p/><p/></line><line size=\"2\"><p/><p/></line>";
    auto system = LoadOne(spec);
    ASSERT_TRUE(system);
    EXPECT_EQ(system->GetEmitters()[0]->mCollisionLines.size(), 1u);
}

// What a file that reads leaves out is told, with the file's line, when asked for; what it reads is read all the
// same. A comment after the last emitter, and a collision list read whole, leave nothing out.
TEST_F(ParticleFileTest, WhatIsLeftOutIsToldWithItsLine) {
    // The fourth section is left off here so that each case can supply its own form of it:
    // complete, misspelt, or with the collision list under test.
    const std::string sections = "<GeneralSettings/><VisualParams spriteName=\"spark.png\"/><MovingAandDynamic/>";
    const struct {
        std::string xml;
        size_t emitters;
        // The line numbers in the expected notes count the newlines in the XML beside them, so
        // moving a newline means changing the note as well.
        ParticleFileNotes notes;
    } cases[] = {
        {"<E>\n<ParticleEmitter>" + sections + "<GravityAndPhisic/></ParticleEmitter>\n<!-- notes -->\n</E>", 1, {}},
        {"<E>\n<ParticleEmitter><GeneralSettings/><VisualParams/><MovingAndDynamic/><GravityAndPhysic/>"
         "</ParticleEmitter>\n</E>",
         0,
         {"the <ParticleEmitter> on line 2 was not read, as it lacks <MovingAandDynamic> and <GravityAndPhisic>"}},
        {"<E>\n<!-- notes -->\n<ParticleEmitter>" + sections + "<GravityAndPhisic/></ParticleEmitter>\n" +
             "<ParticleEmitter>" + sections + "<GravityAndPhisic/></ParticleEmitter>\n</E>",
         0,
         {"the <ParticleEmitter> on line 3 and those after it were not read, as the comment on line 2 ends the "
          "reading"}},
        {"<E><ParticleEmitter>" + sections + "<GravityAndPhisic>\n<collisionlist size=\"1\">\n"
         "<line size=\"2\"><p/><p/></line></collisionlist></GravityAndPhisic></ParticleEmitter></E>",
         1,
         {"<collisionlist> on line 2 was not read, as collision lines go in the first <collisionList>"}},
        {"<E><ParticleEmitter>" + sections + "<GravityAndPhisic>\n<collisionList size=\"2\">\n"
         "<line size=\"2\"><p/><p/></line>\n<floor><p x=\"-100\" y=\"50\"/><p x=\"100\" y=\"50\"/></floor>\n"
         "<line size=\"0\"><p/></line>\n</collisionList></GravityAndPhisic></ParticleEmitter></E>",
         1,
         {"the line <floor> on line 4 was not read, as it has no size",
          "the line <line> on line 5 was not read, as <collisionList> on line 2 has size 2"}},
        {"<E><ParticleEmitter>" + sections + "<GravityAndPhisic>\n<collisionList>\n"
         "<line size=\"2\"><p/><p/></line>\n<line size=\"2\"><p/><p/></line>\n"
         "</collisionList></GravityAndPhisic></ParticleEmitter></E>",
         1,
         {"the line <line> on line 3 and those after it were not read, as <collisionList> on line 2 has no size"}},
        // A misspelt setting reads as one not written.
        {"<E><ParticleEmitter>" + sections +
             "\n<GravityAndPhisic gravityForse=\"40\" windForce=\"1\"/></ParticleEmitter></E>",
         1,
         {"the attribute gravityForse of <GravityAndPhisic> on line 2 was not read, as GravityAndPhisic has no such "
          "setting"}},
    };
    for (const auto& c : cases) {
        ParticleFileNotes notes;
        auto system = LoadParticleData(c.xml.data(), c.xml.size(), &mAPI, &mError, &notes);
        // Leaving something out is not a failure: these cases return a system, even the ones that
        // end with no emitters.
        ASSERT_TRUE(system) << c.xml << ": " << mError;
        EXPECT_EQ(system->GetEmitters().size(), c.emitters) << c.xml;
        // The whole list is compared, so order and exact wording matter, and a note too many fails
        // as surely as one too few.
        EXPECT_EQ(notes, c.notes) << c.xml;
    }
}

TEST_F(ParticleFileTest, BadAndHostileDocumentsGiveAnError) {
    EmitterSpec huge;
    huge.mSections["GeneralSettings"]["maxParticles"] = "1000000";
    EmitterSpec walls;
    walls.mCollisionSize = "1";
    // The line both claims far more points than it holds and holds 300 real ones, so trimming the
    // claimed size to the elements present does not make it acceptable.
    walls.mCollisionBody = "<line size=\"100000\">";
    for (int i = 0; i < 300; ++i) walls.mCollisionBody += "<p/>";
    walls.mCollisionBody += "</line>";
    // Each round added to declarationTrick below leaves an <a> and a <b> open, about 200 levels in
    // the end. The </a> inside the processing instruction is not a closing tag, and a depth count
    // that took it for one would come out too low.
    std::string deep, declarationTrick = "<r>";
    for (int i = 0; i < 5000; ++i) deep += "<a>";
    std::string deepHighBytes;
    // Element names here begin with a byte that is not a letter or with a two-byte UTF-8
    // character, some followed by an attribute. The depth count has to recognise them as opening
    // tags too.
    for (int i = 0; i < 5000; ++i) deepHighBytes += i % 2 ? "<\x7F>" : "<\xC4\x80 x='1'>";
    // Markup that must not hide opening tags from the depth limit.
    for (int i = 0; i < 100; ++i) declarationTrick += "<a><?xml x=\"></a>\"?><!x \"><b>";
    std::vector<EmitterSpec> many(ParticleFileLimits::kMaxEmitters + 1);
    // Five emitters of 50000 particles ask for 250000 together, which aims at the limit on the sum
    // and not at the count of a single emitter.
    std::vector<EmitterSpec> heavy(5);
    for (EmitterSpec& e : heavy) e.mSections["GeneralSettings"]["maxParticles"] = "50000";

    struct Case {
        const char* name;
        std::string xml;
        const char* error; // a word of the expected error text
    };
    // 0xF4 opens a four-byte UTF-8 sequence. Ending the text on it checks that the reader keeps to
    // the given size and does not fetch continuation bytes from beyond it.
    const Case cases[] = {
        {"not xml", "this is not xml", ""},
        {"unclosed", "<Effect><ParticleEmitter>", ""},
        {"empty", "", ""},
        {"lead byte at the end", std::string("<Effect><ParticleEmitter><e\xF4"), ""},
        {"lead bytes in a name", std::string("<Effect><P\xF4\xF4\xF4\xF4\xF4"), ""},
        {"too many particles", EffectXml({huge}), "particles"},
        {"too many collision points", EffectXml({walls}), "collision"},
        {"nested too deep", deep, "nested"},
        {"nested names of high bytes", deepHighBytes, "nested"},
        {"nesting hidden in markup", declarationTrick, "nested"},
        {"too many emitters", EffectXml(many), "emitters"},
        {"too many particles in all", EffectXml(heavy), "particles"},
        {"too large", "<Effect>" + std::string(ParticleFileLimits::kMaxFileBytes, ' ') + "</Effect>", "large"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Load(c.xml)) << c.name;
        EXPECT_FALSE(mError.empty()) << c.name;
        EXPECT_NE(mError.find(c.error), std::string::npos) << c.name << ": " << mError;
    }
}

TEST_F(ParticleFileTest, LoadsFromDiskAndFromArchives) {
    namespace fs = std::filesystem;
    // The random suffix keeps runs that share the temporary folder from touching each other's
    // files.
    const fs::path dir = fs::temp_directory_path() / ("vell_particles_" + std::to_string(std::random_device()()));
    fs::create_directories(dir);
    const std::string xml = EffectXml({EmitterSpec()});
    const std::string onDisk = (dir / "fire.xml").string();
    // The unnamed stream closes at the end of the statement, so the contents are written out
    // before the loader opens the file.
    std::ofstream(onDisk, std::ios::binary) << xml;
    // An archive holding an effect that exists nowhere on disk.
    const std::string packedName = dir.filename().string() + "/effects/smoke.xml";
    // The entry is stored with backslashes and asked for with forward slashes, so the lookup has
    // to treat the two as the same separator.
    std::vector<uint8_t> archive =
        BuildPakArchive({{dir.filename().string() + "\\effects\\smoke.xml", std::vector<uint8_t>(xml.begin(), xml.end())}});
    const std::string pak = (dir / "effects.pak").string();
    std::ofstream(pak, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                               static_cast<std::streamsize>(archive.size()));
    // The archive joins an interface shared by the process. The random folder name inside it keeps
    // its entry from colliding with those of other tests.
    ASSERT_TRUE(FindSharedPakInterface()->RegisterArchive(pak.c_str()));

    for (const std::string& path : {onDisk, packedName}) {
        std::string error;
        auto system = LoadParticleFile(path, &mAPI, &error);
        ASSERT_TRUE(system) << path << ": " << error;
        EXPECT_EQ(system->GetEmitters().size(), 1u);
    }
    std::string error;
    EXPECT_FALSE(LoadParticleFile((dir / "missing.xml").string(), &mAPI, &error));
    EXPECT_FALSE(error.empty());
    std::error_code ec;
    // The form with an error code does not throw, so a file that cannot be deleted yet, such as an
    // archive still held open, does not fail the test.
    fs::remove_all(dir, ec);
}

} // namespace
