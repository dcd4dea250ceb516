// The recording audio backend: what would be playing, without a device.
//
// It keeps, per effect id, when its sound ends (start + the file's duration on the backend's
// clock; never for a looped sound) and the same for the music, so `isEffectPlaying` and the
// runner's `dump audio` answer as a device would. Pausing freezes that clock for the paused part:
// a paused sound ends later by the length of the pause. Durations are read once per file.
#pragma once

#include "engine/audio.h"

#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>

namespace engine::detail {

// A clock that can be held: `now()` stands still while paused.
class PausableClock {
public:
    void pause(double at);
    void resume(double at);
    double now(double at) const;
    bool isPaused() const { return m_paused; }

private:
    double m_heldFor = 0;  // seconds spent paused before the current pause
    double m_pausedAt = 0;
    bool m_paused = false;
};

class RecordingAudioBackend final : public AudioBackend {
public:
    RecordingAudioBackend();

    void playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() override;
    void setMusicVolume(float volume) override { m_musicVolume = volume; }

    void playEffect(unsigned id, const std::string& path, bool loop) override;
    void stopEffect(unsigned id) override;
    bool isEffectPlaying(unsigned id) override;
    void pauseEffects() override;
    void resumeEffects() override;
    void setEffectsVolume(float volume) override { m_effectsVolume = volume; }
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;

    void setClock(std::function<double()> now) override;
    bool couldRead(const std::string& path) override { return !m_unreadable.count(path); }

    float musicVolume() const { return m_musicVolume; }
    float effectsVolume() const { return m_effectsVolume; }
    // Seconds a sound file plays (0 for a missing or unreadable one), read once per path.
    double durationOf(const std::string& path);

private:
    static constexpr double kForever = std::numeric_limits<double>::infinity();

    double clockNow() const { return m_clock(); }

    std::function<double()> m_clock;
    std::map<std::string, double> m_durations;
    std::set<std::string> m_unreadable;
    std::map<unsigned, double> m_effectEnds;  // on the effects clock
    PausableClock m_effectsClock;
    PausableClock m_musicClock;
    bool m_musicOn = false;
    double m_musicEnd = 0;  // on the music clock
    float m_musicVolume = 1.0f;
    float m_effectsVolume = 1.0f;
};

}  // namespace engine::detail
