#include "sdl_backend.h"

#include "mix_headroom.h"

#include "engine/log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace engine {

std::unique_ptr<AudioBackend> createSdlAudioBackend()
{
    return std::make_unique<detail::SdlAudioBackend>();
}

namespace detail {

namespace {

// Every source is mixed at the headroom's pre-gain; the post-mix brings the sum back up.
int mixerVolume(float volume)
{
    return static_cast<int>(std::lround(volume * MixHeadroom::kPreGain * MIX_MAX_VOLUME));
}

}  // namespace

SdlAudioBackend::SdlAudioBackend()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("no audio device (%s); the game plays without sound", SDL_GetError());
        return;
    }
    m_audioSubsystem = true;
    const int formats = Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("cannot open the audio device (%s); the game plays without sound", Mix_GetError());
        Mix_Quit();
        return;
    }
    if ((formats & (MIX_INIT_MP3 | MIX_INIT_OGG)) != (MIX_INIT_MP3 | MIX_INIT_OGG))
        log("the mixer reads no%s%s files; those play as silence",
            formats & MIX_INIT_MP3 ? "" : " mp3", formats & MIX_INIT_OGG ? "" : " ogg");
    m_device = true;
    m_owners.assign(static_cast<size_t>(Mix_AllocateChannels(kFirstChannels)), 0);
    m_startedAt.assign(m_owners.size(), 0);
    m_shares.assign(m_owners.size(), 1.0f);
    m_effectsVolume = mixerVolume(1.0f);
    Mix_Volume(-1, m_effectsVolume);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) != 0 && format == AUDIO_S16SYS) {
        m_headroom = std::make_unique<MixHeadroom>(frequency);
        Mix_SetPostMix(&SdlAudioBackend::postMix, this);
    } else {
        log("the audio device mixes in format 0x%x; sounds play without the limiter", format);
    }
    applyMusicVolume();
}

void SdlAudioBackend::postMix(void* backend, uint8_t* stream, int length)
{
    auto* self = static_cast<SdlAudioBackend*>(backend);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    self->m_headroom->processOutput(reinterpret_cast<int16_t*>(stream), length / 2, channels);
    // The mixer's audio lock is the thread's own here (it is recursive), and the new volume
    // reaches the music from the next block on.
    self->applyMusicVolume();
}

void SdlAudioBackend::measureEffect(int channel, void* stream, int length, void* backend)
{
    auto* self = static_cast<SdlAudioBackend*>(backend);
    auto* samples = static_cast<int16_t*>(stream);
    const int count = length / 2;
    if (channel >= 0 && channel < kMaxChannels && self->m_stopping[size_t(channel)].load(std::memory_order_acquire)) {
        // A stopped sound goes down a straight ramp instead of a step (a step is a click).
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        const int ramp = std::max(1, frequency * kStopRampMs / 1000);
        int& done = self->m_rampDone[size_t(channel)];
        for (int i = 0; i < count; ++i) {
            const int frame = done + i / std::max(1, channels);
            samples[i] = frame >= ramp ? 0 : int16_t(samples[i] * (ramp - frame) / ramp);
        }
        done += count / std::max(1, channels);
    }
    self->m_headroom->measureEffect(samples, count, self->m_effectsLevel.load(std::memory_order_relaxed));
}

void SdlAudioBackend::fadeOut(int channel)
{
    if (!m_headroom || channel >= kMaxChannels) {
        Mix_HaltChannel(channel);
        return;
    }
    m_stopping[size_t(channel)].store(true, std::memory_order_release);
    // Halted once the ramp has surely been mixed: the mixer's expiry counts whole blocks.
    Mix_ExpireChannel(channel, kStopRampMs + 50);
}

void SdlAudioBackend::applyMusicVolume()
{
    const float gain = m_headroom ? m_headroom->musicGain() : 1.0f;
    const int volume = mixerVolume(m_musicLevel.load(std::memory_order_relaxed) * gain);
    if (Mix_VolumeMusic(-1) != volume) Mix_VolumeMusic(volume);
}

SdlAudioBackend::~SdlAudioBackend()
{
    if (m_device) {
        Mix_HaltChannel(-1);
        Mix_SetPostMix(nullptr, nullptr);
        freeMusic();
        for (auto& entry : m_chunks)
            if (entry.second) Mix_FreeChunk(entry.second);
        m_chunks.clear();
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (m_audioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The last user of SDL also frees its per-thread state (error texts); a shell that still
    // runs its window keeps SDL as it is.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void SdlAudioBackend::freeMusic()
{
    if (!m_music) return;
    Mix_HaltMusic();
    Mix_FreeMusic(m_music);
    m_music = nullptr;
}

void SdlAudioBackend::playMusic(const std::string& path, bool loop)
{
    freeMusic();
    m_silentMusicLoop = false;
    m_musicPaused = false;
    if (m_device && !path.empty()) {
        m_music = Mix_LoadMUS(path.c_str());
        if (m_music) {
            m_unreadable.erase(path);
        } else {
            log("cannot play the music %s: %s", path.c_str(), Mix_GetError());
            m_unreadable.insert(path);
        }
    }
    if (!m_music) {
        m_silentMusicLoop = loop;
        return;
    }
    if (Mix_PlayMusic(m_music, loop ? -1 : 1) != 0) {
        log("cannot play the music %s: %s", path.c_str(), Mix_GetError());
        freeMusic();
        m_silentMusicLoop = loop;
    }
}

void SdlAudioBackend::stopMusic()
{
    freeMusic();
    m_silentMusicLoop = false;
    m_musicPaused = false;
}

void SdlAudioBackend::pauseMusic()
{
    m_musicPaused = true;
    if (m_music) Mix_PauseMusic();
}

void SdlAudioBackend::resumeMusic()
{
    m_musicPaused = false;
    if (m_music) Mix_ResumeMusic();
}

bool SdlAudioBackend::isMusicPlaying()
{
    if (m_silentMusicLoop) return true;
    return m_music && Mix_PlayingMusic() != 0;
}

void SdlAudioBackend::setMusicVolume(float volume)
{
    m_musicLevel.store(volume, std::memory_order_relaxed);
    if (m_device) applyMusicVolume();
}

Mix_Chunk* SdlAudioBackend::chunkFor(const std::string& path)
{
    if (!m_device || path.empty()) return nullptr;
    const auto known = m_chunks.find(path);
    if (known != m_chunks.end()) return known->second;
    // The file is opened and closed here: the mixer does not close it on every failure path.
    Mix_Chunk* chunk = nullptr;
    if (SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb")) {
        chunk = Mix_LoadWAV_RW(file, 0);
        SDL_RWclose(file);
    }
    if (!chunk) {
        log("cannot read the sound %s (%s); it plays as silence", path.c_str(), Mix_GetError());
        m_unreadable.insert(path);
    }
    m_chunks[path] = chunk;
    return chunk;
}

void SdlAudioBackend::playEffect(unsigned id, const std::string& path, bool loop)
{
    Mix_Chunk* chunk = chunkFor(path);
    int channel = -1;
    // The mixer waits until the new channel has its volume, its share and its measuring effect:
    // none of its samples is mixed without them.
    struct AudioLock {
        bool held;
        explicit AudioLock(bool device) : held(device) { if (held) SDL_LockAudio(); }
        ~AudioLock() { if (held) SDL_UnlockAudio(); }
    } lock(chunk != nullptr);
    if (chunk) {
        channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        // Every channel busy: allocate more (new channels need the effects volume too).
        if (channel < 0 && static_cast<int>(m_owners.size()) < kMaxChannels) {
            const int grown = Mix_AllocateChannels(
                std::min(kMaxChannels, static_cast<int>(m_owners.size()) * 2));
            m_owners.resize(static_cast<size_t>(grown), 0);
            m_startedAt.resize(m_owners.size(), 0);
            m_shares.resize(m_owners.size(), 1.0f);
            applyEffectsVolume();
            channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        }
        if (channel < 0 && !m_channelsFullLogged) {
            log("all %zu sound channels busy; a sound plays as silence", m_owners.size());
            m_channelsFullLogged = true;
        }
    }
    if (channel < 0) {
        if (loop) m_silentLoops.insert(id);
        return;
    }
    // Whatever id the channel had before ended with its sound: it no longer reaches this channel.
    m_owners[static_cast<size_t>(channel)] = id;
    if (channel < kMaxChannels) {
        m_stopping[size_t(channel)].store(false, std::memory_order_release);
        m_rampDone[size_t(channel)] = 0;
    }
    shareWithCopies(channel, chunk);
    if (m_headroom) {
        // The mixer drops a channel's effects when its sound ends, but one that ended before
        // its effect was registered would keep it: never measure a channel twice.
        while (Mix_UnregisterEffect(channel, &SdlAudioBackend::measureEffect) != 0) {
        }
        Mix_RegisterEffect(channel, &SdlAudioBackend::measureEffect, nullptr, this);
    }
    if (m_effectsPaused) Mix_Pause(channel);
}

void SdlAudioBackend::shareWithCopies(int channel, Mix_Chunk* chunk)
{
    // Started in the same frame of the game, hence in the same block of the mixer: the copies
    // add sample for sample. Copies a frame or more apart are heard as separate sounds.
    constexpr uint64_t kTogetherMs = 4;
    const uint64_t now = SDL_GetTicks64();
    const auto self = static_cast<size_t>(channel);
    m_startedAt[self] = now;
    std::vector<size_t> stack{self};
    for (size_t other = 0; other < m_owners.size(); ++other)
        if (other != self && now - m_startedAt[other] <= kTogetherMs && Mix_GetChunk(int(other)) == chunk &&
            Mix_Playing(int(other)))
            stack.push_back(other);
    for (size_t member : stack) {
        m_shares[member] = 1.0f / float(stack.size());
        applyEffectsVolume(member);
    }
}

void SdlAudioBackend::applyEffectsVolume(size_t channel)
{
    // The mixer's volumes are whole steps: a share never rounds an audible sound down to silence.
    const int volume = static_cast<int>(std::lround(m_effectsVolume * m_shares[channel]));
    Mix_Volume(int(channel), m_effectsVolume > 0 ? std::max(1, volume) : 0);
}

void SdlAudioBackend::applyEffectsVolume()
{
    for (size_t channel = 0; channel < m_owners.size(); ++channel) applyEffectsVolume(channel);
}

int SdlAudioBackend::channelOf(unsigned id)
{
    if (id == 0) return -1;
    for (size_t channel = 0; channel < m_owners.size(); ++channel) {
        if (m_owners[channel] != id) continue;
        if (Mix_Playing(static_cast<int>(channel))) return static_cast<int>(channel);
        m_owners[channel] = 0;
        return -1;
    }
    return -1;
}

void SdlAudioBackend::stopEffect(unsigned id)
{
    m_silentLoops.erase(id);
    const int channel = channelOf(id);
    if (channel < 0) return;
    fadeOut(channel);
    m_owners[static_cast<size_t>(channel)] = 0;
}

bool SdlAudioBackend::isEffectPlaying(unsigned id)
{
    return m_silentLoops.count(id) != 0 || channelOf(id) >= 0;
}

void SdlAudioBackend::pauseEffects()
{
    m_effectsPaused = true;
    if (m_device) Mix_Pause(-1);
}

void SdlAudioBackend::resumeEffects()
{
    m_effectsPaused = false;
    if (m_device) Mix_Resume(-1);
}

void SdlAudioBackend::setEffectsVolume(float volume)
{
    m_effectsLevel.store(volume, std::memory_order_relaxed);
    m_effectsVolume = mixerVolume(volume);
    if (m_device) applyEffectsVolume();
}

void SdlAudioBackend::preloadEffect(const std::string& path) { chunkFor(path); }

void SdlAudioBackend::unloadEffect(const std::string& path)
{
    m_unreadable.erase(path);
    const auto it = m_chunks.find(path);
    if (it == m_chunks.end()) return;
    if (Mix_Chunk* chunk = it->second) {
        // A channel must not go on reading a freed chunk.
        for (size_t channel = 0; channel < m_owners.size(); ++channel) {
            if (Mix_GetChunk(static_cast<int>(channel)) == chunk && Mix_Playing(static_cast<int>(channel))) {
                Mix_HaltChannel(static_cast<int>(channel));
                m_owners[channel] = 0;
            }
        }
        Mix_FreeChunk(chunk);
    }
    m_chunks.erase(it);
}

}  // namespace detail
}  // namespace engine
