// The SDL_mixer backend on SDL's dummy audio driver (real mixing, no sound card): ids kept apart
// when a channel is reused, volumes reaching playing channels, unloading, channel growth, music,
// and a machine without any audio device.
#include "../../engine/src/audio_sdl/mix_headroom.h"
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

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <functional>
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
    std::vector<int16_t> record(const std::function<void(detail::SdlAudioBackend&)>& play, int& frequency);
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
    // The channel goes quiet over a few milliseconds (no click) and is free after that.
    for (int i = 0; i < 100 && Mix_Playing(first); ++i) SDL_Delay(10);
    EXPECT_EQ(Mix_Playing(first), 0);
}

// Device volumes are the game's volumes at the mixer's headroom (see mix_headroom.h).
int deviceVolume(float volume) { return int(std::lround(volume * detail::MixHeadroom::kPreGain * MIX_MAX_VOLUME)); }

TEST_F(SdlAudio, VolumesReachPlayingAndLaterChannels)
{
    detail::SdlAudioBackend backend;
    if (!backend.hasDevice()) GTEST_SKIP() << "SDL has no dummy audio driver here";
    backend.playEffect(1, path("long.wav"), true);
    const int playing = backend.channelOf(1);
    backend.setEffectsVolume(0.25f);
    EXPECT_EQ(Mix_Volume(playing, -1), deviceVolume(0.25f));
    backend.setEffectsVolume(0.0f);
    EXPECT_EQ(Mix_Volume(playing, -1), 0);
    EXPECT_TRUE(backend.isEffectPlaying(1));  // silenced, not stopped

    // Enough sounds at once to need more channels: each one plays, at the volume set before
    // (started a few milliseconds apart: copies started together share it).
    backend.setEffectsVolume(0.5f);
    const unsigned count = detail::SdlAudioBackend::kFirstChannels + 8;
    for (unsigned id = 2; id <= count; ++id) {
        SDL_Delay(6);
        backend.playEffect(id, path("long.wav"), true);
    }
    for (unsigned id = 1; id <= count; ++id) {
        const int channel = backend.channelOf(id);
        ASSERT_GE(channel, 0) << id;
        EXPECT_EQ(Mix_Volume(channel, -1), deviceVolume(0.5f)) << id;
    }

    backend.setMusicVolume(0.5f);
    EXPECT_EQ(Mix_VolumeMusic(-1), deviceVolume(0.5f));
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

// What the device plays while `play` runs on a backend on SDL's disk driver (interleaved stereo
// 16-bit at `frequency`); empty when the driver is missing.
std::vector<int16_t> SdlAudio::record(const std::function<void(detail::SdlAudioBackend&)>& play, int& frequency)
{
    const fs::path recording = m_dir / "output.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    {
        detail::SdlAudioBackend backend;
        if (!backend.hasDevice()) {
            ::unsetenv("SDL_DISKAUDIOFILE");
            return {};
        }
        int channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        EXPECT_EQ(format, AUDIO_S16SYS);
        EXPECT_EQ(channels, 2);
        play(backend);
    }
    ::unsetenv("SDL_DISKAUDIOFILE");
    std::ifstream in(recording, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    return pcm;
}

// The amplitude of the `hz` component of `frames` stereo frames from `start` (left channel).
double amplitudeAt(const std::vector<int16_t>& pcm, size_t start, size_t frames, double hz, double rate)
{
    const double w = 2 * M_PI * hz / rate, coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double s0 = pcm[2 * (start + i)] / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2)) / double(frames);
}

// The busiest moment recorded through SDL's disk driver: music, a voice line and a burst of taps,
// every source peaking at -2 dBFS and the game's volumes at full. No sample reaches full scale,
// and the music dips under the voice line and comes back after it.
TEST_F(SdlAudio, EverythingAtOnceNeverClipsAndTheMusicDipsUnderAVoice)
{
    constexpr uint32_t kRate = 44100;
    constexpr double kMusicHz = 200, kVoiceHz = 1000;
    sound_samples::write(m_dir / "music.wav", sound_samples::tone(3.0, kRate, kMusicHz, 0.8));
    sound_samples::write(m_dir / "voice.wav", sound_samples::tone(1.2, kRate, kVoiceHz, 0.8));
    const double tapHz[] = {500, 700, 1300, 1700, 2300};
    for (int k = 0; k < 5; ++k)
        sound_samples::write(m_dir / ("tap" + std::to_string(k) + ".wav"), sound_samples::tone(0.1, kRate, tapHz[k], 0.8));
    int frequency = 0;
    const std::vector<int16_t> pcm = record([&](detail::SdlAudioBackend& backend) {
        backend.setMusicVolume(1.0f);
        backend.setEffectsVolume(1.0f);
        backend.playMusic(path("music.wav"), true);
        SDL_Delay(600);
        backend.playEffect(1, path("voice.wav"), false);
        unsigned id = 2;
        for (int round = 0; round < 4; ++round) {
            for (int k = 0; k < 5; ++k) backend.playEffect(id++, path(("tap" + std::to_string(k) + ".wav").c_str()), false);
            SDL_Delay(100);
        }
        SDL_Delay(2000);
    }, frequency);
    if (pcm.empty()) GTEST_SKIP() << "SDL has no disk audio driver here";
    ASSERT_GT(pcm.size(), size_t(2 * kRate * 2));
    int peak = 0;
    size_t fullScale = 0;
    for (int16_t v : pcm) {
        peak = std::max(peak, std::abs(int(v)));
        fullScale += v >= 32767 || v <= -32767;
    }
    EXPECT_EQ(fullScale, 0u);
    EXPECT_LE(peak, int(detail::MixHeadroom::kCeiling * 32767) + 1);
    EXPECT_GT(peak, 32768 / 2) << "the busy moment was not loud: nothing was tested";

    // Blocks of 2048 frames: where the voice sounds, the music before, under and after it.
    const size_t block = 2048, blocks = pcm.size() / 2 / block;
    std::vector<double> music(blocks), voice(blocks);
    for (size_t b = 0; b < blocks; ++b) {
        music[b] = amplitudeAt(pcm, b * block, block, kMusicHz, frequency);
        voice[b] = amplitudeAt(pcm, b * block, block, kVoiceHz, frequency);
    }
    size_t first = blocks, last = 0;
    for (size_t b = 0; b < blocks; ++b)
        if (voice[b] > 0.1) first = std::min(first, b), last = b;
    ASSERT_LT(first + 20, last) << "no voice line in the recording";
    size_t musicStart = 0;
    while (musicStart < first && music[musicStart] < 0.05) ++musicStart;
    ASSERT_LT(musicStart + 4, first) << "no music before the voice line";
    const double before = music[first - 2];
    const double under = music[last - 2];
    const size_t afterBlock = std::min(blocks - 1, last + size_t(1.2 * frequency / block));
    const double after = music[afterBlock];
    EXPECT_LT(under, 0.6 * before) << "before " << before << " under " << under;
    EXPECT_GT(after, 0.9 * before) << "before " << before << " after " << after;
}

}  // namespace

namespace {

// Five copies of one sound started in the same frame (a page's tools entering, each with its
// sound) add sample for sample: as loud as five. They are heard as one, and played as loud as one
// copy alone; each copy still has its own id.
TEST_F(SdlAudio, CopiesStartedTogetherAreAsLoudAsOne)
{
    constexpr double kHz = 1000;
    sound_samples::write(m_dir / "whoosh.wav", sound_samples::tone(0.3, 44100, kHz, 0.8));
    int frequency = 0;
    bool together = true;
    const std::vector<int16_t> pcm = record([&](detail::SdlAudioBackend& backend) {
        backend.playEffect(1, path("whoosh.wav"), false);
        SDL_Delay(500);
        for (unsigned id = 2; id <= 6; ++id) backend.playEffect(id, path("whoosh.wav"), false);
        backend.stopEffect(6);
        for (unsigned id = 2; id <= 5; ++id) together = together && backend.isEffectPlaying(id);
        SDL_Delay(600);
    }, frequency);
    if (pcm.empty()) GTEST_SKIP() << "SDL has no disk audio driver here";
    EXPECT_TRUE(together) << "stopping one copy stopped another";
    const size_t block = 1024, blocks = pcm.size() / 2 / block;
    std::vector<double> level(blocks);
    for (size_t b = 0; b < blocks; ++b) level[b] = amplitudeAt(pcm, b * block, block, kHz, frequency);
    // The loudest block of the single copy (the first half second) and of the five.
    const size_t half = size_t(0.5 * frequency / block);
    const double one = *std::max_element(level.begin(), level.begin() + half);
    const double five = *std::max_element(level.begin() + half, level.end());
    ASSERT_GT(one, 0.1) << "the single copy was not heard";
    EXPECT_LT(five, 1.25 * one) << "one " << one << " five " << five;
    EXPECT_GT(five, 0.5 * one) << "one " << one << " five " << five;
}

}  // namespace

namespace {

// A sound stopped in the middle goes down a short ramp instead of a step: the last samples before
// the silence are quiet, where a cut would leave the tone at full swing.
TEST_F(SdlAudio, AStoppedSoundEndsWithoutAClick)
{
    constexpr double kHz = 500;
    sound_samples::write(m_dir / "hum.wav", sound_samples::tone(2.0, 44100, kHz, 0.8));
    int frequency = 0;
    const std::vector<int16_t> pcm = record([&](detail::SdlAudioBackend& backend) {
        backend.playEffect(1, path("hum.wav"), false);
        SDL_Delay(300);
        backend.stopEffect(1);
        SDL_Delay(300);
    }, frequency);
    if (pcm.empty()) GTEST_SKIP() << "SDL has no disk audio driver here";
    const size_t frames = pcm.size() / 2;
    size_t last = 0, loud = 0;
    int peak = 0;
    for (size_t f = 0; f < frames; ++f) {
        const int v = std::abs(int(pcm[2 * f]));
        peak = std::max(peak, v);
        if (v > 30) last = f;
    }
    ASSERT_GT(peak, 32768 / 8) << "the tone was not heard";
    ASSERT_LT(last + frequency / 10, frames) << "the tone was not stopped";
    // The millisecond before the silence.
    for (size_t f = last - std::min(last, size_t(frequency / 1000)); f <= last; ++f)
        loud = std::max(loud, size_t(std::abs(int(pcm[2 * f]))));
    EXPECT_LT(loud, size_t(peak / 4)) << "peak " << peak << ", the last millisecond " << loud;
}

}  // namespace
