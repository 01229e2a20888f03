#include "tools/pixdump/extract/encode_pool.h"

#include <algorithm>
#include <new>
#include <system_error>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace {

void work(ENCODE_POOL* pool)
{
    std::vector<unsigned char> scratch;
    std::unique_lock<std::mutex> guard(pool->lock);
    for (;;) {
        pool->work_ready.wait(guard, [pool] { return pool->stopping || !pool->waiting.empty(); });
        if (pool->stopping)
            return;
        ENCODE_JOB* job = pool->waiting.front();
        pool->waiting.pop_front();
        guard.unlock();
        encode_job(job, *pool->palette, pool->compression, &scratch);
        guard.lock();
        job->done = true;
        pool->job_done.notify_all();
    }
}

}  // namespace

unsigned encode_workers_for_machine()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0 : std::min(cores - 1, 4u);
}

void encode_job(ENCODE_JOB* job, const pixfmt::Rgb256& palette, int compression, std::vector<unsigned char>* scratch)
{
    if (!job->has_picture)
        return;
    job->result = encode_picture_png(job->width, job->height, job->indices.data(), job->mask.data(),
                                     job->background, job->preferred, palette, compression, scratch, &job->png);
}

std::unique_ptr<ENCODE_JOB> new_encode_job(ENCODE_POOL* pool)
{
    std::unique_ptr<ENCODE_JOB> job;
    if (!pool->spare.empty()) {
        job = std::move(pool->spare.back());
        pool->spare.pop_back();
    } else {
        job.reset(new (std::nothrow) ENCODE_JOB);
        if (!job)
            return job;
    }
    job->entry = PAIR_ENTRY{};
    job->has_picture = false;
    job->width = job->height = 0;
    job->background = job->preferred = 0;
    job->png.transparent = -1;
    job->result = pixfmt::PNG_WRITE_OK;
    job->done = false;
    return job;
}

void recycle_encode_job(ENCODE_POOL* pool, std::unique_ptr<ENCODE_JOB> job)
{
    try {
        pool->spare.push_back(std::move(job));
    } catch (const std::bad_alloc&) {
        // Dropped with its buffers.
    }
}

void start_encode_pool(ENCODE_POOL* pool, const pixfmt::Rgb256* palette, int compression, unsigned workers)
{
    pool->palette = palette;
    pool->compression = compression;
#ifndef _WIN32
    // The signals that stop a run reach the calling thread alone: their
    // handler removes the files being written, and no other thread of the
    // run makes files that it could miss.
    sigset_t stops, before;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
#endif
    for (unsigned i = 0; i < workers; ++i) {
        try {
            pool->workers.emplace_back(work, pool);
        } catch (const std::system_error&) {
            break;  // the threads started do the work
        }
    }
#ifndef _WIN32
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif
}

void add_encode_job(ENCODE_POOL* pool, std::unique_ptr<ENCODE_JOB> job)
{
    ENCODE_JOB* added = job.get();
    if (pool->workers.empty() || !added->has_picture) {
        encode_job(added, *pool->palette, pool->compression, &pool->scratch);
        added->done = true;
        std::lock_guard<std::mutex> guard(pool->lock);
        pool->jobs.push_back(std::move(job));
        return;
    }
    {
        std::lock_guard<std::mutex> guard(pool->lock);
        pool->jobs.push_back(std::move(job));
        pool->waiting.push_back(added);
    }
    pool->work_ready.notify_one();
}

std::unique_ptr<ENCODE_JOB> take_encoded_job(ENCODE_POOL* pool, bool wait)
{
    std::unique_lock<std::mutex> guard(pool->lock);
    if (pool->jobs.empty())
        return nullptr;
    if (!pool->jobs.front()->done) {
        if (!wait)
            return nullptr;
        pool->job_done.wait(guard, [pool] { return pool->jobs.front()->done; });
    }
    std::unique_ptr<ENCODE_JOB> job = std::move(pool->jobs.front());
    pool->jobs.pop_front();
    return job;
}

size_t encode_jobs_in_flight(ENCODE_POOL* pool)
{
    std::lock_guard<std::mutex> guard(pool->lock);
    return pool->jobs.size();
}

void stop_encode_pool(ENCODE_POOL* pool)
{
    {
        std::lock_guard<std::mutex> guard(pool->lock);
        pool->stopping = true;
        pool->waiting.clear();
    }
    pool->work_ready.notify_all();
    for (std::thread& worker : pool->workers)
        worker.join();
    pool->workers.clear();
    pool->jobs.clear();
}
