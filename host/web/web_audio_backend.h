// The game's sound in a browser: the engine's audio backend on Web Audio.
//
// Every call goes two ways: to the page's sound player (web_audio.js), which decodes the files from
// the packed content and plays them, and to the engine's recording backend, which answers "is it
// still playing" from the files' own durations. So the game sees the same effect lifetimes whether
// the browser plays the sound, has not been allowed to start it yet (browsers start sound only
// after the first touch; the player catches up then) or has no Web Audio at all (silence).
#pragma once

#include "engine/audio.h"

#include <memory>

namespace web {

std::unique_ptr<engine::AudioBackend> createWebAudioBackend();

}  // namespace web
