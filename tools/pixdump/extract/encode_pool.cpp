#include "tools/modern/force.h"
#include "tools/pixdump/extract/encode_pool.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <new>
#include <system_error>

#include "tools/pixdump/shared/output_names.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#endif

namespace pixdump {

namespace {

// Holds the stop signals in the threads about to be started, which inherit
// the mask: the signals reach the calling thread alone, whose handler
// removes the files being written, waiting for one the writer is creating
// (common/output_signals.cpp).
struct HeldStopSignals {
#ifndef _WIN32
    sigset_t before;
    HeldStopSignals()
    {
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        sigaddset(&stops, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &stops, &before);
    }
    ~HeldStopSignals()
    {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
#else
    // Windows delivers a console stop on a thread of its own.
    HeldStopSignals() {}
    ~HeldStopSignals() {}
#endif
};

void encode_png(EncodeJob* job, const EncodeSettings& settings, EncodeWorkspace* workspace);
void open_files(EncodeJob* job, const EncodeSettings& settings);
void fill_files(EncodeJob* job);

// The most jobs a writer takes at once: a few, so that they are reported
// written while the caller still has jobs in flight to refill (it waits for
// half of them) and the writers' queues never run dry.
constexpr size_t kMaxWriterRun = 4;

// The caller, waiting for written jobs, has them: the oldest and as many
// as it waits for.
bool caller_may_go(const EncodePool* pool)
{
    return pool->written_count >= pool->wake_caller_at && !pool->jobs.empty() && pool->jobs.front()->done;
}

// Encodes the next job no encoder has taken, if the job needs it.
void encode_taken(EncodeJob* job, const EncodeSettings& settings, EncodeWorkspace* workspace)
{
    if (picture_format(settings.format).encoded_ahead && job->has_picture)
        encode_png(job, settings, workspace);
}

// The creating writer has a job to start on: the oldest unwritten one is
// encoded, or no encoder has taken it (the writer encodes it then rather
// than wait).
bool create_ready_now(const EncodePool* pool)
{
    if (pool->unwritten.empty())
        return false;
    const EncodeJob* front = pool->unwritten.front();
    return front->encoded || !front->taken;
}

void wake_creator(EncodePool* pool)
{
    if (pool->creator_waits && create_ready_now(pool))
        pool->create_ready.notify_one();
}

void encoder(EncodePool* pool)
{
    EncodeWorkspace workspace;
    std::unique_lock<std::mutex> guard(pool->lock);
    for (;;) {
        pool->encode_ready.wait(guard, [pool] { return pool->stopping || !pool->waiting.empty(); });
        if (pool->stopping)
            return;
        EncodeJob* job = pool->waiting.front();
        pool->waiting.pop_front();
        job->taken = true;
        guard.unlock();
        encode_taken(job, pool->settings, &workspace);
        guard.lock();
        job->encoded = true;
        wake_creator(pool);
    }
}

// Jobs the writers have finished with, under the pool's lock.
void finish_jobs(EncodePool* pool, EncodeJob* const* jobs, size_t count, bool failed)
{
    for (size_t i = 0; i < count; ++i)
        jobs[i]->encoded = jobs[i]->done = true;
    if (failed)
        pool->write_failed = true;
    pool->written_count += count;
    if (caller_may_go(pool))
        pool->written.notify_one();
}

// Creates the jobs' files in order, and with `fill` writes them too; else
// hands each job over to the filling writer with its files open. A job no
// encoder has taken yet it encodes itself rather than wait. It takes the jobs
// ready at the front of the queue a few at a time under one lock, and hands
// them on under one more: a lock a job made the calling thread and the
// writer contend for the pool's lock, each waking the other through the
// kernel. The names are created one after another, each once the one before
// it was had: of two runs into one folder the one that comes second stops at
// its first name and has made no other.
void creator(EncodePool* pool, bool fill)
{
    EncodeWorkspace workspace;
    std::array<EncodeJob*, kMaxWriterRun> run{};
    std::array<bool, kMaxWriterRun> encode_here{};
    std::unique_lock<std::mutex> guard(pool->lock);
    for (;;) {
        pool->creator_waits = true;
        pool->create_ready.wait(guard, [pool] { return pool->stopping || create_ready_now(pool); });
        pool->creator_waits = false;
        if (pool->stopping)
            return;
        // The run: the first job (encoded here when no encoder took it), then
        // those behind it already encoded.
        size_t jobs = 0;
        while (!pool->unwritten.empty() && jobs < kMaxWriterRun) {
            EncodeJob* job = pool->unwritten.front();
            const bool untaken = !job->taken;
            if (!job->encoded && !(untaken && jobs == 0))
                break;
            if (untaken) {
                job->taken = true;
                pool->waiting.erase(std::find(pool->waiting.begin(), pool->waiting.end(), job));
            }
            run[jobs] = job;
            encode_here[jobs] = untaken;
            ++jobs;
            pool->unwritten.pop_front();
        }
        // After a job that failed the run ends there: no file of a later one
        // is made (another run into the same folder keeps its names).
        bool failed = pool->write_failed;
        guard.unlock();
        for (size_t i = 0; i < jobs; ++i) {
            EncodeJob* job = run[i];
            if (encode_here[i])
                encode_taken(job, pool->settings, &workspace);
            if (!failed) {
                open_files(job, pool->settings);
                if (fill)
                    fill_files(job);
            }
            if (job->outcome != JobOutcome::Written)
                failed = true;
        }
        guard.lock();
        if (fill) {
            finish_jobs(pool, run.data(), jobs, failed);
            continue;
        }
        if (failed)
            pool->write_failed = true;
        for (size_t i = 0; i < jobs; ++i)
            pool->unfilled.push_back(run[i]);
        if (pool->filler_waits)
            pool->fill_ready.notify_one();
    }
}

// Writes the bytes of the files the creating writer opened, job by job in
// order, while it creates the next names: creating a file holds the
// folder's lock, filling it does not. After a failure the files of later
// jobs go unwritten (they are removed).
void filler(EncodePool* pool)
{
    std::array<EncodeJob*, kMaxWriterRun * 2> run{};
    std::unique_lock<std::mutex> guard(pool->lock);
    for (;;) {
        pool->filler_waits = true;
        pool->fill_ready.wait(guard, [pool] { return pool->stopping || !pool->unfilled.empty(); });
        pool->filler_waits = false;
        if (pool->stopping)
            return;
        size_t jobs = 0;
        while (!pool->unfilled.empty() && jobs < run.size()) {
            run[jobs++] = pool->unfilled.front();
            pool->unfilled.pop_front();
        }
        bool failed = pool->write_failed;
        guard.unlock();
        for (size_t i = 0; i < jobs; ++i) {
            EncodeJob* job = run[i];
            if (failed) {
                for (JobFile& file : job->files)
                    output_abandon(&file.out);
                continue;
            }
            fill_files(job);
            if (job->outcome != JobOutcome::Written)
                failed = true;
        }
        guard.lock();
        finish_jobs(pool, run.data(), jobs, failed);
    }
}

void job_cannot_save(EncodeJob* job, const std::string& path, int result, int error)
{
    job->outcome = JobOutcome::CannotSave;
    job->save_result = result;
    job->failed_path = path;
    job->error = error;
    for (JobFile& file : job->files)
        output_abandon(&file.out);
}

// One file of the job created, as a new name in place into the run's
// batch; with `force` an existing regular file is replaced through a
// temporary at once. False with the job's outcome set when it cannot be had.
bool open_file(EncodeJob* job, const EncodeSettings& settings, size_t index, const std::string& name,
               const unsigned char* data, size_t size)
{
    JobFile& file = job->files[index];
    file.data = data;
    file.size = size;
    if (run_file_path(settings.dir, name, settings.capitals, &file.path) != OUTPUT_OK) {
        job_cannot_save(job, file.path, OUTPUT_AMBIGUOUS, EEXIST);
        return false;
    }
    // The manifest and the page name the file as it is on disk.
    const std::string written = file.path.substr(file.path.size() - name.size());
    if (written != name)
        (index == 0 ? job->mask_name : job->name) = written;
    int r = output_open(&file.out, file.path, modern::publishing_mode(settings.force, modern::Publishing::InBatch),
                        OUTPUT_WITH_OTHERS, settings.made);
    if (r == OUTPUT_OK)
        return true;
    int error = file.out.error;
    if (modern::publish_again_replacing(r, settings.force))
        r = save_output_file(file.path, data, size, OUTPUT_REPLACE, &error, OUTPUT_WITH_OTHERS);
    if (r == OUTPUT_OK)
        return true;
    job_cannot_save(job, file.path, r, error);
    return false;
}

void encode_png(EncodeJob* job, const EncodeSettings& settings, EncodeWorkspace* workspace)
{
    job->result =
        encode_picture_png(job->width, job->height, job->indices.data(), job->mask.data(), job->background,
                           job->preferred, *settings.scaled, settings.compression, &workspace->scratch, &job->png);
    if (job->result != static_cast<int>(pixfmt::PngWriteResult::Ok))
        job->outcome = JobOutcome::CannotEncode;
    else if (!job->png.mask_png.empty())
        job->mask_name = picture_name(job->entry.number, settings.digits, ".mask.png");
}

// A BMP file shows a transparent pixel as a drawn one of the background
// index (0 for 8bpp pictures, 255 for 4bpp ones), and pack reads that
// index as transparent: a picture that draws it gets the mask the PNG path
// writes, so that pack tells the two apart (with no transparent pixel the
// mask marks none). The decoder found which pictures those are and gave
// the mask of those alone (PICTURE_AMBIGUOUS_MASK). False with the job's
// outcome set when the mask cannot be made.
bool bmp_mask(EncodeJob* job, const EncodeSettings& settings)
{
    const size_t pixels = job->indices.size();
    if (pixels == 0 || job->mask.size() != pixels)
        return true;
    const auto written =
        pixfmt::write_mask_png(job->png.mask_png, job->width, job->height, job->mask.data(), settings.compression);
    if (written != pixfmt::PngWriteResult::Ok) {
        // Said as the BMP file's: only memory fails a mask of the picture's size.
        job->result = written == pixfmt::PngWriteResult::NoMemory ? BMP_NO_MEMORY : BMP_BAD_SIZE;
        job->outcome = JobOutcome::CannotEncode;
        return false;
    }
    job->mask_name = picture_name(job->entry.number, settings.digits, ".mask.png");
    return true;
}

// Creates the files of an encoded job; BMP files are built here, into the
// job's own buffer.
void open_files(EncodeJob* job, const EncodeSettings& settings)
{
    if (!job->has_picture || job->outcome != JobOutcome::Written)
        return;
    if (picture_format(settings.format).encoded_ahead) {
        // The mask first: a picture file never stands without the mask it needs.
        if (!job->mask_name.empty() &&
            !open_file(job, settings, 0, job->mask_name, job->png.mask_png.data(), job->png.mask_png.size()))
            return;
        open_file(job, settings, 1, job->name, job->png.png.data(), job->png.png.size());
        return;
    }
    static const unsigned char kNoPixels[1] = {0};
    const unsigned char* pixels = job->indices.empty() ? kNoPixels : job->indices.data();
    job->result = build_bmp_idx(job->bmp, int32_t(job->width), int32_t(job->height), settings.raw, pixels, 0, 1, 2, 4);
    if (job->result != BMP_OK) {
        job->outcome = JobOutcome::CannotEncode;
        return;
    }
    if (!bmp_mask(job, settings))
        return;
    if (!job->mask_name.empty() &&
        !open_file(job, settings, 0, job->mask_name, job->png.mask_png.data(), job->png.mask_png.size()))
        return;
    open_file(job, settings, 1, job->name, job->bmp.image.data(), job->bmp.image.size());
}

// Writes and commits the files open_files opened, in the order made.
void fill_files(EncodeJob* job)
{
    for (JobFile& file : job->files) {
        if (!file.out.open)
            continue;
        int r = output_write(&file.out, file.data, file.size);
        if (r == OUTPUT_OK)
            r = output_commit(&file.out);
        else
            output_abandon(&file.out);
        if (r != OUTPUT_OK) {
            job_cannot_save(job, file.path, r, file.out.error);
            return;
        }
    }
}

// The room a recycled job keeps in each of its buffers.
constexpr size_t kKeptRoom = 16 * 1024;

template <class Buffer>
void release_large_room(Buffer* buffer)
{
    if (buffer->capacity() > kKeptRoom)
        Buffer().swap(*buffer);
}

}  // namespace

int publish_run_file(const std::string& given, const void* data, size_t size, bool force, OutputBatch* made, int* error)
{
    // In place, so named first as the other modes name themselves.
    std::string path;
    if (output_name(given, &path) != OUTPUT_OK) {
        if (error != nullptr)
            *error = EEXIST;
        return OUTPUT_AMBIGUOUS;
    }
    int r = save_output_file(path, data, size, modern::publishing_mode(force, modern::Publishing::InBatch), error,
                             OUTPUT_WITH_OTHERS, made);
    if (modern::publish_again_replacing(r, force))
        r = save_output_file(path, data, size, OUTPUT_REPLACE, error, OUTPUT_WITH_OTHERS);
    return r;
}

unsigned writers_for_machine(PictureFormat format)
{
    return usable_processors() >= picture_format(format).two_writers_from ? 2 : 1;
}

unsigned encode_workers_for_machine()
{
    const unsigned processors = usable_processors();
    // The writers are the run's bottleneck and keep processors to
    // themselves; four encoders make PNG files faster than two threads can
    // create them (six made the run 1.07 x as long).
    if (processors <= 1)
        return 0;
    return processors == 2 ? 1 : std::min(processors - 2, 4u);
}

std::unique_ptr<EncodeJob> new_encode_job(EncodePool* pool)
{
    std::unique_ptr<EncodeJob> job;
    if (!pool->spare.empty()) {
        job = std::move(pool->spare.back());
        pool->spare.pop_back();
    } else {
        job.reset(new (std::nothrow) EncodeJob);
        if (!job)
            return job;
    }
    job->entry = PAIR_ENTRY{};
    job->has_picture = false;
    job->width = job->height = 0;
    job->background = job->preferred = 0;
    job->indices.clear();
    job->mask.clear();
    job->name.clear();
    job->mask_name.clear();
    job->png.transparent = -1;
    job->outcome = JobOutcome::Written;
    job->result = 0;
    job->failed_path.clear();
    job->save_result = OUTPUT_OK;
    job->error = 0;
    job->encoded = false;
    job->taken = false;
    job->done = false;
    for (JobFile& file : job->files) {
        file.path.clear();
        file.data = nullptr;
        file.size = 0;
    }
    return job;
}

void recycle_encode_job(EncodePool* pool, std::unique_ptr<EncodeJob> job)
{
    // A job keeps the room of an ordinary sprite for the next one; what a
    // large picture took goes back to the heap, so that the jobs in flight
    // do not each hold the largest picture they met (about 200 KB).
    release_large_room(&job->indices);
    release_large_room(&job->mask);
    release_large_room(&job->png.png);
    release_large_room(&job->png.mask_png);
    release_large_room(&job->bmp.image);
    try {
        pool->spare.push_back(std::move(job));
    } catch (const std::bad_alloc&) {
        // Dropped with its buffers.
    }
}

void start_encode_pool(EncodePool* pool, const EncodeSettings& settings, unsigned workers, unsigned writers)
{
    pool->settings = settings;
    if (workers == 0 || writers == 0)
        return;
    const HeldStopSignals held;
    bool filling = false;
    if (writers > 1) {
        try {
            pool->writers.emplace_back(filler, pool);
            filling = true;
        } catch (const std::system_error&) {
            // The creating writer fills the files too.
        }
    }
    try {
        pool->writers.emplace_back(creator, pool, !filling);
    } catch (const std::system_error&) {
        // Every job done on the calling thread: a filler started alone goes.
        stop_encode_pool(pool);
        pool->stopping = false;
        return;
    }
    for (unsigned i = 0; picture_format(settings.format).encoded_ahead && i < workers; ++i) {
        try {
            pool->encoders.emplace_back(encoder, pool);
        } catch (const std::system_error&) {
            break;  // the threads started do the work
        }
    }
}

void add_encode_job(EncodePool* pool, std::unique_ptr<EncodeJob> job)
{
    EncodeJob* added = job.get();
    if (pool->writers.empty()) {
        encode_taken(added, pool->settings, &pool->own);
        if (!pool->write_failed) {
            open_files(added, pool->settings);
            fill_files(added);
        }
        if (added->outcome != JobOutcome::Written)
            pool->write_failed = true;
        added->encoded = added->done = true;
        pool->jobs.push_back(std::move(job));
        return;
    }
    {
        std::lock_guard<std::mutex> guard(pool->lock);
        pool->jobs.push_back(std::move(job));
        pool->unwritten.push_back(added);
        if (picture_format(pool->settings.format).encoded_ahead && added->has_picture && !pool->encoders.empty()) {
            pool->waiting.push_back(added);
            pool->encode_ready.notify_one();
        } else {
            added->taken = added->encoded = true;
        }
        wake_creator(pool);
    }
}

std::unique_ptr<EncodeJob> take_encoded_job(EncodePool* pool, bool wait, size_t batch)
{
    std::unique_lock<std::mutex> guard(pool->lock);
    if (pool->jobs.empty())
        return nullptr;
    if (!pool->jobs.front()->done) {
        if (!wait)
            return nullptr;
        // Woken once the oldest is written and about `batch` jobs with it
        // (the writers' count passes the jobs taken out before by that many).
        pool->wake_caller_at = pool->taken_count + std::max<size_t>(1, std::min(batch, pool->jobs.size()));
        pool->written.wait(guard, [pool] { return pool->stopping || caller_may_go(pool); });
        pool->wake_caller_at = UINT64_MAX;
    }
    std::unique_ptr<EncodeJob> job = std::move(pool->jobs.front());
    pool->jobs.pop_front();
    ++pool->taken_count;
    return job;
}

size_t encode_jobs_in_flight(EncodePool* pool)
{
    std::lock_guard<std::mutex> guard(pool->lock);
    return pool->jobs.size();
}

size_t encode_pool_threads(const EncodePool* pool)
{
    return pool->encoders.size() + pool->writers.size();
}

void stop_encode_pool(EncodePool* pool)
{
    {
        std::lock_guard<std::mutex> guard(pool->lock);
        pool->stopping = true;
        pool->waiting.clear();
        pool->unwritten.clear();
        pool->unfilled.clear();
    }
    pool->encode_ready.notify_all();
    pool->create_ready.notify_all();
    pool->fill_ready.notify_all();
    pool->written.notify_all();
    for (std::thread& worker : pool->encoders)
        worker.join();
    pool->encoders.clear();
    for (std::thread& writer : pool->writers)
        writer.join();
    pool->writers.clear();
    pool->jobs.clear();
}

}  // namespace pixdump
