/*
 * Turns RGBA pixels into palette indices, and indexed pictures back into RGBA. Each match builds a
 * small hash table from the palette, which answers whether a colour is present exactly; a colour
 * it lacks is either refused or sent to a scan of the palette, whose answer is kept for later
 * pixels of that colour. The indices gather in a local picture that reaches the caller only if no
 * pixel was refused, while the report is filled as the pixels go by.
 */
#include "formats/colour_match.h"

#include <array>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "common/checked_size.h"

namespace pixfmt {

namespace {

// A packed colour fills only the low 24 bits, so no key can equal this value and it can mark a
// free slot.
constexpr uint32_t kNone = 0xFFFFFFFFu;

uint32_t rgb_key(const unsigned char* rgb)
{
    return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}

// The entries a pixel may get, and the lowest entry of each colour among them.
class PaletteLookup {
public:
    explicit PaletteLookup(const MatchPalette& palette) : palette_(palette)
    {
        // Zero is the key of black, so zeroed slots would pass for black entries and the probe
        // loops, which stop at kNone, would find no end.
        keys_.fill(kNone);
        for (unsigned i = 0; i < 256; ++i) {
            if (!matchable(int(i)))
                continue;
            const uint32_t key = rgb_key(&palette.colours[3 * i]);
            size_t slot = hash(key);
            // At most 256 keys go into 1024 slots, so a free one is always met.
            while (keys_[slot] != kNone && keys_[slot] != key)
                slot = (slot + 1) % kSlots;
            // Entries come in ascending order and a colour already present is left alone, which is
            // what makes the stored index the lowest.
            if (keys_[slot] == kNone) {
                keys_[slot] = key;
                lowest_[slot] = static_cast<unsigned char>(i);
            }
        }
    }

    bool matchable(int index) const
    {
        // The transparent entry counts even at or above `drawable`: with drawable 16 and
        // transparent 255, entries 0 to 15 and 255 match. The sign test keeps -1 from equalling a
        // `transparent` of -1.
        return (index >= 0 && unsigned(index) < palette_.drawable) || (index >= 0 && index == palette_.transparent);
    }

    // The lowest entry of the colour, or -1.
    int exact(uint32_t key) const
    {
        // Follows the constructor's probe path. Keys are never removed, so a free slot proves the
        // colour absent.
        for (size_t slot = hash(key); keys_[slot] != kNone; slot = (slot + 1) % kSlots)
            if (keys_[slot] == key)
                return lowest_[slot];
        return -1;
    }

    uint32_t distance(uint32_t key, unsigned index) const
    {
        const unsigned char* c = &palette_.colours[3 * index];
        const int dr = int(key >> 16 & 0xFF) - c[0];
        const int dg = int(key >> 8 & 0xFF) - c[1];
        const int db = int(key & 0xFF) - c[2];
        // At most 3 x 255 x 255 = 195075, so neither the int sum nor the comparison with
        // UINT32_MAX in nearest() can go wrong.
        return uint32_t(dr * dr + dg * dg + db * db);
    }

    // The lowest of the nearest entries and their distance.
    void nearest(uint32_t key, int* index, uint32_t* best) const
    {
        *best = UINT32_MAX;
        *index = -1;
        for (unsigned i = 0; i < 256; ++i) {
            if (!matchable(int(i)))
                continue;
            const uint32_t d = distance(key, i);
            // Strictly less, so the lowest of equally near entries stays. The index remains -1
            // only if no entry is matchable.
            if (d < *best) {
                *best = d;
                *index = int(i);
            }
        }
    }

private:
    static constexpr size_t kSlots = 1024;  // four times the entries, so that probes stay short
    // The product wraps at 32 bits and the shift leaves its top 10, 0 to 1023. The shift must
    // change together with kSlots.
    static size_t hash(uint32_t key) { return (key * 2654435761u) >> 22; }

    // Held by reference: the palette must outlive the lookup.
    const MatchPalette& palette_;
    std::array<uint32_t, kSlots> keys_{};
    std::array<unsigned char, kSlots> lowest_{};
};

struct Nearest {
    int index;
    uint32_t distance;
};

MatchResult match_checked(const RgbaImage& image, const MatchPalette& palette, const unsigned char* original,
                          Remap remap, Picture* picture, MatchReport* report)
{
    size_t pixels = 0, bytes = 0;
    // This check keeps every 4 * i access below in range. `original` has no length to check, so
    // the caller must give one index per pixel.
    if (!checked_mul(size_t(image.width), size_t(image.height), &pixels) || !checked_mul(pixels, size_t(4), &bytes) ||
        image.rgba.size() != bytes)
        return MatchResult::BadInput;
    const PaletteLookup lookup(palette);
    Picture out(image.width, image.height);
    std::unordered_map<uint32_t, Nearest> nearest;
    MatchResult fault = MatchResult::Ok;
    // The first refused pixel fixes the kind, and later ones count only if they share it: one
    // partly transparent pixel followed by two outside the palette reports PartlyTransparent with
    // 1 fault.
    const auto note = [&](MatchResult kind, size_t i) {
        if (fault == MatchResult::Ok) {
            fault = kind;
            report->x = uint32_t(i % image.width);
            report->y = uint32_t(i / image.width);
            for (int c = 0; c < 4; ++c)
                report->rgba[c] = image.rgba[4 * i + size_t(c)];
        }
        if (fault == kind)
            ++report->faults;
    };
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char* p = &image.rgba[4 * i];
        const unsigned alpha = p[3];
        bool drawn = alpha == 255;
        if (alpha != 0 && alpha != 255) {
            if (remap == Remap::None) {
                note(MatchResult::PartlyTransparent, i);
                continue;
            }
            drawn = alpha >= 128;
            ++report->alpha_decided;
        }
        if (!drawn)
            continue;
        const uint32_t key = rgb_key(p);
        // An original index that may not be matched is treated as no original at all.
        const int was = original != nullptr && lookup.matchable(original[i]) ? int(original[i]) : -1;
        int index = lookup.exact(key);
        if (index >= 0) {
            // With entries 3 and 7 of one colour, exact() gives 3, but a pixel whose original
            // index was 7 keeps 7.
            if (was >= 0 && rgb_key(&palette.colours[3 * size_t(was)]) == key)
                index = was;
        } else if (remap == Remap::None) {
            note(MatchResult::OutsidePalette, i);
            continue;
        } else {
            auto found = nearest.find(key);
            if (found == nearest.end()) {
                Nearest n{};
                lookup.nearest(key, &n.index, &n.distance);
                found = nearest.emplace(key, n).first;
            }
            index = found->second.index;
            // Here the tie is in distance, not colour: for (10, 0, 0), entries 2 = (8, 0, 0) and 5
            // = (12, 0, 0) both lie at 4, so 2 is found but an original 5 is kept.
            if (was >= 0 && lookup.distance(key, unsigned(was)) == found->second.distance)
                index = was;
            ++report->moved;
        }
        if (index < 0 || index == palette.transparent)
            continue;
        out.index[i] = static_cast<unsigned char>(index);
        out.opaque[i] = 1;
    }
    // The loop ran on after the first fault only to complete the count.
    if (fault != MatchResult::Ok)
        return fault;
    *picture = std::move(out);
    return MatchResult::Ok;
}

}  // namespace

MatchResult match_colours(const RgbaImage& image, const MatchPalette& palette, const unsigned char* original,
                          Remap remap, Picture* picture, MatchReport* report)
{
    *picture = Picture();
    *report = MatchReport();
    try {
        return match_checked(image, palette, original, remap, picture, report);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    *picture = Picture();
    return MatchResult::NoMemory;
}

bool indexed_to_rgba(const IndexedImage& image, RgbaImage* rgba)
{
    *rgba = RgbaImage();
    try {
        rgba->rgba.resize(image.index.size() * 4);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    // The size is set only after the buffer exists, so a failed allocation leaves 0 x 0.
    rgba->width = image.width;
    rgba->height = image.height;
    for (size_t i = 0; i < image.index.size(); ++i) {
        const unsigned index = image.index[i];
        unsigned char* p = &rgba->rgba[4 * i];
        p[0] = image.palette[3 * index];
        p[1] = image.palette[3 * index + 1];
        p[2] = image.palette[3 * index + 2];
        p[3] = image.alpha[index];
    }
    return true;
}

bool palette_has_ties(const MatchPalette& palette)
{
    const PaletteLookup lookup(palette);
    // exact() gives the lowest entry of a colour, so an entry that does not get itself back has a
    // lower twin: with 3 and 7 alike, 7 gets 3.
    for (unsigned i = 0; i < 256; ++i)
        if (lookup.matchable(int(i)) && lookup.exact(rgb_key(&palette.colours[3 * i])) != int(i))
            return true;
    return false;
}

}  // namespace pixfmt
