/*
 * Builds the TAB and the pixel file of a pair in memory, one entry at a time. start_pair_build
 * resets the builder, the add functions append entries in TAB order, and finish_pair_build turns
 * the collected entries into TAB bytes, while the pixel bytes stay in the builder. Picture entries
 * get their offset when added; the others can get theirs only at the end, once the pixel file's
 * length is known. Running out of memory comes back as a result, not as an exception. tab_size_for
 * works without a builder and finds the size a picture's TAB entry is given.
 */
#include "tools/pixdump/pack/pack_pair.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "tools/pixdump/pair/pair_extras.h"

namespace pixdump {

namespace {

constexpr uint32_t kMaxSide = 255;

// Rounds up to the next multiple of 8: 13 gives 20 / 8 * 8 = 16, while 16 stays 16 and 0 stays 0.
uint32_t raised_to_8(uint32_t width)
{
    return (width + 7) / 8 * 8;
}

// Turns the vector's exceptions into false; a push_back that throws leaves the entries as they
// were.
bool push_entry(PairBuilder* builder, const PackedEntry& entry)
{
    try {
        builder->entries.push_back(entry);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// Where an entry without a picture points in a pixel file of `length` bytes.
int64_t kept_offset(PairKind kind, const PackedEntry& entry, uint64_t length)
{
    // Signed, because an entry's offset may be negative and is compared with it below.
    const int64_t end = int64_t(length);
    const bool no_size = entry.width == 0 || entry.height == 0;
    if (entry.status == entry::Status::Empty || (entry.status == entry::Status::Skipped && no_size)) {
        // The walk reads every offset it is given: one outside the file is 0.
        if (!pair_kind(kind).walk_statuses)
            return entry.offset;
        return entry.offset >= 0 && entry.offset < end ? entry.offset : 0;
    }
    // An end entry keeps a negative offset as it is; one of 0 or more falls through to the rule
    // below.
    if (entry.status == entry::Status::End && entry.offset < 0)
        return entry.offset;
    // What is left must not point into the packed pictures' data, so its offset is moved to the
    // end of the file unless it is already past it: with 1000 bytes, 400 becomes 1000 and 1200
    // stays.
    return std::max(entry.offset, end);
}

}  // namespace

PackBuildResult start_pair_build(PairBuilder* builder, PairKind kind, uint32_t count)
{
    builder->kind = kind;
    builder->count = count;
    const PairKindRecord& record = pair_kind(kind);
    builder->limit = record.max_pixel_file;
    builder->pictures = 0;
    builder->shared = 0;
    builder->encode_result = pixfmt::EncodeResult::Ok;
    builder->entries.clear();
    builder->leading.clear();
    builder->tail.clear();
    builder->tail_after_end = false;
    // -1 means no word is to be set, and a kept length of 0 means the length of the built pixels
    // counts; finish_pair_build tests both.
    builder->word = -1;
    builder->kept_length = 0;
    try {
        builder->pixels = pixfmt::PixelFile(usual_pixel_word(kind, count));
        builder->entries.reserve(count);
    } catch (const std::bad_alloc&) {
        return PackBuildResult::NoMemory;
    } catch (const std::length_error&) {
        return PackBuildResult::NoMemory;
    }
    return PackBuildResult::Ok;
}

// Leaves the encoded bytes in `scratch`, where they last until the next picture is encoded, and
// adds no entry. The encoder's exact refusal is kept in `encode_result`, since the caller gets
// only BadPicture for it.
PackBuildResult encode_pair_picture(PairBuilder* builder, const pixfmt::Picture& picture)
{
    builder->scratch.clear();
    const pixfmt::EncodeResult encoded = pair_kind(builder->kind).encode(picture, &builder->scratch);
    if (encoded != pixfmt::EncodeResult::Ok) {
        builder->encode_result = encoded;
        return encoded == pixfmt::EncodeResult::NoMemory ? PackBuildResult::NoMemory : PackBuildResult::BadPicture;
    }
    return PackBuildResult::Ok;
}

PackBuildResult add_pair_picture(PairBuilder* builder, const pixfmt::Picture& picture, uint32_t tab_width,
                                 uint32_t tab_height, int64_t shares)
{
    const PackBuildResult encoded = encode_pair_picture(builder, picture);
    if (encoded != PackBuildResult::Ok)
        return encoded;
    return add_pair_encoded(builder, builder->scratch.data(), builder->scratch.size(), tab_width, tab_height, shares);
}

// `shares` is the number of an earlier entry whose data this one may reuse, negative for none. It
// is a hint: the entry is shared only if size and bytes still agree, so a picture edited apart
// from its former twin gets data of its own.
PackBuildResult add_pair_encoded(PairBuilder* builder, const unsigned char* encoded, size_t size, uint32_t tab_width,
                                 uint32_t tab_height, int64_t shares)
{
    if (size > builder->limit)
        return PackBuildResult::TooLarge;
    PackedEntry entry;
    entry.width = tab_width;
    entry.height = tab_height;
    entry.length = uint32_t(size);
    bool reused = false;
    // Only entries already added can be shared, so an entry naming itself or a later one is stored
    // on its own. The earlier entry must be Ok, because other entries' offsets need not lie in
    // these pixels. An empty picture skips memcmp, whose pointers might be null.
    if (shares >= 0 && uint64_t(shares) < builder->entries.size()) {
        const PackedEntry& earlier = builder->entries[size_t(shares)];
        reused = earlier.status == entry::Status::Ok && earlier.width == tab_width && earlier.height == tab_height &&
                 earlier.length == entry.length &&
                 (size == 0 || memcmp(builder->pixels.bytes().data() + earlier.offset, encoded, size) == 0);
        if (reused)
            entry.offset = earlier.offset;
    }
    if (!reused) {
        uint32_t offset = 0;
        const pixfmt::EncodeResult appended = builder->pixels.append_checked(encoded, size, builder->limit, &offset);
        if (appended != pixfmt::EncodeResult::Ok)
            return appended == pixfmt::EncodeResult::TooLarge ? PackBuildResult::TooLarge : PackBuildResult::NoMemory;
        entry.offset = offset;
    }
    if (!push_entry(builder, entry))
        return PackBuildResult::NoMemory;
    // Counted only once the entry is in; a shared picture counts in both totals.
    ++builder->pictures;
    if (reused)
        ++builder->shared;
    return PackBuildResult::Ok;
}

// Adds an entry without picture data. Its offset is taken as given here and settled by
// finish_pair_build through kept_offset.
PackBuildResult add_pair_entry(PairBuilder* builder, entry::Status status, int64_t offset, uint32_t width,
                               uint32_t height)
{
    PackedEntry entry;
    entry.status = status;
    entry.offset = offset;
    entry.width = width;
    entry.height = height;
    if (!push_entry(builder, entry))
        return PackBuildResult::NoMemory;
    return PackBuildResult::Ok;
}

PackBuildResult finish_pair_build(PairBuilder* builder, pixfmt::Bytes* tab)
{
    // An entry's number is its position, so a build with too few or too many entries is refused
    // before `*tab` is touched.
    if (builder->entries.size() != builder->count)
        return PackBuildResult::WrongCount;
    const uint64_t length = builder->kept_length != 0 ? builder->kept_length : builder->pixels.length();
    try {
        std::vector<pixfmt::IndexEntry> index(builder->entries.size());
        for (size_t k = 0; k < index.size(); ++k) {
            const PackedEntry& entry = builder->entries[k];
            const int64_t offset =
                entry.status == entry::Status::Ok ? entry.offset : kept_offset(builder->kind, entry, length);
            // A 4bpp offset is signed; the file holds its 32 bits alike.
            index[k] = pixfmt::IndexEntry{static_cast<uint32_t>(offset), entry.width, entry.height, entry.rest};
        }
        const PairKindRecord& kind = pair_kind(builder->kind);
        *tab = kind.tab_file(index, builder->leading);
        // The walk ended on an entry it read the offset of alone.
        if (builder->tail_after_end && kind.walk_statuses && !builder->entries.empty() &&
            builder->entries.back().status == entry::Status::End)
            tab->resize(tab->size() - 2);
        // The tail goes on after the two bytes are cut, or the cut would take the tail's last
        // bytes instead.
        tab->insert(tab->end(), builder->tail.begin(), builder->tail.end());
        if (builder->word >= 0 && builder->kept_length == 0)
            builder->pixels.set_word(static_cast<uint16_t>(builder->word));
    } catch (const std::bad_alloc&) {
        return PackBuildResult::NoMemory;
    } catch (const std::length_error&) {
        return PackBuildResult::NoMemory;
    }
    return PackBuildResult::Ok;
}

// Gives the size to write in the TAB for a picture of `width` x `height`, or false with the reason
// in `*why`. A negative listed width means no size is listed. For a raised kind 256 passes the
// first test, because a listed width of 250 is extracted as 256 and still packs as 250; without
// such a listing 256 is refused further down.
bool tab_size_for(PairKind kind, uint32_t width, uint32_t height, int32_t listed_width, int32_t listed_height,
                  uint32_t* tab_width, uint32_t* tab_height, std::string* why)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    const bool raised = pair_kind(kind).width_raised_to_8;
    if (height > kMaxSide || (!raised && width > kMaxSide) || width > kMaxSide + 1) {
        *why = size + "; a TAB entry holds at most 255 x 255";
        return false;
    }
    *tab_height = height;
    // The width is already known to be at most 255 here, so it is written unchanged.
    if (!raised) {
        *tab_width = width;
        return true;
    }
    // Extracted, a picture's width was raised to a multiple of 8: the same
    // file, or one of its size, packs under the TAB's own width.
    if (listed_width >= 0 && raised_to_8(uint32_t(listed_width)) == width && listed_height == int32_t(height)) {
        *tab_width = uint32_t(listed_width);
        return true;
    }
    *tab_width = raised_to_8(width);
    if (*tab_width > kMaxSide) {
        *why = size + "; a 4bpp width is raised to a multiple of 8, and " + std::to_string(*tab_width) +
               " is over the 255 a TAB entry holds";
        return false;
    }
    return true;
}

}  // namespace pixdump
