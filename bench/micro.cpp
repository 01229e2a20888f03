// Micro-benchmarks, in output pixels per second: the 8bpp decoder, the 4bpp
// decoder and the BMP builder, beside a plain memcpy of the same bytes; and
// in unpacked bytes per second the RNC unpacker and packer, in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/bmp.h"
#include "common/rnc_codec.h"
#include "formats/sprites.h"
#include "formats/writers.h"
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

// 4 MiB of an 8bpp sprite DAT file.
pixfmt::Bytes sprite_dat()
{
    pixfmt::PixelFile dat(1);
    for (uint32_t i = 0; dat.size() < (4u << 20); ++i)
        dat.append(pixfmt::encode_8bpp(pixfmt::make_sprite(16 + i * 37 % 80, 16 + i * 53 % 80, i)));
    return dat.bytes();
}

void RncUnpack(benchmark::State& state)
{
    const pixfmt::Bytes dat = sprite_dat();
    std::vector<unsigned char> packed, out(dat.size());
    rnc_pack(dat.data(), dat.size(), int(state.range(0)), &packed);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rnc_unpack_to(packed.data(), packed.size(), out.data(), out.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dat.size()));
}
BENCHMARK(RncUnpack)->Arg(1)->Arg(2);

void RncPack(benchmark::State& state)
{
    const pixfmt::Bytes dat = sprite_dat();
    std::vector<unsigned char> packed;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rnc_pack(dat.data(), dat.size(), int(state.range(0)), &packed));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dat.size()));
}
BENCHMARK(RncPack)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
