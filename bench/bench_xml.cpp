// Reading a large generated configuration-style XML file with our pull reader beside two peers on the same file:
// tinyxml2, which builds the document tree, and libexpat, a streaming reader that, like ours, hands over one element
// at a time with its attributes and the text decoded. Every reader counts elements and attributes first, and the run
// stops when the counts disagree. All run on a warm heap: large blocks stay in the heap instead of going back to the
// system after every document, so no side pays page faults for its buffers and the ratios compare the parsers.
// Without libexpat at configure time its row is left out.
#include "engine/foundation/XMLParser.h"

#include <benchmark/benchmark.h>
#include <tinyxml2.h>
#if defined(VELL_BENCH_EXPAT)
#include <expat.h>
#endif

#include <cstdio>
#include <malloc.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

struct Counts {
    long elements = 0;
    long attributes = 0;
    bool operator==(const Counts&) const = default;
};

class GeneratedFile {
public:
    GeneratedFile() {
        std::random_device rd;
        mPath = (std::filesystem::temp_directory_path() / ("vell_bench_xml_" + std::to_string(rd()) + ".xml")).string();
        std::ofstream out(mPath, std::ios::binary);
        std::mt19937 rng(4357);
        out << "<?xml version=\"1.0\"?>\n<Resources>\n";
        for (int g = 0; g < 4000; ++g) {
            out << "  <Group name=\"group" << g << "\" lazy=\"" << (rng() & 1) << "\">\n";
            for (int i = 0; i < 20; ++i) {
                unsigned n = rng() % 100000;
                out << "    <Image id=\"IMAGE_" << n << "\" path=\"images/scene" << g << "/item" << i
                    << ".png\" alpha=\"images/alpha" << n << ".png\" rows=\"" << (n % 7) << "\"/>\n";
            }
            out << "    <Text>Scene " << g << " opens the door &amp; shows the way to the hidden garden.</Text>\n";
            out << "  </Group>\n";
        }
        out << "</Resources>\n";
        mSize = long(out.tellp());
    }
    ~GeneratedFile() { std::filesystem::remove(mPath); }
    const std::string& Path() const { return mPath; }
    long Size() const { return mSize; }

private:
    std::string mPath;
    long mSize = 0;
};

const GeneratedFile& File() {
    static GeneratedFile file;
    return file;
}

Counts ReadWithVell(const std::string& path) {
    Counts c;
    Vell::XMLParser parser;
    if (!parser.OpenFile(path)) return c;
    Vell::XMLElement e;
    while (parser.ReadNextNode(&e)) {
        if (e.mType != Vell::XMLElement::TYPE_START) continue;
        ++c.elements;
        c.attributes += long(e.mAttributeOrder.size());
    }
    return parser.HasFailed() ? Counts{} : c;
}

void CountTinyElements(const tinyxml2::XMLElement* el, Counts* c) {
    for (; el; el = el->NextSiblingElement()) {
        ++c->elements;
        for (const tinyxml2::XMLAttribute* a = el->FirstAttribute(); a; a = a->Next()) ++c->attributes;
        CountTinyElements(el->FirstChildElement(), c);
    }
}

Counts ReadWithTinyXml2(const std::string& path) {
    Counts c;
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) return c;
    CountTinyElements(doc.FirstChildElement(), &c);
    return c;
}

#if defined(VELL_BENCH_EXPAT)
// The file read in blocks as ours reads it, every element's attributes counted, and the decoded text handed to a
// handler, which ours also produces for every text node.
Counts ReadWithExpat(const std::string& path) {
    Counts c;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return c;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &c);
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char** attributes) {
        Counts* counts = static_cast<Counts*>(data);
        ++counts->elements;
        for (; attributes[0]; attributes += 2) ++counts->attributes;
    });
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char* text, int length) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(length);
    });
    bool ok = true;
    for (bool last = false; ok && !last;) {
        void* buffer = XML_GetBuffer(parser, 1 << 16);
        if (!buffer) {
            ok = false;
            break;
        }
        const size_t got = std::fread(buffer, 1, 1 << 16, in);
        last = got < (1 << 16);
        ok = XML_ParseBuffer(parser, int(got), last) == XML_STATUS_OK;
    }
    XML_ParserFree(parser);
    std::fclose(in);
    return ok ? c : Counts{};
}
#endif

template <Counts (*Read)(const std::string&)>
void BM_ReadXml(benchmark::State& state) {
    const GeneratedFile& file = File();
    Counts vell = ReadWithVell(file.Path()), peer = Read(file.Path());
    if (!(vell == peer) || vell.elements == 0) {
        state.SkipWithError("the readers disagree on the generated file");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(Read(file.Path()));
    state.SetBytesProcessed(int64_t(state.iterations()) * file.Size());
    state.counters["elements"] = double(vell.elements);
}

} // namespace

BENCHMARK(BM_ReadXml<ReadWithVell>)->Name("XMLParser")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXml<ReadWithTinyXml2>)->Name("tinyxml2")->Unit(benchmark::kMillisecond);
#if defined(VELL_BENCH_EXPAT)
BENCHMARK(BM_ReadXml<ReadWithExpat>)->Name("expat")->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char** argv) {
    // Keep freed blocks of any size in the heap and never trim it: the file-sized buffers are reused by both.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
