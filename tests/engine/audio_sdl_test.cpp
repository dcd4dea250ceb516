// The SDL_mixer backend on SDL's dummy audio driver (real mixing, no sound card): ids kept apart
// when a channel is reused, volumes reaching playing channels, unloading, channel growth, music,
// and a machine without any audio device.
#include "../../engine/src/audio_sdl/sdl_backend.h"
#include "sound_samples.h"

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/log.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace engine;
namespace fs = std::filesystem;

namespace {

class SdlAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("moonpetal_audio_sdl_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        sound_samples::write(m_dir / "short.wav", sound_samples::wav(0.05, 22050));
        sound_samples::write(m_dir / "long.wav", sound_samples::wav(1.0, 22050));
        sound_samples::write(m_dir / "broken.mp3", {'n', 'o', 'p', 'e'});
        m_files.setSearchPaths({m_dir.string()});
        FileUtils::setCurrent(&m_files);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override
    {
        ::unsetenv("SDL_AUDIODRIVER");
        FileUtils::setCurrent(nullptr);
        fs::remove_all(m_dir);
    }
    std::string path(const char* name) const { return (m_dir / name).string(); }
    // Lets the device mix until the sound of `id` has ended (at most 3 s).
    static bool waitUntilEnded(detail::SdlAudioBackend& backend, unsigned id)
    {
        for (int i = 0; i < 300 && backend.isEffectPlaying(id); ++i) SDL_Delay(10);
        return !backend.isEffectPlaying(id);
    }

    fs::path m_dir;
    FileUtils m_files;
};

TEST_F(SdlAudio, AStaleIdNeverReachesTheNewerSoundOnItsChannel)
{
    detail::SdlAudioBackend backend;
    if (!backend.hasDevice()) GTEST_SKIP() << "SDL has no dummy audio driver here";
    backend.playEffect(1, path("short.wav"), false);
    const int first = backend.channelOf(1);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(waitUntilEnded(backend, 1));

    // The freed channel is the first free one, so the next sound takes it.
    backend.playEffect(2, path("long.wav"), true);
    ASSERT_EQ(backend.channelOf(2), first);
    backend.stopEffect(1);
    EXPECT_FALSE(backend.isEffectPlaying(1));
    EXPECT_TRUE(backend.isEffectPlaying(2));
    EXPECT_EQ(Mix_Playing(first), 1);

    backend.stopEffect(2);
    EXPECT_FALSE(backend.isEffectPlaying(2));
    EXPECT_EQ(Mix_Playing(first), 0);
}

TEST_F(SdlAudio, VolumesReachPlayingAndLaterChannels)
{
    detail::SdlAudioBackend backend;
    if (!backend.hasDevice()) GTEST_SKIP() << "SDL has no dummy audio driver here";
    backend.playEffect(1, path("long.wav"), true);
    const int playing = backend.channelOf(1);
    backend.setEffectsVolume(0.25f);
    EXPECT_EQ(Mix_Volume(playing, -1), MIX_MAX_VOLUME / 4);
    backend.setEffectsVolume(0.0f);
    EXPECT_EQ(Mix_Volume(playing, -1), 0);
    EXPECT_TRUE(backend.isEffectPlaying(1));  // silenced, not stopped

    // Enough sounds at once to need more channels: each one plays, at the volume set before.
    backend.setEffectsVolume(0.5f);
    const unsigned count = detail::SdlAudioBackend::kFirstChannels + 8;
    for (unsigned id = 2; id <= count; ++id) backend.playEffect(id, path("long.wav"), true);
    for (unsigned id = 1; id <= count; ++id) {
        const int channel = backend.channelOf(id);
        ASSERT_GE(channel, 0) << id;
        EXPECT_EQ(Mix_Volume(channel, -1), MIX_MAX_VOLUME / 2) << id;
    }

    backend.setMusicVolume(0.5f);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
}

TEST_F(SdlAudio, UnloadStopsEverySoundOfItsFile)
{
    detail::SdlAudioBackend backend;
    if (!backend.hasDevice()) GTEST_SKIP() << "SDL has no dummy audio driver here";
    backend.preloadEffect(path("long.wav"));
    backend.playEffect(1, path("long.wav"), true);
    backend.playEffect(2, path("long.wav"), false);
    backend.playEffect(3, path("short.wav"), true);
    backend.unloadEffect(path("long.wav"));
    EXPECT_FALSE(backend.isEffectPlaying(1));
    EXPECT_FALSE(backend.isEffectPlaying(2));
    EXPECT_TRUE(backend.isEffectPlaying(3));
    // Loaded again on the next play.
    backend.playEffect(4, path("long.wav"), false);
    EXPECT_TRUE(backend.isEffectPlaying(4));
}

TEST_F(SdlAudio, EngineOnTheDeviceMusicPauseAndUnreadableFiles)
{
    auto backend = std::make_unique<detail::SdlAudioBackend>();
    if (!backend->hasDevice()) GTEST_SKIP() << "SDL has no dummy audio driver here";
    setLogEnabled(false);
    AudioEngine audio(std::move(backend));
    audio.playBackgroundMusic("long.wav", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseAll();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());  // paused keeps its place
    audio.resumeAll();
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("broken.mp3", true);  // a looped silence until stopped
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("broken.mp3", false);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());

    const unsigned broken = audio.playEffect("broken.mp3", true);
    const unsigned missing = audio.playEffect("missing.mp3");
    EXPECT_NE(broken, 0u);
    EXPECT_NE(missing, 0u);
    EXPECT_TRUE(audio.isEffectPlaying(broken));  // a looped silence
    EXPECT_FALSE(audio.isEffectPlaying(missing));
    const unsigned real = audio.playEffect("long.wav");
    EXPECT_TRUE(audio.isEffectPlaying(real));
    audio.stopAllEffects();
    EXPECT_FALSE(audio.isEffectPlaying(broken));
    EXPECT_FALSE(audio.isEffectPlaying(real));
    setLogEnabled(true);
}

TEST_F(SdlAudio, WithoutAnAudioDeviceEverythingIsSilenceAndOneLogLine)
{
    ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    ::testing::internal::CaptureStderr();
    {
        auto backend = createSdlAudioBackend();
        EXPECT_FALSE(static_cast<detail::SdlAudioBackend&>(*backend).hasDevice());
        AudioEngine audio(std::move(backend));
        audio.playBackgroundMusic("long.wav", true);
        audio.setBackgroundMusicVolume(0.5f);
        audio.setEffectsVolume(0.5f);
        const unsigned loop = audio.playEffect("long.wav", true);
        const unsigned once = audio.playEffect("long.wav");
        EXPECT_NE(loop, 0u);
        EXPECT_NE(once, loop);
        EXPECT_TRUE(audio.isEffectPlaying(loop));
        EXPECT_TRUE(audio.isBackgroundMusicPlaying());
        audio.preloadEffect("short.wav");
        audio.unloadEffect("long.wav");
        EXPECT_FALSE(audio.isEffectPlaying(loop));
        audio.pauseAll();
        audio.resumeAll();
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (char c : log) lines += c == '\n';
    EXPECT_EQ(lines, 1u) << log;
}

}  // namespace
