#include "tools/pixdump/extract/encode_pool.h"

#include <algorithm>
#include <array>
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

// The most jobs the writer takes at once: a few, so that it reports them
// written while the caller still has jobs in flight to refill (it waits for
// half of them) and the writer's queue never runs dry.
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
    if (settings.png && job->has_picture)
        encode_png(job, settings, workspace);
}

// The writers have a job to start on: the oldest unwritten one is encoded,
// or no encoder has taken it (a writer encodes it then rather than wait).
bool write_ready_now(const EncodePool* pool)
{
    if (pool->unwritten.empty())
        return false;
    const EncodeJob* front = pool->unwritten.front();
    return front->encoded || !front->taken;
}

// Wakes a writer when one waits and there is work for it.
void wake_writer(EncodePool* pool)
{
    if (pool->writers_waiting > 0 && write_ready_now(pool))
        pool->write_ready.notify_one();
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
        wake_writer(pool);
    }
}

// Writes the jobs' files in the order they come; a job no encoder has taken
// yet it encodes itself rather than wait. Each writer takes the jobs ready at
// the front of the queue, a few at a time under one lock, and reports them
// written under one more: a lock a job made the calling thread and the
// writer contend for the pool's lock, each waking the other through the
// kernel. Two writers create files faster than one: while one creates a
// file, holding the folder's lock, the other fills the file it made.
void writer(EncodePool* pool)
{
    EncodeWorkspace workspace;
    std::array<EncodeJob*, kMaxWriterRun> run{};
    std::array<bool, kMaxWriterRun> encode_here{};
    std::unique_lock<std::mutex> guard(pool->lock);
    for (;;) {
        ++pool->writers_waiting;
        pool->write_ready.wait(guard, [pool] { return pool->stopping || write_ready_now(pool); });
        --pool->writers_waiting;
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
        wake_writer(pool);
        // After a job that failed the run ends there: no writer starts on the
        // files of a later one (another run into the same folder keeps its
        // names); what the other writer had in hand goes with the batch.
        bool failed = pool->write_failed;
        guard.unlock();
        for (size_t i = 0; i < jobs; ++i) {
            EncodeJob* job = run[i];
            if (encode_here[i])
                encode_taken(job, pool->settings, &workspace);
            if (!failed)
                write_files(job, pool->settings, &workspace);
            if (job->outcome != JobOutcome::Written)
                failed = true;
        }
        guard.lock();
        for (size_t i = 0; i < jobs; ++i)
            run[i]->encoded = run[i]->done = true;
        if (failed)
            pool->write_failed = true;
        pool->written_count += jobs;
        if (caller_may_go(pool))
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

unsigned writers_for_machine(bool png)
{
    // PNG files need the processors for their encoders first: on two, a
    // second writer made the run 1.2 x as long, while BMP files took 0.67 x.
    return usable_processors() >= (png ? 3u : 2u) ? 2 : 1;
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

void start_encode_pool(EncodePool* pool, const EncodeSettings& settings, unsigned workers, unsigned writers)
{
    pool->settings = settings;
    if (workers == 0 || writers == 0)
        return;
    const HeldStopSignals held;
    for (unsigned i = 0; i < writers; ++i) {
        try {
            pool->writers.emplace_back(writer, pool);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (pool->writers.empty())
        return;  // every job done on the calling thread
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
    if (pool->writers.empty()) {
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
        wake_writer(pool);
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
    }
    pool->encode_ready.notify_all();
    pool->write_ready.notify_all();
    pool->written.notify_all();
    for (std::thread& worker : pool->encoders)
        worker.join();
    pool->encoders.clear();
    for (std::thread& writer : pool->writers)
        writer.join();
    pool->writers.clear();
    pool->jobs.clear();
}
