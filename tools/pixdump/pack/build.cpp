// pack's build: every entry of the plan into the pair in memory, in TAB
// order: a picture file checked and encoded, an entry kept from the
// original pair byte for byte, an entry without a picture as it was. A
// picture that cannot be packed is said and the others still checked, so
// that one run names them all; nothing is then written.
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "common/files.h"
#include "common/processors.h"
#include "tools/actordump/inf_write.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/shared/output_names.h"
#include "tools/pixdump/shared/picture_format.h"
#include "tools/pixdump/pack/pack_run.h"
#include "tools/pixdump/pair/pair_extras.h"
#include "tools/pixdump/program.h"

namespace pixdump::pack {

namespace {

namespace fs = std::filesystem;

// Refused from the header, before a row is decoded: a 4bpp picture may be
// 256 wide (a width raised to a multiple of 8), no TAB entry is larger.
const pixfmt::ReadLimits kReadLimits{256, 255};

// A picture file (or its mask), measured before it is read: none that pack
// reads (at most 256 x 255) comes near this size.
constexpr size_t kMaxPictureFile = size_t{64} << 20;

int read_file(PackRun* run, const std::string& path, std::vector<unsigned char>* bytes)
{
    int error = 0;
    int64_t length = -1;
    const int r = read_whole_file_within(path.c_str(), kMaxPictureFile, bytes, &length, &error);
    if (r == 0)
        return PIXDUMP_EXIT_OK;
    progress_erase(&run->bar);
    if (r == 4)
        modern::report(kProgram, path, "cannot be packed",
                       (length >= 0 ? std::to_string(length) : "more than " + std::to_string(kMaxPictureFile)) +
                           " bytes, far more than a picture a TAB entry holds (at most 255 x 255)");
    else if (r == 5)
        modern::report(kProgram, path, "cannot read", modern::unsteady_size(length));
    else
        modern::report_system(kProgram, path, "cannot read", error);
    return PIXDUMP_EXIT_FAILED;
}

// The message when an entry that holds a picture has no file.
void report_missing(const PackRun& run, uint32_t number, int digits)
{
    const std::string png = picture_name(number, digits, ".png");
    const std::string bmp = picture_name(number, digits, ".bmp");
    if (number < run.manifest.entries.size() && !run.manifest.entries[number].file.empty()) {
        // The folder's scan takes only regular files named as this number's:
        // a pipe, a device or a folder under the name is there, and said as
        // what it is; a file of another number's name is no file of this one.
        const std::string& file = run.manifest.entries[number].file;
        const std::string path = output_path(run.dir, file);
        std::error_code failure;
        if (fs::is_regular_file(fs::status(fs::path(path), failure)))
            modern::report(kProgram, run.manifest_path, "entries[" + std::to_string(number) + "].file",
                           "\"" + file + "\" is not the name of picture " + std::to_string(number) + "'s file");
        else if (fs::exists(fs::symlink_status(fs::path(path), failure)))
            modern::report(kProgram, path, "cannot read", "not a regular file");
        else
            modern::report(kProgram, path, "cannot read",
                           std::string(strerror(ENOENT)) +
                               ": extract it again, or pack with --base PAIR to keep "
                               "that pair's bytes for entry " +
                               std::to_string(number));
        return;
    }
    modern::report(kProgram, run.manifest_path, "entry " + std::to_string(number) + " holds a picture",
                   "no " + png + " or " + bmp + " in " + where(run.dir) + "; extract it there too");
}

struct PictureBuffers {
    std::vector<unsigned char> file;
    std::vector<unsigned char> mask;
    pixfmt::Picture picture;
};

// Adds `picture` (from `path`) as the entry; a failure is reported.
int add_picture(PackRun* run, uint32_t number, const PlannedEntry& planned, const pixfmt::Picture& picture,
                const std::string& path)
{
    uint32_t tab_width = 0, tab_height = 0;
    std::string why;
    if (!tab_size_for(run->kind, picture.width, picture.height, planned.listed ? planned.width : -1,
                      planned.listed ? planned.height : -1, &tab_width, &tab_height, &why)) {
        progress_erase(&run->bar);
        modern::report(kProgram, path, "cannot be packed", why);
        run->refused = true;
        return PIXDUMP_EXIT_OK;
    }
    if (run->refused)
        return PIXDUMP_EXIT_OK;
    // Unchanged, it keeps the original's bytes: the game's encoder may
    // split runs or leave plane bits under transparent pixels otherwise.
    // 8bpp: mostly they are the encoder's own, which a comparison tells
    // without decoding the original. 4bpp: a game's often hold plane bits
    // the encoder leaves 0, and the original decodes as fast as a picture
    // encodes.
    size_t kept_size = 0;
    const unsigned char* kept_first =
        run->have_original && pixdump::pair_kind(run->kind).keeps_by_decoding
            ? original_encoding(&run->original, number, tab_width, tab_height, picture, &kept_size)
            : nullptr;
    PackBuildResult added = kept_first != nullptr ? PackBuildResult::Ok : encode_pair_picture(&run->builder, picture);
    bool held = kept_first != nullptr;  // the original holds these bytes at its own offset
    if (kept_first != nullptr) {
        added = add_pair_encoded(&run->builder, kept_first, kept_size, tab_width, tab_height, planned.shares);
    } else if (added == PackBuildResult::Ok) {
        const pixfmt::Bytes& encoded = run->builder.scratch;
        const bool eight_bit_original = run->have_original && !pixdump::pair_kind(run->kind).keeps_by_decoding;
        held = eight_bit_original &&
               original_holds(&run->original, number, tab_width, tab_height, encoded.data(), encoded.size());
        const unsigned char* kept = !eight_bit_original || held ? nullptr
                                                                : original_encoding(&run->original, number, tab_width,
                                                                                    tab_height, picture, &kept_size);
        held = held || kept != nullptr;
        added = kept != nullptr
                    ? add_pair_encoded(&run->builder, kept, kept_size, tab_width, tab_height, planned.shares)
                    : add_pair_encoded(&run->builder, encoded.data(), encoded.size(), tab_width, tab_height,
                                       planned.shares);
    }
    if (added == PackBuildResult::Ok && held)
        run->builder.entries.back().original_offset = original_offset(&run->original, number);
    if (added == PackBuildResult::Ok)
        return PIXDUMP_EXIT_OK;
    progress_erase(&run->bar);
    modern::report(kProgram, path, "cannot be packed",
                   added == PackBuildResult::TooLarge ? "the pixel file would grow past what a TAB's offsets reach"
                                                      : modern::kOutOfMemory);
    return PIXDUMP_EXIT_FAILED;
}

// Picture `number`'s file in `run->dir` (and its mask's name).
PictureFile picture_file(const PackRun& run, const PictureFiles& files, const std::string& name, int kind)
{
    PictureFile file;
    file.path = output_path(run.dir, name);
    file.mask_path = files.mask.empty() ? std::string() : output_path(run.dir, files.mask);
    file.kind = kind == PICTURE_FILE_PNG ? pixfmt::EDITED_PNG : pixfmt::EDITED_BMP;
    return file;
}

void point_at(PictureFile* file, const PictureBuffers& buffers)
{
    file->bytes = buffers.file.data();
    file->size = buffers.file.size();
    if (!file->mask_path.empty()) {
        file->mask = buffers.mask.data();
        file->mask_size = buffers.mask.size();
    }
}

// A picture read and decoded ahead of the calling thread, by a worker.
struct Prepared {
    uint32_t number = 0;
    bool done = false;   // the worker is through with it
    bool ready = false;  // its file chosen, read and decoded; else the calling thread does it all, and says why
    std::string name;
    int kind = PICTURE_FILE_PNG;
    PictureBuffers buffers;
    DecodedPicture decoded;
};

// What a worker does for picture `number`: all that says nothing. A file
// it cannot choose or read, or memory it cannot have, is left to the
// calling thread, which meets the same and says it as a run without
// workers does.
void prepare_picture(const PackRun& run, uint32_t number, Prepared* ahead)
{
    ahead->ready = false;
    ahead->number = number;
    try {
        const PictureFiles* files = picture_files_of(run.files, number);
        if (files == nullptr ||
            choose_picture_file(run.dir, *files, run.preferred, &ahead->name, &ahead->kind) != PictureChoice::Chosen)
            return;
        PictureFile file = picture_file(run, *files, ahead->name, ahead->kind);
        int64_t length = -1;
        int error = 0;
        if (read_whole_file_within(file.path.c_str(), kMaxPictureFile, &ahead->buffers.file, &length, &error) != 0 ||
            (!file.mask_path.empty() && read_whole_file_within(file.mask_path.c_str(), kMaxPictureFile,
                                                               &ahead->buffers.mask, &length, &error) != 0))
            return;
        point_at(&file, ahead->buffers);
        decode_picture(file, run.colours, !(run.have_original && run.ties), &ahead->decoded);
    } catch (const std::bad_alloc&) {
        return;
    } catch (const std::length_error&) {
        return;
    }
    ahead->ready = ahead->decoded.read != pixfmt::EditedPictureResult::NoMemory &&
                   !(ahead->decoded.matched && ahead->decoded.match == pixfmt::MatchResult::NoMemory);
}

int check_and_add(PackRun* run, const PlannedEntry& planned, uint32_t number, PictureFile file, PictureBuffers* buffers,
                  DecodedPicture* decoded);

// Reads, checks and adds picture `number`: a picture file, or its frame cut
// out of a sheet; `ahead` (or null) is what a worker prepared of it.
int pack_picture(PackRun* run, uint32_t number, int digits, PictureBuffers* buffers, Prepared* ahead)
{
    const PlannedEntry& planned = run->plan[number];
    PictureFile file;
    if (run->sheets.active) {
        if (const int failed = cut_frame(run, number, &buffers->file, &buffers->mask, &file))
            return failed;
        return check_and_add(run, planned, number, file, buffers, nullptr);
    }
    const PictureFiles* files = picture_files_of(run->files, number);
    std::string name;
    int kind = PICTURE_FILE_PNG;
    const bool prepared = ahead != nullptr && ahead->ready && ahead->number == number;
    const PictureChoice choice = prepared ? PictureChoice::Chosen
                                 : files == nullptr
                                     ? PictureChoice::None
                                     : choose_picture_file(run->dir, *files, run->preferred, &name, &kind);
    if (choice == PictureChoice::None) {
        progress_erase(&run->bar);
        report_missing(*run, number, digits);
        return PIXDUMP_EXIT_FAILED;
    }
    if (choice == PictureChoice::Ambiguous) {
        progress_erase(&run->bar);
        modern::report(kProgram, output_path(run->dir, files->png), "cannot be packed",
                       files->bmp + " is there too, written at the same time; remove the one not to pack");
        return PIXDUMP_EXIT_FAILED;
    }
    DecodedPicture* decoded = nullptr;
    if (prepared) {
        name = ahead->name;
        kind = ahead->kind;
        std::swap(buffers->file, ahead->buffers.file);
        std::swap(buffers->mask, ahead->buffers.mask);
        decoded = &ahead->decoded;
    }
    file = picture_file(*run, *files, name, kind);
    if (!prepared && (read_file(run, file.path, &buffers->file) != 0 ||
                      (!file.mask_path.empty() && read_file(run, file.mask_path, &buffers->mask) != 0)))
        return PIXDUMP_EXIT_FAILED;
    point_at(&file, *buffers);
    return check_and_add(run, planned, number, file, buffers, decoded);
}

// The picture of `file` checked and, when it passes, added as entry
// `number`; `decoded` is what a worker read of it, null: read here.
int check_and_add(PackRun* run, const PlannedEntry& planned, uint32_t number, PictureFile file, PictureBuffers* buffers,
                  DecodedPicture* decoded)
{
    if (!run->have_original && number < run->manifest.entries.size()) {
        const ManifestEntry& listed = run->manifest.entries[number];
        file.had_transparent = listed.transparent >= 0 || !listed.mask.empty();
        // A 4bpp picture's file is its TAB's width raised to a multiple of 8.
        const int32_t width = listed.entry.width < 0 ? 0 : listed.entry.width;
        file.listed_width = uint32_t(pixdump::pair_kind(run->kind).width_raised_to_8 ? (width + 7) / 8 * 8 : width);
        file.listed_height = uint32_t(listed.entry.height < 0 ? 0 : listed.entry.height);
    }
    DecodedPicture own;
    if (decoded == nullptr) {
        decode_picture(file, run->colours, !(run->have_original && run->ties), &own);
        decoded = &own;
    }
    const auto original = [run, number](uint32_t width, uint32_t height) {
        return run->have_original && run->ties ? original_indices(&run->original, number, width, height) : nullptr;
    };
    // A PNG file extract wrote without a transparent index or a mask was
    // of a picture without transparent pixels: its original is not decoded.
    // (Only a format that records its transparent index says so.)
    pixdump::PictureFormat format = pixdump::PictureFormat::Bmp;
    const bool recorded = pixdump::picture_format_named(run->manifest.head.pictures, &format) &&
                          pixdump::picture_format(format).keeps_transparency;
    const bool opaque_png = number < run->manifest.entries.size() && recorded &&
                            run->manifest.entries[number].transparent < 0 && run->manifest.entries[number].mask.empty();
    const auto transparency = [run, number, opaque_png](uint32_t width, uint32_t height) {
        return run->have_original && !opaque_png ? original_transparency(&run->original, number, width, height)
                                                 : nullptr;
    };
    const CheckResult checked =
        check_decoded(file, run->colours, original, transparency, decoded, &buffers->picture, &run->tally);
    if (checked == CheckResult::Failed)
        return PIXDUMP_EXIT_FAILED;
    if (checked == CheckResult::Refused) {
        run->refused = true;
        return PIXDUMP_EXIT_OK;
    }
    if (const int failed = add_picture(run, number, planned, buffers->picture, file.path))
        return failed;
    progress_step(&run->bar);
    return PIXDUMP_EXIT_OK;
}

// Workers that read and decode the pictures ahead of the calling thread,
// in TAB order, at most `window` pictures ahead of it: the pictures in
// flight, each at most a 256 x 255 picture with its file, bound the memory.
class ReadAhead {
public:
    ReadAhead(const PackRun& run, unsigned workers) : run_(run)
    {
        for (uint32_t number = 0; number < run.plan.size(); ++number)
            if (run.plan[number].source == Source::File)
                order_.push_back(number);
        if (order_.size() < 2 || workers == 0)
            return;
        slots_.resize(std::min<size_t>(order_.size(), size_t{16} * workers));
        for (unsigned k = 0; k < workers; ++k) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // fewer workers, or none: the calling thread reads the rest
            }
        }
    }
    ~ReadAhead()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        room_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // What was prepared of the next picture, waited for; null: nothing
    // (no workers), the calling thread does it all. Valid until next().
    Prepared* next()
    {
        if (threads_.empty())
            return nullptr;
        std::unique_lock<std::mutex> hold(lock_);
        if (taken_ != 0) {
            slots_[(taken_ - 1) % slots_.size()].done = false;
            room_.notify_all();
        }
        Prepared* slot = &slots_[taken_ % slots_.size()];
        ++taken_;
        finished_.wait(hold, [slot] { return slot->done; });
        return slot;
    }

private:
    void work()
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            // A slot is free once the calling thread took the picture before it in the ring.
            room_.wait(hold,
                       [this] { return stopping_ || (given_ < order_.size() && given_ + 1 < taken_ + slots_.size()); });
            if (stopping_)
                return;
            const size_t k = given_++;
            Prepared* slot = &slots_[k % slots_.size()];
            hold.unlock();
            prepare_picture(run_, order_[k], slot);
            hold.lock();
            slot->done = true;
            finished_.notify_one();
        }
    }

    const PackRun& run_;
    std::vector<uint32_t> order_;  // the entries of picture files, in TAB order
    std::vector<Prepared> slots_;  // picture k of `order_` in slot k % size
    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::condition_variable room_;      // the workers wait for a free slot
    std::condition_variable finished_;  // the calling thread waits for its picture
    size_t given_ = 0;                  // pictures taken by the workers
    size_t taken_ = 0;                  // pictures taken by the calling thread
    bool stopping_ = false;
};

// Workers beside the calling thread, which checks, encodes and says: one
// less than the processors, at most 7.
unsigned read_workers()
{
    const unsigned processors = usable_processors();
    return std::min(processors - 1, 7u);
}

// What an entry of the original pair without a picture stays: skipped,
// empty or the walk's end.
entry::Status without_picture(entry::Status status)
{
    return status == entry::Status::Empty || status == entry::Status::End ? status : entry::Status::Skipped;
}

// A field the walk did not read, written as 0: the walk ends before it.
uint32_t field_or_0(int32_t field)
{
    return field < 0 ? 0 : uint32_t(field);
}

// Entry `number` as the original pair holds it.
int keep_entry(PackRun* run, uint32_t number)
{
    if (run->refused)
        return PIXDUMP_EXIT_OK;
    const ReferencePair& original = run->original;
    const PAIR_ENTRY& e = original.entries[number];
    const int64_t shares = run->plan[number].shares;
    PackBuildResult added = PackBuildResult::Ok;
    const auto encoded = original.encoded.find(number);
    const auto decoded = original.pictures.find(number);
    if (encoded != original.encoded.end()) {
        added = add_pair_encoded(&run->builder, encoded->second.data(), encoded->second.size(), field_or_0(e.width),
                                 field_or_0(e.height), shares);
        if (added == PackBuildResult::Ok)
            run->builder.entries.back().original_offset = e.offset;
        ++run->kept;
    } else if (decoded != original.pictures.end()) {
        added = add_pair_picture(&run->builder, decoded->second, field_or_0(e.width), field_or_0(e.height), shares);
        ++run->kept;
    } else {
        // The original holds no picture there (its entry is skipped, empty or the end).
        added = add_pair_entry(&run->builder, without_picture(e.status), e.offset, field_or_0(e.width),
                               field_or_0(e.height));
    }
    if (added == PackBuildResult::Ok)
        return PIXDUMP_EXIT_OK;
    progress_erase(&run->bar);
    modern::report(kProgram, original.files.pixel, "cannot keep entry " + std::to_string(number),
                   added == PackBuildResult::TooLarge ? "the pixel file would grow past what a TAB's offsets reach"
                                                      : modern::kOutOfMemory);
    return PIXDUMP_EXIT_FAILED;
}

// What the original pair held beside its pictures, which no reader uses
// (tools/pixdump/pair/pair_extras.h): --base's, else as the manifest
// recorded it; each only into a pair of its kind, and the bytes past the
// TAB's last entry and the pixel file's word only while the pair has as
// many entries as the one they came from.
void keep_beside_pictures(PackRun* run)
{
    const ManifestHead& head = run->manifest.head;
    PairBuilder& builder = run->builder;
    const OpenedPair* base =
        run->options->base.empty() || !run->have_original ? nullptr : reference_opened(&run->original);
    PairExtras extras;
    extras.leading = head.tab_leading;
    extras.tail = head.tab_tail;
    extras.word = head.pixels_word;
    extras.count = uint32_t(run->manifest.entries.size());
    extras.tail_after_end =
        !run->manifest.entries.empty() && run->manifest.entries.back().entry.status == entry::Status::End;
    PairKind kind = head.kind;
    if (base != nullptr) {
        extras = pair_extras(*base);
        kind = base->kind;
    }
    if (kind != run->kind)
        return;
    builder.leading = extras.leading;
    if (builder.entries.size() == extras.count) {
        builder.tail = extras.tail;
        builder.tail_after_end = extras.tail_after_end;
        builder.word = extras.word;
    }
    // Only a kind whose entries hold bytes after the picture's place has them (JTY).
    if (pixdump::pair_kind(kind).tab_entry_size < kTabEntryPlace + kJtyRestSize)
        return;
    for (uint32_t k = 0; k < builder.entries.size(); ++k) {
        PackedEntry& entry = builder.entries[k];
        if (base != nullptr && k < base->count) {
            if (const unsigned char* rest = jty_rest(*base, k))
                std::copy(rest, rest + kJtyRestSize, entry.rest.begin());
        } else if (k < run->manifest.entries.size() && run->manifest.entries[k].tab_rest.size() == kJtyRestSize) {
            const std::vector<unsigned char>& rest = run->manifest.entries[k].tab_rest;
            std::copy(rest.begin(), rest.end(), entry.rest.begin());
        }
    }
}

// Where every picture is the original's, at the offsets its TAB gives, and
// the pair has as many entries, the original pixel file is written whole:
// what it holds between its pictures and after them, and their order,
// come back too.
void keep_original_layout(PackRun* run)
{
    PairBuilder& builder = run->builder;
    if (!run->have_original || builder.pictures == 0)
        return;
    const OpenedPair* opened = reference_opened(&run->original);
    if (opened == nullptr || opened->kind != builder.kind || opened->count != builder.entries.size())
        return;
    for (const PackedEntry& entry : builder.entries)
        if (entry.status == entry::Status::Ok && entry.original_offset < 0)
            return;
    const ByteBuffer* pixels = original_pixels(&run->original);
    if (pixels == nullptr || pixels->size() > builder.limit)
        return;
    // The file built is not written: its room goes back at once.
    run->kept_pixels = pixels;
    builder.pixels.release();
    builder.kept_length = pixels->size();
    for (PackedEntry& entry : builder.entries)
        if (entry.status == entry::Status::Ok)
            entry.offset = entry.original_offset;
}

void set_colour_rules(PackRun* run)
{
    ColourRules& rules = run->colours;
    rules.pair_colours = run->colours_known ? &run->pair_colours : nullptr;
    rules.remap = run->options->remap == "nearest" ? pixfmt::Remap::Nearest : pixfmt::Remap::None;
    rules.read.limits = kReadLimits;
    rules.read.max_index = pixdump::pair_kind(run->kind).colours - 1;
    rules.read.bmp_transparent = pixdump::pair_kind(run->kind).transparent;
    rules.no_manifest = run->manifest_path.empty();
    rules.bar = &run->bar;
}

}  // namespace

int build_pair(PackRun* run, pixfmt::Bytes* tab, pixfmt::Bytes* inf)
{
    set_colour_rules(run);
    uint32_t pictures = 0;
    for (const PlannedEntry& planned : run->plan)
        pictures += planned.source == Source::File ? 1 : 0;
    const int digits = name_digits(uint32_t(run->plan.size()));
    if (start_pair_build(&run->builder, run->kind, uint32_t(run->plan.size())) != PackBuildResult::Ok) {
        modern::report_system(kProgram, run->pixel_path, "cannot be made", ENOMEM);
        return PIXDUMP_EXIT_FAILED;
    }
    run->bar = progress_start(pictures, !run->options->quiet);
    PictureBuffers buffers;
    // Frames cut out of sheets are cut on the calling thread.
    ReadAhead ahead(*run, run->sheets.active ? 0 : read_workers());
    for (uint32_t number = 0; number < run->plan.size(); ++number) {
        const PlannedEntry& planned = run->plan[number];
        int failed = PIXDUMP_EXIT_OK;
        switch (planned.source) {
        case Source::File:
            failed = pack_picture(run, number, digits, &buffers, ahead.next());
            break;
        case Source::Kept:
            failed = keep_entry(run, number);
            break;
        case Source::NoPicture:
            if (!run->refused &&
                add_pair_entry(&run->builder, planned.status, planned.offset, field_or_0(planned.width),
                               field_or_0(planned.height)) != PackBuildResult::Ok) {
                progress_erase(&run->bar);
                modern::report_system(kProgram, run->tab_path, "cannot be made", ENOMEM);
                failed = PIXDUMP_EXIT_FAILED;
            }
            break;
        }
        if (failed)
            return failed;
    }
    if (run->sheets.active)
        if (const int failed = check_unread_sheets(run))
            return failed;
    progress_erase(&run->bar);
    if (run->refused) {
        report_colour_refusals(run->tally, run->colours);
        return PIXDUMP_EXIT_FAILED;
    }
    report_remapped(run->tally);
    keep_original_layout(run);
    keep_beside_pictures(run);
    if (finish_pair_build(&run->builder, tab) != PackBuildResult::Ok) {
        modern::report_system(kProgram, run->tab_path, "cannot be made", ENOMEM);
        return PIXDUMP_EXIT_FAILED;
    }
    if (!run->inf_path.empty() &&
        pixfmt::write_inf(run->manifest.head.groups, run->manifest.head.inf_tail, inf) != pixfmt::InfWriteResult::Ok) {
        modern::report_system(kProgram, run->inf_path, "cannot be made", ENOMEM);
        return PIXDUMP_EXIT_FAILED;
    }
    return PIXDUMP_EXIT_OK;
}

}  // namespace pixdump::pack
