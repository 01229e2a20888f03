// Micro-benchmarks, in output pixels per second: the 8bpp decoder, the 4bpp
// decoder and the BMP builder, beside a plain memcpy of the same bytes; and
// the decoder and builder as the tools run them, over a set of sprites of
// the benchmark's sizes (16 to 96 a side, a few up to 255) into one reused
// buffer; the DAT loader; in unpacked bytes per second the RNC unpacker and
// packer, in memory.
// Then the benchmark's 20,000 sprites as PNG files: encoding alone (pictures
// per second, bytes against the same pictures as 8-bit BMP files), and
// encoding with writing each file, beside the I/O floor of creating the same
// number of files with the BMP files' sizes. The file benchmarks write into
// micro_bench_files/ in the current folder.
// Then contact sheets of the same sprites: each PNG compression and row
// filter on a part of them, and all 20,000 on one thread and on as many as
// the machine has; sheets red-green-blue (the sprites draw every palette
// entry) and indexed (the same sprites drawing 250 entries, which leaves
// room for the sheet's own colours); and the gallery page of 20,000 entries.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/bmp.h"
#include "rnc/codec.h"
#include "formats/png_write.h"
#include "testdata/sprites.h"
#include "testdata/builders.h"
#include "picpair8/decode8.h"
#include "picpair8/picpair8.h"
#include "tools/pixdump/preview/gallery.h"
#include "tools/pixdump/preview/sheets.h"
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
    datf.filelength = file.length();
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
        pixfmt::PixelFile file(2);
        const std::vector<pixfmt::SpriteSize> sizes = pixfmt::bench_sprite_sizes(200, false);
        for (uint32_t i = 0; i < sizes.size(); ++i) {
            const uint32_t w = sizes[i].width, h = sizes[i].height;
            const pixfmt::Picture picture = pixfmt::make_sprite(w, h, i);
            s.entries.push_back({file.append(pixfmt::encode_8bpp(picture)), w, h});
            s.pixels += uint64_t(w) * h;
        }
        s.datf.data.assign(file.bytes().begin(), file.bytes().end());
        s.datf.filelength = file.length();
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

constexpr uint32_t kSprites = 20000;
const char* const kFileFolder = "micro_bench_files";

pixfmt::Rgb256 png_palette()
{
    const pixfmt::Bytes pal = pixfmt::sample_palette();
    pixfmt::Rgb256 rgb{};
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>(pal[i] * 4);
    return rgb;
}

size_t bmp_size(const pixfmt::Picture& p)
{
    return 1078 + size_t(p.height) * ((p.width + 3) / 4 * 4);
}

std::string file_name(uint32_t k, const char* extension)
{
    char name[40];
    snprintf(name, sizeof name, "%s/pic%05u.%s", kFileFolder, k, extension);
    return name;
}

// Written at once and unbuffered, as the tools write their files.
void write_whole(const std::string& name, const unsigned char* bytes, size_t size)
{
    FILE* fp = fopen(name.c_str(), "wb");
    if (fp == nullptr)
        return;
    setvbuf(fp, nullptr, _IONBF, 0);
    fwrite(bytes, 1, size, fp);
    fclose(fp);
}

void remove_files(uint32_t count, const char* extension)
{
    for (uint32_t k = 0; k < count; ++k)
        remove(file_name(k, extension).c_str());
}

// Each run starts in an empty folder; the removal is not timed.
void remove_files_untimed(benchmark::State& state, uint32_t count, const char* extension)
{
    state.PauseTiming();
    remove_files(count, extension);
    state.ResumeTiming();
}

void EncodePng(benchmark::State& state, const std::vector<pixfmt::Picture>& sprites, int compression)
{
    const pixfmt::Rgb256 palette = png_palette();
    std::vector<unsigned char> png;
    size_t png_bytes = 0;
    size_t bmp_bytes = 0;
    for (auto _ : state) {
        png_bytes = bmp_bytes = 0;
        for (const pixfmt::Picture& p : sprites) {
            if (pixfmt::write_indexed_png(png, p.width, p.height, p.index.data(), palette, 0, compression) != pixfmt::PngWriteResult::Ok)
                state.SkipWithError("the PNG writer failed");
            png_bytes += png.size();
            bmp_bytes += bmp_size(p);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sprites.size()));
    state.counters["png_MB"] = double(png_bytes) / 1e6;
    state.counters["bmp_MB"] = double(bmp_bytes) / 1e6;
    state.counters["png/bmp"] = double(png_bytes) / double(bmp_bytes);
}

void WritePngFiles(benchmark::State& state, const std::vector<pixfmt::Picture>& sprites, int compression)
{
    const pixfmt::Rgb256 palette = png_palette();
    std::vector<unsigned char> png;
    for (auto _ : state) {
        remove_files_untimed(state, uint32_t(sprites.size()), "png");
        for (uint32_t k = 0; k < sprites.size(); ++k) {
            const pixfmt::Picture& p = sprites[k];
            pixfmt::write_indexed_png(png, p.width, p.height, p.index.data(), palette, 0, compression);
            write_whole(file_name(k, "png"), png.data(), png.size());
        }
    }
    remove_files(uint32_t(sprites.size()), "png");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sprites.size()));
}

void WriteBmpFiles(benchmark::State& state, const std::vector<pixfmt::Picture>& sprites)
{
    const pixfmt::Bytes pal = pixfmt::sample_palette();
    BMP_BUFFER bmp;
    for (auto _ : state) {
        remove_files_untimed(state, uint32_t(sprites.size()), "bmp");
        for (uint32_t k = 0; k < sprites.size(); ++k) {
            const pixfmt::Picture& p = sprites[k];
            build_bmp_idx(bmp, int32_t(p.width), int32_t(p.height), pal.data(), p.index.data(), 0, 1, 2, 4);
            write_whole(file_name(k, "bmp"), bmp.image.data(), bmp.image.size());
        }
    }
    remove_files(uint32_t(sprites.size()), "bmp");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sprites.size()));
}

// The I/O floor: the same number of files, each with its BMP file's size.
void CreateFiles(benchmark::State& state, const std::vector<pixfmt::Picture>& sprites)
{
    std::vector<unsigned char> zeros(1078 + 256 * 255, 0);
    for (auto _ : state) {
        remove_files_untimed(state, uint32_t(sprites.size()), "bmp");
        for (uint32_t k = 0; k < sprites.size(); ++k)
            write_whole(file_name(k, "bmp"), zeros.data(), bmp_size(sprites[k]));
    }
    remove_files(uint32_t(sprites.size()), "bmp");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sprites.size()));
}

// 4 MiB of an 8bpp sprite DAT file.
pixfmt::Bytes sprite_dat()
{
    pixfmt::PixelFile dat(1);
    for (uint32_t i = 0; dat.length() < (4u << 20); ++i)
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

// The same 4 MiB packed as 1,024 files of 4 KiB: the match finder's tables
// are sized by the input, so small files pack at about the rate of a large one.
void RncPackSmallFiles(benchmark::State& state)
{
    const pixfmt::Bytes dat = sprite_dat();
    constexpr size_t kFile = 4096;
    std::vector<unsigned char> packed;
    for (auto _ : state) {
        for (size_t at = 0; at + kFile <= dat.size(); at += kFile)
            benchmark::DoNotOptimize(rnc_pack(dat.data() + at, kFile, int(state.range(0)), &packed));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dat.size() / kFile * kFile));
}
BENCHMARK(RncPackSmallFiles)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// 4 MiB of shaded pictures with two random bits on every drawn pixel, as
// bench/rnc_bench.sh makes: short matches and many literal runs.
pixfmt::Bytes noisy_pictures()
{
    pixfmt::SpriteRandom random(2027);
    pixfmt::Bytes b;
    while (b.size() < (4u << 20)) {
        const unsigned w = 16 + random.below(80), h = 16 + random.below(80), base = random.below(200);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                b.push_back(x < 3 || x + 4 > w ? 0
                                               : static_cast<unsigned char>(base + (x + y) / 6 + (random.next() & 3)));
    }
    b.resize(4u << 20);
    return b;
}

// What `desquish --pack` runs: the packer and its own check (method 1
// chunk by chunk on threads). Arguments: the method; 0 sprites, 1 noisy
// pictures.
void RncPackChecked(benchmark::State& state)
{
    const pixfmt::Bytes data = state.range(1) == 0 ? sprite_dat() : noisy_pictures();
    std::vector<unsigned char> packed;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rnc_pack_checked(data.data(), data.size(), int(state.range(0)), &packed));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(RncPackChecked)->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);

// The same as 1,024 files of 4 KiB: one chunk each, on one thread.
void RncPackCheckedSmallFiles(benchmark::State& state)
{
    const pixfmt::Bytes dat = sprite_dat();
    constexpr size_t kFile = 4096;
    std::vector<unsigned char> packed;
    for (auto _ : state) {
        for (size_t at = 0; at + kFile <= dat.size(); at += kFile)
            benchmark::DoNotOptimize(rnc_pack_checked(dat.data() + at, kFile, int(state.range(0)), &packed));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dat.size() / kFile * kFile));
}
BENCHMARK(RncPackCheckedSmallFiles)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The CRC of 4 MiB summed in one pass, against pieces of 64 KiB combined.
void RncCrc(benchmark::State& state)
{
    const pixfmt::Bytes dat = sprite_dat();
    const size_t piece = state.range(0) == 0 ? dat.size() : size_t{1} << 16;
    for (auto _ : state) {
        uint16_t crc = 0;
        for (size_t at = 0; at < dat.size(); at += piece)
            crc = rnc_crc16_combine(crc, rnc_crc16(dat.data() + at, std::min(piece, dat.size() - at)),
                                    std::min(piece, dat.size() - at));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dat.size()));
}
BENCHMARK(RncCrc)->Arg(0)->Arg(1);

// The sprites as a sheet's cells: indices and the decoders' alpha (255
// transparent); `fold` maps the indices into 1 to 250.
struct SheetInput {
    std::vector<preview::SheetCellInfo> cells;
    std::vector<std::vector<unsigned char>> index, alpha;
    std::vector<preview::SheetPicture> pictures;
};

SheetInput sheet_input(const std::vector<pixfmt::Picture>& sprites, size_t count, bool fold)
{
    SheetInput in;
    count = std::min(count, sprites.size());
    in.index.resize(count);
    in.alpha.resize(count);
    for (size_t k = 0; k < count; ++k) {
        const pixfmt::Picture& p = sprites[k];
        in.index[k] = p.index;
        if (fold)
            for (unsigned char& i : in.index[k])
                i = static_cast<unsigned char>(i % 250 + 1);
        for (unsigned char o : p.opaque)
            in.alpha[k].push_back(o ? 0 : 255);
        preview::SheetCellInfo cell;
        cell.number = uint32_t(k);
        cell.width = p.width;
        cell.height = p.height;
        in.cells.push_back(cell);
    }
    for (size_t k = 0; k < count; ++k)
        in.pictures.push_back({sprites[k].width, sprites[k].height, in.index[k].data(), in.alpha[k].data()});
    return in;
}

void WriteSheets(benchmark::State& state, const SheetInput& in, unsigned threads, preview::SheetEncoding encoding)
{
    preview::SheetLayout layout;
    if (preview::plan_sheets(in.cells, preview::SheetOptions(), &layout) != preview::SheetLayoutResult::Ok) {
        state.SkipWithError("no layout");
        return;
    }
    uint64_t pixels = 0;
    for (const preview::SheetBounds& sheet : layout.sheets)
        pixels += uint64_t(sheet.width) * sheet.height;
    const pixfmt::Rgb256 palette = png_palette();
    std::vector<std::vector<unsigned char>> pngs;
    size_t bytes = 0;
    for (auto _ : state) {
        if (preview::write_sheets_to_memory(layout, in.cells, in.pictures, palette, false, threads, &pngs, nullptr,
                                            encoding) != preview::SheetWriteResult::Ok)
            state.SkipWithError("the sheet writer failed");
        bytes = 0;
        for (const std::vector<unsigned char>& png : pngs)
            bytes += png.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.cells.size()));
    state.counters["sheets"] = double(layout.sheets.size());
    state.counters["sheet_Mpixels"] = double(pixels) / 1e6;
    state.counters["png_MB"] = double(bytes) / 1e6;
    state.counters["ns/pixel"] = benchmark::Counter(double(pixels) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
}

void BuildGallery(benchmark::State& state, size_t count)
{
    std::vector<preview::GalleryEntry> entries;
    for (size_t k = 0; k < count; ++k) {
        preview::GalleryEntry e;
        e.number = uint32_t(k);
        char name[32];
        snprintf(name, sizeof name, "pic%05zu.png", k);
        e.file = name;
        e.width = 16 + k % 80;
        e.height = 16 + k * 7 % 80;
        e.offset = int64_t(k * 2300);
        e.status = k % 97 == 5 ? "leak" : "ok";
        entries.push_back(e);
    }
    std::string page;
    for (auto _ : state) {
        preview::build_gallery_page(entries, "bench8", "pixdump.json", &page);
        benchmark::DoNotOptimize(page.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
    state.counters["page_MB"] = double(page.size()) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Picture i of the benchmark's pairs is the sprite of size i and seed i.
    std::vector<pixfmt::Picture> sprites;
    const std::vector<pixfmt::SpriteSize> sizes = pixfmt::bench_sprite_sizes(kSprites, false);
    for (uint32_t i = 0; i < sizes.size(); ++i)
        sprites.push_back(pixfmt::make_sprite(sizes[i].width, sizes[i].height, i));
    mkdir(kFileFolder, 0755);

    benchmark::RegisterBenchmark("EncodePng/stored", EncodePng, sprites, pixfmt::PNG_STORED)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("EncodePng/runs", EncodePng, sprites, pixfmt::PNG_RUNS)
        ->Unit(benchmark::kMillisecond);
    for (auto* b : {benchmark::RegisterBenchmark("Files/floor", CreateFiles, sprites),
                    benchmark::RegisterBenchmark("Files/bmp", WriteBmpFiles, sprites),
                    benchmark::RegisterBenchmark("Files/png_stored", WritePngFiles, sprites, pixfmt::PNG_STORED),
                    benchmark::RegisterBenchmark("Files/png_runs", WritePngFiles, sprites, pixfmt::PNG_RUNS)})
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    // Compressions and filters on the first 3,000 sprites, one thread.
    static const char* const compression_names[] = {"stored", "runs", "matches"};
    static const char* const filter_names[] = {"none", "sub", "up", "sub_up"};
    static const SheetInput rgb_part = sheet_input(sprites, 3000, false);
    static const SheetInput indexed_part = sheet_input(sprites, 3000, true);
    for (const SheetInput* in : {&indexed_part, &rgb_part})
        for (int compression : {pixfmt::PNG_RUNS, pixfmt::PNG_MATCHES})
            for (int filter : {pixfmt::PNG_FILTER_ROWS_NONE, pixfmt::PNG_FILTER_ROWS_SUB, pixfmt::PNG_FILTER_ROWS_UP}) {
                preview::SheetEncoding encoding;
                encoding.compression = compression;
                encoding.filter = filter;
                const std::string name = std::string("SheetEncoding/") + (in == &rgb_part ? "rgb/" : "indexed/") +
                                         compression_names[compression] + "/" + filter_names[filter];
                benchmark::RegisterBenchmark(name.c_str(), WriteSheets, *in, 1u, encoding)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
    // All 20,000 with the default encoding, on one thread and on all.
    static const SheetInput rgb_all = sheet_input(sprites, kSprites, false);
    static const SheetInput indexed_all = sheet_input(sprites, kSprites, true);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (const SheetInput* in : {&indexed_all, &rgb_all})
        for (unsigned threads : {1u, cores}) {
            const std::string name = std::string("Sheets20000/") + (in == &rgb_all ? "rgb" : "indexed") +
                                     "/threads:" + std::to_string(threads);
            benchmark::RegisterBenchmark(name.c_str(), WriteSheets, *in, threads, preview::SheetEncoding())
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
        }
    benchmark::RegisterBenchmark("GalleryPage/20000", BuildGallery, size_t(kSprites))->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove(kFileFolder);
    return 0;
}
