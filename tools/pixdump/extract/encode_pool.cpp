#include "tools/pixdump/extract/encode_pool.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "tools/pixdump/extract/output_names.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#endif

namespace {

// Holds the stop signals in the threads about to be started, which inherit
// the mask: the signals reach the calling thread alone, whose handler
// removes the files being written, waiting for one the writer is creating
// (common/output_file.cpp).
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
    ~HeldStopSignals() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
#else
    // Windows delivers a console stop on a thread of its own.
    HeldStopSignals() {}
    ~HeldStopSignals() {}
#endif
};

void encode_png(EncodeJob* job, const EncodeSettings& settings, EncodeWorkspace* workspace);
void write_files(EncodeJob* job, const EncodeSettings& settings, EncodeWorkspace* workspace);

// Encodes the next job no encoder has taken, if the job needs it.
void encode_taken(EncodeJob* job, const EncodeSettings& settings, EncodeWorkspace* workspace)
{
    if (settings.png && job->has_picture)
        encode_png(job, settings, workspace);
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
        if (pool->writer_waits && !pool->unwritten.empty() && pool->unwritten.front() == job)
            pool->write_ready.notify_one();
    }
}

// Writes the jobs' files in order; a job no encoder has taken yet it encodes
// itself rather than wait.
void writer(EncodePool* pool)
{
    EncodeWorkspace workspace;
    std::unique_lock<std::mutex> guard(pool->lock);
    const auto wait_for = [pool, &guard](auto ready) {
        pool->writer_waits = true;
        pool->write_ready.wait(guard, [pool, ready] { return pool->stopping || ready(); });
        pool->writer_waits = false;
        return !pool->stopping;
    };
    for (;;) {
        if (!wait_for([pool] { return !pool->unwritten.empty(); }))
            return;
        EncodeJob* job = pool->unwritten.front();
        if (!job->taken) {
            job->taken = true;
            pool->waiting.erase(std::find(pool->waiting.begin(), pool->waiting.end(), job));
            guard.unlock();
            encode_taken(job, pool->settings, &workspace);
            guard.lock();
            job->encoded = true;
        }
        if (!wait_for([job] { return job->encoded; }))
            return;
        pool->unwritten.pop_front();
        // After a job that failed the run ends there: no file of a later one
        // is made (another run into the same folder keeps its names).
        const bool write = !pool->write_failed;
        guard.unlock();
        if (write)
            write_files(job, pool->settings, &workspace);
        guard.lock();
        if (job->outcome != JobOutcome::Written)
            pool->write_failed = true;
        job->done = true;
        ++pool->written_count;
        if (pool->written_count >= pool->wake_caller_at)
            pool->written.notify_one();
    }
}

// One whole file of the job; false with the job's outcome set when it
// cannot be had.
bool save_job_file(EncodeJob* job, const EncodeSettings& settings, const std::string& name,
                   const unsigned char* data, size_t size)
{
    const std::string path = output_path(settings.dir, name);
    int error = 0;
    const int r = publish_run_file(path, data, size, settings.force, settings.made, &error);
    if (r == OUTPUT_OK)
        return true;
    job->outcome = JobOutcome::CannotSave;
    job->save_result = r;
    job->failed_path = path;
    job->error = error;
    return false;
}

void encode_png(EncodeJob* job, const EncodeSettings& settings, EncodeWorkspace* workspace)
{
    job->result = encode_picture_png(job->width, job->height, job->indices.data(), job->mask.data(),
                                     job->background, job->preferred, *settings.scaled, settings.compression,
                                     &workspace->scratch, &job->png);
    if (job->result != static_cast<int>(pixfmt::PngWriteResult::Ok))
        job->outcome = JobOutcome::CannotEncode;
    else if (!job->png.mask_png.empty())
        job->mask_name = picture_name(job->entry.number, settings.digits, ".mask.png");
}

// The files of an encoded job; BMP files are built here, into the writer's
// own buffer.
void write_files(EncodeJob* job, const EncodeSettings& settings, EncodeWorkspace* workspace)
{
    if (!job->has_picture || job->outcome != JobOutcome::Written)
        return;
    if (settings.png) {
        // The mask first: a picture file never stands without the mask it needs.
        if (!job->mask_name.empty() &&
            !save_job_file(job, settings, job->mask_name, job->png.mask_png.data(), job->png.mask_png.size()))
            return;
        save_job_file(job, settings, job->name, job->png.png.data(), job->png.png.size());
        return;
    }
    static const unsigned char kNoPixels[1] = {0};
    const unsigned char* pixels = job->indices.empty() ? kNoPixels : job->indices.data();
    job->result = build_bmp_idx(workspace->bmp, int32_t(job->width), int32_t(job->height), settings.raw, pixels, 0,
                                1, 2, 4);
    if (job->result != BMP_OK) {
        job->outcome = JobOutcome::CannotEncode;
        return;
    }
    save_job_file(job, settings, job->name, workspace->bmp.image.data(), workspace->bmp.image.size());
}

}  // namespace

int publish_run_file(const std::string& path, const void* data, size_t size, bool force, OutputBatch* made,
                     int* error)
{
    int r = save_output_file(path, data, size, OUTPUT_NEW_IN_PLACE, error, OUTPUT_WITH_OTHERS, made);
    if (r == OUTPUT_EXISTS && force)
        r = save_output_file(path, data, size, OUTPUT_REPLACE, error, OUTPUT_WITH_OTHERS);
    return r;
}

unsigned encode_workers_for_machine()
{
    const unsigned processors = usable_processors();
    // The writer is the run's bottleneck and keeps a processor to itself;
    // four encoders make PNG files faster than one thread can create them.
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
    return job;
}

void recycle_encode_job(EncodePool* pool, std::unique_ptr<EncodeJob> job)
{
    try {
        pool->spare.push_back(std::move(job));
    } catch (const std::bad_alloc&) {
        // Dropped with its buffers.
    }
}

void start_encode_pool(EncodePool* pool, const EncodeSettings& settings, unsigned workers)
{
    pool->settings = settings;
    if (workers == 0)
        return;
    const HeldStopSignals held;
    try {
        pool->writer = std::thread(writer, pool);
        pool->has_writer = true;
    } catch (const std::system_error&) {
        return;  // every job done on the calling thread
    }
    for (unsigned i = 0; settings.png && i < workers; ++i) {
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
    if (!pool->has_writer) {
        encode_taken(added, pool->settings, &pool->own);
        if (!pool->write_failed)
            write_files(added, pool->settings, &pool->own);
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
        if (pool->settings.png && added->has_picture && !pool->encoders.empty()) {
            pool->waiting.push_back(added);
            pool->encode_ready.notify_one();
        } else {
            added->taken = added->encoded = true;
        }
        if (pool->writer_waits && pool->unwritten.front() == added)
            pool->write_ready.notify_one();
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
        // The jobs are written in order: the oldest is written once the
        // writer's count passes the jobs taken out before it.
        pool->wake_caller_at = pool->taken_count + std::max<size_t>(1, std::min(batch, pool->jobs.size()));
        pool->written.wait(guard, [pool] { return pool->stopping || pool->written_count >= pool->wake_caller_at; });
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
    return pool->encoders.size() + (pool->has_writer ? 1 : 0);
}

void stop_encode_pool(EncodePool* pool)
{
    {
        std::lock_guard<std::mutex> guard(pool->lock);
        pool->stopping = true;
        pool->waiting.clear();
        pool->unwritten.clear();
    }
    pool->encode_ready.notify_all();
    pool->write_ready.notify_all();
    pool->written.notify_all();
    for (std::thread& worker : pool->encoders)
        worker.join();
    pool->encoders.clear();
    if (pool->has_writer)
        pool->writer.join();
    pool->has_writer = false;
    pool->jobs.clear();
}
