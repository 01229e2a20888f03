/*
 * The kinds stand in one constant table of records, and the functions here only look things up in
 * it: a kind by its enum value, its name, its pixel file's extension or that file's first bytes.
 * An extension that a single kind owns settles the matter without the bytes, and ".dat", shared by
 * the 8bpp and 4bpp kinds, is settled by the recogniser functions in the records. The lists of
 * names and extensions are built from the same table, so they follow its order.
 */
#include "tools/pixdump/pair/pair_kinds.h"

#include <algorithm>
#include <cstring>

#include "common/name_lookup.h"
#include "picpair8/encode8.h"
#include "tools/pixdump/pair/kind_modules.h"
#include "tools/pixdump/pair/pair_input.h"
#include "tools/pixdumpj/jty_write.h"

namespace pixdump {

namespace {

// Whether the first word is 0, the mark of 4bpp content (a missing byte is no 0).
bool first_word_zero(const unsigned char* head, size_t size)
{
    // The size is tested first, so an empty or one-byte head is never read past its end and does
    // not count as 4bpp.
    return size >= 2 && head[0] == 0 && head[1] == 0;
}

// The exact complement of first_word_zero, so one of the two ".dat" kinds takes whatever bytes
// come: 00 00 gives 4bpp, 05 00 gives 8bpp, and a head of fewer than 2 bytes gives 8bpp as well.
bool first_word_not_zero(const unsigned char* head, size_t size)
{
    return !first_word_zero(head, size);
}

// Six bytes are exactly one leading entry of the ".dat" kinds' TAB. Leading bytes of another
// length, none included, are dropped and the overload without them is used.
pixfmt::Bytes dat_tab_file(const std::vector<pixfmt::IndexEntry>& entries, const pixfmt::Bytes& leading)
{
    return leading.size() == 6 ? pixfmt::tab_file(entries, leading) : pixfmt::tab_file(entries);
}

// A JTY TAB has no leading entry.
pixfmt::Bytes jty_tab_file(const std::vector<pixfmt::IndexEntry>& entries, const pixfmt::Bytes&)
{
    return pixfmt::jty_tab_file(entries);
}

// The 8bpp readers take a pixel file of up to 32 bits of length; the 4bpp
// walk holds lengths and offsets as signed 32-bit values.
constexpr uint64_t kMaxPixelFile = UINT32_MAX;
constexpr uint64_t kMaxPixelFile4 = INT32_MAX;

// One row a kind, its fields in the order of PairKindRecord.
const std::vector<PairKindRecord> kKinds = {
    {
        PairKind::Dat8,
        "8bpp",
        ".dat",
        "DAT",
        first_word_not_zero,  // the kind, its files, its recogniser
        6,
        1,
        &kDatPair,  // the TAB
        PictureEncoding::Runs8,
        256,
        0,  // the pictures
        false,
        entry::Status::Skipped,  // the entries
        kMaxPixelFile,
        true,
        false,  // the pixel file, the widths
        false,  // how pack keeps the original's bytes
        kinds::tab_entry_8bpp,
        kinds::tab_read_end_8bpp,
        kinds::open_8bpp,
        kinds::walk_8bpp,
        kinds::entry_offset_8bpp,
        kinds::pixel_bytes_8bpp,
        kinds::decode_indices_8bpp,
        kinds::original_bytes_8bpp,
        pixfmt::append_8bpp,
        dat_tab_file,
    },
    {
        PairKind::Jty,
        "jty",
        ".jty",
        "JTY",
        nullptr,
        16,
        0,
        &kJtyPair,
        PictureEncoding::Runs8,
        256,
        0,
        false,
        entry::Status::Skipped,
        kMaxPixelFile,
        true,
        false,
        false,
        kinds::tab_entry_jty,
        kinds::tab_read_end_8bpp,
        kinds::open_8bpp,
        kinds::walk_8bpp,
        kinds::entry_offset_8bpp,
        kinds::pixel_bytes_8bpp,
        kinds::decode_indices_8bpp,
        kinds::original_bytes_8bpp,
        pixfmt::append_8bpp,
        jty_tab_file,
    },
    {
        PairKind::Dat4,
        "4bpp",
        ".dat",
        "DAT",
        first_word_zero,
        6,
        1,
        nullptr,
        PictureEncoding::Planar4,
        16,
        255,
        true,
        entry::Status::Empty,
        kMaxPixelFile4,
        false,
        true,
        true,
        kinds::tab_entry_4bpp,
        kinds::tab_read_end_4bpp,
        kinds::open_4bpp,
        kinds::walk_4bpp,
        kinds::entry_offset_4bpp,
        kinds::pixel_bytes_4bpp,
        kinds::decode_indices_4bpp,
        kinds::original_bytes_4bpp,
        kinds::encode_4bpp,
        dat_tab_file,
    },
};

}  // namespace

// Compares pixel by pixel, with alpha 0 in the image meaning drawn. A pixel with alpha 0, opaque 1
// and equal indices matches; one with alpha 255 and opaque 0 matches whatever its index, as that
// index shows nowhere. The image's own size is not checked, so the caller must have decoded it at
// the picture's width and height.
bool kinds::decodes_to(const IMAGEITEM& image, const pixfmt::Picture& picture)
{
    const size_t pixels = size_t(picture.width) * picture.height;
    for (size_t i = 0; i < pixels; ++i)
        if ((image.alpha[i] == 0) != (picture.opaque[i] != 0) ||
            (picture.opaque[i] != 0 && image.data[i] != picture.index[i]))
            return false;
    return true;
}

// The table is filled during static initialisation, so a static initialiser in another source file
// must not rely on it.
const std::vector<PairKindRecord>& pair_kinds()
{
    return kKinds;
}

const PairKindRecord& pair_kind(PairKind kind)
{
    for (const PairKindRecord& record : kKinds)
        if (record.kind == kind)
            return record;
    // Unknown would get the 8bpp record here, which is why callers that may hold Unknown have to
    // test for it first, as pair_kind_name does.
    return kKinds.front();  // PairKind::Unknown is never asked for
}

const char* pair_kind_name(PairKind kind)
{
    return kind == PairKind::Unknown ? "unknown" : pair_kind(kind).name;
}

// The match is exact, letter case included: "jty" is found and "JTY" is not.
PairKind pair_kind_from_name(const std::string& name)
{
    for (const PairKindRecord& record : kKinds)
        if (name == record.name)
            return record.kind;
    return PairKind::Unknown;
}

namespace {

// "a", "a or b", "a, b or c".
std::string in_words(const std::vector<std::string>& items)
{
    std::string words;
    // The first item is tested before the last, so a list of one gets no " or ". Three items grow
    // as "8bpp", then ", jty", then " or 4bpp".
    for (size_t k = 0; k < items.size(); ++k)
        words += (k == 0 ? "" : k + 1 == items.size() ? " or " : ", ") + items[k];
    return words;
}

}  // namespace

std::string pair_kind_names()
{
    return in_words(pair_kind_name_list());
}

// Two records hold "DAT", and the second is passed over, which leaves "DAT or JTY".
std::string pixel_file_names()
{
    std::vector<std::string> files;
    for (const PairKindRecord& record : kKinds)
        if (std::find(files.begin(), files.end(), record.pixel_file) == files.end())
            files.emplace_back(record.pixel_file);
    return in_words(files);
}

std::vector<std::string> pair_kind_name_list()
{
    std::vector<std::string> names;
    for (const PairKindRecord& record : kKinds)
        names.emplace_back(record.name);
    return names;
}

std::vector<const char*> pixel_extensions()
{
    std::vector<const char*> extensions;
    // The list holds pointers, so strcmp is needed to compare the texts; == would compare
    // addresses, and equal literals need not share one.
    for (const PairKindRecord& record : kKinds)
        if (std::none_of(extensions.begin(), extensions.end(),
                         [&](const char* e) { return std::strcmp(e, record.pixel_extension) == 0; }))
            extensions.push_back(record.pixel_extension);
    return extensions;
}

// Compares with the dot and in exact letter case, unlike has_extension. Kinds with a recogniser
// are passed over, so ".dat" gives Unknown and the caller has to look at the bytes.
PairKind kind_of_extension(const std::string& extension)
{
    for (const PairKindRecord& record : kKinds)
        if (record.recognises == nullptr && extension == record.pixel_extension)
            return record.kind;
    return PairKind::Unknown;
}

// The first record that accepts wins, so recognisers that overlapped would make the table's order
// matter.
PairKind recognise_pixel_bytes(const unsigned char* head, size_t size)
{
    for (const PairKindRecord& record : kKinds)
        if (record.recognises != nullptr && record.recognises(head, size))
            return record.kind;
    return PairKind::Unknown;
}

namespace {

// Whether `name` ends in the kind's pixel extension, in any letter case.
bool has_extension(const std::string& name, const PairKindRecord& record)
{
    return ends_with_ignoring_case(name, record.pixel_extension);
}

}  // namespace

PairKind recognise_pixel_file(const std::string& name, const unsigned char* head, size_t size)
{
    for (const PairKindRecord& record : kKinds)
        if (record.recognises != nullptr && has_extension(name, record) && record.recognises(head, size))
            return record.kind;
    // Reached for ".jty" too, whose kind has no recogniser: the bytes alone would then call it
    // 8bpp or 4bpp. kind_of_pixel_file therefore asks the extension first.
    if (std::none_of(kKinds.begin(), kKinds.end(),
                     [&](const PairKindRecord& r) { return r.recognises != nullptr && has_extension(name, r); }))
        return recognise_pixel_bytes(head, size);
    return PairKind::Unknown;
}

// "x.JTY" gives false; "x.dat" and a name with an extension the table lacks give true.
bool kind_needs_bytes(const std::string& name)
{
    return std::none_of(kKinds.begin(), kKinds.end(),
                        [&](const PairKindRecord& r) { return r.recognises == nullptr && has_extension(name, r); });
}

PairKind kind_of_pixel_file(const std::string& name, const unsigned char* head, size_t size)
{
    // For a kind its extension settles, head and size go unused, so a caller can ask
    // kind_needs_bytes first and spare itself the reading.
    for (const PairKindRecord& record : kKinds)
        if (record.recognises == nullptr && has_extension(name, record))
            return record.kind;
    return recognise_pixel_file(name, head, size);
}

// The count is tested before the kind's reader is called, so a number past the entries never
// reaches it. The pair must be opened already, as its kind picks the reader.
bool tab_entry(const OpenedPair& pair, uint32_t number, TabEntry* entry)
{
    return number < pair.count &&
           pair_kind(pair.kind).tab_entry(pair.tab_bytes.data(), pair.tab_bytes.size(), number, entry);
}

// 8bpp and jty share the run-length encoding and give true; either of them with 4bpp gives false.
// Neither argument may be Unknown.
bool same_encoding(PairKind a, PairKind b)
{
    return pair_kind(a).encoding == pair_kind(b).encoding;
}

}  // namespace pixdump
