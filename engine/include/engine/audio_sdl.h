// The SDL_mixer audio backend: the desktop shell's sound (link `engine_audio_sdl`).
//
// Opens the audio device when created (SDL's audio subsystem and the mixer; wav, mp3 and ogg).
// Effects play on mixer channels, one per sound, more channels being allocated when all are busy
// (up to `kMaxChannels`; beyond that a sound plays as silence). The backend remembers which id
// each channel was last given, so an id whose sound ended and whose channel now plays a newer
// sound no longer reaches that channel: a stale id never stops or reports someone else's sound.
// Volumes are set on every channel at once, so they reach playing sounds. Copies of one sound
// started in the same frame (which add sample for sample) share the effects volume: together they
// are as loud as one copy, and each keeps its own id. A sound stopped while it plays goes down an
// 8 ms ramp (a cut in mid-swing clicks); its id is stopped at once.
//
// Without an audio device (the subsystem or the mixer cannot open) it logs one line and plays
// everything as silence, with the same answers as for a missing file: the game runs on, mute.
// Headroom (see audio.h): sources are mixed 12 dB down and the mixed output goes through a peak
// limiter with a ceiling of -1 dBFS; the music ducks while effects stay loud (a voice line). The
// device volumes are the game's volumes scaled by that headroom; the game's own stay as set.
// Main thread only, apart from the mixer's post-mix and per-channel callbacks that do the above.
#pragma once

#include "engine/audio.h"

#include <memory>

namespace engine {

// A new SDL_mixer backend; only one should exist at a time (the device is shared).
std::unique_ptr<AudioBackend> createSdlAudioBackend();

}  // namespace engine
