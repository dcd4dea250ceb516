// Frame pacing of the window: frame statistics and a limiter for displays without a vertical sync.
//
// The shell presents one frame per display refresh. With a working vertical sync the present waits
// for the display; without one (virtual displays, some drivers) it returns at once and the shell
// would spin, so `FramePacer` watches the first frames and, when they come much faster than the
// display's rate, sleeps out the rest of each frame itself.
//
// `FrameStats` collects, per frame, the shell's work (game step, drawing, upload) and the interval
// between presents, and sums them up as mean, 95th percentile and maximum in milliseconds.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace desktop {

struct FrameSummary {
    size_t frames = 0;
    double seconds = 0;        // wall time covered by the intervals
    double workMeanMs = 0, workP95Ms = 0, workMaxMs = 0;
    double intervalMeanMs = 0, intervalP95Ms = 0, intervalMaxMs = 0;
    double framesPerSecond = 0;
};

class FrameStats {
public:
    // One frame: its work and the time since the previous present, both in seconds.
    void record(double workSeconds, double intervalSeconds);
    FrameSummary summary() const;
    // "300 frames in 5.0 s (60.0 fps); work mean 3.2 ms, p95 4.1 ms, max 7.0 ms; interval ...".
    std::string describe() const;
    void clear();
    size_t frames() const { return m_work.size(); }
    double seconds() const { return m_seconds; }

private:
    std::vector<double> m_work, m_interval;
    double m_seconds = 0;
};

class FramePacer {
public:
    // `refreshHz`: the display's rate (0 or less: 60). `vsyncRequested`: the renderer was asked
    // to wait for the display.
    FramePacer(double refreshHz, bool vsyncRequested);

    double frameInterval() const { return m_interval; }
    // Whether the pacer sleeps between frames itself.
    bool limiting() const { return m_limiting; }

    // Call once per frame right after the present, with the clock in seconds. Returns how long to
    // sleep before the next frame (0 when the display paces the loop or the frame is late).
    double afterPresent(double now);
    // Forget the frame rhythm (after a pause such as a dialog): the next frame is not "late".
    void restart() { m_hasDeadline = false; }

private:
    double m_interval;
    bool m_limiting;
    bool m_deciding;
    std::vector<double> m_observed;  // present intervals while deciding
    bool m_hasLast = false;
    double m_last = 0;
    bool m_hasDeadline = false;
    double m_deadline = 0;
};

}  // namespace desktop
