// The PNG side of the independent-reader check, in two modes:
//   png_kinds write <folder>   writes one PNG file of every kind we write
//                              (indexed with and without transparency, the
//                              1-bit mask; odd widths, 1 x 1, 255 x 255; and
//                              row by row: indexed, red-green-blue and with
//                              alpha, under every row filter) and
//                              expected.json, what each must hold, for
//                              readers that are not ours to check
//   png_kinds read <folder>    reads every file that <folder>/expected.txt
//                              lists (written by another program's writer)
//                              with our readers and compares the result code
//                              and the picture with what it lists
// Built for Windows as well, so that the same checks run under Wine.
// Exit codes: 0 all agree, 1 a difference or a file that cannot be opened,
// 77 (read) no expected.txt: its writer was not available.
#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#endif

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/bmp_read.h"
#include "formats/png_read.h"
#include "formats/png_write.h"
#include "testdata/sprites.h"
#include "testdata/builders.h"

namespace {

using pixfmt::Bytes;

// The result is ignored, so a folder that already exists is fine. Parent folders are not created;
// if the folder cannot be made, opening expected.json fails next and ends the run with code 1.
void make_dir(const std::string& path)
{
#ifdef _WIN32
    _mkdir(path.c_str());
#else
    mkdir(path.c_str(), 0755);
#endif
}

// The comma goes before each value but the first, so {1, 2, 3} becomes [1,2,3] and a count of zero
// gives a valid empty list.
void json_list(FILE* out, const unsigned char* values, size_t count)
{
    fputc('[', out);
    for (size_t i = 0; i < count; ++i)
        fprintf(out, i == 0 ? "%d" : ",%d", values[i]);
    fputc(']', out);
}

// The row writer's files: each colour type under each filter, both
// compressions, with rows alike (which filters turn into zeros) and rows
// that differ; entries listed after the whole-picture writer's.
// ,"palette":[...],"transparent":<index or null>
void json_palette(FILE* out, const pixfmt::Rgb256& palette, int transparent)
{
    // The text starts with a comma, so the caller must already have written at least one key of an
    // open object.
    fprintf(out, ",\"palette\":");
    json_list(out, palette.data(), palette.size());
    if (transparent >= 0)
        fprintf(out, ",\"transparent\":%d", transparent);
    else
        fprintf(out, ",\"transparent\":null");
}

// Adds its entries to the array that write_kinds has begun. Each entry starts with a comma, so the
// array must not be empty when this is called. On failure it returns 1 and leaves the file open,
// since the caller owns and closes it.
int write_row_kinds(const std::string& dir, const pixfmt::Rgb256& palette, FILE* out)
{
    struct RowKind {
        uint32_t width, height;
        int colour;
        int filter;
        int compression;
        int transparent;
    };
    // The file name is built from colour, size and filter but not from compression, so two kinds
    // that differ in compression alone would overwrite each other.
    const RowKind kinds[] = {
        {13, 9, pixfmt::PNG_COLOUR_INDEXED, pixfmt::PNG_FILTER_ROWS_UP, pixfmt::PNG_MATCHES, 3},
        {13, 9, pixfmt::PNG_COLOUR_INDEXED, pixfmt::PNG_FILTER_ROWS_SUB_UP, pixfmt::PNG_RUNS,
         pixfmt::kNoTransparentIndex},
        {11, 7, pixfmt::PNG_COLOUR_RGB, pixfmt::PNG_FILTER_ROWS_NONE, pixfmt::PNG_MATCHES, pixfmt::kNoTransparentIndex},
        {11, 7, pixfmt::PNG_COLOUR_RGB, pixfmt::PNG_FILTER_ROWS_SUB, pixfmt::PNG_RUNS, pixfmt::kNoTransparentIndex},
        {1, 1, pixfmt::PNG_COLOUR_RGB, pixfmt::PNG_FILTER_ROWS_UP, pixfmt::PNG_STORED, pixfmt::kNoTransparentIndex},
        {10, 6, pixfmt::PNG_COLOUR_RGBA, pixfmt::PNG_FILTER_ROWS_UP, pixfmt::PNG_MATCHES, pixfmt::kNoTransparentIndex},
        {10, 6, pixfmt::PNG_COLOUR_RGBA, pixfmt::PNG_FILTER_ROWS_SUB_UP, pixfmt::PNG_RUNS,
         pixfmt::kNoTransparentIndex},
    };
    // Both tables are indexed directly with the constants in RowKind, so their order has to follow
    // the values of those constants. The first kind gives rows_indexed_13x9_up.png.
    static const char* const colour_names[] = {"indexed", "rgb", "rgba"};
    static const char* const filter_names[] = {"none", "sub", "up", "subup"};
    // The seeds run from 100 to 106 here and from 1 to 11 in write_kinds, so no seed is used
    // twice.
    uint32_t seed = 100;
    for (const RowKind& k : kinds) {
        const pixfmt::Picture picture = pixfmt::make_sprite(k.width, k.height, seed++);
        // Bytes per pixel in samples, needed below to find where a row starts.
        const unsigned channels = k.colour == pixfmt::PNG_COLOUR_INDEXED ? 1 : k.colour == pixfmt::PNG_COLOUR_RGB ? 3 : 4;
        // Rows 2 and 3 repeat row 1; the rest are the sprite's.
        std::vector<unsigned char> samples;
        // What a reader should see after decoding: four bytes per pixel whatever the colour type,
        // built beside samples so that the two stay in step.
        std::vector<unsigned char> rgba;
        for (uint32_t y = 0; y < k.height; ++y) {
            const uint32_t from = (y == 2 || y == 3) ? 1 : y;
            for (uint32_t x = 0; x < k.width; ++x) {
                // With width 13, row 3 is taken from row 1, so its pixel 4 is number 1 * 13 + 4 =
                // 17 of the sprite.
                const size_t i = size_t(from) * k.width + x;
                // An undrawn pixel takes the transparent index, or 0 when the kind has none.
                const unsigned char index = picture.opaque[i] ? picture.index[i] : static_cast<unsigned char>(
                                                                                      k.transparent < 0 ? 0 : k.transparent);
                // With an alpha channel, undrawn pixels get x * 20, which gives partial values
                // from 0 to 180 at width 10; from x = 13 on the cast would wrap. In an indexed
                // picture transparency belongs to the index, so a drawn pixel that happens to have
                // the transparent index is expected to be transparent too.
                const unsigned char alpha = k.colour == pixfmt::PNG_COLOUR_RGBA ? static_cast<unsigned char>(
                                                                                       picture.opaque[i] ? 255 : x * 20)
                                            : (k.colour == pixfmt::PNG_COLOUR_INDEXED && index == k.transparent) ? 0
                                                                                                                : 255;
                if (k.colour == pixfmt::PNG_COLOUR_INDEXED)
                    samples.push_back(index);
                else
                    samples.insert(samples.end(), &palette[3 * size_t(index)], &palette[3 * size_t(index)] + 3);
                if (k.colour == pixfmt::PNG_COLOUR_RGBA)
                    samples.push_back(alpha);
                // The end is written as a pointer plus 3 because for index 255 it lies just past
                // the last palette byte, where no element may be accessed.
                rgba.insert(rgba.end(), &palette[3 * size_t(index)], &palette[3 * size_t(index)] + 3);
                rgba.push_back(alpha);
            }
        }
        pixfmt::PngRowHeader header;
        header.width = k.width;
        header.height = k.height;
        header.colour = k.colour;
        header.palette = palette;
        header.transparent_index = k.transparent;
        header.filter = k.filter;
        header.compression = k.compression;
        std::vector<unsigned char> png;
        pixfmt::PngRowWriter writer;
        // Must come before the first row. The writer hands its bytes to append_png_bytes, which
        // collects them in png; there is no separate closing call, and png is taken as the
        // finished file once all rows are in.
        auto result = pixfmt::png_rows_begin(&writer, header, pixfmt::append_png_bytes, &png);
        // Stops at the first failure and keeps that result for the message below. Rows lie end to
        // end in samples: at width 10 with 4 channels, row 2 starts at byte 80.
        for (uint32_t y = 0; y < k.height && result == pixfmt::PngWriteResult::Ok; ++y)
            result = pixfmt::png_rows_put(&writer, samples.data() + size_t(y) * k.width * channels);
        const std::string name = std::string("rows_") + colour_names[k.colour] + "_" + std::to_string(k.width) + "x" +
                                 std::to_string(k.height) + "_" + filter_names[k.filter] + ".png";
        if (result != pixfmt::PngWriteResult::Ok) {
            printf("%s: %s\n", name.c_str(), pixfmt::png_write_result_text(result));
            return 1;
        }
        pixfmt::write_file(dir + "/" + name, png);
        fprintf(out, ",\n{\"file\":\"%s\",\"kind\":\"%s\",\"width\":%u,\"height\":%u", name.c_str(),
                colour_names[k.colour], k.width, k.height);
        // Indexed files list their indices and palette as well, so a reader can be checked before
        // and after colours are looked up; the other types have just the rgba list.
        if (k.colour == pixfmt::PNG_COLOUR_INDEXED) {
            json_palette(out, palette, k.transparent);
            fprintf(out, ",\"pixels\":");
            json_list(out, samples.data(), samples.size());
        }
        fprintf(out, ",\"rgba\":");
        json_list(out, rgba.data(), rgba.size());
        fprintf(out, "}");
    }
    return 0;
}

// Writes the whole-picture kinds first, then the row kinds, into one JSON array. A failure returns
// 1 and leaves expected.json incomplete, so the folder is usable only after a result of 0.
int write_kinds(const std::string& dir)
{
    make_dir(dir);
    const Bytes pal6 = pixfmt::sample_palette();
    // Scales the sample palette to the byte range: 63 becomes 252. A value above 63 would wrap in
    // the cast.
    pixfmt::Rgb256 palette{};
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<unsigned char>(pal6[i] * 4);
    FILE* out = fopen((dir + "/expected.json").c_str(), "w");
    if (out == nullptr)
        return 1;
    fprintf(out, "[\n");
    struct Kind {
        uint32_t width, height;
        int transparent;  // kNoTransparentIndex, an index, or -2 for the mask
        int compression;
    };
    const Kind kinds[] = {{5, 3, 0, pixfmt::PNG_STORED},  {7, 9, 0, pixfmt::PNG_RUNS},
                          {1, 1, 0, pixfmt::PNG_STORED},  {255, 255, 0, pixfmt::PNG_STORED},
                          {6, 4, 200, pixfmt::PNG_RUNS},  {5, 3, pixfmt::kNoTransparentIndex, pixfmt::PNG_STORED},
                          {255, 7, pixfmt::kNoTransparentIndex, pixfmt::PNG_RUNS},
                          {5, 3, -2, pixfmt::PNG_STORED}, {7, 2, -2, pixfmt::PNG_RUNS},
                          {1, 1, -2, pixfmt::PNG_STORED}, {255, 255, -2, pixfmt::PNG_RUNS}};
    uint32_t seed = 1;
    bool first = true;
    // Shared by all kinds, so it still holds the previous file when the next writer is called; the
    // loop relies on the writers replacing the content.
    std::vector<unsigned char> png;
    for (const Kind& k : kinds) {
        pixfmt::Picture picture = pixfmt::make_sprite(k.width, k.height, seed++);
        std::string name;
        std::vector<unsigned char> pixels;
        pixfmt::PngWriteResult result;
        if (k.transparent == -2) {
            // Drawn and transparent pixels alike in every row; top-left transparent shows the row order.
            Bytes alpha(picture.opaque.size());
            // The sense is the reverse of opacity: 255 marks a transparent pixel and 0 a drawn
            // one. The expected pixel is then 1 for transparent and 0 for drawn.
            for (size_t i = 0; i < alpha.size(); ++i)
                alpha[i] = (i == 0 || !picture.opaque[i]) ? 255 : 0;
            for (unsigned char a : alpha)
                pixels.push_back(a != 0 ? 1 : 0);
            name = "mask_" + std::to_string(k.width) + "x" + std::to_string(k.height) + ".png";
            result = pixfmt::write_mask_png(png, k.width, k.height, alpha.data(), k.compression);
        } else {
            // Without a transparent index the undrawn pixels keep whatever index the sprite gave
            // them.
            for (size_t i = 0; i < picture.index.size(); ++i)
                if (!picture.opaque[i] && k.transparent >= 0)
                    picture.index[i] = static_cast<unsigned char>(k.transparent);
            picture.index[0] = 7;  // top-left, drawn: shows the row order
            // Copied after the changes above, so the list in expected.json is exactly what the
            // writer was given.
            pixels = picture.index;
            name = "idx_" + std::to_string(k.width) + "x" + std::to_string(k.height) +
                   (k.transparent < 0 ? "" : "_t" + std::to_string(k.transparent)) + ".png";
            result = pixfmt::write_indexed_png(png, k.width, k.height, pixels.data(), palette, k.transparent,
                                               k.compression);
        }
        if (result != pixfmt::PngWriteResult::Ok) {
            printf("%s: %s\n", name.c_str(), pixfmt::png_write_result_text(result));
            fclose(out);
            return 1;
        }
        pixfmt::write_file(dir + "/" + name, png);
        // The separator goes before the entry, which leaves no comma after the last one.
        fprintf(out, "%s{\"file\":\"%s\",\"kind\":\"%s\",\"width\":%u,\"height\":%u", first ? "" : ",\n",
                name.c_str(), k.transparent == -2 ? "mask" : "indexed", k.width, k.height);
        if (k.transparent != -2)
            json_palette(out, palette, k.transparent);
        fprintf(out, ",\"pixels\":");
        json_list(out, pixels.data(), pixels.size());
        fprintf(out, "}");
        first = false;
    }
    // Has to follow the loop, because its entries begin with a comma.
    if (write_row_kinds(dir, palette, out) != 0) {
        fclose(out);
        return 1;
    }
    fprintf(out, "\n]\n");
    // Buffered text may reach the disk only here, so a failed close counts as a failed run.
    return fclose(out) == 0 ? 0 : 1;
}

// Two digits make one byte: "0aff" gives 10 and 255. A single digit left at the end is ignored and
// an empty string gives no bytes. A pair that does not start like a number makes stoi throw, which
// ends the whole run through the handler in main.
Bytes from_hex(const std::string& hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The words expected.txt uses for the readers' result codes.
const std::map<std::string, int> kPngResults = {
    {"ok", static_cast<int>(pixfmt::PngReadResult::Ok)},
    {"true-colour", static_cast<int>(pixfmt::PngReadResult::TrueColour)},
    {"grey", static_cast<int>(pixfmt::PngReadResult::Grey)},
    {"not-grey", static_cast<int>(pixfmt::PngReadResult::NotGrey)},
    {"partial-alpha", static_cast<int>(pixfmt::PngReadResult::PartialAlpha)},
    {"grey-level", static_cast<int>(pixfmt::PngReadResult::MaskGreyLevel)},
    {"index-past-palette", static_cast<int>(pixfmt::PngReadResult::IndexPastPalette)},
};
// Kept apart from the PNG words because the same word, such as "ok", stands for a value of a
// different enumeration.
const std::map<std::string, int> kBmpResults = {
    {"ok", static_cast<int>(pixfmt::BmpReadResult::Ok)},
    {"not-8bit", static_cast<int>(pixfmt::BmpReadResult::Not8bit)},
    {"rle", static_cast<int>(pixfmt::BmpReadResult::Rle)},
    {"index-past-table", static_cast<int>(pixfmt::BmpReadResult::IndexPastTable)},
};

// One line of expected.txt:
//   png|bmp <file> <result> [<width> <height> <colours> <indices> <palette> <alpha>]
//   mask <file> <result> [<width> <height> <transparent flags>]
// the arrays in hexadecimal, the palette `colours` entries of red, green,
// blue, the alpha 256 entries; the picture is listed when one is read.
bool check_line(const std::string& dir, const std::string& line)
{
    std::istringstream words(line);
    std::string reader, file, result_word;
    words >> reader >> file >> result_word;
    // Both "png" and "mask" lines use the PNG words.
    const std::map<std::string, int>& results = reader == "bmp" ? kBmpResults : kPngResults;
    const auto wanted = results.find(result_word);
    if (wanted == results.end()) {
        printf("%s: unknown result %s\n", file.c_str(), result_word.c_str());
        return false;
    }
    const Bytes bytes = pixfmt::read_file(dir + "/" + file);
    const pixfmt::ReadLimits limits{255, 255};
    uint32_t width = 0, height = 0;
    // When the line lists no picture these reads fail and leave zeros, and later reads from the
    // same stream leave their strings empty. That emptiness is what the checks below use to skip
    // the comparison.
    words >> width >> height;
    if (reader == "mask") {
        std::string flags;
        words >> flags;
        pixfmt::MaskImage mask;
        const auto result = pixfmt::read_mask_png(mask, bytes.data(), bytes.size(), limits);
        if (static_cast<int>(result) != wanted->second) {
            printf("%s: mask reader gave \"%s\"\n", file.c_str(), pixfmt::png_read_result_text(result));
            return false;
        }
        // The result code has already matched; without flags on the line that is the whole check.
        if (!flags.empty() && (mask.width != width || mask.height != height || mask.transparent != from_hex(flags))) {
            printf("%s: mask differs\n", file.c_str());
            return false;
        }
        return true;
    }
    pixfmt::IndexedImage image;
    // Held as an int so that one variable serves both readers; it is cast back to the right
    // enumeration for the message.
    const int result = reader == "bmp"
                           ? static_cast<int>(pixfmt::read_bmp8(image, bytes.data(), bytes.size(), limits))
                           : static_cast<int>(pixfmt::read_indexed_png(image, bytes.data(), bytes.size(), limits));
    if (result != wanted->second) {
        printf("%s: %s reader gave \"%s\"\n", file.c_str(), reader.c_str(),
               reader == "bmp" ? pixfmt::bmp_read_result_text(static_cast<pixfmt::BmpReadResult>(result))
                               : pixfmt::png_read_result_text(static_cast<pixfmt::PngReadResult>(result)));
        return false;
    }
    uint32_t colours = 0;
    std::string index, palette, alpha;
    words >> colours >> index >> palette >> alpha;
    if (index.empty())
        return true;
    bool same = true;
    // Records the difference without returning, so one bad file reports every part that is wrong.
    const auto differs = [&](const char* what) {
        printf("%s: %s differs\n", file.c_str(), what);
        same = false;
    };
    if (image.width != width || image.height != height)
        differs("size");
    if (image.colours != colours)
        differs("number of palette entries");
    if (image.index != from_hex(index))
        differs("indices");
    // Compares just the entries the reader says are in use: 16 colours are 48 bytes, or 96
    // hexadecimal digits. A wrong count therefore usually shows up here as well as above.
    if (Bytes(image.palette.begin(), image.palette.begin() + 3 * image.colours) != from_hex(palette))
        differs("palette");
    if (Bytes(image.alpha.begin(), image.alpha.end()) != from_hex(alpha))
        differs("alpha");
    return same;
}

// A line that differs does not stop the run, so the closing line gives the total. An exception
// does stop it, with the remaining lines unread.
int read_kinds(const std::string& dir)
{
    std::ifstream list(dir + "/expected.txt");
    if (!list) {
        printf("%s/expected.txt is missing: the foreign files were not written, nothing to read\n", dir.c_str());
        return 77;
    }
    int checked = 0, failures = 0;
    for (std::string line; std::getline(list, line);) {
        if (line.empty())
            continue;
        ++checked;
        if (!check_line(dir, line))
            ++failures;
    }
    printf("%d files read by our readers, %d differences\n", checked, failures);
    // A list without a single entry fails too, so an empty expected.txt cannot pass for agreement.
    return failures == 0 && checked > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // The count is tested first, so argv[1] is not read when it is absent. Arguments after the
    // folder are ignored.
    if (argc < 3 || (strcmp(argv[1], "write") != 0 && strcmp(argv[1], "read") != 0)) {
        printf("Usage: png_kinds write|read <folder>\n");
        return 1;
    }
    // Turns exceptions, such as those from stoi in from_hex, into a message and exit code 1.
    try {
        return strcmp(argv[1], "write") == 0 ? write_kinds(argv[2]) : read_kinds(argv[2]);
    } catch (const std::exception& e) {
        printf("png_kinds: %s\n", e.what());
        return 1;
    }
}
