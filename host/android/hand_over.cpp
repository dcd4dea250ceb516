#include "hand_over.h"

#include <utility>

namespace android_host {

void HandOver::submit(Task task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    if (onGameThread() && !m_busy.exchange(true, std::memory_order_acquire)) {
        runQueued();
        m_busy.store(false, std::memory_order_release);
    }
}

bool HandOver::runAsGameThread(const std::function<void()>& work)
{
    m_gameThread.store(std::this_thread::get_id(), std::memory_order_release);
    if (m_busy.exchange(true, std::memory_order_acquire)) return false;
    runQueued();
    work();
    m_busy.store(false, std::memory_order_release);
    return true;
}

size_t HandOver::pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tasks.size();
}

void HandOver::discardPending()
{
    std::vector<Task> tasks;
    std::lock_guard<std::mutex> lock(m_mutex);
    tasks.swap(m_tasks);
}

void HandOver::runQueued()
{
    std::vector<Task> tasks;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        tasks.swap(m_tasks);
    }
    // Outside the lock: a task may submit more (they wait for the next run) and the UI thread
    // never waits for the game.
    for (Task& task : tasks) task();
}

}  // namespace android_host
