// Sound files from outside: the WAV, MP3 and Ogg header probes that give a sound its length.
#include "sound_duration.h"

#include <cmath>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    for (auto probe : {engine::detail::wavDuration, engine::detail::mp3Duration, engine::detail::oggDuration,
                       engine::detail::soundDuration}) {
        const std::optional<double> seconds = probe(bytes);
        // A length is a finite number of seconds, never negative.
        if (seconds && !(std::isfinite(*seconds) && *seconds >= 0)) __builtin_trap();
    }
    return 0;
}
