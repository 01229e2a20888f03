// pixdump animate: for each selected group of a level sprite pair's INF
// table, one walking and one dropping animation for each direction number
// -4 to 4 of the sprite lookup, DIR/groupNN-walk-A.gif and
// DIR/groupNN-drop-A.gif with A = direction + 4. The pictures come through
// the decoding path extract uses and are held decoded (only those the
// selected groups' frames use) until every animation is written; the
// animations are made on worker threads a few groups ahead of the one put
// in place, and a group's 18 are put in place together, so that a group's
// set is there whole or not at all. Groups of the same pictures (an INF
// file may repeat a range) are animated once.
// Before any file is written the run says how much it could take, and
// refuses more than --max-size. No existing file is replaced without
// --force; a group whose 18 files are there already with the bytes this run
// makes is done (a run stopped or failed is finished by the same command),
// and any other file in the way stops the run before it writes.
#include "tools/pixdump/preview/animate.h"

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "common/checked_size.h"
#include "common/files.h"
#include "common/output_file.h"
#include "tools/modern/force.h"
#include "tools/modern/messages.h"
#include "tools/modern/output_report.h"
#include "tools/pixdump/shared/damage_report.h"
#include "tools/pixdump/shared/run_input.h"
#include "tools/pixdump/pair/inf_groups.h"
#include "tools/pixdump/shared/output_names.h"
#include "tools/pixdump/pair/palette_file.h"
#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/preview/animation_makers.h"
#include "tools/pixdump/preview/level_animation.h"
#include "tools/pixdump/program.h"
#include "tools/pixdump/pair/selection.h"

using pixdump::DamageReport;
using pixdump::list_names_in_capitals;
using pixdump::name_is_free;
using pixdump::name_taken;
using pixdump::OpenedPair;
using pixdump::output_path;
using pixdump::PaletteFile;
using pixdump::run_file_path;
using pixdump::Selection;
using preview::AnimateRun;
using preview::animation_workers;
using preview::AnimationJob;
using preview::AnimationMakers;
using preview::frame_size;
using preview::GroupPlan;
using preview::GroupWork;
using preview::HeldPicture;
using preview::slot_of;

namespace {

// At most this many pixels are held for the animations (two bytes each: the
// indices and the mask): far more than the pictures of every group of a
// pair, few enough to stay within a machine's memory.
constexpr uint64_t kMaxHeldPixels = uint64_t{1} << 28;

struct AnimateSink : EntrySink {
    AnimateRun* run = nullptr;
    // Making the animations of the groups whose pictures are all decoded,
    // while the walk decodes the rest; nothing is said or written before
    // the walk ends and the room is checked.
    std::unique_ptr<AnimationMakers>* makers = nullptr;
    const pixfmt::Rgb256* palette = nullptr;

    // The groups whose pictures are all below `settled` handed to the
    // makers. One that cannot be planned now is planned again after the
    // walk, and said there.
    void plan_settled(uint32_t settled)
    {
        if (!run->failed)
            (void)(*makers)->plan_ahead(settled);
    }

    bool wants_pixels(uint32_t number) override { return !run->failed && slot_of(*run, number) < run->needed.size(); }
    void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture) override
    {
        hold(entry, picture);
        plan_settled(entry.number + 1);
    }
    void hold(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture)
    {
        const size_t slot = slot_of(*run, entry.number);
        if (run->failed || slot >= run->needed.size())
            return;
        if (report_undecoded(*run->pair, entry)) {
            run->failed = true;
            return;
        }
        HeldPicture& held = run->held[slot];
        held.seen = true;
        held.entry = entry;
        if (picture == nullptr || picture->indices == nullptr || picture->mask == nullptr)
            return;
        if (picture->background != run->background) {
            // The frames made so far took the other index: they are made
            // again, by makers that start from the first group.
            makers->reset();
            run->background = picture->background;
            try {
                *makers = std::make_unique<AnimationMakers>(*run, *palette, animation_workers());
            } catch (const std::bad_alloc&) {
                modern::report_out_of_memory(kProgram, run->inf, "cannot plan the animations");
                run->failed = true;
                return;
            }
        }
        const size_t pixels = size_t(picture->width) * picture->height;
        run->held_pixels += pixels;
        if (run->held_pixels > kMaxHeldPixels) {
            report_too_many_pixels(*run->pair, "groups' pictures", kMaxHeldPixels, "hold",
                                   "animate fewer with --groups");
            run->failed = true;
            return;
        }
        try {
            held.indices.assign(picture->indices, picture->indices + pixels);
            held.mask.assign(picture->mask, picture->mask + pixels);
        } catch (const std::bad_alloc&) {
            modern::report_out_of_memory(kProgram, run->pair->files.pixel,
                                         "picture " + std::to_string(entry.number) + ": cannot hold it");
            run->failed = true;
            return;
        }
        held.width = picture->width;
        held.height = picture->height;
    }
};

// Groups that share some of their pictures with another (a range that
// starts inside an earlier one) are told, once: each is animated whole.
void report_overlaps(const AnimateRun& run)
{
    std::vector<const GroupPlan*> by_first;
    for (const GroupPlan& plan : run.plans)
        by_first.push_back(&plan);
    std::sort(by_first.begin(), by_first.end(), [](const GroupPlan* a, const GroupPlan* b) {
        return a->first != b->first ? a->first < b->first : a->end < b->end;
    });
    const GroupPlan* reaching = nullptr;  // of those before, the one that ends last
    uint64_t overlaps = 0;
    std::string first;
    for (const GroupPlan* plan : by_first) {
        if (reaching != nullptr && plan->first < reaching->end && overlaps++ == 0)
            first = "group " + std::to_string(plan->group) + ": pictures " + std::to_string(plan->first) + " to " +
                    std::to_string(plan->end - 1) + ", with group " + std::to_string(reaching->group);
        if (reaching == nullptr || plan->end > reaching->end)
            reaching = plan;
    }
    if (overlaps > 0)
        modern::report(kProgram, run.inf,
                       modern::counted(overlaps, "group shares", "groups share") +
                           " pictures with another (the first: " + first + ")",
                       "each is animated whole");
}

// Groups too short for the pickers named one by one, at most this many.
constexpr uint64_t kShortGroupsSaid = 10;

// The groups to animate: those --groups names, or every group; each group
// too short for the pickers said by its number and left out.
//   0 planned (perhaps none); 1 out of memory, or --groups selects no group (reported);
//   2 a usage error (reported)
int plan_groups(AnimateRun* run)
{
    const LEVSPRITESINF& table = run->table;
    Selection selection;
    const bool named = !run->options->groups.empty();
    if (named) {
        std::string problem;
        if (!parse_selection(run->options->groups, &selection, &problem)) {
            modern::report_usage(kProgram, "--groups: " + problem);
            return 2;
        }
        // As --pictures is checked against the pair: none is an error, a
        // range past the end a warning.
        const std::string what = "--groups " + run->options->groups;
        const std::string range = "the table has " + modern::counted(table.count, "group", "groups") + ", 0" +
                                  (table.count > 1 ? " to " + std::to_string(table.count - 1) : "");
        if (selection_count(selection, table.count) == 0) {
            modern::report(kProgram, run->inf, what + " selects no group", range);
            return 1;
        }
        if (std::any_of(selection.ranges.begin(), selection.ranges.end(),
                        [&table](const auto& r) { return r.second != UINT32_MAX && r.second >= table.count; }))
            modern::report(kProgram, run->inf, what,
                           range + "; the numbers past " + std::to_string(table.count - 1) + " are left out");
    }
    try {
        // The pictures the frames use, marked once each however many groups share them.
        std::vector<bool> used(run->pair->count, false);
        // A range of pictures met before is the same animations again: the
        // first group of it stands for every one.
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> ranges;
        uint64_t repeats = 0;
        uint64_t too_short = 0;  // groups too short for the pickers, the first kShortGroupsSaid said
        std::string first_repeat;
        for (uint32_t g = 0; g < table.count; ++g) {
            if (!selection_has(selection, g))
                continue;
            GroupPlan plan;
            plan.group = g;
            preview::level_group_range(table, g, run->pair->count, &plan.first, &plan.end);
            if (plan.end > plan.first) {
                const auto met = ranges.emplace(std::make_pair(plan.first, plan.end), g);
                if (!met.second) {
                    if (repeats++ == 0)
                        first_repeat = "group " + std::to_string(g) + ": pictures " + std::to_string(plan.first) +
                                       " to " + std::to_string(plan.end - 1) + ", as group " +
                                       std::to_string(met.first->second);
                    continue;
                }
            }
            preview::GroupPicks picks;
            const preview::PickResult picked = preview::pick_group_frames(plan.first, plan.end, &picks);
            if (picked == preview::PickResult::NoMemory)
                throw std::bad_alloc();
            if (picked == preview::PickResult::TooShort) {
                // Said whether named or not, also under -q: a modder looks
                // for the walk of a group that is not there. The first few
                // by number, then how many more: a table of thousands of
                // empty groups does not fill the screen.
                if (!named)
                    ++run->left_out;
                if (++too_short > kShortGroupsSaid)
                    continue;
                const uint32_t pictures = plan.end > plan.first ? plan.end - plan.first : 0;
                std::string what = "group " + std::to_string(g) + ": " + std::to_string(pictures) +
                                   (pictures == 1 ? " picture" : " pictures");
                if (pictures > 0)
                    what += " (" + std::to_string(plan.first) + " to " + std::to_string(plan.end - 1) + ")";
                modern::report(kProgram, run->inf, what + ", " + std::to_string(preview::kGroupPictures) + " needed",
                               "left out");
                continue;
            }
            for (const auto* motion : {&picks.walk, &picks.drop})
                for (const auto& frames : *motion)
                    for (const preview::FramePick& pick : frames)
                        used[pick.picture] = true;  // below the pair's count: the range is cut to it
            run->plans.push_back(plan);
        }
        for (uint32_t n = 0; n < run->pair->count; ++n)
            if (used[n])
                run->needed.push_back(n);
        run->held.resize(run->needed.size());
        if (too_short > kShortGroupsSaid)
            modern::report(kProgram, run->inf,
                           modern::counted(too_short - kShortGroupsSaid, "more group", "more groups") +
                               " with fewer than " + std::to_string(preview::kGroupPictures) + " pictures",
                           "left out");
        if (repeats > 0)
            modern::report(kProgram, run->inf,
                           modern::counted(repeats, "group repeats", "groups repeat") +
                               " the pictures of an earlier one (the first: " + first_repeat + ")",
                           "each range of pictures is animated once, under its first group's number");
        report_overlaps(*run);
    } catch (const std::bad_alloc&) {
        modern::report_out_of_memory(kProgram, run->inf, "cannot plan the animations");
        return 1;
    } catch (const std::length_error&) {
        modern::report_out_of_memory(kProgram, run->inf, "cannot plan the animations");
        return 1;
    }
    return 0;
}

std::string zero_padded(uint32_t number, int digits)
{
    std::string text = std::to_string(number);
    if (int(text.size()) < digits)
        text.insert(0, size_t(digits) - text.size(), '0');
    return text;
}

// groupNN-walk-A.gif
std::string animation_name(const AnimateRun& run, uint32_t group, preview::Motion motion, size_t direction)
{
    return "group" + zero_padded(group, run.digits) + "-" + preview::motion_name(motion) + "-" +
           std::to_string(direction) + ".gif";
}

// What the folder holds of each group's files, asked of each name itself:
// none (to be written), all 18 as regular files (an earlier run's, compared
// when made), or some, or anything else under a name: a conflict, named.
// The folder is listed once for names in capitals: a name not there that
// none of them has in other letter cases is free without a listing of its
// own. False after the message.
bool look_at_names(AnimateRun* run)
{
    run->there.assign(run->plans.size(), false);
    list_names_in_capitals(run->options->dir, &run->capitals);
    if (run->options->force)
        return true;
    for (size_t p = 0; p < run->plans.size(); ++p) {
        std::string first_there, first_free;
        size_t present = 0;
        for (preview::Motion motion : {preview::Motion::Walk, preview::Motion::Drop})
            for (size_t a = 0; a < preview::kDirections; ++a) {
                const std::string path =
                    output_path(run->options->dir, animation_name(*run, run->plans[p].group, motion, a));
                std::error_code error;
                const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
                if (status.type() == std::filesystem::file_type::regular) {
                    ++present;
                    if (first_there.empty())
                        first_there = path;
                } else if ((status.type() != std::filesystem::file_type::not_found ||
                            name_taken(run->capitals, animation_name(*run, run->plans[p].group, motion, a))) &&
                           !name_is_free(path)) {
                    return false;
                }
            }
        if (present == 2 * preview::kDirections) {
            run->there[p] = true;
        } else if (present > 0) {
            modern::report_output(kProgram, first_there, OUTPUT_EXISTS, EEXIST);
            return false;
        }
    }
    return true;
}

// The smallest unit of room a file takes on disk, as reckoned.
constexpr uint64_t kBlock = 4096;

// The most a group's 18 files can take on disk: LZW writes at most 12 bits
// for each pixel of a frame (a code stands for one pixel or more, and codes
// are 12 bits at most; a clear code every 4,093), in blocks of 255 bytes,
// with a few dozen bytes of each frame's own and the file's header and
// palette; each file rounded up to a whole 4 KiB block.
uint64_t group_room(const preview::GroupPicks& picks, uint32_t width, uint32_t height, uint32_t scale)
{
    uint64_t pixels = 0, room = 0;
    if (!checked_mul(uint64_t(width) * scale, uint64_t(height) * scale, &pixels))
        return UINT64_MAX;
    for (const auto* motion : {&picks.walk, &picks.drop})
        for (const auto& frames : *motion) {
            const uint64_t lzw = (pixels + pixels / 4093 + 3) * 3 / 2 + 1;
            uint64_t file = 0;
            if (!checked_mul(uint64_t(frames.size()), lzw + lzw / 255 + 64, &file) || !checked_add(file, 1024, &file) ||
                !checked_add(file, kBlock - 1, &file) || !checked_add(room, file / kBlock * kBlock, &room))
                return UINT64_MAX;
        }
    return room;
}

// "2.5 MiB": a size as the messages give it.
std::string size_text(uint64_t bytes)
{
    const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = double(bytes);
    size_t unit = 0;
    while (value >= 1024 && unit + 1 < sizeof units / sizeof *units) {
        value /= 1024;
        ++unit;
    }
    char text[48];
    if (unit == 0)
        snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else
        snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    return text;
}

// Says how much the animations to write could take, and refuses more than
// --max-size: false after the message.
bool room_allowed(const AnimateRun& run)
{
    uint64_t room = 0, groups = 0;
    for (const GroupPlan& plan : run.plans) {
        preview::GroupPicks picks;
        uint32_t width = 0, height = 0;
        if (preview::pick_group_frames(plan.first, plan.end, &picks) != preview::PickResult::Ok)
            continue;
        frame_size(run, plan, picks, false, &width, &height);
        if (width == 0 || height == 0)
            continue;
        ++groups;
        const uint64_t more = group_room(picks, width, height, run.options->scale);
        room = more > UINT64_MAX - room ? UINT64_MAX : room + more;
    }
    const std::string what = modern::counted(groups * 2 * preview::kDirections, "animation", "animations") + " of " +
                             modern::counted(groups, "group", "groups");
    if (room > run.options->max_size) {
        modern::report(kProgram, run.inf,
                       what + " could take up to " + size_text(room) + ", more than --max-size " +
                           size_text(run.options->max_size),
                       "animate fewer with --groups, or give a larger --max-size");
        return false;
    }
    if (!run.options->quiet && groups > 0) {
        modern::say(kProgram, what + " to write into " + (run.options->dir.empty() ? "." : run.options->dir) +
                                  ", at most " + size_text(room));
    }
    return true;
}

enum class GroupWritten {
    Written,   // its 18 files put in place
    There,     // its 18 files were there with these bytes already
    Empty,     // none of its pictures has pixels: skipped (told)
    Failed,    // told; nothing of the group is left
    Conflict,  // a file of it is there with other bytes (told); nothing written
};

// Whether the file `path` holds exactly `bytes`.
bool holds_bytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size != bytes.size())
        return false;
    std::vector<unsigned char> there;
    int read_error = 0;
    int64_t length = -1;
    return read_whole_file_within(path.c_str(), bytes.size(), &there, &length, &read_error) == 0 && there == bytes;
}

// Holds the stop signals while a group's files are put in place and what a
// stop would say is brought up to date, so that it says exactly the groups
// that are there. The workers that make the animations hold them always:
// a signal waits for the calling thread.
class StopsHeld {
public:
    StopsHeld()
    {
#ifndef _WIN32
        sigset_t stops;
        sigemptyset(&stops);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&stops, sig);
        pthread_sigmask(SIG_BLOCK, &stops, &before_);
#endif
    }
    ~StopsHeld()
    {
#ifndef _WIN32
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
#endif
    }
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;

private:
#ifndef _WIN32
    sigset_t before_;
#endif
};

void tell_progress_on_stop(AnimateRun* run);

// The group's 18 animations, in frames of its largest picture's size, put
// in place together.
GroupWritten write_group(AnimateRun* run, GroupWork* work)
{
    const size_t index = work->index;
    const GroupPlan& plan = run->plans[index];
    if (!work->picked) {
        modern::report_out_of_memory(kProgram, run->inf,
                                     "group " + std::to_string(plan.group) + ": cannot pick its frames");
        return GroupWritten::Failed;
    }
    const preview::GroupPicks& picks = work->picks;
    const std::vector<AnimationJob>& jobs = work->jobs;
    uint32_t width = 0, height = 0;
    frame_size(*run, plan, picks, true, &width, &height);
    if (width == 0 || height == 0) {
        modern::report(kProgram, run->pair->files.pixel,
                       "group " + std::to_string(plan.group) + ": none of its pictures has pixels", "skipped");
        return GroupWritten::Empty;
    }
    std::vector<std::string> paths;
    for (const AnimationJob& job : jobs) {
        paths.push_back(output_path(run->options->dir, animation_name(*run, plan.group, job.motion, job.direction)));
        if (job.failure != nullptr) {
            modern::report(kProgram, paths.back(), "cannot make the animation", job.failure);
            return GroupWritten::Failed;
        }
    }
    if (run->there[index]) {
        for (size_t j = 0; j < jobs.size(); ++j)
            if (!holds_bytes(paths[j], jobs[j].gif)) {
                modern::report_output(kProgram, paths[j], OUTPUT_EXISTS, EEXIST);
                return GroupWritten::Conflict;
            }
        return GroupWritten::There;
    }
    for (size_t j = 0; j < jobs.size(); ++j) {
        const AnimationJob& job = jobs[j];
        const std::vector<preview::FramePick>& frames =
            job.motion == preview::Motion::Walk ? picks.walk[job.direction] : picks.drop[job.direction];
        for (size_t f : job.full)
            modern::report(kProgram, paths[j],
                           "frame " + std::to_string(f) + " (picture " + std::to_string(frames[f].picture) +
                               ") draws all 256 colours",
                           "its transparent pixels are drawn in colour " + std::to_string(run->background));
    }
    // The 18 files are written unnamed (or under temporary names) and put in
    // place in one step: a failure, a full disk or a stop leaves none of
    // them. A name taken since the check is refused without --force; a
    // device or pipe under a name is never written through.
    std::vector<OutputFile> outputs(jobs.size());
    std::vector<OutputFile*> order;
    for (size_t j = 0; j < jobs.size(); ++j) {
        // The name in the letter cases the folder has it in, from the run's one listing.
        std::string path;
        int r = run_file_path(run->options->dir, animation_name(*run, plan.group, jobs[j].motion, jobs[j].direction),
                              &run->capitals, &path);
        if (r == OUTPUT_OK)
            r = output_open_named(&outputs[j], path, modern::publishing_mode(run->options->force), OUTPUT_WITH_OTHERS);
        else
            outputs[j].error = EEXIST;
        if (r == OUTPUT_OK)
            r = output_write(&outputs[j], jobs[j].gif.data(), jobs[j].gif.size());
        if (r != OUTPUT_OK) {
            modern::report_output(kProgram, paths[j], r, outputs[j].error);
            return GroupWritten::Failed;
        }
        order.push_back(&outputs[j]);
    }
    size_t failed = 0;
    StopsHeld held;
    const int committed = output_commit_together(order.data(), order.size(), &failed);
    if (committed == OUTPUT_OK) {
        ++run->groups_done;
        tell_progress_on_stop(run);
    } else {
        modern::report_output(kProgram, paths[failed], committed, outputs[failed].error);
        return committed == OUTPUT_EXISTS || committed == OUTPUT_NOT_REGULAR ? GroupWritten::Conflict
                                                                             : GroupWritten::Failed;
    }
    run->written += jobs.size();
    return GroupWritten::Written;
}

// "the animations of 3 of 40 groups are in anim, no group's in part"
std::string progress_text(const AnimateRun& run)
{
    return "the animations of " + std::to_string(run.groups_done) + " of " +
           modern::counted(run.plans.size(), "group", "groups") + " are in " +
           (run.options->dir.empty() ? "." : run.options->dir) + ", none of a group in part";
}

// The run's own stop messages live in the run: before it goes, a stop says
// the program's again.
struct StopMessageBack {
    StopMessageBack() = default;
    StopMessageBack(const StopMessageBack&) = delete;
    StopMessageBack& operator=(const StopMessageBack&) = delete;
    ~StopMessageBack() { output_say_on_stop(kStoppedMessage); }
};

// From now on a stop says which groups are done.
void tell_progress_on_stop(AnimateRun* run)
{
    std::string& text = run->stop_text[run->groups_done % 2];
    text = std::string(kProgram) + ": stopped: " + progress_text(*run) +
           "; run the same command again to finish the rest\n";
    output_say_on_stop(text.c_str());
}

int digits_of(uint32_t number)
{
    int digits = 1;
    for (; number >= 10; number /= 10)
        ++digits;
    return digits;
}

}  // namespace

int pixdump::run_animate(const AnimateOptions& options)
{
    AnimateRun run;
    const StopMessageBack message_back;  // after `run`: it goes first
    run.options = &options;
    run.delay = uint32_t(std::lround(100.0 / options.fps));
    RunInput input;
    if (const int failed = open_run_input(options.pair, options.kind, options.palette, std::string(), &input))
        return failed;
    OpenedPair& pair = input.pair;
    run.pair = &pair;
    run.background = pixdump::pair_kind(pair.kind).transparent;
    switch (find_inf(options.inf, pair.files.base, &run.inf)) {
    case InfFind::Failed:
        return PIXDUMP_EXIT_FAILED;
    case InfFind::None:
        modern::report_usage(kProgram, "no INF file " + pair.files.base + ".inf beside the pair; name one with --inf");
        return PIXDUMP_EXIT_USAGE;
    case InfFind::Found:
        break;
    }
    std::vector<unsigned char> tail;  // the 1 to 3 bytes after the last whole value, not read
    uint64_t values = 0;
    const InfRead read = read_inf(run.inf, &run.table, &tail, &values);
    if (read == InfRead::TooMany)
        report_too_many_groups(run.inf, "not read", values);
    if (read != InfRead::Read)
        return PIXDUMP_EXIT_FAILED;
    run.digits = std::max(2, digits_of(run.table.count - 1));
    if (const int failed = plan_groups(&run))
        return failed == 2 ? PIXDUMP_EXIT_USAGE : PIXDUMP_EXIT_FAILED;
    if (run.plans.empty()) {
        const uint32_t count = run.table.count;
        modern::report(kProgram, run.inf,
                       !options.groups.empty()
                           ? "none of the groups selected holds the 36 walking and dropping pictures"
                       : count == 1 ? "its one group does not hold the 36 walking and dropping pictures"
                                    : "none of its " + std::to_string(count) +
                                          " groups holds the 36 walking and dropping pictures");
        return PIXDUMP_EXIT_FAILED;
    }
    // No --pictures: the selection is every picture, the plans pick the frames.
    if (const int failed = load_run_input(std::string(), options.full_range, &input))
        return failed;
    const PaletteFile& palette = input.palette;
    if (make_output_folder(options.dir) != 0)
        return PIXDUMP_EXIT_FAILED;
    if (!look_at_names(&run))
        return PIXDUMP_EXIT_FAILED;

    auto makers = std::make_unique<AnimationMakers>(run, palette.scaled, animation_workers());
    AnimateSink sink;
    sink.run = &run;
    sink.makers = &makers;
    sink.palette = &palette.scaled;
    if (const int failed = walk_run_pictures(&pair, sink, &run.failed))
        return failed;
    for (const HeldPicture& held : run.held)
        if (held.width != 0 && entry::damaged(held.entry.status))
            report_damage(&run.damage, pair.files.pixel, held.entry, "drawn as decoded");
    end_damage_report(run.damage, pair.files.pixel, "drawn as decoded");

    if (!room_allowed(run))
        return PIXDUMP_EXIT_FAILED;
    uint64_t groups_written = 0, groups_there = 0;
    for (;;) {
        if (!makers->plan_ahead()) {
            modern::report_out_of_memory(kProgram, run.inf, "cannot plan the animations");
            return PIXDUMP_EXIT_FAILED;
        }
        GroupWork* work = makers->front();
        if (work == nullptr)
            break;
        const GroupWritten done = write_group(&run, work);
        makers->drop_front();
        if (done == GroupWritten::Failed || done == GroupWritten::Conflict) {
            // What stays is whole: the groups before this one.
            if (run.groups_done > 0)
                modern::report(kProgram, where(options.dir), progress_text(run),
                               done == GroupWritten::Failed ? "run the same command again to finish the rest"
                                                            : "use --force to replace what is there");
            return PIXDUMP_EXIT_FAILED;
        }
        if (done == GroupWritten::Written)
            ++groups_written;
        if (done == GroupWritten::There) {
            ++groups_there;
            ++run.groups_done;
            tell_progress_on_stop(&run);
        }
    }
    const std::string left_out =
        run.left_out > 0 ? "; " + modern::counted(run.left_out, "group", "groups") + " with fewer pictures left out"
                         : "";
    if (run.written == 0 && groups_there > 0) {
        if (!options.quiet)
            modern::say(kProgram, "the animations of " + modern::counted(groups_there, "group", "groups") +
                                      " were there already in " + where(options.dir) + left_out);
        return PIXDUMP_EXIT_OK;
    }
    if (run.written == 0) {
        modern::report(kProgram, where(options.dir), "no animation written");
        return PIXDUMP_EXIT_FAILED;
    }
    if (!options.quiet) {
        std::string line = std::to_string(run.written) + " animations of " + std::to_string(groups_written) +
                           (groups_written == 1 ? " group" : " groups") + " written into " + where(options.dir);
        if (groups_there > 0)
            line += "; " + modern::counted(groups_there, "group was", "groups were") + " there already";
        modern::say(kProgram, line + left_out);
    }
    return PIXDUMP_EXIT_OK;
}
