/*
 * Hands out numbered jobs to a fixed set of threads and blocks the caller until the batch ends.
 * The caller publishes the batch under the mutex, then claims indices alongside the workers; jobs
 * themselves run unlocked. There is one shared batch state, so batches must not overlap.
 */
#include "engine/worker_pool.h"

#include "draw_list.h"

#include <algorithm>

namespace engine {

int WorkerPool::defaultThreadCount()
{
    const unsigned cores = std::thread::hardware_concurrency();
    // The standard lets the core count be 0 when unknown; the clamp makes that 1.
    return std::clamp(int(cores), 1, kMaxThreads);
}

WorkerPool::WorkerPool(int threads)
{
    const int count = std::clamp(threads, 1, kMaxThreads);
    // Index 0 is the calling thread, so a count of 4 starts three workers, numbered 1 to 3.
    for (int i = 1; i < count; ++i) m_workers.emplace_back([this, i] { work(i); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_start.notify_all();
    for (std::thread& t : m_workers) t.join();
}

void WorkerPool::run(int jobs, const std::function<void(int job, int thread)>& job)
{
    if (jobs <= 0) return;
    if (m_workers.empty() || jobs == 1) {
        for (int i = 0; i < jobs; ++i) job(i, 0);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_job = &job;
        m_jobs = jobs;
        m_next = 0;
        // Counts workers, not jobs: even one that finds no job left must check out before `job`
        // may go away.
        m_busy = int(m_workers.size());
        ++m_run;
    }
    m_start.notify_all();
    takeJobs(0);
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_busy == 0; });
    m_job = nullptr;
}

void WorkerPool::takeJobs(int thread)
{
    for (;;) {
        int index;
        {
            std::lock_guard lock(m_mutex);
            if (m_next >= m_jobs) return;
            index = m_next++;
        }
        (*m_job)(index, thread);
    }
}

void WorkerPool::work(int thread)
{
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // Comparing run numbers keeps a spurious wake-up from re-entering a finished batch.
            m_start.wait(lock, [&] { return m_stop || m_run != seen; });
            if (m_stop) return;
            seen = m_run;
        }
        takeJobs(thread);
        bool last;
        {
            std::lock_guard lock(m_mutex);
            last = --m_busy == 0;
        }
        if (last) m_done.notify_one();
    }
}

}  // namespace engine
