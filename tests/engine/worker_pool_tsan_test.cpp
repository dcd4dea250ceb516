// The renderer's worker pool, built alone with ThreadSanitizer: jobs written as the renderer's
// bands are (each writes its own rows of a shared picture and reads plain data the caller wrote
// before `run`), run again and again with every thread count and job count, and pools made and
// ended between runs. A correct pool gives no race report, runs every job exactly once per run,
// and returns only when every job has returned, so the caller reads what the jobs wrote.
//
// A plain program (no test framework, which is not built with this sanitizer): exits 1 on a failed
// check; ThreadSanitizer makes it exit 66 when it saw a race.
#include "engine/worker_pool.h"
#include "plain_check.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using plain_check::check;

// Runs `runs` frames of `rows` rows in `jobs` bands; the caller changes the source between runs,
// with no lock, as a game changes its pictures between frames.
void frames(engine::WorkerPool& pool, int rows, int jobs, int runs)
{
    std::vector<int> source(size_t(rows), 0), target(size_t(rows), 0), calls(size_t(jobs), 0);
    std::vector<int> threadOf(size_t(jobs), -1);
    const int bandRows = (rows + jobs - 1) / jobs;
    for (int run = 1; run <= runs; ++run) {
        for (int y = 0; y < rows; ++y) source[size_t(y)] = run * 1000 + y;
        pool.run(jobs, [&](int job, int thread) {
            ++calls[size_t(job)];
            threadOf[size_t(job)] = thread;
            for (int y = job * bandRows; y < std::min(rows, (job + 1) * bandRows); ++y)
                target[size_t(y)] = source[size_t(y)] + 1;
        });
        bool whole = true;
        for (int y = 0; y < rows; ++y) whole = whole && target[size_t(y)] == run * 1000 + y + 1;
        check(whole, "every row of a run is written before run returns");
        for (int t : threadOf) check(t >= 0 && t < pool.threadCount(), "jobs name a thread of the pool");
    }
    bool once = true;
    for (int c : calls) once = once && c == runs;
    check(once, "each job runs once per run");
}

}  // namespace

int main()
{
    for (int threads = 1; threads <= engine::WorkerPool::kMaxThreads; ++threads) {
        engine::WorkerPool pool(threads);
        check(pool.threadCount() == threads, "the pool has the threads asked for");
        for (int jobs : {1, 2, 3, 7, 16, 33}) frames(pool, 101, jobs, 60);
        pool.run(0, [](int, int) { check(false, "no job runs in a run of none"); });
    }
    // Pools made and ended at once, and the count kept within its bounds.
    for (int i = 0; i < 50; ++i) {
        engine::WorkerPool pool(i % 6);
        frames(pool, 17, 5, 2);
    }
    check(engine::WorkerPool(99).threadCount() == engine::WorkerPool::kMaxThreads, "at most kMaxThreads");
    check(engine::WorkerPool(0).threadCount() == 1, "at least one thread");
    std::printf("%s\n", plain_check::failures ? "worker pool: FAILED" : "worker pool: all checks passed");
    return plain_check::failures ? 1 : 0;
}
