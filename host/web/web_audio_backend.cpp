/*
 * Sends each sound command first to the recording backend held in `m_book` and then to the page's
 * player, through small JavaScript functions. Effects are named by the caller's id, and both sides
 * get the same id, so a later stop reaches the same sound on both. Questions about what is playing
 * are answered by the book alone; no value comes back from JavaScript.
 */
#include "web/web_audio_backend.h"

#include <emscripten.h>

#include <string>

namespace web {

namespace {

// The page's sound player (web_audio.js) is `Module.webAudio`; without one a call does nothing.
EM_JS(void, jsMusicPlay, (const char* path, int loop), {
    if (Module.webAudio) Module.webAudio.playMusic(UTF8ToString(path), !!loop);
});
// `what` is looked up as a property of the player, so it has to be the exact name of a method
// there that takes no arguments; an unknown name throws in JavaScript. The pause and resume of the
// effects go through here too.
EM_JS(void, jsMusicCall, (const char* what), {
    if (Module.webAudio) Module.webAudio[UTF8ToString(what)]();
});
EM_JS(void, jsSetVolume, (int music, double volume), {
    if (Module.webAudio) Module.webAudio.setVolume(music ? "music" : "effects", volume);
});
EM_JS(void, jsEffectPlay, (unsigned id, const char* path, int loop), {
    if (Module.webAudio) Module.webAudio.playEffect(id, UTF8ToString(path), !!loop);
});
EM_JS(void, jsEffectStop, (unsigned id), {
    if (Module.webAudio) Module.webAudio.stopEffect(id);
});
// Like jsMusicCall, but for the player's methods that take a path.
EM_JS(void, jsFileCall, (const char* what, const char* path), {
    if (Module.webAudio) Module.webAudio[UTF8ToString(what)](UTF8ToString(path));
});

class WebAudioBackend final : public engine::AudioBackend {
public:
    WebAudioBackend() : m_book(engine::createRecordingAudioBackend()) {}

    void playMusic(const std::string& path, bool loop) override
    {
        m_book->playMusic(path, loop);
        // UTF8ToString makes a JavaScript string during the call, so the pointer into `path` is
        // not needed afterwards.
        jsMusicPlay(path.c_str(), loop);
    }
    void stopMusic() override { m_book->stopMusic(); jsMusicCall("stopMusic"); }
    void pauseMusic() override { m_book->pauseMusic(); jsMusicCall("pauseMusic"); }
    void resumeMusic() override { m_book->resumeMusic(); jsMusicCall("resumeMusic"); }
    bool isMusicPlaying() override { return m_book->isMusicPlaying(); }
    void setMusicVolume(float volume) override
    {
        m_book->setMusicVolume(volume);
        jsSetVolume(1, volume);
    }

    void playEffect(unsigned id, const std::string& path, bool loop) override
    {
        m_book->playEffect(id, path, loop);
        jsEffectPlay(id, path.c_str(), loop);
    }
    void stopEffect(unsigned id) override { m_book->stopEffect(id); jsEffectStop(id); }
    bool isEffectPlaying(unsigned id) override
    {
        // A sound the book counts as over is forgotten by the player too, so it never piles up.
        const bool playing = m_book->isEffectPlaying(id);
        // Asking has a side effect: the stop is sent at each question about an id that is over, so
        // the player can receive it more than once for the same id.
        if (!playing) jsEffectStop(id);
        return playing;
    }
    void pauseEffects() override { m_book->pauseEffects(); jsMusicCall("pauseEffects"); }
    void resumeEffects() override { m_book->resumeEffects(); jsMusicCall("resumeEffects"); }
    void setEffectsVolume(float volume) override
    {
        m_book->setEffectsVolume(volume);
        jsSetVolume(0, volume);
    }
    void preloadEffect(const std::string& path) override
    {
        m_book->preloadEffect(path);
        jsFileCall("preload", path.c_str());
    }
    void unloadEffect(const std::string& path) override
    {
        m_book->unloadEffect(path);
        jsFileCall("unload", path.c_str());
    }
    // The clock goes to the book only; the page's player is not told of it.
    void setClock(std::function<double()> now) override { m_book->setClock(std::move(now)); }

private:
    std::unique_ptr<engine::AudioBackend> m_book;
};

}  // namespace

std::unique_ptr<engine::AudioBackend> createWebAudioBackend() { return std::make_unique<WebAudioBackend>(); }

}  // namespace web
