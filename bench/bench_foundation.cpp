// The file layer, the bit buffer and the profiler bracket, each beside the well-known equivalent where there is one:
// PakGetChar and PakRead against fgetc and fread on the same bytes, Buffer bits against std::vector<bool>.
#include "engine/foundation/Buffer.h"
#include "engine/foundation/PakBuilder.h"
#include "engine/foundation/PakInterface.h"
#include "engine/foundation/PerfTimer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

using namespace Vell;

namespace {

// Times the pak file layer, the bit buffer and the profiler bracket with Google Benchmark. The
// file benchmarks share one lazily built fixture, which writes the same text to disk twice, plain
// and packed, and registers the archive before a reader opens it. Each of them opens, drains and
// closes its file inside the timed loop, so the cost of opening counts too. The character readers
// also add up what they read and compare it with the fixture's total. The buffer benchmarks start
// from an empty container in each iteration, so its growth is part of the measured time.
constexpr size_t kFileSize = 1 << 20;

// One megabyte of text without carriage returns, so both readers see the same characters; on disk, inside an
// archive, and the sum of its bytes to check that every reader delivered them all.
struct Fixture {
    // Must stay declared before the two paths below, whose initialisers are built from it.
    std::filesystem::path mFolder = std::filesystem::temp_directory_path() / "vell_bench_foundation";
    std::string mPlain = (mFolder / "plain.txt").string();
    std::string mArchive = (mFolder / "bench.pak").string();
    long long mSum = 0;
    PakInterface mPak;

    Fixture() {
        std::filesystem::create_directories(mFolder);
        std::vector<uint8_t> text(kFileSize);
        for (size_t i = 0; i < text.size(); ++i) {
            // Every 61st byte is a newline, the rest cycle through the alphabet by position: index
            // 60 gives '\n', index 61 gives 'j' because 61 % 26 is 9.
            text[i] = static_cast<uint8_t>(i % 61 == 60 ? '\n' : 'a' + i % 26);
            mSum += text[i];
        }
        std::ofstream(mPlain, std::ios::binary).write(reinterpret_cast<const char*>(text.data()), kFileSize);
        std::vector<uint8_t> archive = BuildPakArchive({{"data\\text.txt", text, 0}});
        // The temporary stream closes at the end of the statement, so the archive is completely
        // written before it is registered.
        std::ofstream(mArchive, std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
        if (!mPak.RegisterArchive(mArchive.c_str())) throw std::runtime_error("cannot register the bench archive");
    }
    ~Fixture() {
        // The error-code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
};

Fixture& GetFixture() {
    // Built on the first call, which each file benchmark makes before its timed loop, and
    // destroyed at program exit, when the folder is removed.
    static Fixture sFixture;
    return sFixture;
}

void CheckSum(benchmark::State& state, long long sum) {
    if (sum != GetFixture().mSum) state.SkipWithError("the reader lost bytes");
}

void BM_PakGetChar_Archive(benchmark::State& state) {
    Fixture& fixture = GetFixture();
    for (auto _ : state) {
        // Spelled with another case and slash than the stored entry, so the lookup has to bridge
        // both.
        PakFile* file = fixture.mPak.Open("DATA/text.txt", "rb");
        long long sum = 0;
        // The character stays an int so that EOF remains distinct from every byte value.
        for (int c; (c = fixture.mPak.GetChar(file)) != EOF;) sum += c;
        fixture.mPak.Close(file);
        CheckSum(state, sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_PakGetChar_Disk(benchmark::State& state) {
    Fixture& fixture = GetFixture();
    for (auto _ : state) {
        PakFile* file = PakOpen(fixture.mPlain.c_str(), "rb");
        long long sum = 0;
        for (int c; (c = PakGetChar(file)) != EOF;) sum += c;
        PakClose(file);
        CheckSum(state, sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_fgetc(benchmark::State& state) {
    Fixture& fixture = GetFixture();
    for (auto _ : state) {
        FILE* file = std::fopen(fixture.mPlain.c_str(), "rb");
        long long sum = 0;
        for (int c; (c = std::fgetc(file)) != EOF;) sum += c;
        std::fclose(file);
        CheckSum(state, sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_PakRead_Archive(benchmark::State& state) {
    Fixture& fixture = GetFixture();
    // Allocated once, outside the timing. A 4096-byte chunk takes 256 full reads to drain the
    // megabyte.
    std::vector<char> chunk(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        PakFile* file = fixture.mPak.Open("data\\text.txt", "rb");
        while (fixture.mPak.Read(chunk.data(), 1, chunk.size(), file) > 0) benchmark::DoNotOptimize(chunk.data());
        fixture.mPak.Close(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_fread(benchmark::State& state) {
    Fixture& fixture = GetFixture();
    std::vector<char> chunk(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // Items of size 1 make the result a byte count, so a short last chunk would still count as
        // data.
        FILE* file = std::fopen(fixture.mPlain.c_str(), "rb");
        while (std::fread(chunk.data(), 1, chunk.size(), file) > 0) benchmark::DoNotOptimize(chunk.data());
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

constexpr int kFields = 100000;

void BM_Buffer_WriteReadBits(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Buffer buffer;
        for (int i = 0; i < kFields; ++i) buffer.WriteBits(i, bits);
        long long sum = 0;
        for (int i = 0; i < kFields; ++i) sum += buffer.ReadBits(bits, false);
        benchmark::DoNotOptimize(sum);
    }
    // Items are bits, not fields: width 5 gives 500,000 per iteration, which keeps the widths
    // comparable.
    state.SetItemsProcessed(state.iterations() * kFields * bits);
}

void BM_VectorBool_WriteReadBits(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<bool> stream;
        // Stores the low bits of each number, lowest first: at width 5, 37 goes in as 1, 0, 1, 0,
        // 0 and reads back as 5.
        for (int i = 0; i < kFields; ++i)
            for (int b = 0; b < bits; ++b) stream.push_back((i >> b) & 1);
        long long sum = 0;
        // Runs on across all fields without a reset, so reading must use the same width and order
        // as writing.
        size_t at = 0;
        for (int i = 0; i < kFields; ++i) {
            int value = 0;
            for (int b = 0; b < bits; ++b) value |= stream[at++] << b;
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFields * bits);
}

void BM_Buffer_WriteReadInt32(benchmark::State& state) {
    for (auto _ : state) {
        Buffer buffer;
        for (int i = 0; i < kFields; ++i) buffer.WriteInt32(i);
        long long sum = 0;
        for (int i = 0; i < kFields; ++i) sum += buffer.ReadInt32();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kFields * 4);
}

void BM_ProfilerBracket_Idle(benchmark::State& state) {
    for (auto _ : state) {
        PerfScope scope("Bench::Idle");
        benchmark::ClobberMemory();
    }
}

void BM_ProfilerBracket_Profiling(benchmark::State& state) {
    // Starting and ending the profile stay outside the loop, so only the brackets are timed.
    PerfBeginProfile();
    for (auto _ : state) {
        PerfScope scope("Bench::Profiling");
        benchmark::ClobberMemory();
    }
    PerfEndProfile();
}

// The baseline for both bracket benchmarks: the loop and the memory barrier alone.
void BM_EmptyLoop(benchmark::State& state) {
    for (auto _ : state) benchmark::ClobberMemory();
}

} // namespace

BENCHMARK(BM_PakGetChar_Archive);
BENCHMARK(BM_PakGetChar_Disk);
BENCHMARK(BM_fgetc);
BENCHMARK(BM_PakRead_Archive)->Arg(1)->Arg(4096);
BENCHMARK(BM_fread)->Arg(1)->Arg(4096);
BENCHMARK(BM_Buffer_WriteReadBits)->Arg(1)->Arg(5)->Arg(16);
BENCHMARK(BM_VectorBool_WriteReadBits)->Arg(1)->Arg(5)->Arg(16);
BENCHMARK(BM_Buffer_WriteReadInt32);
BENCHMARK(BM_EmptyLoop);
BENCHMARK(BM_ProfilerBracket_Idle);
BENCHMARK(BM_ProfilerBracket_Profiling);

BENCHMARK_MAIN();
