// Hands work from the host's threads to the game's thread.
//
// On a device the host calls the library from two threads: its UI thread (touches, the back key,
// the lifecycle, the host's callbacks) and its GL thread (renderer initialisation and frames). The
// game has no locks, so everything it does runs on one thread, the game thread: the one that made
// the last frame. Work from any other thread is queued here and run by the game thread, in the
// order it came, each task whole, before its next frame.
//
// `submit` queues a task; called on the game thread between frames it runs the queue at once (a
// host that passes its lifecycle calls to the GL thread gets them without waiting for a frame).
// Called on the game thread while the queue runs or a frame is made (a Java method the game called
// calling back into the library) the task waits: the game never runs a task inside another one.
// `runAsGameThread` claims the calling thread as the game thread, runs the queue, then its work
// (renderer initialisation, a frame). Only one
// thread runs tasks or a frame at a time: work asked for meanwhile (two GL threads at once, or a
// frame asked for from inside one) is skipped, and the caller told so.
//
// Plain C++ with no JNI, so it is tested alone under ThreadSanitizer.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace android_host {

class HandOver {
public:
    using Task = std::function<void()>;

    // Any thread. See the header comment.
    void submit(Task task);

    // The game thread (the caller becomes it): runs every queued task, then `work`. False when
    // skipped because another run was going on.
    bool runAsGameThread(const std::function<void()>& work);

    // Whether the calling thread is the game thread.
    bool onGameThread() const { return m_gameThread.load(std::memory_order_acquire) == std::this_thread::get_id(); }
    // Tasks waiting (any thread; a snapshot).
    size_t pending() const;
    // Drops every waiting task unrun (the library is unloaded).
    void discardPending();

private:
    // Runs the tasks queued before the call; tasks they submit wait for the next run.
    void runQueued();

    mutable std::mutex m_mutex;
    std::vector<Task> m_tasks;  // guarded by m_mutex
    std::atomic<std::thread::id> m_gameThread{};
    // True while a thread runs tasks or a frame; taken by exchange, so runs never overlap.
    std::atomic<bool> m_busy{false};
};

}  // namespace android_host
