// The SDL_mixer backend's class (audio_sdl.h has the public factory). Kept here so tests can ask
// which channel an id plays on.
#pragma once

#include "engine/audio_sdl.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine::detail {

class MixHeadroom;

class SdlAudioBackend final : public AudioBackend {
public:
    static constexpr int kFirstChannels = 16;
    static constexpr int kMaxChannels = 64;
    // A stopped sound ramps down to silence over this long instead of stopping on a step.
    static constexpr int kStopRampMs = 8;

    SdlAudioBackend();
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    // False when the device could not be opened (everything then plays as silence).
    bool hasDevice() const { return m_device; }

    void playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() override;
    void setMusicVolume(float volume) override;

    void playEffect(unsigned id, const std::string& path, bool loop) override;
    void stopEffect(unsigned id) override;
    bool isEffectPlaying(unsigned id) override;
    void pauseEffects() override;
    void resumeEffects() override;
    void setEffectsVolume(float volume) override;
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;
    bool couldRead(const std::string& path) override { return !m_unreadable.count(path); }

    // The channel the sound of `id` plays on, or -1 (ended, silent, or stopped).
    int channelOf(unsigned id);

private:
    // The decoded sound of `path`, loaded on first use; nullptr (logged once) when unreadable.
    Mix_Chunk* chunkFor(const std::string& path);
    void freeMusic();
    // Sets the music's device volume from the game's volume and the ducking gain.
    void applyMusicVolume();
    // Sets every channel's (one channel's) device volume: the effects volume times its share.
    void applyEffectsVolume();
    void applyEffectsVolume(size_t channel);
    // Copies of one sound started within a few milliseconds of each other on other channels are
    // one sound to the ear, as loud as their number times one: `channel` joins them, and each copy
    // of the stack plays at a share of 1 / copies, so that together they are as loud as one.
    void shareWithCopies(int channel, Mix_Chunk* chunk);
    // The mixer's callbacks (audio thread): headroom, limiter and ducking, see mix_headroom.h.
    static void postMix(void* backend, uint8_t* stream, int length);
    static void measureEffect(int channel, void* stream, int length, void* backend);
    // Stops the sound on `channel` without a click: the channel's effect ramps it down to silence
    // within a few milliseconds of the next block, and the mixer halts the channel after that.
    void fadeOut(int channel);

    bool m_device = false;
    bool m_audioSubsystem = false;
    std::map<std::string, Mix_Chunk*> m_chunks;
    // Files the mixer found but could not read (music or effect).
    std::set<std::string> m_unreadable;
    // The id each channel was last given; 0 for none.
    std::vector<unsigned> m_owners;
    // Per channel: when its sound started (SDL ticks) and its share of the effects volume.
    std::vector<uint64_t> m_startedAt;
    std::vector<float> m_shares;
    // Per channel: told to ramp down (set on the main thread, read on the audio thread), and the
    // frames of the ramp already played (audio thread only).
    std::array<std::atomic<bool>, kMaxChannels> m_stopping{};
    std::array<int, kMaxChannels> m_rampDone{};
    // Looped sounds that play as silence (no file, no device): playing until stopped.
    std::set<unsigned> m_silentLoops;
    Mix_Music* m_music = nullptr;
    bool m_silentMusicLoop = false;
    bool m_effectsPaused = false;
    bool m_musicPaused = false;
    int m_effectsVolume = 128;
    // The game's volumes 0..1, read on the audio thread.
    std::atomic<float> m_musicLevel{1.0f};
    std::atomic<float> m_effectsLevel{1.0f};
    std::unique_ptr<MixHeadroom> m_headroom;  // null when the device's format is not 16-bit
    bool m_channelsFullLogged = false;
};

}  // namespace engine::detail
