// The picture files of an extraction made on worker threads: each picture
// is handed over as a job that owns a copy of its pixels; encoders make its
// PNG files in memory, and writer threads (two where the processors allow:
// while one creates a file, holding the folder's lock, the other fills the
// one it made; more only contend for that lock) create the files of the
// jobs as they come. Jobs come back in the order they went in, for the
// manifest and the messages, so the calling thread only decodes. The caller bounds the jobs in flight, and with them
// the memory (a job holds at most two 255 x 255 pictures and their files).
// With no workers the calling thread does each job as it is added.
#ifndef PIXDUMP_ENCODE_POOL_H
#define PIXDUMP_ENCODE_POOL_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/bmp.h"
#include "common/output_file.h"
#include "common/processors.h"
#include "formats/picture_image.h"
#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/extract/picture_png.h"

// What became of a job's files.
enum class JobOutcome {
    Written,        // every file of the job is in place (or it had none)
    CannotEncode,   // the picture could not be made into its file: `result` says why
    CannotSave,     // a file could not be made whole: `failed_path`, `save_result` (an OutputResult), `error`
};

struct EncodeJob {
    PAIR_ENTRY entry;
    bool has_picture = false;  // false: nothing to write, the job only keeps the entry's place
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> indices;  // empty for a 4bpp picture of no pixels (its BMP file is made all the same)
    std::vector<unsigned char> mask;     // PNG only
    int background = 0;
    int preferred = 0;  // the preferred transparent index
    std::string name;       // the picture's file, in the pool's folder
    std::string mask_name;  // its mask file, when the picture needs one (set by the worker)
    PngPicture png;
    JobOutcome outcome = JobOutcome::Written;
    int result = 0;  // with CannotEncode: a PngWriteResult, or a BmpResult for BMP files
    std::string failed_path;
    int save_result = OUTPUT_OK;
    int error = 0;
    bool encoded = false;  // PNG: encoded (or failed to be); BMP files are built as they are written
    bool taken = false;    // an encoder works on it
    bool done = false;     // its files are written (or failed to be)
};

// How the jobs of a run are made into files.
struct EncodeSettings {
    bool png = true;                         // else the classic BMP files
    const pixfmt::Rgb256* scaled = nullptr;  // PNG: the palette
    const unsigned char* raw = nullptr;      // BMP: the palette file's 768 bytes
    int compression = pixfmt::PNG_RUNS;
    std::string dir;  // the output folder ("" the current one)
    int digits = 4;   // of the picture numbers in the names
    bool force = false;           // an existing file of a name is replaced
    OutputBatch* made = nullptr;  // the files the run creates (publish_run_file)
};

// A file of an extraction: a new name created in place into `made`; with
// `force`, an existing regular file replaced through a temporary.
//   the results of save_output_file (common/output_file.h), *error set
int publish_run_file(const std::string& path, const void* data, size_t size, bool force, OutputBatch* made,
                     int* error);

// What a thread keeps from one job to the next.
struct EncodeWorkspace {
    std::vector<unsigned char> scratch;
    BMP_BUFFER bmp;
};

struct EncodePool {
    EncodeSettings settings;
    std::mutex lock;
    // Each thread waits on its own: the encoders for a job, the writer for
    // the next job to be encoded, the caller for written jobs, and each is
    // woken only when it waits for what came.
    std::condition_variable encode_ready;
    std::condition_variable write_ready;
    std::condition_variable written;
    std::deque<std::unique_ptr<EncodeJob>> jobs;  // in order, done or not
    std::deque<EncodeJob*> waiting;               // not yet taken by an encoder
    std::deque<EncodeJob*> unwritten;             // in order: the writer's queue
    int writers_waiting = 0;
    bool write_failed = false;  // a job failed: no later job's files are written
    uint64_t written_count = 0;  // by the writers, in any order
    uint64_t taken_count = 0;    // by the caller
    uint64_t wake_caller_at = UINT64_MAX;  // the caller waits until this many are written
    bool stopping = false;
    std::vector<std::thread> encoders;  // PNG only; none: the writers encode too
    std::vector<std::thread> writers;   // none: each job is done as it is added
    EncodeWorkspace own;  // for jobs done on the calling thread
    // Jobs written out, kept with their buffers' room for the next pictures:
    // no picture's memory is had afresh from the system.
    std::vector<std::unique_ptr<EncodeJob>> spare;
};

// A job for the next picture, a spare one when there is one (its buffers
// keep their room), else a new one; null when memory cannot be had.
std::unique_ptr<EncodeJob> new_encode_job(EncodePool* pool);

// Gives back a job taken out with take_encoded_job.
void recycle_encode_job(EncodePool* pool, std::unique_ptr<EncodeJob> job);


// How many writers an extraction with threads uses: two where the process
// may use two processors (BMP files) or three (PNG files), else one.
unsigned writers_for_machine(bool png);

// How many encoders an extraction uses beside its writers: none on one
// processor (no threads at all), one on two, else two less than the
// processors it may run on, at most 4.
unsigned encode_workers_for_machine();

// Starts the threads of a run with `workers` (fewer when the system gives
// fewer): none for 0, every job then done on the calling thread as it is
// added; else `writers` threads that write the files (at least one), and
// for PNG files `workers` threads that encode them (a writer encodes those
// that find them all busy).
void start_encode_pool(EncodePool* pool, const EncodeSettings& settings, unsigned workers, unsigned writers);

// Adds a job behind the others.
void add_encode_job(EncodePool* pool, std::unique_ptr<EncodeJob> job);

// The oldest job once its files are written, taken out of the pool; with
// `wait` false null when it is not finished yet; null when the pool holds no
// job. A wait lasts until the oldest job and the `batch` - 1 after it are
// written (or all there are), so that the caller is woken once for them.
std::unique_ptr<EncodeJob> take_encoded_job(EncodePool* pool, bool wait, size_t batch = 1);

size_t encode_jobs_in_flight(EncodePool* pool);

// The threads the pool runs (writers and encoders).
size_t encode_pool_threads(const EncodePool* pool);

// Ends the threads; jobs not yet finished are dropped.
void stop_encode_pool(EncodePool* pool);

#endif
