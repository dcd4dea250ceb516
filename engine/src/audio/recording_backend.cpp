/*
 * Answers whether music and effects would still be playing by comparing stored end times with a
 * clock; no sound is produced. Playing stores the current reading plus the file's duration, and
 * the queries drop whatever has passed its end. Effects and music each hold their own pausable
 * clock over one shared time source, so pausing one leaves the other running.
 */
#include "recording_backend.h"

#include "sound_duration.h"

#include "engine/files.h"
#include "engine/log.h"

#include <chrono>

namespace engine {

std::unique_ptr<AudioBackend> createRecordingAudioBackend()
{
    return std::make_unique<detail::RecordingAudioBackend>();
}

namespace detail {

void PausableClock::pause(double at)
{
    // A second pause keeps the first moment; overwriting it would count the time between the two
    // as played.
    if (m_paused) return;
    m_paused = true;
    m_pausedAt = at;
}

void PausableClock::resume(double at)
{
    if (!m_paused) return;
    m_paused = false;
    // A clock that was set back while paused must not make time run backwards.
    if (at > m_pausedAt) m_heldFor += at - m_pausedAt;
}

// Paused at 10 and resumed at 14, the clock has been held for 4, so at 20 it reads 16.
double PausableClock::now(double at) const { return (m_paused ? m_pausedAt : at) - m_heldFor; }

namespace {

// Seconds since the first call: the clock of a backend nobody gave one.
double wallClock()
{
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

RecordingAudioBackend::RecordingAudioBackend() : m_clock(wallClock) {}

void RecordingAudioBackend::setClock(std::function<double()> now)
{
    // Sounds already playing keep their remaining time on the new clock.
    const double oldEffects = m_effectsClock.now(clockNow());
    const double oldMusic = m_musicClock.now(clockNow());
    const bool effectsPaused = m_effectsClock.isPaused();
    const bool musicPaused = m_musicClock.isPaused();
    // The old readings and pause flags are taken before this, while the clock they depend on is
    // still in place. An empty function brings back the wall clock.
    m_clock = now ? std::move(now) : std::function<double()>(wallClock);
    m_effectsClock = PausableClock();
    m_musicClock = PausableClock();
    const double fresh = clockNow();
    if (effectsPaused) m_effectsClock.pause(fresh);
    if (musicPaused) m_musicClock.pause(fresh);
    // An effect ending at 15 when the old clock read 12 ends at 103 if the new one reads 100.
    // Looped sounds stay at infinity.
    for (auto& entry : m_effectEnds) entry.second += fresh - oldEffects;
    m_musicEnd += fresh - oldMusic;
}

double RecordingAudioBackend::durationOf(const std::string& path)
{
    if (path.empty()) return 0;
    const auto known = m_durations.find(path);
    if (known != m_durations.end()) return known->second;
    double seconds = 0;
    std::optional<double> duration;
    if (const auto bytes = FileUtils::current().readFile(path)) {
        duration = soundDuration(*bytes);
        if (!duration) log("sound %s: not a wav, mp3 or ogg file it can read; counted as 0 s", path.c_str());
    }
    if (duration) seconds = *duration;
    else m_unreadable.insert(path);
    // Failures are stored too, as 0 s, so a bad path is not read again until unloadEffect forgets
    // it.
    m_durations[path] = seconds;
    return seconds;
}

void RecordingAudioBackend::playMusic(const std::string& path, bool loop)
{
    m_musicOn = true;
    // New music starts unpaused, even if the previous piece was paused.
    m_musicClock = PausableClock();
    m_musicEnd = loop ? kForever : m_musicClock.now(clockNow()) + durationOf(path);
}

void RecordingAudioBackend::stopMusic() { m_musicOn = false; }

void RecordingAudioBackend::pauseMusic() { m_musicClock.pause(clockNow()); }

void RecordingAudioBackend::resumeMusic() { m_musicClock.resume(clockNow()); }

bool RecordingAudioBackend::isMusicPlaying()
{
    if (m_musicOn && m_musicClock.now(clockNow()) >= m_musicEnd) m_musicOn = false;
    return m_musicOn;
}

void RecordingAudioBackend::playEffect(unsigned id, const std::string& path, bool loop)
{
    // Effects share one clock, so a sound started while they are paused makes no progress until
    // they resume. Reusing an id replaces its end time.
    m_effectEnds[id] = loop ? kForever : m_effectsClock.now(clockNow()) + durationOf(path);
}

void RecordingAudioBackend::stopEffect(unsigned id) { m_effectEnds.erase(id); }

bool RecordingAudioBackend::isEffectPlaying(unsigned id)
{
    const auto it = m_effectEnds.find(id);
    if (it == m_effectEnds.end()) return false;
    if (m_effectsClock.now(clockNow()) < it->second) return true;
    m_effectEnds.erase(it);
    return false;
}

void RecordingAudioBackend::pauseEffects() { m_effectsClock.pause(clockNow()); }

void RecordingAudioBackend::resumeEffects() { m_effectsClock.resume(clockNow()); }

void RecordingAudioBackend::preloadEffect(const std::string& path) { durationOf(path); }

void RecordingAudioBackend::unloadEffect(const std::string& path)
{
    // Only the cached results go; effects already started keep their end times.
    m_durations.erase(path);
    m_unreadable.erase(path);
}

}  // namespace detail
}  // namespace engine
