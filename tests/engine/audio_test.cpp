// The audio engine on its recording backend, and sound durations read from file headers: ids
// that stay unique and safe, sounds that end when their file does, volumes that reach what is
// playing, pausing, missing files, and the trace of every call.
#include "../../engine/src/audio/recording_backend.h"
#include "../../engine/src/audio/sound_duration.h"
#include "sound_samples.h"
#include "test_support.h"

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/trace.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;
using sound_samples::put32;

namespace {

// --- Sound files --------------------------------------------------------------------------------

// `frames` MPEG audio frames of the given 4-byte header and length, after an optional ID3v2 tag;
// with `xing` the first frame is an encoder summary naming `frames - 1` audio frames.
std::vector<uint8_t> mp3(std::vector<uint8_t> header, size_t length, int frames, bool id3, bool xing,
                         size_t sideInfo = 32)
{
    std::vector<uint8_t> out;
    if (id3) {
        // The tag header is ten bytes, so with its body the first real frame starts at byte 30.
        out = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};  // 20 bytes of tag body (syncsafe size)
        // 0xFF is also how an audio frame begins. A reader that searched for frames without
        // skipping the tag by its stated size would start inside this body.
        out.resize(out.size() + 20, 0xFF);             // stray sync bytes inside the tag
    }
    for (int i = 0; i < frames; ++i) {
        const size_t start = out.size();
        out.insert(out.end(), header.begin(), header.end());
        // Zero padding makes the frame exactly `length` bytes, so the next header lands where a
        // reader computes it from bit rate and sample rate: 144 * 128000 / 44100 gives 417, and 72
        // * 64000 / 22050 gives 208 for MPEG-2.
        out.resize(start + length, 0);
        if (i == 0 && xing) {
            // The summary sits behind the 4-byte header and the side information, whose size
            // depends on version and channels: 32 bytes for the MPEG-1 stereo header used below, 9
            // for MPEG-2 mono. A wrong `sideInfo` puts the tag where a reader does not look.
            const size_t tag = start + 4 + sideInfo;
            // The trailing 1 is a flag saying that a frame count follows directly after these
            // eight bytes.
            const uint8_t xingTag[] = {'X', 'i', 'n', 'g', 0, 0, 0, 1};
            std::copy(std::begin(xingTag), std::end(xingTag), out.begin() + long(tag));
            const uint32_t count = uint32_t(frames - 1);
            // The count is written high byte first: 39 frames store 38, as 0, 0, 0, 38. The
            // summary frame itself carries no sound, so it is left out of the count.
            for (int b = 0; b < 4; ++b) out[tag + 8 + size_t(b)] = uint8_t(count >> (24 - 8 * b));
        }
    }
    return out;
}

// Appends one Ogg page holding one packet. The page has a single length byte, so a packet must
// stay below 255 bytes: 255 would mean that the packet continues, and larger sizes would be cut by
// the cast. The page takes 28 bytes plus the packet, a size that ogg() relies on.
void putPage(std::vector<uint8_t>& out, uint64_t granule, uint32_t serial, const std::vector<uint8_t>& packet)
{
    sound_samples::putTag(out, "OggS");
    out.push_back(0);
    out.push_back(0);
    // The 64-bit position is split with its low half first, as Ogg stores it.
    put32(out, uint32_t(granule));
    put32(out, uint32_t(granule >> 32));
    put32(out, serial);
    put32(out, 0);  // sequence
    put32(out, 0);  // checksum (not checked)
    out.push_back(1);
    out.push_back(uint8_t(packet.size()));
    out.insert(out.end(), packet.begin(), packet.end());
}

// Builds a stream with serial 77 whose length must come from the position on its own last page.
// Vorbis counts positions at the stream's rate, so 66150 / 22050 is 3 s. Opus counts at 48 kHz
// whatever rate its header names, and the pre-skip comes off first: (96312 - 312) / 48000 is 2 s.
std::vector<uint8_t> ogg(bool opus, uint32_t rate, uint64_t lastGranule, uint16_t preSkip = 0)
{
    std::vector<uint8_t> id;
    if (opus) {
        id = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 2, uint8_t(preSkip), uint8_t(preSkip >> 8)};
        put32(id, rate);
    } else {
        id = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 2};
        put32(id, rate);
        // 30 bytes is the full size of a Vorbis identification header; the fields after the rate
        // stay zero.
        id.resize(30, 0);
    }
    std::vector<uint8_t> out;
    putPage(out, 0, 77, id);
    // A middle page, so that the first position above zero is not yet the final one.
    putPage(out, 1000, 77, std::vector<uint8_t>(40, 0));
    putPage(out, 5, 12, std::vector<uint8_t>(10, 0));  // another stream's page after ours
    std::vector<uint8_t> withLast;
    putPage(withLast, lastGranule, 77, std::vector<uint8_t>(20, 0));
    // The foreign page is 28 + 10 = 38 bytes long, so this puts our last page just before it. The
    // file then ends with serial 12 at position 5, and a reader that took the final page without
    // comparing serials would get the wrong length. Changing the foreign packet's size means
    // changing the 38 as well.
    out.insert(out.end() - 38, withLast.begin(), withLast.end());
    return out;
}

TEST(SoundDuration, ReadsEachFormatFromItsHeaders)
{
    const std::vector<uint8_t> mpeg1 = {0xFF, 0xFB, 0x90, 0x00};  // layer III, 128 kbit/s, 44.1 kHz
    const std::vector<uint8_t> mpeg2 = {0xFF, 0xF3, 0x80, 0xC0};  // layer III, 64 kbit/s, 22.05 kHz, mono
    const std::vector<uint8_t> whole = sound_samples::wav(1.0);
    // The header still announces the full second, so the expected 0.5 s can only come from the
    // bytes that are present.
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + 44 + 8000);  // half the data
    std::vector<uint8_t> noRate = sound_samples::wav(1.0);
    // Bytes 28 to 31 hold the byte rate, the divisor that turns a data size into seconds. With
    // zero there the result must be empty, not infinite.
    noRate[28] = noRate[29] = noRate[30] = noRate[31] = 0;

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        double seconds;  // negative: not readable
    } cases[] = {
        {"wav", sound_samples::wav(1.5), 1.5},
        {"wav stereo 44.1 kHz, chunk before fmt", sound_samples::wav(0.25, 44100, 2, true), 0.25},
        {"wav cut short plays what is there", cut, 0.5},
        {"wav without a byte rate", noRate, -1},
        {"mp3 frames", mp3(mpeg1, 417, 100, false, false), 100 * 1152 / 44100.0},
        {"mp3 frames after an ID3 tag", mp3(mpeg1, 417, 10, true, false), 10 * 1152 / 44100.0},
        {"mp3 with a frame count header", mp3(mpeg1, 417, 39, true, true), 38 * 1152 / 44100.0},
        {"mpeg-2 mono with a frame count", mp3(mpeg2, 208, 21, false, true, 9), 20 * 576 / 22050.0},
        {"ogg vorbis", ogg(false, 22050, 22050 * 3), 3.0},
        {"ogg opus", ogg(true, 44100, 48000 * 2 + 312, 312), 2.0},
        {"empty", {}, -1},
        {"text", {'h', 'e', 'l', 'l', 'o'}, -1},
        {"riff that is not wave", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, -1},
        {"ogg page cut in its header", {'O', 'g', 'g', 'S', 0, 0, 0}, -1},
        {"lone sync bytes", std::vector<uint8_t>(64, 0xFF), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto seconds = detail::soundDuration(c.bytes);
        if (c.seconds < 0) {
            EXPECT_FALSE(seconds.has_value());
        } else {
            // This has to be an ASSERT: the next line dereferences the optional, which must not
            // happen when it is empty.
            ASSERT_TRUE(seconds.has_value());
            EXPECT_NEAR(*seconds, c.seconds, 1e-6);
        }
    }
}

// --- The audio engine ----------------------------------------------------------------------------

using test_support::Event;
using test_support::RecordingSink;

// Sounds in a resource folder, the engine on a clock the test moves, and a trace.
class Audio : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = test_support::freshTestFolder("moonpetal_audio");
        sound_samples::write(m_dir / "tap button.wav", sound_samples::wav(0.5));
        sound_samples::write(m_dir / "voice.wav", sound_samples::wav(2.0));
        sound_samples::write(m_dir / "Main Screen.wav", sound_samples::wav(3.0));
        sound_samples::write(m_dir / "broken.mp3", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
        m_files.setSearchPaths({m_dir.string()});
        // The current file service and the trace sink are reached through global pointers into
        // this fixture, so TearDown has to clear both.
        FileUtils::setCurrent(&m_files);
        // Time moves only when a test assigns `m_now`, so lengths are checked without waiting. The
        // lambda holds `this`, and `m_now` is declared before `m_audio` so that it outlives the
        // engine reading it.
        m_audio.setClock([this] { return m_now; });
        setTraceSink(&m_sink);
        setLogEnabled(false);
    }
    void TearDown() override
    {
        setLogEnabled(true);
        // `m_sink` is declared last and so destroyed first, before the engine. Detaching it here,
        // while all members still live, keeps the global pointer from outliving it.
        setTraceSink(nullptr);
        FileUtils::setCurrent(nullptr);
        fs::remove_all(m_dir);
    }
    // The cast is unchecked: it holds only while a default-constructed engine runs on the
    // recording backend.
    detail::RecordingAudioBackend& recorder() { return static_cast<detail::RecordingAudioBackend&>(m_audio.backend()); }
    // Takes the ids from the dump in the order listed there, which the tests compare as well.
    // Indexing a const json object by an absent key is undefined, so dump() must contain "effects"
    // even when nothing plays.
    std::vector<unsigned> playingIds()
    {
        std::vector<unsigned> ids;
        const nlohmann::json dump = m_audio.dump();
        for (const auto& effect : dump["effects"]) ids.push_back(effect["id"].get<unsigned>());
        return ids;
    }

    fs::path m_dir;
    FileUtils m_files;
    double m_now = 0;
    AudioEngine m_audio;
    RecordingSink m_sink;
};

TEST_F(Audio, IdsAreNonZeroUniqueAndAStaleIdStopsNothing)
{
    const unsigned a = m_audio.playEffect("voice.wav");
    const unsigned b = m_audio.playEffect("voice.wav");
    const unsigned c = m_audio.playEffect("tap button.wav", true);
    EXPECT_NE(a, 0u);
    // Ids grow with each play, looped or not, and later checks use this to show that an id is new
    // and not reused.
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);

    // Stopped, played again: a new id, and the old one no longer reaches anything.
    m_audio.stopEffect(a);
    const unsigned again = m_audio.playEffect("voice.wav");
    EXPECT_GT(again, c);
    m_audio.stopEffect(a);
    m_audio.stopEffect(0);
    m_audio.stopEffect(123456);
    EXPECT_EQ(playingIds(), (std::vector<unsigned>{b, c, again}));

    // Ended on its own: the id is gone and stopping it later harms no newer sound.
    m_now = 2.5;
    // The voice lasts 2 s and both copies started at 0, so at 2.5 `b` and `again` have ended. The
    // half-second tap survives because it loops.
    EXPECT_EQ(playingIds(), (std::vector<unsigned>{c}));
    const unsigned later = m_audio.playEffect("voice.wav");
    m_audio.stopEffect(b);
    EXPECT_TRUE(m_audio.isEffectPlaying(later));

    // Unloading stops every sound of that file, and only those.
    const unsigned tap = m_audio.playEffect("tap button.wav");
    // Two sounds of this file are running, the looped `c` and the fresh `tap`; both must go while
    // `later` stays.
    m_audio.unloadEffect("tap button.wav");
    EXPECT_FALSE(m_audio.isEffectPlaying(c));
    EXPECT_FALSE(m_audio.isEffectPlaying(tap));
    EXPECT_EQ(playingIds(), (std::vector<unsigned>{later}));
    // Unloading does not bar the file from being played again.
    const unsigned reloaded = m_audio.playEffect("tap button.wav");
    EXPECT_GT(reloaded, tap);
    EXPECT_TRUE(m_audio.isEffectPlaying(reloaded));

    m_audio.stopAllEffects();
    EXPECT_TRUE(playingIds().empty());
}

TEST_F(Audio, EffectsPlayForTheLengthOfTheirFileAndPausingHoldsThem)
{
    // Both sounds start at 0, so the tap is due to end at 0.5 and the voice at 2.0. The clock is
    // set just before and just after such moments, never exactly on them.
    const unsigned tap = m_audio.playEffect("tap button.wav");
    const unsigned voice = m_audio.playEffect("voice.wav");
    m_now = 0.49;
    EXPECT_TRUE(m_audio.isEffectPlaying(tap));
    m_now = 0.51;
    EXPECT_FALSE(m_audio.isEffectPlaying(tap));
    EXPECT_TRUE(m_audio.isEffectPlaying(voice));

    // 1.49 s of the voice are left when the app goes to the background for 10 s.
    m_audio.pauseAll();
    // Started while paused, this sound gets an id and counts as playing, but its 0.5 s only begin
    // to run at the resume.
    const unsigned duringPause = m_audio.playEffect("tap button.wav");
    m_now = 10.51;
    EXPECT_TRUE(m_audio.isEffectPlaying(voice));
    EXPECT_TRUE(m_audio.isEffectPlaying(duringPause));
    EXPECT_TRUE(m_audio.dump()["paused"]);
    // Resuming at 10.51 moves the ends to 10.51 + 1.49 = 12.0 for the voice and 10.51 + 0.5 =
    // 11.01 for the tap. That is why 11.9 finds only the voice and 12.1 finds neither.
    m_audio.resumeAll();
    m_now = 11.9;
    EXPECT_TRUE(m_audio.isEffectPlaying(voice));
    EXPECT_FALSE(m_audio.isEffectPlaying(duringPause));
    m_now = 12.1;
    EXPECT_FALSE(m_audio.isEffectPlaying(voice));

    // A looped sound plays until stopped.
    const unsigned loop = m_audio.playEffect("tap button.wav", true);
    m_now = 1000;
    EXPECT_TRUE(m_audio.isEffectPlaying(loop));
}

TEST_F(Audio, MissingAndBrokenFilesPlaySilenceWithAnIdAndAreReportedOnce)
{
    const unsigned missing = m_audio.playEffect("THAT'S AWESOME .mp3");
    // The second play of the same absent file gets its own id but must add no second "missing"
    // event.
    const unsigned again = m_audio.playEffect("THAT'S AWESOME .mp3");
    const unsigned loop = m_audio.playEffect("absent loop.mp3", true);
    const unsigned broken = m_audio.playEffect("broken.mp3");
    // Preloading a file already reported by playEffect must not report it again either.
    m_audio.preloadEffect("broken.mp3");
    const unsigned empty = m_audio.playEffect("");
    for (unsigned id : {missing, again, loop, broken, empty}) EXPECT_NE(id, 0u);
    EXPECT_NE(missing, again);
    // Silence of no length is over at once, a looped silence lasts until stopped.
    EXPECT_FALSE(m_audio.isEffectPlaying(missing));
    EXPECT_FALSE(m_audio.isEffectPlaying(broken));
    EXPECT_TRUE(m_audio.isEffectPlaying(loop));
    m_audio.stopEffect(loop);
    EXPECT_FALSE(m_audio.isEffectPlaying(loop));

    // Collects names in the order of the events, so the comparison checks both the sequence and
    // the absence of repeats.
    std::vector<std::string> misses;
    for (const Event& event : m_sink.events)
        if (event.ev == "missing") misses.push_back(event.fields["name"]);
    // A file that is there but is no sound is reported like a missing one.
    EXPECT_EQ(misses, (std::vector<std::string>{"THAT'S AWESOME .mp3", "absent loop.mp3", "broken.mp3", ""}));

    // Looped music from an absent file counts as playing, like the looped silent effect above.
    m_audio.playBackgroundMusic("Level Screen.mp3", true);
    EXPECT_TRUE(m_audio.isBackgroundMusicPlaying());
    // Nothing is checked after these two calls; they only have to return normally for a file that
    // could not be loaded.
    m_audio.preloadEffect("absent loop.mp3");
    m_audio.unloadEffect("absent loop.mp3");
}

TEST_F(Audio, VolumesApplyAtOnceAndAreClamped)
{
    const unsigned loop = m_audio.playEffect("tap button.wav", true);
    m_audio.setEffectsVolume(0);
    EXPECT_EQ(recorder().effectsVolume(), 0.0f);
    EXPECT_TRUE(m_audio.isEffectPlaying(loop));  // silenced, not stopped
    m_audio.setEffectsVolume(0.3f);
    EXPECT_EQ(m_audio.getEffectsVolume(), 0.3f);
    // The backend is asked as well as the engine, since a volume kept only in the engine would not
    // reach sounds already playing.
    EXPECT_EQ(recorder().effectsVolume(), 0.3f);

    // NaN needs its own row because it compares false with every number, so a clamp built from
    // plain comparisons can let it through. Here it must become 0.
    const struct {
        float in, out;
    } clamps[] = {{1.5f, 1.0f}, {-0.5f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {0.25f, 0.25f}};
    for (const auto& c : clamps) {
        m_audio.setBackgroundMusicVolume(c.in);
        EXPECT_EQ(m_audio.getBackgroundMusicVolume(), c.out);
        EXPECT_EQ(recorder().musicVolume(), c.out);
    }
    const nlohmann::json dump = m_audio.dump();
    // 0.3f widened to double is about 0.300000012, which is not equal to 0.3. The dump must
    // therefore convert the volume to the short decimal value; 0.25 is exact in both types.
    EXPECT_EQ(dump["effects_volume"], 0.3);
    EXPECT_EQ(dump["music_volume"], 0.25);
}

TEST_F(Audio, MusicPlaysLoopsStopsAndEnds)
{
    // Before any music was played the entry is null; after a stop, further down, it still names
    // the last track.
    EXPECT_EQ(m_audio.dump()["music"], nullptr);
    m_audio.playBackgroundMusic("Main Screen.wav", true);
    m_now = 100;
    EXPECT_TRUE(m_audio.isBackgroundMusicPlaying());
    m_audio.stopBackgroundMusic();
    EXPECT_FALSE(m_audio.isBackgroundMusicPlaying());
    EXPECT_EQ(m_audio.dump()["music"], "Main Screen.wav");

    // Started at 100 without a loop, the 3 s track is due to end at 103.
    m_audio.playBackgroundMusic("Main Screen.wav", false);
    m_now = 102.9;
    EXPECT_TRUE(m_audio.isBackgroundMusicPlaying());
    m_now = 103.1;
    EXPECT_FALSE(m_audio.isBackgroundMusicPlaying());

    // Playing replaces the track and restarts it.
    m_audio.playBackgroundMusic("Main Screen.wav", false);
    m_now = 105;
    m_audio.playBackgroundMusic("Main Screen.wav", false);
    m_now = 107;
    // The first run began at 103.1 and would have ended at 106.1. Still playing at 107 proves that
    // the second call restarted the track, which now ends at 108.
    EXPECT_TRUE(m_audio.isBackgroundMusicPlaying());
    const nlohmann::json dump = m_audio.dump();
    EXPECT_EQ(dump["music_loop"], false);
    EXPECT_EQ(dump["music_playing"], true);
}

TEST_F(Audio, EveryCallIsATraceEvent)
{
    m_audio.playBackgroundMusic("Main Screen.wav", true);
    m_audio.setBackgroundMusicVolume(0);
    const unsigned id = m_audio.playEffect("tap button.wav");
    m_audio.stopEffect(id);
    m_audio.preloadEffect("voice.wav");
    m_audio.unloadEffect("voice.wav");
    // No effect is left to stop here, yet the call is still expected in the trace.
    m_audio.stopAllEffects();
    m_audio.setEffectsVolume(1);
    m_audio.stopBackgroundMusic();

    const std::vector<std::pair<std::string, nlohmann::json>> expected = {
        {"music", {{"op", "play"}, {"file", "Main Screen.wav"}, {"loop", true}}},
        {"music_volume", {{"value", 0.0}}},
        {"effect", {{"op", "play"}, {"file", "tap button.wav"}, {"id", id}, {"loop", false}}},
        {"effect", {{"op", "stop"}, {"id", id}}},
        {"effect", {{"op", "preload"}, {"file", "voice.wav"}}},
        {"effect", {{"op", "unload"}, {"file", "voice.wav"}}},
        {"effect", {{"op", "stop_all"}}},
        {"effects_volume", {{"value", 1.0}}},
        {"music", {{"op", "stop"}}},
    };
    // The sizes must match before the loop indexes both lists. It also rules out extra events,
    // such as "missing", since these files all exist.
    ASSERT_EQ(m_sink.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(m_sink.events[i].ev, expected[i].first) << i;
        EXPECT_EQ(m_sink.events[i].fields, expected[i].second) << i;
    }
}

TEST_F(Audio, DumpListsWhatStillPlays)
{
    m_audio.playBackgroundMusic("Main Screen.wav", true);
    m_audio.setBackgroundMusicVolume(0);
    const unsigned voice = m_audio.playEffect("voice.wav");
    m_audio.playEffect("tap button.wav");
    // At 1 s the half-second tap is over and the 2 s voice still runs, so one effect is expected.
    m_now = 1;
    // The extra braces around the effect make an array with one object; with one pair fewer, json
    // would build a bare object. The comparison covers the whole dump, so adding a key to dump()
    // means adding it here.
    const nlohmann::json expected = {
        {"music", "Main Screen.wav"},
        {"music_loop", true},
        {"music_playing", true},
        {"music_volume", 0.0},
        {"effects_volume", 1.0},
        {"paused", false},
        {"effects", {{{"id", voice}, {"file", "voice.wav"}, {"loop", false}}}},
    };
    EXPECT_EQ(m_audio.dump(), expected);
}

TEST(AudioCurrent, FollowsTheContextAndIsACaughtErrorWithoutOne)
{
    {
        // The inner block ends the engine's life before the last check. Nothing calls
        // setCurrent(nullptr), so the destructor has to clear the pointer itself.
        AudioEngine mine;
        AudioEngine::setCurrent(&mine);
        EXPECT_EQ(&AudioEngine::current(), &mine);
    }
    // An engine destroyed while current leaves no dangling current one behind, and no hidden
    // stand-in either: reaching it now stops the process with the service's name.
    EXPECT_DEATH(AudioEngine::current(), "AudioEngine::current\\(\\) with no engine context");
}

}  // namespace
