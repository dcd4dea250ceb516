// The desktop mixer's headroom: what keeps the sum of music, voice lines and effects from clipping,
// and lets the music dip under a voice line.
//
// Sources are mixed at a quarter of their level (`kPreGain`, 12 dB below full scale), so that the
// mixer's own saturating sum has room for four full-scale sources at once. The mixed output is
// brought back up by `kMakeup` and passed through a peak limiter with instant attack: its gain
// never lets a sample above `kCeiling` (-1 dBFS), so no full-scale sample leaves the device
// whatever plays together. A single sound comes out at kPreGain x kMakeup (-6 dB), below the
// limiter's threshold: untouched.
//
// Ducking: the effects' level is measured per mixed block; when it stays loud for longer than a
// short tap (a voice line, a long rub), the music's gain falls to `kDuckGain` and comes back once
// the effects have been quiet for a while. Short taps and clicks leave the music alone.
//
// Audio thread only (the mixer's callbacks), except `musicGain`, which any thread may read.
#pragma once

#include <atomic>
#include <cstdint>

namespace engine::detail {

class MixHeadroom {
public:
    static constexpr float kPreGain = 0.25f;
    static constexpr float kMakeup = 2.0f;
    static constexpr float kCeiling = 0.89f;
    static constexpr float kDuckGain = 0.4f;

    explicit MixHeadroom(int frequency) : m_frequency(frequency > 0 ? frequency : 44100) {}

    // One effect channel's block before its volume (interleaved 16-bit samples); `volume` is the
    // channel's volume 0..1 as the mixer applies it.
    void measureEffect(const int16_t* samples, int count, float volume);
    // The mixed block (interleaved, `channels` per frame): updates the ducking from the effects
    // measured since the last block, then applies makeup gain and the limiter in place.
    void processOutput(int16_t* samples, int count, int channels);

    // The music's gain for ducking, 1 when nothing ducks it (any thread).
    float musicGain() const { return m_musicGain.load(std::memory_order_relaxed); }

private:
    void updateDucking(double seconds);

    int m_frequency;
    double m_effectsEnergy = 0;  // sum of the measured channels' mean squares since the last block
    double m_loudFor = 0;        // seconds the effects have been loud without a break
    double m_holdFor = 0;        // seconds the music stays ducked
    float m_envelope = 0;        // the limiter's peak follower
    std::atomic<float> m_musicGain{1.0f};
};

}  // namespace engine::detail
