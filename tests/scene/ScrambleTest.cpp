/*
 * Checks the byte scrambling of shipped text files and the readers that accept a scrambled twin in
 * place of the plain file. ScrambleBytes works in place and undoes itself, so the tests use it to
 * make twins as well. The path goes from a plain name through ScrambledTwinName and
 * ReadPlainOrTwin to bytes in memory, which XMLParser and ResourceManager then parse without a
 * plain copy being written to disk.
 */
#include "game/scene/Scramble.h"

#include "engine/foundation/Buffer.h"
#include "engine/foundation/ResourceManager.h"
#include "engine/foundation/StandaloneResourceHost.h"
#include "engine/foundation/XMLParser.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace Vell;
using VellTest::Bytes;

// Fixed output bytes pin the scheme itself. The round-trip test below would still pass if the key
// or step changed, but twins made earlier would no longer read.
TEST(Scramble, KnownBytesAndOneByteFile) {
    std::vector<uint8_t> data = Bytes("ABCDE");
    ScrambleBytes(data);
    EXPECT_EQ(data, (std::vector<uint8_t>{0xB8, 0x26, 0x63, 0xEB, 0xB0}));
    // A one-byte file meets the running byte's first value and byte 1 of the key.
    std::vector<uint8_t> one{0x00};
    ScrambleBytes(one);
    EXPECT_EQ(one[0], kScrambleStep ^ kScrambleKey[1]);
}

TEST(Scramble, IsItsOwnInverseOverLongInputs) {
    std::vector<uint8_t> plain(1000);
    // The pattern wraps at 256 and, as 7 is odd, runs through every byte value in the first 256
    // positions.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7 + 3);
    std::vector<uint8_t> data = plain;
    ScrambleBytes(data);
    // Without this check a ScrambleBytes that did nothing would pass the round trip.
    EXPECT_NE(data, plain);
    ScrambleBytes(data);
    EXPECT_EQ(data, plain);

    Buffer buffer;
    std::vector<uint8_t> twin = plain;
    ScrambleBytes(twin);
    buffer.SetData(twin.data(), static_cast<int>(twin.size()));
    DescrambleBuffer(buffer);
    // The size must hold before the next line reads 1000 bytes through a raw pointer.
    ASSERT_EQ(buffer.GetByteSize(), 1000);
    EXPECT_EQ(std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + 1000), plain);
}

// The last letter of the extension becomes x in the case of the name, so .XML gives .XMX. The
// extension must match in full: a bare "xml" and ".xmlx" have no twin, which is reported as an
// empty name.
TEST(Scramble, TwinNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"properties/config.xml", "properties/config.xmx"}, {"scene/main.scr", "scene/main.scx"},
        {"PROPERTIES/LOCAL.XML", "PROPERTIES/LOCAL.XMX"},   {"images/a.png", ""},
        {"xml", ""},                                        {"a.xmlx", ""},
    };
    for (const auto& [plain, twin] : cases) EXPECT_EQ(ScrambledTwinName(plain), twin) << plain;
}

TEST(Scramble, ReadsTwinsFromDiskAndArchiveAndLeavesNoPlainCopy) {
    VellTest::ScratchFolder folder;
    std::vector<uint8_t> twin = Bytes("<Common><Entry>start</Entry></Common>");
    // The copy has to be taken before the next line scrambles the bytes in place.
    const std::vector<uint8_t> plain = twin;
    ScrambleBytes(twin);
    folder.Write("properties/config.xmx", twin);
    const std::string prefix = folder.Pack({{"scenes/intro.scx", twin}});
    // Pack returns an empty prefix when the archive cannot be registered; going on would make the
    // archive read below fail for the wrong reason.
    ASSERT_FALSE(prefix.empty());

    std::vector<uint8_t> out;
    std::string used;
    // The caller asks for the plain name, and the last argument reports which file really supplied
    // the bytes, here the twin.
    ASSERT_TRUE(ReadPlainOrTwin(folder.Path("properties/config.xml"), out, nullptr, &used));
    EXPECT_EQ(out, plain);
    EXPECT_EQ(used, folder.Path("properties/config.xmx"));
    EXPECT_FALSE(folder.Exists("properties/config.xml"));

    ASSERT_TRUE(ReadPlainOrTwin(prefix + "scenes/intro.scr", out));
    EXPECT_EQ(out, plain);

    // The plain file wins over its twin.
    folder.Write("properties/config.xml", "<plain/>");
    ASSERT_TRUE(ReadPlainOrTwin(folder.Path("properties/config.xml"), out, nullptr, &used));
    EXPECT_EQ(out, Bytes("<plain/>"));

    // A missing twin is a failure, never an empty file.
    out = plain;
    // The output still holds the earlier text at this point, so finding it empty afterwards proves
    // that a failed read clears it.
    EXPECT_FALSE(ReadPlainOrTwin(folder.Path("properties/local.xml"), out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(ReadDescrambledFile(folder.Path("nothing.scx"), out));
}

// The reader gives the same nodes from memory as from the file, byte-order marks included.
TEST(Scramble, UnscrambledBytesParseFromMemoryAsFromFile) {
    VellTest::ScratchFolder folder;
    // Nodes are flattened to type, section and value, and a parse failure is added as a last
    // entry. Broken input such as "<a><b>" is thus compared by its error text as well as by the
    // nodes read before it.
    auto nodes = [](XMLParser& parser) {
        std::vector<std::string> seen;
        XMLElement e;
        while (parser.ReadNextNode(&e)) seen.push_back(std::to_string(e.mType) + ":" + e.mSection + ":" + e.mValue);
        if (parser.HasFailed()) seen.push_back("failed: " + parser.GetErrorText());
        return seen;
    };
    for (const std::string& text : {std::string("<Common><Entry>start</Entry><x a=\"1\"/></Common>"),
                                   std::string("\xEF\xBB\xBF<a>\xC3\xA9</a>"), std::string("<a><b>"),
                                   std::string("")}) {
        XMLParser fromFile, fromMemory;
        ASSERT_TRUE(fromFile.OpenFile(folder.Write("f.xml", text)));
        ASSERT_TRUE(fromMemory.OpenBuffer("f.xml", Bytes(text)));
        const auto expected = nodes(fromFile);
        EXPECT_EQ(nodes(fromMemory), expected) << text;
        // Two empty lists would compare equal, so text that is not empty must also give at least
        // one entry. Empty text is let off, as it may give none.
        if (!text.empty()) {
            EXPECT_FALSE(expected.empty());
        }
    }
}

// The resource manifest may ship as a twin too; its plain text never reaches the disk.
TEST(Scramble, ManifestTwinParsesFromMemory) {
    VellTest::ScratchFolder folder;
    std::vector<uint8_t> twin =
        Bytes("<?xml version=\"1.0\"?>\n<ResourceManifest><Resources id=\"Common\"><Image path=\"img/a.png\" id=\"A\"/>"
              "</Resources></ResourceManifest>\n");
    ScrambleBytes(twin);
    folder.Write("properties/resources.xmx", twin);
    std::vector<uint8_t> plain;
    std::string used;
    ASSERT_TRUE(ReadPlainOrTwin(folder.Path("properties/resources.xml"), plain, nullptr, &used));
    StandaloneResourceHost host;
    ResourceManager manager(&host);
    // The bytes are moved into the parser, so plain must not be read after this call; the name
    // passed along is that of the twin.
    ASSERT_TRUE(manager.ParseResourcesBuffer(used, std::move(plain))) << manager.GetErrorText();
    EXPECT_EQ(manager.GetImageMap().count("A"), 1u);
    EXPECT_FALSE(folder.Exists("properties/resources.xml"));

    // This manifest has neither the ResourceManifest root nor an id on its Image. The parse must
    // return false and leave an error text, and a separate manager keeps it apart from the
    // resources loaded above.
    ResourceManager broken(&host);
    EXPECT_FALSE(broken.ParseResourcesBuffer("x.xmx", Bytes("<Resources id=\"C\"><Image path=\"a\"/></Resources>")));
    EXPECT_FALSE(broken.GetErrorText().empty());
}
