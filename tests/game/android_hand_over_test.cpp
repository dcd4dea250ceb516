// The hand-over of the host's calls to the game thread, built alone with ThreadSanitizer: a "UI
// thread" submits tasks that change plain, unguarded game state while a "GL thread" makes frames
// that read it. A correct hand-over gives no race report, every task runs whole before a frame and
// in the order submitted, and a task never runs inside another one or inside a frame.
//
// A plain program (no test framework, which is not built with this sanitizer): exits 1 on a failed
// check; ThreadSanitizer makes it exit 66 when it saw a race.
#include "hand_over.h"
#include "plain_check.h"

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using plain_check::check;

// The game's state: no locks, no atomics, as the game's own globals.
struct Game {
    int first = 0, second = 0;  // a task writes both; a frame must never see them differ
    std::vector<int> order;
    bool inTask = false;
    bool nested = false;        // a task or frame ran inside another one
    int frames = 0;
};

void fromTwoThreads()
{
    constexpr int kTasks = 2000;
    android_host::HandOver handOver;
    Game game;
    std::atomic<bool> posted{false};

    auto frame = [&] {
        if (game.inTask) game.nested = true;
        check(game.first == game.second, "a frame saw a task half done");
        ++game.frames;
    };
    // The GL thread starts first, as on a device, and then renders until the UI thread is done.
    handOver.runAsGameThread(frame);
    std::thread gl([&] {
        while (!posted.load(std::memory_order_acquire)) handOver.runAsGameThread(frame);
        handOver.runAsGameThread(frame);  // the last tasks run before this frame
    });
    std::thread ui([&] {
        for (int i = 1; i <= kTasks; ++i) {
            handOver.submit([&game, i] {
                if (game.inTask) game.nested = true;
                game.inTask = true;
                game.first = i;
                std::this_thread::yield();  // gives a frame every chance to come in between
                game.second = i;
                game.order.push_back(i);
                game.inTask = false;
            });
        }
        posted.store(true, std::memory_order_release);
    });
    ui.join();
    gl.join();

    check(int(game.order.size()) == kTasks, "every task ran");
    bool inOrder = true;
    for (int i = 0; i < int(game.order.size()); ++i) inOrder = inOrder && game.order[size_t(i)] == i + 1;
    check(inOrder, "the tasks ran in the order submitted");
    check(!game.nested, "a task ran inside another one or inside a frame");
    check(handOver.pending() == 0, "nothing is left waiting");
}

void onTheGameThread()
{
    android_host::HandOver handOver;
    std::vector<int> order;
    handOver.runAsGameThread([] {});

    // Between frames a task from the game thread itself runs at once.
    handOver.submit([&] { order.push_back(1); });
    check(order == std::vector<int>{1}, "a task submitted on the game thread between frames runs at once");

    // One submitted from inside a task, or from inside a frame (a Java method the game called
    // calling back), waits for the next run; a frame asked for inside a frame is refused.
    handOver.submit([&] {
        handOver.submit([&] { order.push_back(3); });
        order.push_back(2);
    });
    check(order == std::vector<int>{1, 2}, "a task's own task waits for the next run");
    bool refused = false;
    handOver.runAsGameThread([&] {
        handOver.submit([&] { order.push_back(5); });
        refused = !handOver.runAsGameThread([] {});
        order.push_back(4);
    });
    check(refused, "a frame inside a frame is refused");
    check(order == std::vector<int>{1, 2, 3, 4}, "waiting tasks run before the frame, a frame's own task waits");
    handOver.runAsGameThread([] {});
    check(order == std::vector<int>{1, 2, 3, 4, 5}, "it runs before the next frame");

    // Another thread's task waits for the game thread.
    std::thread other([&] { handOver.submit([&] { order.push_back(6); }); });
    other.join();
    check(order.size() == 5 && handOver.pending() == 1, "a task from another thread waits for a frame");
    handOver.discardPending();
    handOver.runAsGameThread([] {});
    check(order.size() == 5, "a discarded task never runs");
}

}  // namespace

int main()
{
    fromTwoThreads();
    onTheGameThread();
    if (plain_check::failures) return 1;
    std::puts("hand-over: all checks passed");
    return 0;
}
