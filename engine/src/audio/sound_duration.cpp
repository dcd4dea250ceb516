/*
 * Computes playing time in seconds from the bytes of a whole sound file held in memory.
 * soundDuration picks a probe by the leading tag, and each probe divides a size or sample count by
 * the rate found in the headers. The small readers at the top do no bounds checks of their own, so
 * the probes check the size before calling them.
 */
#include "sound_duration.h"

#include <cstring>

namespace engine::detail {

namespace {

uint32_t le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t le32(const uint8_t* p)
{
    // The top byte is widened first: shifted as a plain int, a value of 128 or more would run into
    // the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
uint64_t le64(const uint8_t* p) { return le32(p) | (uint64_t(le32(p + 4)) << 32); }

bool startsWith(std::span<const uint8_t> bytes, size_t at, const char* tag)
{
    const size_t n = std::strlen(tag);
    // The length test comes first, so a tag that would run past the end is a mismatch and not an
    // overread.
    return at + n <= bytes.size() && std::memcmp(bytes.data() + at, tag, n) == 0;
}

// One MPEG audio frame header.
struct Mp3Frame {
    uint32_t length = 0;          // bytes, header included
    uint32_t samples = 0;         // per channel
    uint32_t sampleRate = 0;
    bool mpeg1 = false;
    bool mono = false;
};

std::optional<Mp3Frame> readMp3Header(std::span<const uint8_t> bytes, size_t at)
{
    if (at + 4 > bytes.size()) return std::nullopt;
    const uint8_t* h = bytes.data() + at;
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
    const int version = (h[1] >> 3) & 3;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layer = (h[1] >> 1) & 3;    // 1: III, 2: II, 3: I, 0: reserved
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    const int padding = (h[2] >> 1) & 1;
    // Besides rejecting reserved values, this keeps the indexes inside the tables below: bitrate
    // index 15 and rate index 3 have no entry. Bitrate index 0 names no bitrate, so no frame
    // length could be computed.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;

    static const uint16_t kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // 1, I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // 1, II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // 1, III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // 2, I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // 2, II/III
    };
    static const uint32_t kRates[3] = {44100, 48000, 32000};

    Mp3Frame frame;
    frame.mpeg1 = version == 3;
    frame.mono = (h[3] >> 6) == 3;
    // The table holds MPEG 1 rates; version 2 halves them and 2.5 quarters them, so 44100 becomes
    // 22050 or 11025.
    frame.sampleRate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    // The layer bits count backwards: for MPEG 1, Layer III (1) gives row 2 and Layer I (3) gives
    // row 0.
    const int table = frame.mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const uint32_t bitrate = kBitrates[table][bitrateIndex] * 1000u;
    if (layer == 3) {
        frame.samples = 384;
        frame.length = (12 * bitrate / frame.sampleRate + padding) * 4;
    } else if (layer == 2 || frame.mpeg1) {
        frame.samples = 1152;
        // At 128 kbit/s and 44100 Hz this is 417 bytes, or 418 with padding; the division must
        // round down.
        frame.length = 144 * bitrate / frame.sampleRate + padding;
    } else {
        frame.samples = 576;
        frame.length = 72 * bitrate / frame.sampleRate + padding;
    }
    if (frame.length < 4) return std::nullopt;
    return frame;
}

}  // namespace

std::optional<double> wavDuration(std::span<const uint8_t> bytes)
{
    if (!startsWith(bytes, 0, "RIFF") || !startsWith(bytes, 8, "WAVE")) return std::nullopt;
    uint32_t byteRate = 0;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = le32(bytes.data() + at + 4);
        const size_t body = at + 8;
        if (startsWith(bytes, at, "fmt ") && size >= 16 && body + 16 <= bytes.size()) {
            byteRate = le32(bytes.data() + body + 8);
            if (le16(bytes.data() + body + 2) == 0) return std::nullopt;  // no channels
        } else if (startsWith(bytes, at, "data")) {
            // The rate is still zero when no usable format chunk came before the data.
            if (byteRate == 0) return std::nullopt;
            // A file cut short plays what is there.
            const uint64_t available = bytes.size() - body;
            const uint64_t length = size < available ? size : available;
            return double(length) / double(byteRate);
        }
        // Chunks are padded to an even length, and the size field leaves the pad byte out: a size
        // of 5 takes up 6 bytes.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

std::optional<double> mp3Duration(std::span<const uint8_t> bytes)
{
    size_t at = 0;
    if (startsWith(bytes, 0, "ID3") && bytes.size() >= 10) {
        const uint8_t* h = bytes.data();
        if ((h[6] | h[7] | h[8] | h[9]) & 0x80) return std::nullopt;
        // Each size byte carries seven bits: 0, 0, 2, 1 means 257, so the search starts at 267
        // with the ten-byte header, or 277 with a footer.
        at = 10 + ((h[6] << 21) | (h[7] << 14) | (h[8] << 7) | h[9]) + ((h[5] & 0x10) ? 10 : 0);
    }
    // The first frame is the first sync whose successor is where its length says, so that stray
    // 0xFF bytes in a tag or in padding are not taken for audio.
    std::optional<Mp3Frame> first;
    const size_t searchEnd = at + 65536;
    for (; at < bytes.size() && at < searchEnd; ++at) {
        first = readMp3Header(bytes, at);
        if (!first) continue;
        const size_t next = at + first->length;
        // A frame that ends exactly at the end of the file has no successor to check and is
        // accepted.
        if (next == bytes.size() || readMp3Header(bytes, next)) break;
        // Without the reset, a rejected candidate would still be set if the search ran out here.
        first.reset();
    }
    if (!first) return std::nullopt;

    // The encoder's summary header (Xing or Info) gives the frame count of the whole stream.
    const size_t sideInfo = first->mpeg1 ? (first->mono ? 17 : 32) : (first->mono ? 9 : 17);
    const size_t tag = at + 4 + sideInfo;
    // The lowest flag bit says that the frame count is present; without it the frames are walked
    // instead.
    if ((startsWith(bytes, tag, "Xing") || startsWith(bytes, tag, "Info")) &&
        tag + 12 <= bytes.size() && (be32(bytes.data() + tag + 4) & 1)) {
        const uint32_t frames = be32(bytes.data() + tag + 8);
        // 1000 frames of 1152 samples at 44100 Hz last about 26.12 s.
        return double(frames) * first->samples / first->sampleRate;
    }

    uint64_t samples = 0;
    uint32_t sampleRate = first->sampleRate;
    // The walk starts on the first frame itself and stops at whatever is not a frame header, such
    // as a trailing tag or the end of the bytes. A last frame cut short counts in full.
    while (const auto frame = readMp3Header(bytes, at)) {
        if (frame->sampleRate != sampleRate) break;
        samples += frame->samples;
        at += frame->length;
    }
    return double(samples) / sampleRate;
}

std::optional<double> oggDuration(std::span<const uint8_t> bytes)
{
    // The first page holds the codec's identification packet.
    if (!startsWith(bytes, 0, "OggS") || bytes.size() < 27) return std::nullopt;
    const size_t segments = bytes[26];
    // The fixed page header is 27 bytes, and its last byte counts the one-byte segment entries
    // that lie before the packet.
    const size_t packet = 27 + segments;
    const uint32_t serial = le32(bytes.data() + 14);
    double rate = 0;
    uint64_t preSkip = 0;
    if (startsWith(bytes, packet, "\x01vorbis") && packet + 16 <= bytes.size()) {
        rate = le32(bytes.data() + packet + 12);
    } else if (startsWith(bytes, packet, "OpusHead") && packet + 12 <= bytes.size()) {
        rate = 48000;  // Opus positions always count 48 kHz samples
        preSkip = le16(bytes.data() + packet + 10);
    }
    if (rate <= 0) return std::nullopt;

    // The last page of the stream carries the position of its last sample.
    for (size_t at = bytes.size() >= 27 ? bytes.size() - 27 : 0;; --at) {
        // Scanning backwards finds the last page first. Starting 27 bytes before the end keeps the
        // header fields read here in range, and the serial skips pages of other streams.
        if (startsWith(bytes, at, "OggS") && le32(bytes.data() + at + 14) == serial) {
            // An all-ones position means no packet ends on that page, so the scan goes on. For
            // Opus, position 96312 with a pre-skip of 312 gives 2 s.
            const uint64_t granule = le64(bytes.data() + at + 6);
            if (granule != ~uint64_t(0))
                return granule > preSkip ? double(granule - preSkip) / rate : 0.0;
        }
        // The index is unsigned, so zero must be caught before the decrement wraps it around.
        if (at == 0) break;
    }
    return std::nullopt;
}

std::optional<double> soundDuration(std::span<const uint8_t> bytes)
{
    if (startsWith(bytes, 0, "RIFF")) return wavDuration(bytes);
    if (startsWith(bytes, 0, "OggS")) return oggDuration(bytes);
    // MP3 is the fallback because it may start with a tag or directly with a frame.
    return mp3Duration(bytes);
}

}  // namespace engine::detail
