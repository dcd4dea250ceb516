/*
 * Plays named animations on numbered tracks and writes the result into a pose. Each track has one
 * current entry and a queue of successors, whose delays are measured on the track time of the
 * entry before them. The update step moves time forward and promotes entries that have become due;
 * apply then poses the skeleton without changing any time. Requests with a bad track or an unknown
 * name are logged and leave the tracks as they were.
 */
#include "engine/animation_state.h"

#include "engine/log.h"
#include "engine/skeleton_pose.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Loops played before a lone looping entry's time is wound back (see update).
constexpr float kRewindAfterLoops = 64;
} // namespace

// A looping 2 s animation at track time 5 gives 1; without looping the time runs on past the
// duration.
float TrackEntry::animationTime() const
{
    float duration = animation->duration;
    if (loop && duration > 0)
        return std::fmod(trackTime, duration);
    return trackTime;
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : m_data(std::move(data))
{
}

const SkeletonAnimationData* AnimationState::find(const std::string& name) const
{
    const SkeletonAnimationData* animation = m_data ? m_data->findAnimation(name) : nullptr;
    if (!animation)
        log("skeleton '%s': no animation '%s', ignored", m_logName.c_str(), name.c_str());
    return animation;
}

bool AnimationState::validTrack(int track) const
{
    if (track >= 0 && track < kMaxTracks)
        return true;
    log("skeleton '%s': track %d is out of range 0..%d, ignored", m_logName.c_str(), track,
        kMaxTracks - 1);
    return false;
}

AnimationState::Track* AnimationState::trackFor(int track, const std::string& name,
                                                const SkeletonAnimationData*& animation)
{
    if (!validTrack(track))
        return nullptr;
    animation = find(name);
    if (!animation)
        return nullptr;
    // Grown only after both checks have passed. Resizing may move the tracks but not their
    // entries, which are allocated separately.
    if (m_tracks.size() <= size_t(track))
        m_tracks.resize(size_t(track) + 1);
    return &m_tracks[size_t(track)];
}

TrackEntry* AnimationState::setAnimation(int track, const std::string& name, bool loop)
{
    const SkeletonAnimationData* animation = nullptr;
    Track* found = trackFor(track, name, animation);
    if (!found)
        return nullptr;
    Track& t = *found;
    // Replaces at once and drops the queue, so entry pointers handed out earlier for this track
    // become invalid.
    t.queue.clear();
    t.current = std::make_unique<TrackEntry>();
    t.current->animation = animation;
    t.current->loop = loop;
    return t.current.get();
}

TrackEntry* AnimationState::addAnimation(int track, const std::string& name, bool loop, float delay)
{
    const SkeletonAnimationData* animation = nullptr;
    Track* found = trackFor(track, name, animation);
    if (!found)
        return nullptr;
    Track& t = *found;
    auto entry = std::make_unique<TrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    if (!std::isfinite(delay))
        delay = 0;

    if (!t.current) {
        // On an empty track the delay becomes negative time: 0.5 starts at -0.5, and apply skips
        // the entry until it reaches zero.
        entry->trackTime = -std::max(delay, 0.0f);
        t.current = std::move(entry);
        return t.current.get();
    }
    const TrackEntry& last = t.queue.empty() ? *t.current : *t.queue.back();
    // A delay of zero or less counts from the end of the previous entry. For a 2 s loop now at 5
    // the current round ends at 2 * (1 + 2) = 6, so a delay of -0.5 gives 5.5.
    if (delay <= 0) {
        float duration = last.animation->duration;
        if (duration <= 0)
            delay += std::max(last.trackTime, 0.0f);
        else if (last.loop)
            delay += duration * (1 + std::floor(std::max(last.trackTime, 0.0f) / duration));
        else
            delay += std::max(duration, last.trackTime);
    }
    entry->delay = std::max(delay, 0.0f);
    t.queue.push_back(std::move(entry));
    return t.queue.back().get();
}

void AnimationState::clearTrack(int track)
{
    if (track < 0 || size_t(track) >= m_tracks.size())
        return;
    m_tracks[size_t(track)] = Track{};
}

void AnimationState::clearTracks()
{
    m_tracks.clear();
}

TrackEntry* AnimationState::getCurrent(int track) const
{
    if (track < 0 || size_t(track) >= m_tracks.size())
        return nullptr;
    return m_tracks[size_t(track)].current.get();
}

size_t AnimationState::queuedCount(int track) const
{
    if (track < 0 || size_t(track) >= m_tracks.size())
        return 0;
    return m_tracks[size_t(track)].queue.size();
}

void AnimationState::update(float dt)
{
    float delta = dt * m_timeScale;
    // Written this way round so that NaN is refused along with zero and negative steps.
    if (!(delta > 0))
        return;
    for (Track& t : m_tracks) {
        if (!t.current)
            continue;
        t.current->trackTime += delta;
        // Every entry that became due this frame takes over in turn; the time past its start
        // carries into it, so a chain of short entries is not slowed by the frame rate.
        while (!t.queue.empty() && t.current->trackTime >= t.queue.front()->delay) {
            float carried = t.current->trackTime - t.queue.front()->delay;
            // The outgoing entry is destroyed here, so pointers to it must not be kept across an
            // update.
            t.current = std::move(t.queue.front());
            t.queue.pop_front();
            t.current->trackTime = carried;
        }
        // A loop left running for hours would lose float precision in its time; with nothing
        // queued no delay refers to that time, so whole loops can be dropped.
        TrackEntry& e = *t.current;
        // For a 2 s loop the limit is 128 s: at 129 the time becomes 1, the same point of the
        // animation.
        float duration = e.animation->duration;
        if (e.loop && t.queue.empty() && duration > 0 && e.trackTime > kRewindAfterLoops * duration)
            e.trackTime = std::fmod(e.trackTime, duration);
    }
}

void AnimationState::apply(SkeletonPose& pose) const
{
    // Tracks are applied in rising order to the same pose, so a higher track acts after a lower
    // one.
    for (const Track& t : m_tracks) {
        if (!t.current || t.current->trackTime < 0)
            continue;
        t.current->animation->apply(pose, t.current->animationTime());
    }
}

} // namespace engine
