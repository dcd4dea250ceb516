#include "desktop/frame_pacer.h"

#include <algorithm>
#include <cstdio>

namespace desktop {

namespace {

// Frames watched before deciding whether the display paces the loop.
constexpr int kObservedFrames = 30;

struct Spread {
    double mean = 0, p95 = 0, max = 0;
};

Spread spreadOf(std::vector<double> values)
{
    Spread s;
    if (values.empty()) return s;
    double sum = 0;
    for (double v : values) sum += v;
    s.mean = sum / double(values.size());
    std::sort(values.begin(), values.end());
    // Nearest rank: the smallest value at or above 95 % of the frames.
    size_t rank = (values.size() * 95 + 99) / 100;
    s.p95 = values[std::max<size_t>(rank, 1) - 1];
    s.max = values.back();
    return s;
}

}  // namespace

void FrameStats::record(double workSeconds, double intervalSeconds)
{
    m_work.push_back(workSeconds * 1000.0);
    m_interval.push_back(intervalSeconds * 1000.0);
    m_seconds += intervalSeconds;
}

FrameSummary FrameStats::summary() const
{
    FrameSummary s;
    s.frames = m_work.size();
    s.seconds = m_seconds;
    Spread work = spreadOf(m_work);
    Spread interval = spreadOf(m_interval);
    s.workMeanMs = work.mean;
    s.workP95Ms = work.p95;
    s.workMaxMs = work.max;
    s.intervalMeanMs = interval.mean;
    s.intervalP95Ms = interval.p95;
    s.intervalMaxMs = interval.max;
    s.framesPerSecond = m_seconds > 0 ? double(s.frames) / m_seconds : 0;
    return s;
}

std::string FrameStats::describe() const
{
    FrameSummary s = summary();
    char text[256];
    std::snprintf(text, sizeof text,
                  "%zu frames in %.1f s (%.1f fps); work mean %.2f ms, p95 %.2f ms, max %.2f ms; "
                  "interval mean %.2f ms, p95 %.2f ms, max %.2f ms",
                  s.frames, s.seconds, s.framesPerSecond, s.workMeanMs, s.workP95Ms, s.workMaxMs,
                  s.intervalMeanMs, s.intervalP95Ms, s.intervalMaxMs);
    return text;
}

void FrameStats::clear()
{
    m_work.clear();
    m_interval.clear();
    m_seconds = 0;
}

FramePacer::FramePacer(double refreshHz, bool vsyncRequested)
    : m_interval(1.0 / (refreshHz > 0 ? refreshHz : 60.0)),
      m_limiting(!vsyncRequested),
      m_deciding(vsyncRequested)
{
}

double FramePacer::afterPresent(double now)
{
    if (m_deciding) {
        // Trust the display only when the presents it paced came at about its rate. The median
        // interval is used, since the first frames (pictures loading) are slow anyway.
        if (m_hasLast) m_observed.push_back(now - m_last);
        m_last = now;
        m_hasLast = true;
        if (m_observed.size() < size_t(kObservedFrames)) return 0;
        std::nth_element(m_observed.begin(), m_observed.begin() + m_observed.size() / 2, m_observed.end());
        m_limiting = m_observed[m_observed.size() / 2] < 0.75 * m_interval;
        m_deciding = false;
        m_observed.clear();
    }
    if (!m_limiting) return 0;
    if (!m_hasDeadline || now > m_deadline + m_interval) {
        // First frame, or so late that catching up would only rush the next frames.
        m_deadline = now + m_interval;
        m_hasDeadline = true;
        return m_interval;
    }
    double wait = m_deadline - now;
    m_deadline += m_interval;
    return wait > 0 ? wait : 0;
}

}  // namespace desktop
