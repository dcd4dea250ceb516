// The non-picture writers: particle property lists, skeletons with their atlas and page, the
// text table, and the sound jobs.
#pragma once

#include <string>
#include <vector>

#include "recipe.h"

namespace assetgen {

// Each returns false and fills `error` when the file could not be written.
bool writeParticle(const Entry& entry, const std::string& path, std::string& error);
// A skeleton's json, atlas and page into outDir; with `denseDir`, its page also at 2 pixels per unit
// there (the atlas, in 1x page units, serves both).
bool writeSkeleton(const Entry& entry, const std::string& base, const std::string& outDir, const std::string& denseDir,
                   std::string& error);
bool writeTextTable(const std::string& path, std::string& error);
// The skeletons of the engine's skeleton tests, one per feature, into outDir/skeleton_features.
bool writeFeatureSkeletons(const std::string& outDir, std::string& error);

// The speech synthesisers a voice line can be spoken by, the most natural first.
enum class Speaker { FestivalHts, Flite, EspeakNg };

// The shell command that makes one sound file, or "" when it cannot be made here.
std::string soundCommand(const Resource& res, const std::string& outPath, const std::string& tmpDir, Speaker speaker);
// The words a voice line says: from `say=` or from its file name.
std::string spokenText(const Resource& res);
// Where a voice line's speech is written before it is made into its sound file.
std::string spokenPath(const Resource& res, const std::string& tmpDir);
// With festival the speech is made apart from the rest of the command, many lines by one
// festival process: this is one line's Scheme expression (after the voice is chosen).
std::string festivalSpeech(const Resource& res, const std::string& tmpDir);

std::string xmlEscape(const std::string& s);
// Writes an XML property list whose top dictionary holds `entries` (keys and values already
// formatted); false and `error` filled when the file could not be written.
bool writePropertyList(const std::string& path, const std::string& entries, std::string& error);

}  // namespace assetgen
