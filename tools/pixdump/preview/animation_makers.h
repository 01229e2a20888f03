// The animations of a level sprite pair's groups as `animate` makes them:
// the records of a run (the pictures held decoded, the groups planned), and
// the makers that compose each animation's frames and encode its GIF file on
// worker threads a few groups ahead of the one put in place.
#ifndef PIXDUMP_PREVIEW_ANIMATION_MAKERS_H
#define PIXDUMP_PREVIEW_ANIMATION_MAKERS_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "formats/gif_write.h"
#include "formats/picture_image.h"
#include "tools/actordump/levsprites.h"
#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/pair/pair_input.h"
#include "tools/pixdump/preview/animate.h"
#include "tools/pixdump/preview/level_animation.h"
#include "tools/pixdump/shared/damage_report.h"

namespace preview {

// A picture one of the frames uses, as decoded.
struct HeldPicture {
    bool seen = false;  // the pair's walk reached its entry
    PAIR_ENTRY entry;
    uint32_t width = 0;  // 0 x 0 where nothing was decoded (skipped, empty)
    uint32_t height = 0;
    std::vector<unsigned char> indices;
    std::vector<unsigned char> mask;  // 255 transparent, 0 drawn
};

// A group to animate; its frames are picked again when it is written, so
// that a table of many groups holds 12 bytes for each.
struct GroupPlan {
    uint32_t group = 0;
    uint32_t first = 0;
    uint32_t end = 0;
};

struct AnimateRun {
    const pixdump::AnimateOptions* options = nullptr;
    const pixdump::OpenedPair* pair = nullptr;
    std::string inf;      // the INF file read
    LEVSPRITESINF table;  // its groups
    std::vector<GroupPlan> plans;
    std::vector<uint32_t> needed;   // sorted, apart: the pictures the plans' frames use
    std::vector<HeldPicture> held;  // one per needed picture
    uint64_t held_pixels = 0;
    int background = 0;  // the index the decoders put under transparent pixels
    int digits = 2;      // of the group numbers in the names
    uint32_t delay = 10;
    pixdump::DamageReport damage;
    bool failed = false;
    uint64_t written = 0;
    uint64_t left_out = 0;           // groups too short, not selected by number
    std::set<std::string> capitals;  // the folder's names in capitals, in lower case (run_file_path)
    std::vector<bool> there;         // per plan: its 18 files are in the folder already (to be compared)
    uint64_t groups_done = 0;        // plans whose files are in place, written now or found there
    std::string stop_text[2];        // what a stop says, in turns (output_say_on_stop keeps the pointer)
};

// The slot of a needed picture, or needed.size().
size_t slot_of(const AnimateRun& run, uint32_t number);

// A needed picture as the frames' composer takes it; empty (0 x 0) where it
// is not held.
AnimationPicture picture_of(const AnimateRun& run, uint32_t number);

// A frame of a group as its animations draw it: its colours told once, and
// its LZW data made once for each index its transparent pixels hold (nearly
// always the same one in every animation). A group's animations draw each
// picture in 2.7 of them on average; the same picture, mirrored or not, in
// a frame of the group's size is the same pixels, and its LZW data the same
// bytes. The frame itself is composed only to be compressed.
struct GroupFrame {
    FramePick pick;
    std::mutex lock;  // held while its colours are told or it is compressed, by the one thread that does it
    bool coloured = false;
    FrameColours colours;
    // By the index of the transparent pixels; a deque, so that a frame
    // taken stays where it is while another is added.
    std::deque<std::pair<unsigned char, pixfmt::GifCompressedFrame>> compressed;
};

// The frames of a group's animations, one for each picture and mirroring
// they use, sorted by picture and then unmirrored first; held while the
// group's animations are made.
struct GroupFrames {
    std::vector<GroupFrame> frames;
};

// One animation of a group, made on a worker thread: its GIF file's bytes
// in memory, or why not; the frames that draw all 256 colours, to be told.
struct AnimationJob {
    Motion motion = Motion::Walk;
    size_t direction = 0;
    std::vector<unsigned char> gif;
    std::vector<size_t> full;
    const char* failure = nullptr;  // the reason it could not be made; null when made
};

// The frames of one animation told, their transparency chosen, and its GIF
// file made, each frame composed and compressed by the first animation of
// the group that needs it. Reads only what no thread writes, apart from
// `frames`, each under its lock.
void make_animation(const AnimateRun& run, const GroupPicks& group_picks, uint32_t width, uint32_t height,
                    const pixfmt::Rgb256& palette, GroupFrames* frames, AnimationJob* job);

// The size of a group's frames: its largest picture's width and height;
// each picture without pixels is told once.
void frame_size(const AnimateRun& run, const GroupPlan& plan, const GroupPicks& picks, bool tell, uint32_t* width,
                uint32_t* height);

// A group on its way out: its frames picked and its size found, its
// animations made by whichever thread takes them, said and put in place by
// the calling thread in order.
struct GroupWork {
    size_t index = 0;     // in run.plans
    bool picked = false;  // false: out of memory
    GroupPicks picks;
    uint32_t width = 0;  // of its largest picture; 0 x 0: none has pixels, nothing to make
    uint32_t height = 0;
    GroupFrames frames;  // let go when its jobs are made
    std::vector<AnimationJob> jobs;
    size_t finished = 0;  // jobs made
};

// The group's frames picked, its size, and its jobs, one per animation;
// what is to be said is said when it is written.
void plan_group_work(const AnimateRun& run, size_t index, GroupWork* work);

// The animations of the groups ahead of the one being written, made on
// workers (and by the calling thread while it waits for them), at most
// kGroupsAhead groups planned at once: their GIF files in memory bound
// what is held beside the pictures. The workers hold the stop signals:
// a stop waits for the calling thread, which holds them while it puts a
// group in place.
class AnimationMakers {
public:
    static constexpr size_t kGroupsAhead = 8;

    AnimationMakers(const AnimateRun& run, const pixfmt::Rgb256& palette, unsigned workers);
    ~AnimationMakers();
    AnimationMakers(const AnimationMakers&) = delete;
    AnimationMakers& operator=(const AnimationMakers&) = delete;

    // Plans the groups after those held, up to kGroupsAhead; false when
    // memory ran out.
    bool plan_ahead();

    // The oldest group held, its animations made; null when none is held.
    // Valid until drop_front().
    GroupWork* front();

    void drop_front();

private:
    // The next job no thread took, under the lock; null: none planned.
    AnimationJob* claim(GroupWork** owner);

    // One more of the group's jobs made, under the lock; true when it was
    // the last, and the group's frames are let go.
    bool finish(GroupWork* group);

    void work();

    const AnimateRun& run_;
    const pixfmt::Rgb256& palette_;
    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::condition_variable work_ready_;  // the workers wait for a job
    std::condition_variable made_;        // the calling thread waits for the oldest group's
    std::deque<std::unique_ptr<GroupWork>> groups_;
    size_t next_ = 0;          // the next group of run.plans to plan
    size_t base_ = 0;          // the number of groups_.front() in the run
    size_t cursor_group_ = 0;  // the next job to take: of this group
    size_t cursor_job_ = 0;
    bool stopping_ = false;
};

// How many workers make the animations beside the calling thread, which
// puts them in place and makes some while it waits: one less than the
// processors the process may use, at most 7 (GIF compression is nearly all
// of the work; each file is small).
unsigned animation_workers();

}  // namespace preview

#endif
