/*
 * Makes the animations of a level sprite pair's groups on several threads and hands the groups
 * back in plan order. plan_ahead() picks a group's frames and queues it with one job per motion
 * and direction; the workers, and the calling thread inside front(), claim jobs in queue order and
 * run make_animation on them. front() returns the oldest group once its jobs are finished, and
 * drop_front() then removes it. One lock guards the queue, the claim cursor and the finished
 * counts, while every frame has its own, so that a group's animations can share its compressed
 * data.
 */
#include "tools/pixdump/preview/animation_makers.h"

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

#include <algorithm>
#include <new>
#include <set>
#include <stdexcept>
#include <system_error>

#include "common/entry_status.h"
#include "common/processors.h"
#include "formats/gif_write.h"
#include "tools/modern/messages.h"
#include "tools/pixdump/program.h"

namespace preview {

// The slot of a needed picture, or needed.size().
size_t slot_of(const AnimateRun& run, uint32_t number)
{
    // The search needs run.needed in ascending order. With {3, 7, 9}, 7 gives slot 1, while 8
    // lands on the 9 and gives 3, the size.
    const auto at = std::lower_bound(run.needed.begin(), run.needed.end(), number);
    return at != run.needed.end() && *at == number ? size_t(at - run.needed.begin()) : run.needed.size();
}

// The result borrows its pixels and mask from run.held, so it may be used only while those stay
// unchanged. A number without a held slot gives a default AnimationPicture.
AnimationPicture picture_of(const AnimateRun& run, uint32_t number)
{
    AnimationPicture picture;
    const size_t slot = slot_of(run, number);
    if (slot >= run.held.size())
        return picture;
    const HeldPicture& held = run.held[slot];
    picture.width = held.width;
    picture.height = held.height;
    picture.indices = held.indices.empty() ? nullptr : held.indices.data();
    picture.mask = held.mask.empty() ? nullptr : held.mask.data();
    return picture;
}

namespace {

// Orders by picture number, the unflipped frame before the flipped one. The sort in
// plan_group_work and the search in group_frame must both use this order.
bool pick_before(const FramePick& a, const FramePick& b)
{
    return a.picture != b.picture ? a.picture < b.picture : !a.flip && b.flip;
}

// The group's frame of `pick`, one of those its animations draw.
GroupFrame& group_frame(GroupFrames* frames, const FramePick& pick)
{
    // Dereferenced without a check: the pick must be in the list, where plan_group_work puts every
    // pick of both motions.
    return *std::lower_bound(frames->frames.begin(), frames->frames.end(), pick,
                             [](const GroupFrame& frame, const FramePick& p) { return pick_before(frame.pick, p); });
}

// The frame's colours, told once.
FrameColours colours_once(const AnimateRun& run, uint32_t width, uint32_t height, GroupFrame* frame)
{
    // The result is returned as a copy made under the lock. If composing the colours throws,
    // `coloured` stays false and the next caller tries again.
    std::lock_guard<std::mutex> hold(frame->lock);
    if (!frame->coloured) {
        frame->colours = composed_colours(picture_of(run, frame->pick.picture), width, height);
        frame->coloured = true;
    }
    return frame->colours;
}

// The frame's LZW data with `fill` in its transparent pixels, composed and
// compressed the first time it is asked for. Without `wait`, a frame
// another thread holds (compressing it, most likely) is left: false, and
// nothing else set.
bool compressed_once(const AnimateRun& run, uint32_t width, uint32_t height, unsigned char fill, bool wait,
                     GroupFrame* frame, const pixfmt::GifCompressedFrame** data, pixfmt::GifWriteResult* result)
{
    // Deferred so that one lock object serves both the blocking and the trying case; it is
    // released on every return.
    std::unique_lock<std::mutex> hold(frame->lock, std::defer_lock);
    if (wait)
        hold.lock();
    else if (!hold.try_lock())
        return false;
    *result = pixfmt::GifWriteResult::Ok;
    // The pointer handed out is used after the lock is released, while another thread may append
    // data for a different fill, so the container must keep its elements in place as it grows.
    for (const auto& [made_fill, made] : frame->compressed)
        if (made_fill == fill) {
            *data = &made;
            return true;
        }
    // Composed over `fill`: its transparent pixels hold it.
    ComposedFrame composed;
    if (!compose_frame(picture_of(run, frame->pick.picture), frame->pick.flip, width, height, fill, &composed, false)) {
        *result = pixfmt::GifWriteResult::NoMemory;
        // True means only that the frame was not left to another thread; whether there is data is
        // told by `result`.
        return true;
    }
    pixfmt::GifCompressedFrame made;
    *result = pixfmt::compress_gif_frame(composed.indices.data(), width, height, run.options->scale, &made);
    if (*result == pixfmt::GifWriteResult::Ok) {
        // Only a success is kept, so after a failure the next animation that needs this frame and
        // fill compresses it again.
        frame->compressed.emplace_back(fill, std::move(made));
        *data = &frame->compressed.back().second;
    }
    return true;
}

}  // namespace

// The frames of one animation told, their transparency chosen, and its GIF
// file made, each frame composed and compressed by the first animation of
// the group that needs it. Reads only what no thread writes, apart from
// `frames`, each under its lock.
void make_animation(const AnimateRun& run, const GroupPicks& group_picks, uint32_t width, uint32_t height,
                    const pixfmt::Rgb256& palette, GroupFrames* frames, AnimationJob* job)
{
    const std::vector<FramePick>& picks =
        job->motion == Motion::Walk ? group_picks.walk[job->direction] : group_picks.drop[job->direction];
    // Set beforehand, so that the early return below and the empty catch blocks leave this message
    // standing. It becomes null only when the finished file has been written to job->gif.
    job->failure = modern::kOutOfMemory;
    try {
        std::vector<GroupFrame*> used(picks.size());
        std::vector<FrameColours> colours(picks.size());
        for (size_t f = 0; f < picks.size(); ++f) {
            used[f] = &group_frame(frames, picks[f]);
            colours[f] = colours_once(run, width, height, used[f]);
        }
        FrameTransparency transparency;
        if (!decide_frame_transparency(colours, run.background, &transparency))
            return;
        job->full = transparency.full;
        pixfmt::GifAnimation gif;
        gif.width = width;
        gif.height = height;
        gif.scale = run.options->scale;
        gif.palette = palette;
        // When the frames share one transparent index, that becomes the background: a shared index
        // of 7 gives 7, while -1 or unshared indices give run.background.
        gif.background = transparency.shared && !transparency.index.empty() && transparency.index[0] >= 0
                             ? transparency.index[0]
                             : run.background;
        gif.delay = run.delay;
        gif.loop = true;
        gif.frames.resize(picks.size());
        // The frames no other thread is compressing first, then those it was.
        std::vector<bool> taken(picks.size(), false);
        // If another thread holds frame 1 of three, the first pass takes 0 and 2 and the second
        // blocks on 1. No frame's lock is held while waiting for another's, so two animations
        // cannot deadlock over shared frames.
        for (const bool wait : {false, true})
            for (size_t f = 0; f < picks.size(); ++f) {
                if (taken[f])
                    continue;
                const pixfmt::GifCompressedFrame* data = nullptr;
                pixfmt::GifWriteResult made = pixfmt::GifWriteResult::Ok;
                // A frame without transparent pixels is the same whatever its transparent index.
                const unsigned char fill = colours[f].transparent
                                               ? transparent_fill(transparency.index[f], run.background)
                                               : static_cast<unsigned char>(run.background);
                if (!compressed_once(run, width, height, fill, wait, used[f], &data, &made))
                    continue;
                if (made != pixfmt::GifWriteResult::Ok) {
                    job->failure = pixfmt::gif_write_result_text(made);
                    return;
                }
                // Points into the group's shared frames, which finish() frees only after the
                // group's last job, hence after this file is written.
                gif.frames[f] = {nullptr, transparency.index[f], data};
                taken[f] = true;
            }
        const pixfmt::GifWriteResult made = pixfmt::write_gif_animation(gif, &job->gif);
        job->failure = made == pixfmt::GifWriteResult::Ok ? nullptr : pixfmt::gif_write_result_text(made);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

// The size of a group's frames: its largest picture's width and height;
// each picture without pixels is told once.
void frame_size(const AnimateRun& run, const GroupPlan& plan, const GroupPicks& picks, bool tell, uint32_t* width,
                uint32_t* height)
{
    *width = *height = 0;
    std::set<uint32_t> told;
    // Both motions count, so all of the group's animations get the same size: pictures of 10 by 20
    // and 16 by 12 give 16 by 20.
    for (const auto* motion : {&picks.walk, &picks.drop})
        for (const auto& frames : *motion)
            for (const FramePick& pick : frames) {
                const HeldPicture& held = run.held[slot_of(run, pick.picture)];
                *width = std::max(*width, held.width);
                *height = std::max(*height, held.height);
                if (tell && held.width == 0 && told.insert(pick.picture).second)
                    modern::report(kProgram, run.pair->files.pixel,
                                   "group " + std::to_string(plan.group) + ": picture " + std::to_string(pick.picture) +
                                       " has no pixels (" +
                                       (held.seen ? entry::status_name(held.entry.status) : "not reached") + ")",
                                   "its frames are empty");
            }
}

// The group's frames picked, its size, and its jobs, one per animation;
// what is to be said is said when it is written.
void plan_group_work(const AnimateRun& run, size_t index, GroupWork* work)
{
    const GroupPlan& plan = run.plans[index];
    work->index = index;
    try {
        // Leaves `picked` false and no jobs, so front() returns the group without waiting.
        if (pick_group_frames(plan.first, plan.end, &work->picks) != PickResult::Ok)
            return;
        frame_size(run, plan, work->picks, false, &work->width, &work->height);
        if (work->width != 0 && work->height != 0) {
            std::vector<FramePick> distinct;
            for (const auto* motion : {&work->picks.walk, &work->picks.drop})
                for (const auto& frames : *motion)
                    distinct.insert(distinct.end(), frames.begin(), frames.end());
            // Sorting puts equal picks side by side for unique: 5, 4 flipped, 5, 4 becomes 4, 4
            // flipped, 5.
            std::sort(distinct.begin(), distinct.end(), pick_before);
            distinct.erase(std::unique(distinct.begin(), distinct.end(),
                                       [](const FramePick& a, const FramePick& b) {
                                           return a.picture == b.picture && a.flip == b.flip;
                                       }),
                           distinct.end());
            // Made at its full size and moved in whole, because a GroupFrame holds a mutex and can
            // be neither copied nor moved by a growing vector.
            work->frames.frames = std::vector<GroupFrame>(distinct.size());
            for (size_t f = 0; f < distinct.size(); ++f)
                work->frames.frames[f].pick = distinct[f];
        }
        if (work->width != 0 && work->height != 0)
            for (Motion motion : {Motion::Walk, Motion::Drop})
                for (size_t a = 0; a < kDirections; ++a) {
                    AnimationJob job;
                    job.motion = motion;
                    job.direction = a;
                    work->jobs.push_back(std::move(job));
                }
        work->picked = true;
    } catch (const std::bad_alloc&) {
        // A partly filled job list must not be queued, or workers would claim jobs whose frames
        // are gone. `picked` is still false here, as it is set last.
        work->jobs.clear();
        work->frames = GroupFrames();
    } catch (const std::length_error&) {
        work->jobs.clear();
        work->frames = GroupFrames();
    }
}

AnimationMakers::AnimationMakers(const AnimateRun& run, const pixfmt::Rgb256& palette, unsigned workers)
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
AnimationMakers::~AnimationMakers()
{
    {
        // Set under the lock, so a worker cannot miss it between testing the condition and going
        // to sleep. Workers finish the job in hand; unclaimed jobs are left unmade.
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}
// Returns true when the queue is full or every group is planned. After false, next_ still names
// the group that ran out of memory, so another call tries it again.
bool AnimationMakers::plan_ahead()
{
    while (next_ < run_.plans.size()) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (groups_.size() >= kGroupsAhead)
                return true;
        }
        try {
            auto work = std::make_unique<GroupWork>();
            // Planned outside the lock, so workers go on claiming meanwhile; the group becomes
            // visible to them only when it is queued.
            plan_group_work(run_, next_, work.get());
            std::lock_guard<std::mutex> hold(lock_);
            groups_.push_back(std::move(work));
        } catch (const std::bad_alloc&) {
            return false;
        }
        ++next_;
        work_ready_.notify_all();
    }
    return true;
}
// Null when nothing is queued, so plan_ahead() must come first. The pointer is valid until
// drop_front().
GroupWork* AnimationMakers::front()
{
    std::unique_lock<std::mutex> hold(lock_);
    if (groups_.empty())
        return nullptr;
    GroupWork* group = groups_.front().get();
    while (group->finished < group->jobs.size()) {
        GroupWork* owner = nullptr;
        // The job may belong to a later group, hence the separate owner. Null means that every
        // queued job is claimed, so what this group still lacks is in workers' hands.
        AnimationJob* job = claim(&owner);
        if (job == nullptr) {
            made_.wait(hold, [group] { return group->finished == group->jobs.size(); });
            break;
        }
        hold.unlock();
        make_animation(run_, owner->picks, owner->width, owner->height, palette_, &owner->frames, job);
        hold.lock();
        finish(owner);
    }
    return group;
}
// Call only after front() has returned the group: destroying it earlier would leave workers with
// pointers into it. Raising base_ keeps the numbers of the remaining groups unchanged.
void AnimationMakers::drop_front()
{
    std::lock_guard<std::mutex> hold(lock_);
    groups_.pop_front();
    ++base_;
}
// The caller holds lock_. True marks the group's last job, after which nothing points into the
// shared frames and their memory can go; the finished files stay in the jobs.
bool AnimationMakers::finish(GroupWork* group)
{
    if (++group->finished < group->jobs.size())
        return false;
    group->frames = GroupFrames();
    return true;
}
// The caller holds lock_. Groups are numbered from the first ever queued, and groups_[0] has
// number base_. With one group of two jobs, the third call moves the cursor to group 1 and returns
// null; a group queued later becomes number 1 and is found there.
AnimationJob* AnimationMakers::claim(GroupWork** owner)
{
    // The cursor can still stand on a group that has since been dropped; without this the unsigned
    // subtraction below would wrap.
    if (cursor_group_ < base_) {
        cursor_group_ = base_;
        cursor_job_ = 0;
    }
    while (cursor_group_ - base_ < groups_.size()) {
        GroupWork* group = groups_[cursor_group_ - base_].get();
        if (cursor_job_ < group->jobs.size()) {
            *owner = group;
            return &group->jobs[cursor_job_++];
        }
        ++cursor_group_;
        cursor_job_ = 0;
    }
    return nullptr;
}
void AnimationMakers::work()
{
#ifndef _WIN32
    // Blocked in this thread only, so these signals are delivered to a thread that leaves them
    // unblocked, not to a worker.
    sigset_t stops;
    sigemptyset(&stops);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stops, sig);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
#endif
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        GroupWork* owner = nullptr;
        AnimationJob* job = nullptr;
        // The condition itself claims the job, under the lock, so no two threads get the same one.
        // stopping_ is tested first, so nothing is claimed once stopping.
        work_ready_.wait(hold, [&] { return stopping_ || (job = claim(&owner)) != nullptr; });
        if (stopping_)
            return;
        hold.unlock();
        make_animation(run_, owner->picks, owner->width, owner->height, palette_, &owner->frames, job);
        hold.lock();
        // One wake-up is enough, as only front() waits on made_; it checks its own group's count
        // again, since the group finished here may be a later one.
        if (finish(owner))
            made_.notify_one();
    }
}

// How many workers make the animations beside the calling thread, which
// puts them in place and makes some while it waits: one less than the
// processors the process may use, at most 7 (GIF compression is nearly all
// of the work; each file is small).
unsigned animation_workers()
{
    // One processor gives 0 workers, 4 give 3, and 8 or more give 7. The count must be at least 1,
    // or the unsigned subtraction wraps.
    return std::min(7u, usable_processors() - 1);
}

}  // namespace preview
