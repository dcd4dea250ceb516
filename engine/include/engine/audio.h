// The audio engine: one background music track and any number of sound effects.
//
// Game code plays sounds by file name; names are resolved through the current `FileUtils` search
// path. Every call is a trace event (`music`, `music_volume`, `effect`, `effects_volume`), whatever
// the backend. The device side is an `AudioBackend`: the recording backend keeps what is playing
// without a device (the headless runner, tests), and the SDL_mixer backend (audio_sdl.h) plays it.
//
// Effects: `playEffect` returns a non-zero id. Ids are handed out in rising order and are never
// given to a new sound while an older sound with that id still plays, so stopping by a stale id
// never stops someone else's sound. A missing or unreadable file plays silence: it still gets an
// id, and a looped one stays "playing" until stopped. Volumes are 0..1 and apply at once to what
// is playing and to what is played later; the game's music and sound switches rely on that.
//
// Headroom: every backend that plays on a device keeps the sum of everything it plays below full
// scale, whatever plays together (music, voice lines and any number of effects), without changing
// the volumes the game sets or the trace; and it keeps a voice line clear over the music (the music
// may dip under it and come back). The SDL_mixer backend does it in its mixer (mix_headroom.h); a
// backend that hands its sounds to a host's players asks the host to do the same.
//
// Time: the recording backend counts an effect as playing until its real duration (read from the
// file's headers) has passed on its clock. The clock is a function giving seconds; the engine
// context installs the director's frame clock, so headless runs are exact and repeatable. Without
// one the backend uses the wall clock.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace engine {

// The device side of the audio engine. Paths are resolved full paths; an empty path is a sound
// whose file was not found (play silence). Effect ids come from the engine.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Replaces the current music; `loop` plays it until stopped.
    virtual void playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    // True from play until stop or the end of a non-looped track (also while paused).
    virtual bool isMusicPlaying() = 0;
    virtual void setMusicVolume(float volume) = 0;

    virtual void playEffect(unsigned id, const std::string& path, bool loop) = 0;
    // Stops the sound started with `id`; an id whose sound already ended does nothing.
    virtual void stopEffect(unsigned id) = 0;
    // True while the sound of `id` plays (also while paused). Once false it stays false.
    virtual bool isEffectPlaying(unsigned id) = 0;
    virtual void pauseEffects() = 0;
    virtual void resumeEffects() = 0;
    // Applies to every playing effect at once and to later ones.
    virtual void setEffectsVolume(float volume) = 0;
    // Loads (decodes, or reads the duration of) a sound ahead of its first play.
    virtual void preloadEffect(const std::string& path) = 0;
    // Frees what `preloadEffect` or a play loaded; the engine stops its sounds first.
    virtual void unloadEffect(const std::string& path) = 0;

    // The clock of a backend that has no device to tell it when a sound ends (seconds, rising).
    // Backends with a device ignore it.
    virtual void setClock(std::function<double()> now) { (void)now; }
    // False when the last play or preload of `path` found the file but could not read it as a
    // sound; a backend that cannot tell says true.
    virtual bool couldRead(const std::string& path) { (void)path; return true; }
};

// The recording backend (no device). See the header comment for its clock.
std::unique_ptr<AudioBackend> createRecordingAudioBackend();

class AudioEngine {
public:
    // `backend` nullptr: the recording backend.
    explicit AudioEngine(std::unique_ptr<AudioBackend> backend = nullptr);
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // The engine of the current context (see service.h: none is a programming error).
    static AudioEngine& current();
    // Makes `engine` current (the context does; nullptr uninstalls). Not owned.
    static void setCurrent(AudioEngine* engine);

    // Background music. Playing replaces (and restarts) the current track.
    void playBackgroundMusic(const std::string& file, bool loop = false);
    void stopBackgroundMusic();
    bool isBackgroundMusicPlaying();
    // 0..1 (clamped; not a number counts as 0).
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return m_musicVolume; }

    // Sound effects. The id is never 0.
    unsigned playEffect(const std::string& file, bool loop = false);
    void stopEffect(unsigned id);
    void stopAllEffects();
    // Reads a sound ahead of its first play.
    void preloadEffect(const std::string& file);
    // Stops every playing sound of `file` and frees it.
    void unloadEffect(const std::string& file);
    // 0..1 (clamped; not a number counts as 0), applied to playing and later effects.
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return m_effectsVolume; }
    // True while the effect of `id` plays.
    bool isEffectPlaying(unsigned id);

    // Pauses (resumes) the music and every effect: the app went to the background.
    void pauseAll();
    void resumeAll();

    // See the header comment. Forwarded to the backend.
    void setClock(std::function<double()> now);

    // What the runner's `dump audio` reports: {"music": the last track played or null,
    // "music_loop",
    // "music_playing", "music_volume", "effects_volume", "paused", "effects": [{"id", "file",
    // "loop"}, ...] (those still playing, by id)}.
    nlohmann::json dump();

    AudioBackend& backend() { return *m_backend; }

private:
    struct Effect {
        std::string file;
        std::string path;
        bool loop = false;
    };

    // Forgets the effects whose sound has ended.
    void prune();
    unsigned allocateId();
    // The full path of a sound, or empty (and one log line and `missing` event per name).
    std::string resolve(const std::string& file);
    // Reports `file` as missing when the backend found it at `path` but could not read it.
    void reportIfUnreadable(const std::string& file, const std::string& path);

    std::unique_ptr<AudioBackend> m_backend;
    std::map<unsigned, Effect> m_effects;
    unsigned m_nextId = 1;
    std::string m_musicFile;
    bool m_musicLoop = false;
    bool m_musicStarted = false;  // played and not stopped since
    bool m_hasMusic = false;      // a track was ever played (its file stays in the dump)
    float m_musicVolume = 1.0f;
    float m_effectsVolume = 1.0f;
    bool m_paused = false;
};

}  // namespace engine
