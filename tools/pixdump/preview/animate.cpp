// pixdump animate: for each selected group of a level sprite pair's INF
// table, one walking and one dropping animation for each direction number
// -4 to 4 of the sprite lookup, DIR/groupNN-walk-A.gif and
// DIR/groupNN-drop-A.gif with A = direction + 4. The pictures come through
// the decoding path extract uses and are held decoded (only those the
// selected groups' frames use) until every animation is written; a group's
// animations are made on worker threads, a few groups ahead of the one
// written, and written in order.
// Every file is written under a temporary name and renamed into place; no
// existing file is replaced without --force, and on a conflict nothing is
// written.
#include "tools/pixdump/preview/animate.h"

#include <algorithm>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/output_file.h"
#include "common/processors.h"
#include "formats/gif_write.h"
#include "tools/modern/messages.h"
#include "tools/modern/output_report.h"
#include "tools/pixdump/shared/damage_report.h"
#include "tools/pixdump/pair/inf_groups.h"
#include "tools/pixdump/shared/output_names.h"
#include "tools/pixdump/pair/palette_file.h"
#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/preview/level_animation.h"
#include "tools/pixdump/program.h"
#include "tools/pixdump/pair/selection.h"

using pixdump::DamageReport;
using pixdump::OpenedPair;
using pixdump::PaletteFile;
using pixdump::Selection;

namespace {

// At most this many pixels are held for the animations (two bytes each: the
// indices and the mask): far more than the pictures of every group of a
// pair, few enough to stay within a machine's memory.
constexpr uint64_t kMaxHeldPixels = uint64_t{1} << 28;

// A picture one of the frames uses, as decoded.
struct HELD_PICTURE {
    bool seen = false;  // the pair's walk reached its entry
    PAIR_ENTRY entry;
    uint32_t width = 0;  // 0 x 0 where nothing was decoded (skipped, empty)
    uint32_t height = 0;
    std::vector<unsigned char> indices;
    std::vector<unsigned char> mask;  // 255 transparent, 0 drawn
};

// A group to animate; its frames are picked again when it is written, so
// that a table of many groups holds 12 bytes for each.
struct GROUP_PLAN {
    uint32_t group = 0;
    uint32_t first = 0;
    uint32_t end = 0;
};

struct ANIMATE_RUN {
    const pixdump::AnimateOptions* options = nullptr;
    const OpenedPair* pair = nullptr;
    std::string inf;      // the INF file read
    LEVSPRITESINF table;  // its groups
    std::vector<GROUP_PLAN> plans;
    std::vector<uint32_t> needed;  // sorted, apart: the pictures the plans' frames use
    std::vector<HELD_PICTURE> held;  // one per needed picture
    uint64_t held_pixels = 0;
    int background = 0;  // the index the decoders put under transparent pixels
    int digits = 2;      // of the group numbers in the names
    uint32_t delay = 10;
    DamageReport damage;
    bool failed = false;
    uint64_t written = 0;
    uint64_t left_out = 0;  // groups too short, not selected by number
};

// The slot of a needed picture, or needed.size().
size_t slot_of(const ANIMATE_RUN& run, uint32_t number)
{
    const auto at = std::lower_bound(run.needed.begin(), run.needed.end(), number);
    return at != run.needed.end() && *at == number ? size_t(at - run.needed.begin()) : run.needed.size();
}

struct ANIMATE_SINK : ENTRY_SINK {
    ANIMATE_RUN* run = nullptr;

    bool wants_pixels(uint32_t number) override
    {
        return !run->failed && slot_of(*run, number) < run->needed.size();
    }
    void take(const PAIR_ENTRY& entry, const ENTRY_PICTURE* picture) override
    {
        const size_t slot = slot_of(*run, entry.number);
        if (run->failed || slot >= run->needed.size())
            return;
        if (entry.status == entry::Status::NoMemory) {
            modern::report(kProgram, run->pair->files.pixel,
                           "picture " + std::to_string(entry.number) + ": cannot decode", "out of memory");
            run->failed = true;
            return;
        }
        HELD_PICTURE& held = run->held[slot];
        held.seen = true;
        held.entry = entry;
        if (picture == nullptr || picture->indices == nullptr || picture->mask == nullptr)
            return;
        run->background = picture->background;
        const size_t pixels = size_t(picture->width) * picture->height;
        run->held_pixels += pixels;
        if (run->held_pixels > kMaxHeldPixels) {
            modern::report(kProgram, run->pair->files.pixel,
                           "the selected groups' pictures hold more than " +
                               std::to_string(kMaxHeldPixels >> 20) + " million pixels, too many to hold at once",
                           "animate fewer with --groups");
            run->failed = true;
            return;
        }
        try {
            held.indices.assign(picture->indices, picture->indices + pixels);
            held.mask.assign(picture->mask, picture->mask + pixels);
        } catch (const std::bad_alloc&) {
            modern::report(kProgram, run->pair->files.pixel,
                           "picture " + std::to_string(entry.number) + ": cannot hold it", "out of memory");
            run->failed = true;
            return;
        }
        held.width = picture->width;
        held.height = picture->height;
    }
};

// The groups to animate: those --groups names (a group too short for the
// pickers said and skipped), or every group whose pictures the pickers find.
//   0 planned (perhaps none); 1 out of memory, or --groups selects no group (reported);
//   2 a usage error (reported)
int plan_groups(ANIMATE_RUN* run)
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
        if (std::any_of(selection.ranges.begin(), selection.ranges.end(), [&table](const auto& r) {
                return r.second != UINT32_MAX && r.second >= table.count;
            }))
            modern::report(kProgram, run->inf, what,
                           range + "; the numbers past " + std::to_string(table.count - 1) + " are left out");
    }
    try {
        // The pictures the frames use, marked once each however many groups share them.
        std::vector<bool> used(run->pair->count, false);
        for (uint32_t g = 0; g < table.count; ++g) {
            if (!selection_has(selection, g))
                continue;
            GROUP_PLAN plan;
            plan.group = g;
            preview::level_group_range(table, g, run->pair->count, &plan.first, &plan.end);
            preview::GroupPicks picks;
            const preview::PickResult picked = preview::pick_group_frames(plan.first, plan.end, &picks);
            if (picked == preview::PickResult::NoMemory)
                throw std::bad_alloc();
            if (picked == preview::PickResult::TooShort) {
                if (!named) {
                    ++run->left_out;
                    continue;
                }
                const uint32_t pictures = plan.end > plan.first ? plan.end - plan.first : 0;
                std::string what = "group " + std::to_string(g) + ": " + std::to_string(pictures) +
                                   (pictures == 1 ? " picture" : " pictures");
                if (pictures > 0)
                    what += " (" + std::to_string(plan.first) + " to " + std::to_string(plan.end - 1) + ")";
                modern::report(kProgram, run->inf,
                               what + ", too few for the " + std::to_string(preview::kGroupPictures) +
                                   " walking and dropping frames",
                               "skipped");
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
    } catch (const std::bad_alloc&) {
        modern::report(kProgram, run->inf, "cannot plan the animations", "out of memory");
        return 1;
    } catch (const std::length_error&) {
        modern::report(kProgram, run->inf, "cannot plan the animations", "out of memory");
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
std::string animation_name(const ANIMATE_RUN& run, uint32_t group, preview::Motion motion, size_t direction)
{
    return "group" + zero_padded(group, run.digits) + "-" + preview::motion_name(motion) + "-" +
           std::to_string(direction) + ".gif";
}

// Names the first file of the run that is there already (or cannot be
// checked), asked of each name itself.
bool conflict(const ANIMATE_RUN& run)
{
    for (const GROUP_PLAN& plan : run.plans)
        for (preview::Motion motion : {preview::Motion::Walk, preview::Motion::Drop})
            for (size_t a = 0; a < preview::kDirections; ++a)
                if (!name_is_free(output_path(run.options->dir, animation_name(run, plan.group, motion, a))))
                    return true;
    return false;
}

preview::AnimationPicture picture_of(const ANIMATE_RUN& run, uint32_t number)
{
    preview::AnimationPicture picture;
    const size_t slot = slot_of(run, number);
    if (slot >= run.held.size())
        return picture;
    const HELD_PICTURE& held = run.held[slot];
    picture.width = held.width;
    picture.height = held.height;
    picture.indices = held.indices.empty() ? nullptr : held.indices.data();
    picture.mask = held.mask.empty() ? nullptr : held.mask.data();
    return picture;
}

// One animation of a group, made on a worker thread: its GIF file's bytes
// in memory, or why not; the frames that draw all 256 colours, to be told.
struct ANIMATION_JOB {
    preview::Motion motion = preview::Motion::Walk;
    size_t direction = 0;
    std::vector<unsigned char> gif;
    std::vector<size_t> full;
    const char* failure = nullptr;  // the reason it could not be made; null when made
};

// The frames of one animation composed, their transparency chosen, and its
// GIF file made. Reads only what no thread writes.
void make_animation(const ANIMATE_RUN& run, const preview::GroupPicks& group_picks, uint32_t width, uint32_t height,
                    const pixfmt::Rgb256& palette, ANIMATION_JOB* job)
{
    const std::vector<preview::FramePick>& picks =
        job->motion == preview::Motion::Walk ? group_picks.walk[job->direction] : group_picks.drop[job->direction];
    job->failure = "out of memory";
    try {
        std::vector<preview::ComposedFrame> frames(picks.size());
        for (size_t f = 0; f < picks.size(); ++f)
            if (!preview::compose_frame(picture_of(run, picks[f].picture), picks[f].flip, width, height,
                                        run.background, &frames[f]))
                return;
        preview::FrameTransparency transparency;
        if (!preview::choose_frame_transparency(&frames, run.background, run.background, &transparency))
            return;
        job->full = transparency.full;
        pixfmt::GifAnimation gif;
        gif.width = width;
        gif.height = height;
        gif.scale = run.options->scale;
        gif.palette = palette;
        gif.background = transparency.shared && !transparency.index.empty() && transparency.index[0] >= 0
                             ? transparency.index[0]
                             : run.background;
        gif.delay = run.delay;
        gif.loop = true;
        for (size_t f = 0; f < frames.size(); ++f)
            gif.frames.push_back({frames[f].indices.data(), transparency.index[f]});
        const pixfmt::GifWriteResult made = pixfmt::write_gif_animation(gif, &job->gif);
        job->failure = made == pixfmt::GifWriteResult::Ok ? nullptr : pixfmt::gif_write_result_text(made);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

// A group on its way out: its frames picked and its size found, its
// animations made by whichever thread takes them, said and written by the
// calling thread in order.
struct GROUP_WORK {
    const GROUP_PLAN* plan = nullptr;
    bool picked = false;  // false: out of memory
    preview::GroupPicks picks;
    uint32_t width = 0;  // of its largest picture; 0 x 0: none has pixels, nothing to make
    uint32_t height = 0;
    std::vector<uint32_t> empty;  // its pictures without pixels, each once, in the order the frames meet them
    std::vector<ANIMATION_JOB> jobs;
    size_t finished = 0;  // jobs made
};

// The group's frames picked, its size, and its jobs, one per animation;
// what is to be said is kept for when it is written.
void plan_group_work(const ANIMATE_RUN& run, const GROUP_PLAN& plan, GROUP_WORK* work)
{
    work->plan = &plan;
    try {
        if (preview::pick_group_frames(plan.first, plan.end, &work->picks) != preview::PickResult::Ok)
            return;
        std::set<uint32_t> told;
        for (const auto* motion : {&work->picks.walk, &work->picks.drop})
            for (const auto& frames : *motion)
                for (const preview::FramePick& pick : frames) {
                    const HELD_PICTURE& held = run.held[slot_of(run, pick.picture)];
                    work->width = std::max(work->width, held.width);
                    work->height = std::max(work->height, held.height);
                    if (held.width == 0 && told.insert(pick.picture).second)
                        work->empty.push_back(pick.picture);
                }
        if (work->width != 0 && work->height != 0)
            for (preview::Motion motion : {preview::Motion::Walk, preview::Motion::Drop})
                for (size_t a = 0; a < preview::kDirections; ++a) {
                    ANIMATION_JOB job;
                    job.motion = motion;
                    job.direction = a;
                    work->jobs.push_back(std::move(job));
                }
        work->picked = true;
    } catch (const std::bad_alloc&) {
        work->jobs.clear();
    } catch (const std::length_error&) {
        work->jobs.clear();
    }
}

// The animations of the groups ahead of the one being written, made on
// workers (and by the calling thread while it waits), at most
// kGroupsAhead groups planned at once: their GIF files in memory bound
// what is held beside the pictures.
class ANIMATION_MAKERS {
public:
    static constexpr size_t kGroupsAhead = 8;

    ANIMATION_MAKERS(const ANIMATE_RUN& run, const pixfmt::Rgb256& palette, unsigned workers)
        : run_(run), palette_(palette)
    {
        for (unsigned t = 0; t < workers; ++t) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // fewer workers, or none: the calling thread makes the rest
            }
        }
    }
    ~ANIMATION_MAKERS()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        work_ready_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    ANIMATION_MAKERS(const ANIMATION_MAKERS&) = delete;
    ANIMATION_MAKERS& operator=(const ANIMATION_MAKERS&) = delete;

    // Plans groups behind those held, up to kGroupsAhead, from run.plans[*next].
    void plan_ahead(size_t* next)
    {
        while (*next < run_.plans.size()) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (groups_.size() >= kGroupsAhead)
                    return;
            }
            auto work = std::make_unique<GROUP_WORK>();
            plan_group_work(run_, run_.plans[*next], work.get());
            ++*next;
            {
                std::lock_guard<std::mutex> hold(lock_);
                groups_.push_back(std::move(work));
            }
            work_ready_.notify_all();
        }
    }

    // The oldest group held, its animations made; null when none is held.
    // Valid until drop_front().
    GROUP_WORK* front()
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (groups_.empty())
            return nullptr;
        GROUP_WORK* group = groups_.front().get();
        while (group->finished < group->jobs.size()) {
            GROUP_WORK* owner = nullptr;
            ANIMATION_JOB* job = claim(&owner);
            if (job == nullptr) {
                made_.wait(hold, [group] { return group->finished == group->jobs.size(); });
                break;
            }
            hold.unlock();
            make_animation(run_, owner->picks, owner->width, owner->height, palette_, job);
            hold.lock();
            ++owner->finished;
        }
        return group;
    }

    void drop_front()
    {
        std::lock_guard<std::mutex> hold(lock_);
        groups_.pop_front();
        ++base_;
    }

private:
    // The next job not taken, under the lock; null: none planned.
    ANIMATION_JOB* claim(GROUP_WORK** owner)
    {
        if (cursor_group_ < base_) {
            cursor_group_ = base_;
            cursor_job_ = 0;
        }
        while (cursor_group_ - base_ < groups_.size()) {
            GROUP_WORK* group = groups_[cursor_group_ - base_].get();
            if (cursor_job_ < group->jobs.size()) {
                *owner = group;
                return &group->jobs[cursor_job_++];
            }
            ++cursor_group_;
            cursor_job_ = 0;
        }
        return nullptr;
    }

    void work()
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            GROUP_WORK* owner = nullptr;
            ANIMATION_JOB* job = nullptr;
            work_ready_.wait(hold, [&] { return stopping_ || (job = claim(&owner)) != nullptr; });
            if (stopping_)
                return;
            hold.unlock();
            make_animation(run_, owner->picks, owner->width, owner->height, palette_, job);
            hold.lock();
            if (++owner->finished == owner->jobs.size())
                made_.notify_one();
        }
    }

    const ANIMATE_RUN& run_;
    const pixfmt::Rgb256& palette_;
    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::condition_variable work_ready_;  // the workers wait for a job
    std::condition_variable made_;        // the calling thread waits for the oldest group's
    std::deque<std::unique_ptr<GROUP_WORK>> groups_;
    size_t base_ = 0;  // the number of groups_.front() in the run
    size_t cursor_group_ = 0;  // the next job to take: of this group
    size_t cursor_job_ = 0;
    bool stopping_ = false;
};

// How many workers make the animations beside the calling thread, which
// writes them and makes some while it waits: one less than the processors
// the process may use, at most 7 (GIF compression is nearly all of the
// work; each file is small).
unsigned animation_workers()
{
    return std::min(7u, usable_processors() - 1);
}

// The group's 18 animations, in frames of its largest picture's size,
// said and written in order. False after the message.
bool write_group(ANIMATE_RUN* run, const GROUP_WORK& work)
{
    const GROUP_PLAN& plan = *work.plan;
    if (!work.picked) {
        modern::report(kProgram, run->inf, "group " + std::to_string(plan.group) + ": cannot pick its frames",
                       "out of memory");
        return false;
    }
    const preview::GroupPicks& picks = work.picks;
    for (uint32_t picture : work.empty) {
        const HELD_PICTURE& held = run->held[slot_of(*run, picture)];
        modern::report(kProgram, run->pair->files.pixel,
                       "group " + std::to_string(plan.group) + ": picture " + std::to_string(picture) +
                           " has no pixels (" + (held.seen ? entry::status_name(held.entry.status) : "not reached") +
                           ")",
                       "its frames are empty");
    }
    if (work.width == 0 || work.height == 0) {
        modern::report(kProgram, run->pair->files.pixel,
                       "group " + std::to_string(plan.group) + ": none of its pictures has pixels", "skipped");
        return true;
    }
    for (const ANIMATION_JOB& job : work.jobs) {
        const std::string path =
            output_path(run->options->dir, animation_name(*run, plan.group, job.motion, job.direction));
        if (job.failure != nullptr) {
            modern::report(kProgram, path, "cannot make the animation", job.failure);
            return false;
        }
        const std::vector<preview::FramePick>& frames =
            job.motion == preview::Motion::Walk ? picks.walk[job.direction] : picks.drop[job.direction];
        for (size_t f : job.full)
            modern::report(kProgram, path,
                           "frame " + std::to_string(f) + " (picture " + std::to_string(frames[f].picture) +
                               ") draws all 256 colours",
                           "its transparent pixels are drawn in colour " + std::to_string(run->background));
        // A name taken since the check is refused without --force; a
        // device or pipe under a name is never written through: the files
        // are a set.
        int error = 0;
        const int saved = save_output_file(path, job.gif.data(), job.gif.size(),
                                           run->options->force ? OUTPUT_REPLACE : OUTPUT_NEW, &error,
                                           OUTPUT_WITH_OTHERS);
        if (modern::report_output(kProgram, path, saved, error) != modern::kOutputWritten)
            return false;
        ++run->written;
    }
    return true;
}

int digits_of(uint32_t number)
{
    int digits = 1;
    for (; number >= 10; number /= 10)
        ++digits;
    return digits;
}

std::string where(const std::string& dir)
{
    return dir.empty() ? "." : dir;
}

}  // namespace

int pixdump::run_animate(const AnimateOptions& options)
{
    ANIMATE_RUN run;
    run.options = &options;
    run.delay = uint32_t(std::lround(100.0 / options.fps));
    OpenedPair pair;
    std::string palette_path;
    if (const int failed = open_pair_and_find_palette(options.pair, options.kind, options.palette, &pair, &palette_path))
        return failed;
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
                       !options.groups.empty() ? "none of the groups selected holds the 36 walking and dropping pictures"
                       : count == 1            ? "its one group does not hold the 36 walking and dropping pictures"
                                               : "none of its " + std::to_string(count) +
                                                     " groups holds the 36 walking and dropping pictures");
        return PIXDUMP_EXIT_FAILED;
    }
    PaletteFile palette;
    if (load_palette(palette_path, options.full_range, &palette) != 0)
        return PIXDUMP_EXIT_FAILED;
    if (make_output_folder(options.dir) != 0)
        return PIXDUMP_EXIT_FAILED;
    if (!options.force && conflict(run))
        return PIXDUMP_EXIT_FAILED;

    ANIMATE_SINK sink;
    sink.run = &run;
    const pixdump::EntriesResult walked = run_pair_entries(&pair, sink);
    run.failed = report_walk_end(walked, pair, run.failed);
    if (run.failed)
        return PIXDUMP_EXIT_FAILED;
    for (const HELD_PICTURE& held : run.held)
        if (held.width != 0 && entry::damaged(held.entry.status))
            report_damage(&run.damage, pair.files.pixel, held.entry, "drawn as decoded");
    end_damage_report(run.damage, pair.files.pixel, "drawn as decoded");

    uint64_t groups_written = 0;
    ANIMATION_MAKERS makers(run, palette.scaled, animation_workers());
    size_t planned = 0;
    makers.plan_ahead(&planned);
    while (GROUP_WORK* work = makers.front()) {
        const uint64_t before = run.written;
        if (!write_group(&run, *work))
            return PIXDUMP_EXIT_FAILED;
        if (run.written > before)
            ++groups_written;
        makers.drop_front();
        makers.plan_ahead(&planned);
    }
    if (run.written == 0) {
        modern::report(kProgram, where(options.dir), "no animation written");
        return PIXDUMP_EXIT_FAILED;
    }
    if (!options.quiet) {
        std::string line = std::to_string(run.written) + " animations of " +
                           std::to_string(groups_written) + (groups_written == 1 ? " group" : " groups") +
                           " written into " + where(options.dir);
        if (run.left_out > 0)
            line += "; " + std::to_string(run.left_out) +
                    (run.left_out == 1 ? " group" : " groups") + " with fewer pictures left out";
        modern::say(kProgram, line);
    }
    return PIXDUMP_EXIT_OK;
}
