// The device's sound: the engine's audio calls become calls of static methods of the host's Java
// class, which plays them with the platform's players (README.md gives the whole contract).
//
//   audioPreloadEffect(String path)                       a sound is about to be played
//   int audioPlayEffect(String path, boolean loop)        plays it; returns the host's handle of
//                                                         this playing sound, 0 when none started
//   audioStopEffect(int handle)                           stops one playing sound
//   audioPauseEffects(), audioResumeEffects()             every effect, at once
//   audioSetEffectsVolume(float volume)                   0..1, playing and later effects
//   audioUnloadEffect(String path)                        the sound is not needed any more
//   audioPlayMusic(String path, boolean loop)             replaces the music
//   audioStopMusic(), audioPauseMusic(), audioResumeMusic()
//   audioSetMusicVolume(float volume)                     0..1
//
// Paths are full paths of files in the content folder. Everything is called on the game thread.
// Stopping all effects is a stop of each playing one. A sound whose file is missing plays
// silence: the host is not called for it. The host is never asked whether a sound still plays:
// that is known here from the file's duration, on the wall clock, as the recording backend keeps
// it, so a handle is used only while its sound plays and a host may hand it out again later.
// Missing methods and exceptions are handled as java_host.h says.
#pragma once

#include "java_host.h"

#include "engine/audio.h"

#include <map>
#include <memory>

class JniAudioBackend final : public engine::AudioBackend {
public:
    // `hostClass` is a global reference (or nullptr: silence); not released here.
    JniAudioBackend(JavaVM* vm, jclass hostClass);

    void playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() override { return m_times->isMusicPlaying(); }
    void setMusicVolume(float volume) override;

    void playEffect(unsigned id, const std::string& path, bool loop) override;
    void stopEffect(unsigned id) override;
    bool isEffectPlaying(unsigned id) override;
    void pauseEffects() override;
    void resumeEffects() override;
    void setEffectsVolume(float volume) override;
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;

    // The host's players play in real time whatever the frame rate (a 120 Hz phone runs two frames
    // per 1/60 s), so the bookkeeping keeps the wall clock and the engine's frame clock is ignored.
    void setClock(std::function<double()>) override {}
    // A file whose length cannot be read from its headers counts as unreadable here too.
    bool couldRead(const std::string& path) override { return m_times->couldRead(path); }

private:
    // Calls a void method with no argument, one float or one string.
    void call(const char* name);
    void call(const char* name, float value);
    void call(const char* name, const std::string& path);
    // Calls `name`(String path, boolean loop), returning an int handle or nothing; the handle, or 0.
    int callPlay(const char* name, bool returnsHandle, const std::string& path, bool loop);

    JavaHost m_host;
    // When each sound ends (the recording backend's bookkeeping, with no device of its own).
    std::unique_ptr<engine::AudioBackend> m_times;
    std::map<unsigned, int> m_handles;  // engine id -> host handle, while the sound plays
};
