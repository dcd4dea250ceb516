/*
 * Front end for music and sound effects: it traces requests, limits volumes, turns file names into
 * paths and passes the work to a backend. The engine keeps its own record of the music and a map
 * of effects by id, while the backend knows what is still sounding. Finished effects are therefore
 * dropped from the map only when a method happens to ask the backend. The pause flag is shared by
 * both kinds of sound and is applied again to whatever starts during a pause.
 */
#include "engine/audio.h"

#include "engine/files.h"
#include "engine/log.h"
#include "engine/number_text.h"
#include "engine/service.h"
#include "engine/trace.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace engine {

namespace {

// Refers to the installed engine without owning it.
AudioEngine* g_current = nullptr;

float clampVolume(float volume)
{
    if (!(volume >= 0.0f)) return 0.0f;  // also NaN
    return volume > 1.0f ? 1.0f : volume;
}

// The float as the number its shortest decimal form names, so 0.1f reports as 0.1.
double reportable(float value)
{
    return parseDouble(shortestFloatText(value)).value_or(static_cast<double>(value));
}

}  // namespace

// A null backend is replaced by the recording one, so the methods can call `m_backend` without a
// check.
AudioEngine::AudioEngine(std::unique_ptr<AudioBackend> backend)
    : m_backend(backend ? std::move(backend) : createRecordingAudioBackend())
{
}

AudioEngine::~AudioEngine()
{
    // Clears the pointer only if it is still this engine, so destroying a replaced engine does not
    // uninstall its successor.
    if (g_current == this) g_current = nullptr;
}

AudioEngine& AudioEngine::current() { return installedService(g_current, "AudioEngine"); }

void AudioEngine::setCurrent(AudioEngine* engine) { g_current = engine; }

// Returns an empty path for an empty or unknown name, and callers that play pass it on so that the
// request still goes through as silence. The result of `traceMissing` decides whether the log line
// is written.
std::string AudioEngine::resolve(const std::string& file)
{
    std::string path = file.empty() ? std::string() : FileUtils::current().fullPathForFilename(file);
    if (path.empty() && traceMissing(file)) log("sound \"%s\" not found; playing silence", file.c_str());
    return path;
}

// Covers files that were found but could not be read. An empty path is skipped because `resolve`
// has already reported it. Call it after the backend has been given the path.
void AudioEngine::reportIfUnreadable(const std::string& file, const std::string& path)
{
    // The backend has logged why it could not read the file.
    if (!path.empty() && !m_backend->couldRead(path)) traceMissing(file);
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop)
{
    trace("music", {{"op", "play"}, {"file", file}, {"loop", loop}});
    m_musicFile = file;
    m_musicLoop = loop;
    m_musicStarted = true;
    // Unlike `m_musicStarted`, this survives a stop, so `dump` goes on naming the last track.
    m_hasMusic = true;
    const std::string path = resolve(file);
    m_backend->playMusic(path, loop);
    reportIfUnreadable(file, path);
    // A track started while the app is in the background waits for the resume like the rest.
    if (m_paused) m_backend->pauseMusic();
}

void AudioEngine::stopBackgroundMusic()
{
    trace("music", {{"op", "stop"}});
    m_musicStarted = false;
    m_backend->stopMusic();
}

bool AudioEngine::isBackgroundMusicPlaying()
{
    return m_musicStarted && m_backend->isMusicPlaying();
}

void AudioEngine::setBackgroundMusicVolume(float volume)
{
    m_musicVolume = clampVolume(volume);
    trace("music_volume", {{"value", reportable(m_musicVolume)}});
    m_backend->setMusicVolume(m_musicVolume);
}

// `erase` returns the next entry, so the iterator moves on by itself only when the effect is kept.
void AudioEngine::prune()
{
    for (auto it = m_effects.begin(); it != m_effects.end();) {
        if (m_backend->isEffectPlaying(it->first))
            ++it;
        else
            it = m_effects.erase(it);
    }
}

unsigned AudioEngine::allocateId()
{
    // Rising ids; after a wrap (four billion sounds later) skip 0 and any id still in use.
    for (;;) {
        const unsigned id = m_nextId++;
        // After 4294967295 the counter wraps to 0 and is moved on to 1.
        if (m_nextId == 0) m_nextId = 1;
        // A long-running loop may still hold a low id after the wrap; reusing it would overwrite
        // its entry.
        if (id != 0 && !m_effects.count(id)) return id;
    }
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop)
{
    // Drops finished effects first, so the map does not grow with every sound played.
    prune();
    const unsigned id = allocateId();
    trace("effect", {{"op", "play"}, {"file", file}, {"id", id}, {"loop", loop}});
    Effect& effect = m_effects[id];
    effect.file = file;
    effect.path = resolve(file);
    effect.loop = loop;
    // Also called with an empty path; the caller gets an id either way.
    m_backend->playEffect(id, effect.path, loop);
    reportIfUnreadable(file, effect.path);
    // Pausing covers all effects at once, and repeating it here catches the one just started.
    if (m_paused) m_backend->pauseEffects();
    return id;
}

void AudioEngine::stopEffect(unsigned id)
{
    trace("effect", {{"op", "stop"}, {"id", id}});
    const auto it = m_effects.find(id);
    // An unknown or already dropped id is traced but does not reach the backend.
    if (it == m_effects.end()) return;
    m_backend->stopEffect(id);
    m_effects.erase(it);
}

void AudioEngine::stopAllEffects()
{
    trace("effect", {{"op", "stop_all"}});
    for (const auto& entry : m_effects) m_backend->stopEffect(entry.first);
    m_effects.clear();
}

void AudioEngine::preloadEffect(const std::string& file)
{
    trace("effect", {{"op", "preload"}, {"file", file}});
    const std::string path = resolve(file);
    if (!path.empty()) m_backend->preloadEffect(path);
    reportIfUnreadable(file, path);
}

void AudioEngine::unloadEffect(const std::string& file)
{
    trace("effect", {{"op", "unload"}, {"file", file}});
    for (auto it = m_effects.begin(); it != m_effects.end();) {
        // Effects that use the file are stopped before its data is unloaded. They are matched by
        // the name given to `playEffect`, not by the resolved path.
        if (it->second.file == file) {
            m_backend->stopEffect(it->first);
            it = m_effects.erase(it);
        } else {
            ++it;
        }
    }
    // Looks the path up directly instead of through `resolve`, so unloading an unknown file is not
    // reported as missing.
    const std::string path = file.empty() ? std::string() : FileUtils::current().fullPathForFilename(file);
    if (!path.empty()) m_backend->unloadEffect(path);
}

void AudioEngine::setEffectsVolume(float volume)
{
    m_effectsVolume = clampVolume(volume);
    trace("effects_volume", {{"value", reportable(m_effectsVolume)}});
    m_backend->setEffectsVolume(m_effectsVolume);
}

bool AudioEngine::isEffectPlaying(unsigned id)
{
    const auto it = m_effects.find(id);
    if (it == m_effects.end()) return false;
    if (m_backend->isEffectPlaying(id)) return true;
    // The query also tidies up: an effect found to be finished leaves the map at once.
    m_effects.erase(it);
    return false;
}

void AudioEngine::pauseAll()
{
    trace("music", {{"op", "pause"}});
    trace("effect", {{"op", "pause_all"}});
    // Repeated calls are traced, but the backend sees only the first until a resume.
    if (m_paused) return;
    m_paused = true;
    m_backend->pauseMusic();
    m_backend->pauseEffects();
}

void AudioEngine::resumeAll()
{
    trace("music", {{"op", "resume"}});
    trace("effect", {{"op", "resume_all"}});
    // Without a pause in force there is nothing to resume, though the call is still traced.
    if (!m_paused) return;
    m_paused = false;
    m_backend->resumeMusic();
    m_backend->resumeEffects();
}

void AudioEngine::setClock(std::function<double()> now) { m_backend->setClock(std::move(now)); }

nlohmann::json AudioEngine::dump()
{
    // Asks the backend first, so the list leaves out effects that have ended.
    prune();
    nlohmann::json effects = nlohmann::json::array();
    for (const auto& [id, effect] : m_effects)
        effects.push_back({{"id", id}, {"file", effect.file}, {"loop", effect.loop}});
    // The music entry is null until a first track is requested; after a stop it keeps the name and
    // `music_playing` turns false.
    return {
        {"music", m_hasMusic ? nlohmann::json(m_musicFile) : nlohmann::json(nullptr)},
        {"music_loop", m_musicLoop},
        {"music_playing", isBackgroundMusicPlaying()},
        {"music_volume", reportable(m_musicVolume)},
        {"effects_volume", reportable(m_effectsVolume)},
        {"paused", m_paused},
        {"effects", std::move(effects)},
    };
}

}  // namespace engine
