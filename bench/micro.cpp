// Micro-benchmarks, in output pixels per second: the 8bpp decoder, the 4bpp
// decoder and the BMP builder, beside a plain memcpy of the same bytes; and
// the decoder and builder as the tools run them, over a set of sprites of
// the benchmark's sizes (16 to 96 a side, a few up to 255) into one reused
// buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/bmp.h"
#include "formats/sprites.h"
#include "formats/writers.h"
#include "picpair8/decode8.h"
#include "picpair8/picpair8.h"
#include "tools/pixdump4/decode4.h"

namespace {

constexpr uint32_t kSide = 96;

void Memcpy(benchmark::State& state)
{
    std::vector<unsigned char> src(kSide * kSide, 7), dst(kSide * kSide);
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(Memcpy);

void Decode8(benchmark::State& state)
{
    const pixfmt::Picture picture = pixfmt::make_sprite(kSide, kSide, 5);
    pixfmt::PixelFile file(2);
    const uint32_t off = file.append(pixfmt::encode_8bpp(picture));
    DATFILE datf;
    datf.data.assign(file.bytes().begin(), file.bytes().end());
    datf.filelength = file.size();
    for (auto _ : state) {
        IMAGEITEM item;
        uint32_t consumed = 0;
        benchmark::DoNotOptimize(read_dat_image_idx(&item, &consumed, &datf, off, kSide, kSide));
        benchmark::DoNotOptimize(item.data.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(Decode8);

void Decode4(benchmark::State& state)
{
    const pixfmt::Picture picture = pixfmt::make_sprite(kSide, kSide, 5, 16);
    const pixfmt::Bytes encoded = pixfmt::encode_4bpp(picture, true);
    FILE* fp = tmpfile();
    fwrite(encoded.data(), 1, encoded.size(), fp);
    std::vector<unsigned char> buffer(kSide * kSide);
    for (auto _ : state) {
        memset(buffer.data(), 255, buffer.size());
        benchmark::DoNotOptimize(read_dat_image_4bpp_chunk5(buffer.data(), fp, 0, kSide, kSide));
        benchmark::ClobberMemory();
    }
    fclose(fp);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(Decode4);

void BuildBmp(benchmark::State& state)
{
    const pixfmt::Bytes pal = pixfmt::sample_palette();
    const uint32_t width = 95;  // padded rows
    std::vector<unsigned char> pixels(width * kSide, 3);
    BMP_BUFFER image;
    for (auto _ : state) {
        build_bmp_idx(image, int32_t(width), int32_t(kSide), pal.data(), pixels.data(), 0, 1, 2, 4);
        benchmark::DoNotOptimize(image.image.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width * kSide);
}
BENCHMARK(BuildBmp);

// Sprites of the benchmark's sizes, one after another in one pixel file.
struct SpriteSet {
    DATFILE datf;
    std::vector<pixfmt::IndexEntry> entries;
    uint64_t pixels = 0;
};

const SpriteSet& sprite_set()
{
    static const SpriteSet set = [] {
        SpriteSet s;
        pixfmt::SpriteRandom random(2026);
        pixfmt::PixelFile file(2);
        for (uint32_t i = 0; i < 200; ++i) {
            const bool large = random.below(100) < 4;
            const uint32_t w = std::min<uint32_t>(255, large ? 96 + random.below(160) : 16 + random.below(81));
            const uint32_t h = std::min<uint32_t>(255, large ? 96 + random.below(160) : 16 + random.below(81));
            const pixfmt::Picture picture = pixfmt::make_sprite(w, h, i);
            s.entries.push_back({file.append(pixfmt::encode_8bpp(picture)), w, h});
            s.pixels += uint64_t(w) * h;
        }
        s.datf.data.assign(file.bytes().begin(), file.bytes().end());
        s.datf.filelength = file.size();
        return s;
    }();
    return set;
}

void Decode8Sprites(benchmark::State& state)
{
    const SpriteSet& set = sprite_set();
    IMAGEITEM image;
    STRETCH_INDEX stretches;
    stretch_index_init(&stretches, set.datf.data.data(), set.datf.filelength, 64);
    for (auto _ : state) {
        for (const pixfmt::IndexEntry& e : set.entries) {
            uint32_t consumed = 0;
            benchmark::DoNotOptimize(
                decode8_picture(&image, &consumed, &set.datf, e.offset, e.width, e.height, DECODE_INDICES, &stretches,
                                nullptr));
            benchmark::DoNotOptimize(image.data.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(set.pixels));
}
BENCHMARK(Decode8Sprites);

void BuildBmpSprites(benchmark::State& state)
{
    const SpriteSet& set = sprite_set();
    const pixfmt::Bytes pal = pixfmt::sample_palette();
    std::vector<unsigned char> pixels(255 * 255, 3);
    BMP_BUFFER image;
    for (auto _ : state) {
        for (const pixfmt::IndexEntry& e : set.entries) {
            build_bmp_idx(image, int32_t(e.width), int32_t(e.height), pal.data(), pixels.data(), 0, 1, 2, 4);
            benchmark::DoNotOptimize(image.image.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(set.pixels));
}
BENCHMARK(BuildBmpSprites);

// The DAT loader on a file of the benchmark's size (44 MB), from the page cache.
void LoadDat(benchmark::State& state)
{
    const std::string name = "micro_bench_load.dat";
    {
        pixfmt::Bytes bytes(44u << 20);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(i * 7);
        pixfmt::write_file(name, bytes);
    }
    for (auto _ : state) {
        DATFILE datf;
        benchmark::DoNotOptimize(read_datfile_data(&datf, name.c_str()));
        benchmark::DoNotOptimize(datf.data.data());
    }
    remove(name.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(44u << 20));
}
BENCHMARK(LoadDat);

}  // namespace

BENCHMARK_MAIN();
