/*
 * Reuses an original pair's entries, encoded bytes and decoded pixels for a pack.
 * read_reference_pair opens the pair at once and walks it, with KeepingSink storing what is
 * wanted; defer_reference_pair just notes the files and leaves the opening to the first call that
 * needs them. The decoding calls share pair->original as their workspace, so a later call may
 * overwrite what an earlier one returned. first_difference compares what the walk stored, so
 * read_reference_pair must have run before it.
 */
#include "tools/pixdump/pack/reference_pair.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "common/name_lookup.h"
#include "picpair8/pair_index.h"
#include "picpair8/picpair8.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/pair/pair_input.h"
#include "tools/pixdump/program.h"

namespace pixdump::pack {

namespace {

namespace fs = std::filesystem;

// The names come from the manifest: only a regular file (or a link to one)
// is taken, so that a pipe or a device named there is never read.
bool present(const std::string& path, std::string* found)
{
    const int lookup = find_input_file(path, found);
    std::error_code failure;
    return (lookup == FILE_LOOKUP_EXACT || lookup == FILE_LOOKUP_OTHER_CASE) &&
           fs::is_regular_file(fs::path(*found), failure);
}

// Receives the entries from run_pair_entries. The three pointers are borrowed and must be set
// before the walk starts, since the methods use them unchecked.
struct KeepingSink : EntrySink {
    OpenedPair* opened = nullptr;
    const std::vector<Want>* wants = nullptr;
    ReferencePair* pair = nullptr;

    Want want_of(uint32_t number) const { return number < wants->size() ? (*wants)[number] : Want::Nothing; }
    bool wants_pixels(uint32_t number) override { return want_of(number) != Want::Nothing; }
    void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture) override
    {
        // Recorded before the test below, so that unwanted entries are listed too and
        // first_difference can compare them.
        pair->entries.push_back(entry);
        const Want want = want_of(entry.number);
        if (want == Want::Nothing || picture == nullptr)
            return;
        const size_t pixels = size_t(picture->width) * picture->height;
        const ByteBuffer& data = pixdump::pair_kind(opened->kind).pixel_bytes(*opened);
        // The sign is tested before the cast, as a negative offset would become a huge unsigned
        // one. With 100 bytes of data, 10 bytes at offset 90 fit and 11 do not.
        const bool inside = entry.offset >= 0 && uint64_t(entry.offset) + entry.bytes <= data.size();
        // An entry goes into `pictures` or into `encoded`, not both. Bytes that run past the data
        // cannot be copied, so such an entry is kept as pixels even when its status is not
        // Truncated.
        if (entry.status == entry::Status::Truncated || !inside) {
            pixfmt::Picture& kept = pair->pictures[entry.number];
            kept = pixfmt::Picture(picture->width, picture->height);
            for (size_t i = 0; i < pixels; ++i) {
                if (picture->mask[i] == 0) {
                    kept.index[i] = picture->indices[i];
                    kept.opaque[i] = 1;
                }
            }
            return;
        }
        pair->encoded[entry.number].assign(data.data() + entry.offset, data.data() + entry.offset + entry.bytes);
    }
};

}  // namespace

namespace {

// On success pair->files and pair->kind are replaced with what open_pair settled on; on failure
// `opened` is null again, which tells the other functions there is no pair. Deferred calls pass
// pair->files itself as `files`, so do not read `files` after pair->files is written.
bool open_reference(const PairFiles& files, pixdump::PairKind kind, ReferencePair* pair)
{
    pair->opened = std::make_unique<OpenedPair>();
    PairFiles wanted = files;
    // A kind told by its name, not its bytes (JTY), is the manifest's kind or the files found's.
    const bool named = kind != pixdump::PairKind::Unknown && pixdump::pair_kind(kind).recognises == nullptr;
    wanted.kind = named ? kind : files.kind;
    if (open_pair(wanted, pair->opened.get()) != 0) {
        pair->opened.reset();
        return false;
    }
    pair->files = pair->opened->files;
    pair->kind = pair->opened->kind;
    return true;
}

}  // namespace

void defer_reference_pair(const PairFiles& files, pixdump::PairKind kind, ReferencePair* pair)
{
    *pair = ReferencePair();
    pair->files = files;
    pair->kind = kind;
    pair->open_later = true;
}

// After Read the pair stays open for the calls that decode single entries. The other two results
// leave `opened` null and nothing stored.
ReferenceResult read_reference_pair(const PairFiles& files, pixdump::PairKind kind, const std::vector<Want>& wants,
                                    ReferencePair* pair)
{
    *pair = ReferencePair();
    try {
        if (!open_reference(files, kind, pair))
            return ReferenceResult::Unreadable;
        OpenedPair& opened = *pair->opened;
        KeepingSink sink;
        sink.opened = &opened;
        sink.wants = &wants;
        sink.pair = pair;
        // A walk that ends in any other way is handled like a failed allocation: the partly filled
        // pair is emptied, then reported.
        if (run_pair_entries(&opened, sink) == pixdump::EntriesResult::Done)
            return ReferenceResult::Read;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    *pair = ReferencePair();
    modern::report_out_of_memory(kProgram, files.pixel, "cannot be read as the original pair");
    return ReferenceResult::NoMemory;
}

// For the name out/a.tab, working folder ../run and manifest folder m, the list is run/out/a.tab,
// out/a.tab, m/a.tab, a.tab. An empty name gives no places.
std::vector<std::string> places_of(const std::string& name, const ManifestHead& head, const std::string& manifest_dir)
{
    std::vector<std::string> places;
    if (name.empty())
        return places;
    const fs::path path(name);
    const fs::path here = manifest_dir.empty() ? fs::path(".") : fs::path(manifest_dir);
    if (path.is_absolute()) {
        places.push_back(path.string());
    } else {
        if (!head.working_folder.empty())
            places.push_back((here / fs::path(head.working_folder) / path).lexically_normal().string());
        places.push_back(path.string());
    }
    places.push_back((here / path.filename()).string());
    places.push_back((here / ".." / path.filename()).lexically_normal().string());
    return places;
}

const OpenedPair* reference_opened(ReferencePair* pair)
{
    try {
        if (pair->open_later) {
            // Cleared before the attempt, so a pair that fails to open is neither tried nor
            // reported a second time.
            pair->open_later = false;
            open_reference(pair->files, pair->kind, pair);
        }
    } catch (const std::bad_alloc&) {
        // The exception may come after `opened` was allocated but before it was filled; without
        // the reset it would pass for an open pair.
        pair->opened.reset();
    } catch (const std::length_error&) {
        pair->opened.reset();
    }
    return pair->opened.get();
}

const unsigned char* original_indices(ReferencePair* pair, uint32_t number, uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        return nullptr;
    try {
        if (pair->open_later) {
            pair->open_later = false;
            open_reference(pair->files, pair->kind, pair);
        }
        if (!pair->opened || number >= pair->opened->count)
            return nullptr;
        OpenedPair& opened = *pair->opened;
        IMAGEITEM& image = pair->original;
        return pixdump::pair_kind(opened.kind).decode_indices(&opened, number, width, height, &image);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return nullptr;
}

const unsigned char* original_transparency(ReferencePair* pair, uint32_t number, uint32_t width, uint32_t height)
{
    const unsigned char* indices = original_indices(pair, number, width, height);
    if (indices == nullptr)
        return nullptr;
    const IMAGEITEM& image = pair->original;
    // original_indices has just had the decoder work in pair->original, so its alpha belongs to
    // this entry. It is handed out when it has exactly one byte per pixel; otherwise the answer is
    // null.
    return image.alpha.size() == size_t(width) * height ? image.alpha.data() : nullptr;
}

const unsigned char* original_encoding(ReferencePair* pair, uint32_t number, uint32_t tab_width, uint32_t tab_height,
                                       const pixfmt::Picture& picture, size_t* size)
{
    const OpenedPair* opened = reference_opened(pair);
    if (opened == nullptr || number >= opened->count)
        return nullptr;
    const size_t pixels = size_t(picture.width) * picture.height;
    // Both arrays must match the picture's stated size before the kind's function is given it. The
    // null returns up to here leave *size untouched.
    if (pixels == 0 || picture.index.size() != pixels || picture.opaque.size() != pixels)
        return nullptr;
    try {
        return pixdump::pair_kind(opened->kind)
            .original_bytes(pair->opened.get(), number, tab_width, tab_height, picture, &pair->original, size);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return nullptr;
}

int64_t original_offset(ReferencePair* pair, uint32_t number)
{
    const OpenedPair* opened = reference_opened(pair);
    pixdump::TabEntry entry;
    if (opened == nullptr || !pixdump::tab_entry(*opened, number, &entry))
        return -1;
    return entry.offset < 0 ? -1 : entry.offset;
}

const ByteBuffer* original_pixels(ReferencePair* pair)
{
    const OpenedPair* opened = reference_opened(pair);
    if (opened == nullptr)
        return nullptr;
    return &pixdump::pair_kind(opened->kind).pixel_bytes(*opened);
}

bool original_holds(ReferencePair* pair, uint32_t number, uint32_t tab_width, uint32_t tab_height,
                    const unsigned char* encoded, size_t size)
{
    const OpenedPair* opened = reference_opened(pair);
    pixdump::TabEntry entry;
    if (opened == nullptr || !pixdump::tab_entry(*opened, number, &entry) || entry.offset < 0 ||
        entry.width != tab_width || entry.height != tab_height)
        return false;
    const ByteBuffer& data = pixdump::pair_kind(opened->kind).pixel_bytes(*opened);
    const uint64_t offset = uint64_t(entry.offset);
    // The range is tested first, so memcmp stays within the data. With size 0 nothing is compared,
    // and the answer is true unless the offset is past the end.
    return offset + size <= data.size() && (size == 0 || memcmp(data.data() + offset, encoded, size) == 0);
}

bool find_manifest_pair(const ManifestHead& head, const std::string& manifest_dir, PairFiles* files)
{
    const std::vector<std::string> tabs = places_of(head.tab, head, manifest_dir);
    const std::vector<std::string> pixels = places_of(head.pixels, head, manifest_dir);
    // Place i of one list is tried with place i of the other, not every combination: a TAB at
    // place 0 and a pixel file at place 2 do not make a pair.
    for (size_t i = 0; i < tabs.size() && i < pixels.size(); ++i) {
        std::string found_tab, found_pixels;
        if (present(tabs[i], &found_tab) && present(pixels[i], &found_pixels)) {
            files->tab = found_tab;
            files->pixel = found_pixels;
            // Cuts the last four characters, whatever they are: art/a.tab becomes art/a. A path of
            // four characters or fewer is kept whole.
            files->base = found_tab.size() > 4 ? found_tab.substr(0, found_tab.size() - 4) : found_tab;
            return true;
        }
    }
    return false;
}

// Gives a position in the two lists, not an entry number. If one list ends first, its end is the
// difference: 3 entries against 5, the first 3 alike, gives 3.
int64_t first_difference(const ReferencePair& pair, const Manifest& manifest)
{
    const size_t count = std::max(pair.entries.size(), manifest.entries.size());
    for (size_t k = 0; k < count; ++k) {
        if (k >= pair.entries.size() || k >= manifest.entries.size())
            return int64_t(k);
        const PAIR_ENTRY& a = pair.entries[k];
        const PAIR_ENTRY& b = manifest.entries[k].entry;
        if (a.status != b.status || a.offset != b.offset || a.width != b.width || a.height != b.height)
            return int64_t(k);
    }
    return -1;
}

}  // namespace pixdump::pack
