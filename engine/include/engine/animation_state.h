// Which animations a skeleton plays: tracks of current and queued animations.
//
// Each track plays one animation at a time; tracks are applied from 0 up, so a higher track
// overrides the properties it keys and leaves the rest to the lower ones. `setAnimation` starts an
// animation at once and drops what was queued; `addAnimation` queues one after the last entry of
// the track. A queued entry's `delay` is counted in the previous entry's play time: a positive
// delay starts it when the previous entry has played that long, a delay <= 0 at the end of the
// previous entry (for a looping one: the end of the loop it is in when queued) plus the delay.
// On an empty track `addAnimation` starts the entry after `delay` seconds (at once for <= 0).
//
// Looping entries wrap their time; the others hold their last frame until replaced. Changes take
// effect at once, without cross-fading (mixing between animations is not done). A state-wide time
// scale multiplies every track's time; a negative scale counts as 0 (animations do not run
// backwards). An unknown animation name is logged once per call and ignored.
#pragma once

#include "engine/skeleton_data.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class SkeletonPose;

struct TrackEntry {
    const SkeletonAnimationData* animation = nullptr;
    bool loop = false;
    // When to start, in the previous entry's play time (see above); unused once started.
    float delay = 0;
    // Seconds played (already multiplied by the time scale); negative while waiting on an empty
    // track.
    float trackTime = 0;

    const std::string& name() const { return animation->name; }
    // The time inside the animation: wrapped for looping entries.
    float animationTime() const;
    // True once a non-looping entry has played its whole length.
    bool isComplete() const { return !loop && trackTime >= animation->duration; }
};

class AnimationState {
public:
    // Tracks past this number are refused (logged), so a stray index cannot grow memory.
    static constexpr int kMaxTracks = 16;

    explicit AnimationState(std::shared_ptr<const SkeletonData> data);

    // The label used in log lines (the skeleton's file name).
    void setLogName(std::string name) { m_logName = std::move(name); }

    // Starts an animation at once on a track, dropping the track's queue. Returns the new entry
    // (valid until it is replaced or cleared), or nullptr for an unknown name or a bad track.
    TrackEntry* setAnimation(int track, const std::string& name, bool loop);
    // Queues an animation after the track's last entry (see the top of this file).
    TrackEntry* addAnimation(int track, const std::string& name, bool loop, float delay = 0);
    void clearTrack(int track);
    void clearTracks();
    // The entry playing on a track, or nullptr.
    TrackEntry* getCurrent(int track) const;
    // Entries waiting on a track.
    size_t queuedCount(int track) const;

    void setTimeScale(float scale) { m_timeScale = scale; }
    float getTimeScale() const { return m_timeScale; }

    // Advances every track by `dt` seconds of game time; queued entries take over when due.
    void update(float dt);
    // Writes every track's current animation into the pose, lowest track first. The caller resets
    // the pose to its setup first, so that what no track keys shows the setup pose.
    void apply(SkeletonPose& pose) const;

private:
    struct Track {
        std::unique_ptr<TrackEntry> current;
        std::deque<std::unique_ptr<TrackEntry>> queue;
    };

    const SkeletonAnimationData* find(const std::string& name) const;
    bool validTrack(int track) const;
    // The track `track`, grown into place, for the animation `name` (set in `animation`); null,
    // logged, when either is unknown.
    Track* trackFor(int track, const std::string& name, const SkeletonAnimationData*& animation);

    std::shared_ptr<const SkeletonData> m_data;
    std::vector<Track> m_tracks;
    float m_timeScale = 1;
    std::string m_logName;
};

} // namespace engine
