// PNG encoding on a small pool of worker threads. Pictures are decoded and
// their files written in order on the calling thread; each picture is handed
// over as a job that owns a copy of its pixels, and jobs come back in the
// order they went in. The caller bounds the jobs in flight, and with them
// the memory (a job holds at most two 255 x 255 pictures and their files).
#ifndef PIXDUMP_ENCODE_POOL_H
#define PIXDUMP_ENCODE_POOL_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "formats/picture_image.h"
#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/extract/picture_png.h"

struct ENCODE_JOB {
    PAIR_ENTRY entry;
    bool has_picture = false;  // false: nothing to encode, the job only keeps the entry's place
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> indices;
    std::vector<unsigned char> mask;
    int background = 0;
    int preferred = 0;  // the preferred transparent index
    PNG_PICTURE png;
    int result = pixfmt::PNG_WRITE_OK;  // a PngWriteResult
    bool done = false;
};

struct ENCODE_POOL {
    const pixfmt::Rgb256* palette = nullptr;
    int compression = pixfmt::PNG_RUNS;
    std::mutex lock;
    std::condition_variable work_ready;  // a job to encode, or the end
    std::condition_variable job_done;
    std::deque<std::unique_ptr<ENCODE_JOB>> jobs;  // in order, done or not
    std::deque<ENCODE_JOB*> waiting;               // not yet taken by a worker
    bool stopping = false;
    std::vector<std::thread> workers;  // none: each job is encoded as it is added
    std::vector<unsigned char> scratch;  // for encoding on the calling thread
    // Jobs written out, kept with their buffers' room for the next pictures:
    // no picture's memory is had afresh from the system.
    std::vector<std::unique_ptr<ENCODE_JOB>> spare;
};

// A job for the next picture, a spare one when there is one (its buffers
// keep their room), else a new one; null when memory cannot be had.
std::unique_ptr<ENCODE_JOB> new_encode_job(ENCODE_POOL* pool);

// Gives back a job taken out with take_encoded_job.
void recycle_encode_job(ENCODE_POOL* pool, std::unique_ptr<ENCODE_JOB> job);

// How many worker threads a run uses: one less than the machine's cores,
// at most 4, none on a single core.
unsigned encode_workers_for_machine();

// Starts `workers` threads (fewer when the system gives fewer).
void start_encode_pool(ENCODE_POOL* pool, const pixfmt::Rgb256* palette, int compression, unsigned workers);

// Adds a job behind the others.
void add_encode_job(ENCODE_POOL* pool, std::unique_ptr<ENCODE_JOB> job);

// The oldest job once it is done, taken out of the pool; with `wait` false
// null when it is not done yet; null when the pool holds no job.
std::unique_ptr<ENCODE_JOB> take_encoded_job(ENCODE_POOL* pool, bool wait);

size_t encode_jobs_in_flight(ENCODE_POOL* pool);

// Ends the workers; jobs not yet done are dropped.
void stop_encode_pool(ENCODE_POOL* pool);

// Encodes one job's picture (on whichever thread calls it).
void encode_job(ENCODE_JOB* job, const pixfmt::Rgb256& palette, int compression, std::vector<unsigned char>* scratch);

#endif
