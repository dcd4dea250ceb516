// A small pool of threads that the renderer draws the bands of a frame on.
//
//     WorkerPool pool(WorkerPool::defaultThreadCount());
//     Renderer renderer(frame, &pool);   // draws are recorded, then drawn band by band
//
// The pool starts its threads once, when it is made, and keeps them waiting between jobs; the
// thread that calls `run` works too, so a pool of one thread runs everything on the caller. The
// threads only ever run the renderer's bands: each writes its own rows of the target and reads
// pictures nobody changes meanwhile (renderer.h), so the pixels are the same for every thread count.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

namespace render {
struct DrawList;
}

class WorkerPool {
public:
    static constexpr int kMaxThreads = 4;
    // The processor's cores, at most kMaxThreads, at least one.
    static int defaultThreadCount();

    // `threads` counts the caller: threads - 1 workers are started (the count is kept within 1 to
    // kMaxThreads).
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int threadCount() const { return int(m_workers.size()) + 1; }

    // Calls job(index, thread) for every index in [0, jobs), spread over the caller and the workers
    // (thread 0 is the caller, the others 1 to threadCount() - 1), and returns when every call has
    // returned. Jobs are taken in order, each by the first thread free. Not reentrant: one `run` at
    // a time, from one thread.
    void run(int jobs, const std::function<void(int job, int thread)>& job);

    // Where a renderer drawing on this pool keeps its draw list between frames, so that a frame
    // reuses the memory of the last (renderer.cpp).
    std::unique_ptr<render::DrawList>& spareDrawList() { return m_spareList; }

private:
    void work(int thread);
    // Takes jobs of the current run until none are left.
    void takeJobs(int thread);

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_start, m_done;
    // Guarded by the mutex: the run the workers are asked to join, how many have not finished it,
    // and whether they are to stop.
    uint64_t m_run = 0;
    int m_busy = 0;
    bool m_stop = false;
    // Set before a run starts and read by its threads: the job and the next index to take.
    const std::function<void(int, int)>* m_job = nullptr;
    int m_jobs = 0;
    int m_next = 0;
    std::unique_ptr<render::DrawList> m_spareList;
};

}  // namespace engine
