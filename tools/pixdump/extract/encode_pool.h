// The picture files of an extraction made on worker threads: each picture
// is handed over as a job that owns a copy of its pixels; encoders make its
// PNG files in memory, and a writer thread creates the files of the jobs in
// order; where the processors allow, a second one writes their bytes while
// it creates the next (creating a file holds the folder's lock, filling it
// does not; more writers would only contend for that lock). Jobs come back
// in the order they went in, for the manifest and the messages, so the
// calling thread only decodes. The caller bounds the jobs in flight, and
// with them the memory (a job holds at most two 255 x 255 pictures and
// their files).
// With no workers the calling thread does each job as it is added.
#ifndef PIXDUMP_ENCODE_POOL_H
#define PIXDUMP_ENCODE_POOL_H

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

#include "common/bmp.h"
#include "common/output_file.h"
#include "common/processors.h"
#include "formats/picture_image.h"
#include "tools/pixdump/pair/pair_entries.h"
#include "tools/pixdump/shared/picture_format.h"
#include "tools/pixdump/shared/picture_png.h"

namespace pixdump {

// What became of a job's files.
enum class JobOutcome {
    Written,       // every file of the job is in place (or it had none)
    CannotEncode,  // the picture could not be made into its file: `result` says why
    CannotSave,    // a file could not be made whole: `failed_path`, `save_result` (an OutputResult), `error`
};

// A file of a job: created by one writer, filled by another.
struct JobFile {
    OutputFile out;  // open from its creation until it is committed or abandoned
    std::string path;
    const unsigned char* data = nullptr;  // its bytes, in the job
    size_t size = 0;
};

struct EncodeJob {
    PAIR_ENTRY entry;
    bool has_picture = false;  // false: nothing to write, the job only keeps the entry's place
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> indices;  // empty for a 4bpp picture of no pixels (its BMP file is made all the same)
    std::vector<unsigned char> mask;     // 255 transparent; empty: none (BMP: only where it draws its background index)
    int background = 0;
    int preferred = 0;      // the preferred transparent index
    std::string name;       // the picture's file, in the pool's folder
    std::string mask_name;  // its mask file, when the picture needs one (set by the worker)
    PngPicture png;         // PNG: its files; BMP: the mask file alone
    BMP_BUFFER bmp;         // BMP: the file image
    JobFile files[2];       // the mask, when it has one, then the picture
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
    PictureFormat format = PictureFormat::Png;
    const pixfmt::Rgb256* scaled = nullptr;  // PNG: the palette
    const unsigned char* raw = nullptr;      // BMP: the palette file's 768 bytes
    int compression = pixfmt::PNG_RUNS;
    std::string dir;                                  // the output folder ("" the current one)
    int digits = 4;                                   // of the picture numbers in the names
    bool force = false;                               // an existing file of a name is replaced
    OutputBatch* made = nullptr;                      // the files the run creates (publish_run_file)
    const std::set<std::string>* capitals = nullptr;  // the folder's names in capitals (run_file_path)
};

// A file of an extraction: a new name created in place into `made`; with
// `force`, an existing regular file replaced through a temporary.
//   the results of save_output_file (common/output_file.h), *error set
int publish_run_file(const std::string& path, const void* data, size_t size, bool force, OutputBatch* made, int* error);

// What a thread keeps from one job to the next.
struct EncodeWorkspace {
    std::vector<unsigned char> scratch;
};

struct EncodePool {
    EncodeSettings settings;
    std::mutex lock;
    // Each thread waits on its own: the encoders for a job, the creating
    // writer for the next job to be encoded, the filling writer for files
    // created, the caller for written jobs, and each is woken only when it
    // waits for what came.
    std::condition_variable encode_ready;
    std::condition_variable create_ready;
    std::condition_variable fill_ready;
    std::condition_variable written;
    std::deque<std::unique_ptr<EncodeJob>> jobs;  // in order, done or not
    std::deque<EncodeJob*> waiting;               // not yet taken by an encoder
    std::deque<EncodeJob*> unwritten;             // in order: the creating writer's queue
    std::deque<EncodeJob*> unfilled;              // in order, files open: the filling writer's queue
    bool creator_waits = false;
    bool filler_waits = false;
    bool write_failed = false;             // a job failed: no later job's files are created, those created are removed
    uint64_t written_count = 0;            // by the writers
    uint64_t taken_count = 0;              // by the caller
    uint64_t wake_caller_at = UINT64_MAX;  // the caller waits until this many are written
    bool stopping = false;
    std::vector<std::thread> encoders;  // PNG only; none: the writers encode too
    std::vector<std::thread>
        writers;          // the creating writer, and the filling one; none: each job is done as it is added
    EncodeWorkspace own;  // for jobs done on the calling thread
    // Jobs written out, kept with the room of an ordinary sprite for the
    // next pictures: only a large picture's memory is had afresh (from the
    // heap, which keeps what is freed).
    std::vector<std::unique_ptr<EncodeJob>> spare;
};

// A job for the next picture, a spare one when there is one (its buffers
// keep their room), else a new one; null when memory cannot be had.
std::unique_ptr<EncodeJob> new_encode_job(EncodePool* pool);

// Gives back a job taken out with take_encoded_job.
void recycle_encode_job(EncodePool* pool, std::unique_ptr<EncodeJob> job);

// How many writers an extraction with threads uses: two where the process
// may use the format's two_writers_from processors (picture_format.h), else
// one.
unsigned writers_for_machine(PictureFormat format);

// How many encoders an extraction uses beside its writers: none on one
// processor (no threads at all), one on two, else two less than the
// processors it may run on, at most 4.
unsigned encode_workers_for_machine();

// Starts the threads of a run with `workers` (fewer when the system gives
// fewer): none for 0, every job then done on the calling thread as it is
// added; else a writer that creates the files, in order, one more that
// fills them when `writers` is 2 or more, and for PNG files `workers`
// threads that encode them (the creating writer encodes those that find
// them all busy).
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

}  // namespace pixdump

#endif
