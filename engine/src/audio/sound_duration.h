// How long a sound file plays, read from its headers without decoding it.
//
// The recording backend uses it so that a sound effect of the headless runner stays "playing"
// for as long as it would on a device. Each probe reads only headers and frame boundaries:
// WAV (RIFF chunks), MP3 (the encoder's frame-count header, else a walk over the frame headers)
// and Ogg Vorbis or Opus (the last page's sample position). Anything else, and anything damaged,
// gives nullopt, never a guess from garbage.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace engine::detail {

std::optional<double> wavDuration(std::span<const uint8_t> bytes);
std::optional<double> mp3Duration(std::span<const uint8_t> bytes);
std::optional<double> oggDuration(std::span<const uint8_t> bytes);

// Tries the format the first bytes announce; seconds, or nullopt when unknown.
std::optional<double> soundDuration(std::span<const uint8_t> bytes);

}  // namespace engine::detail
