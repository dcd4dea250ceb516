// The generated sounds as the desktop mixer plays them: decoded through SDL_mixer into its device
// format, each one whole, starting and ending near zero (no click), under full scale, a voice line
// starting at once, and the kinds at levels where the voice carries over the effects and the music.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include "recipe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Decoded {
    std::string name;
    assetgen::Kind kind;
    bool loop = false;         // an effect the game loops: made seamless
    int fileRate = 0;          // from the first mp3 frame's header
    double first = 0, last = 0;  // first and last sample, full scale 1
    double peak = 0;
    double maxStep = 0;        // the largest step from one sample to the next inside the sound
    double rmsDb = 0;
    double leadSeconds = 0;    // before the first sample above -40 dBFS
};

// The sample rate of an mp3 file's first frame (after an ID3v2 tag), 0 if none is found.
int mp3Rate(const std::vector<uint8_t>& b)
{
    size_t at = 0;
    if (b.size() > 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
        at = 10 + ((size_t(b[6]) << 21) | (size_t(b[7]) << 14) | (size_t(b[8]) << 7) | size_t(b[9]));
    for (; at + 3 < b.size(); ++at) {
        if (b[at] != 0xFF || (b[at + 1] & 0xE0) != 0xE0) continue;
        const int version = (b[at + 1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        const int index = (b[at + 2] >> 2) & 3;
        if (version == 1 || index == 3) continue;
        const int base[] = {44100, 48000, 32000};
        return version == 3 ? base[index] : version == 2 ? base[index] / 2 : base[index] / 4;
    }
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

class GeneratedSounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) GTEST_SKIP() << "no SDL audio driver";
        Mix_Init(MIX_INIT_MP3);
        // The format the desktop backend opens the device in.
        if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) GTEST_SKIP() << Mix_GetError();
        m_open = true;
        Uint16 format = 0;
        Mix_QuerySpec(&m_frequency, &format, &m_channels);
        ASSERT_EQ(format, AUDIO_S16SYS);
    }
    void TearDown() override
    {
        if (m_open) Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    std::vector<Decoded> decodeAll()
    {
        assetgen::Manifest manifest;
        std::string error;
        EXPECT_TRUE(manifest.loadFile(MOONPETAL_ASSET_MANIFEST, error)) << error;
        std::vector<Decoded> out;
        for (const assetgen::Resource& r : manifest.resources()) {
            if (r.kind != assetgen::Kind::Voice && r.kind != assetgen::Kind::Effect && r.kind != assetgen::Kind::Music) continue;
            const fs::path path = fs::path(MOONPETAL_RESOURCE_DIR) / r.name;
            if (!fs::exists(path)) continue;
            Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
            EXPECT_NE(chunk, nullptr) << r.name << ": " << Mix_GetError();
            if (!chunk) continue;
            const auto* pcm = reinterpret_cast<const int16_t*>(chunk->abuf);
            const size_t frames = chunk->alen / 2 / size_t(m_channels);
            Decoded d{r.name, r.kind, r.entry->number("loop", 0) > 0};
            std::ifstream in(path, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            d.fileRate = mp3Rate(bytes);
            double sum = 0;
            size_t lead = frames;
            for (size_t f = 0; f < frames; ++f) {
                const double v = std::abs(pcm[f * size_t(m_channels)] / 32768.0);
                d.peak = std::max(d.peak, v);
                const size_t at = f * size_t(m_channels);
                if (f > 0) d.maxStep = std::max(d.maxStep, std::abs(pcm[at] - pcm[at - size_t(m_channels)]) / 32768.0);
                sum += v * v;
                if (v > 0.01 && lead == frames) lead = f;
            }
            if (frames > 0) {
                d.first = pcm[0] / 32768.0;
                d.last = pcm[(frames - 1) * size_t(m_channels)] / 32768.0;
                d.rmsDb = 10 * std::log10(std::max(1e-12, sum / double(frames)));
            }
            d.leadSeconds = double(lead) / m_frequency;
            out.push_back(d);
            Mix_FreeChunk(chunk);
        }
        return out;
    }

    bool m_open = false;
    int m_frequency = 0;
    int m_channels = 0;
};

TEST_F(GeneratedSounds, PlayWholeFromZeroToZeroUnderFullScale)
{
    const std::vector<Decoded> sounds = decodeAll();
    if (sounds.empty()) GTEST_SKIP() << "no sounds generated (speech or sound tools missing)";
    for (const Decoded& d : sounds) {
        SCOPED_TRACE(d.name);
        // A file at another rate than the device's is resampled on loading, and the resampler's
        // delay cuts the last 23 ms of it.
        EXPECT_EQ(d.fileRate, m_frequency);
        // A first or last sample far from zero is a step: a click at the start, the end or, in a
        // looped track, at every seam. A seamless loop runs on from its last sample to its first
        // with a step like those inside it.
        if (d.loop) {
            EXPECT_LE(std::abs(d.last - d.first), d.maxStep);
        } else {
            EXPECT_LT(std::abs(d.first), 0.02);
            EXPECT_LT(std::abs(d.last), 0.02);
        }
        EXPECT_LT(d.peak, 0.89);
        if (d.kind == assetgen::Kind::Voice) {
            EXPECT_LT(d.leadSeconds, 0.05) << "silence before the words";
        }
    }
}

TEST_F(GeneratedSounds, TheVoiceCarriesOverTheEffectsAndTheMusic)
{
    const std::vector<Decoded> sounds = decodeAll();
    if (sounds.empty()) GTEST_SKIP() << "no sounds generated (speech or sound tools missing)";
    std::vector<double> voices;
    for (const Decoded& d : sounds)
        if (d.kind == assetgen::Kind::Voice) voices.push_back(d.rmsDb);
    const double voice = median(voices);
    for (const Decoded& d : sounds) {
        SCOPED_TRACE(d.name);
        if (d.kind == assetgen::Kind::Music) {
            EXPECT_LT(d.rmsDb, voice - 4);
        } else if (d.kind == assetgen::Kind::Effect) {
            EXPECT_LT(d.rmsDb, voice - 1);
        }
    }
}

}  // namespace
