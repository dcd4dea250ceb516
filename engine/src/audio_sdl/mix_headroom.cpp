#include "mix_headroom.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

// Effects louder than this at the output (RMS, full scale 1) count as loud: a voice line is.
constexpr double kLoudLevel = 0.02;
// Loud for longer than this ducks the music (taps and clicks are shorter).
constexpr double kLoudToDuck = 0.15;
// The music stays ducked this long after the effects went quiet (the pauses between words).
constexpr double kHold = 0.4;
// Seconds for the whole way down and back up.
constexpr double kDuckDown = 0.08;
constexpr double kDuckUp = 0.5;
// The limiter's release time constant in seconds.
constexpr double kRelease = 0.1;

}  // namespace

void MixHeadroom::measureEffect(const int16_t* samples, int count, float volume)
{
    if (count <= 0 || volume <= 0) return;
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    const double scale = double(volume) * kPreGain * kMakeup / 32768.0;
    m_effectsEnergy += sum / count * scale * scale;
}

void MixHeadroom::updateDucking(double seconds)
{
    const bool loud = std::sqrt(m_effectsEnergy) > kLoudLevel;
    m_effectsEnergy = 0;
    m_loudFor = loud ? m_loudFor + seconds : 0;
    if (m_loudFor >= kLoudToDuck) m_holdFor = kHold;
    else m_holdFor = std::max(0.0, m_holdFor - seconds);
    const float target = m_holdFor > 0 ? kDuckGain : 1.0f;
    float gain = m_musicGain.load(std::memory_order_relaxed);
    const float range = 1.0f - kDuckGain;
    if (gain > target) gain = std::max(target, gain - float(seconds / kDuckDown) * range);
    else gain = std::min(target, gain + float(seconds / kDuckUp) * range);
    m_musicGain.store(gain, std::memory_order_relaxed);
}

void MixHeadroom::processOutput(int16_t* samples, int count, int channels)
{
    if (channels <= 0 || count <= 0) return;
    const int frames = count / channels;
    updateDucking(double(frames) / m_frequency);
    const float release = float(std::exp(-1.0 / (kRelease * m_frequency)));
    for (int f = 0; f < frames; ++f) {
        int16_t* frame = samples + f * channels;
        float peak = 0;
        for (int c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(frame[c] * kMakeup / 32768.0f));
        // Instant attack: the gain for this frame already accounts for its own peak.
        m_envelope = std::max(peak, m_envelope * release);
        const float gain = kMakeup * (m_envelope > kCeiling ? kCeiling / m_envelope : 1.0f);
        for (int c = 0; c < channels; ++c) {
            const float out = std::clamp(frame[c] * gain, -32767.0f * kCeiling, 32767.0f * kCeiling);
            frame[c] = int16_t(std::lround(out));
        }
    }
}

}  // namespace engine::detail
