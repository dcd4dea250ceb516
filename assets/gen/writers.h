// The non-picture writers: particle property lists, skeletons with their atlas and page, the
// text table, and the sound jobs.
#pragma once

#include <string>
#include <vector>

#include "recipe.h"

namespace assetgen {

// Each returns false and fills `error` when the file could not be written.
bool writeParticle(const Entry& entry, const std::string& path, std::string& error);
bool writeSkeleton(const Entry& entry, const std::string& base, const std::string& outDir, std::string& error);
bool writeTextTable(const std::string& path, std::string& error);
// The skeletons of the engine's skeleton tests, one per feature, into outDir/skeleton_features.
bool writeFeatureSkeletons(const std::string& outDir, std::string& error);

// The shell command that makes one sound file, or "" when it cannot be made here.
std::string soundCommand(const Resource& res, const std::string& outPath, const std::string& tmpDir, bool flite);
// The words a voice line says: from `say=` or from its file name.
std::string spokenText(const Resource& res);

std::string xmlEscape(const std::string& s);
// Writes an XML property list whose top dictionary holds `entries` (keys and values already
// formatted); false and `error` filled when the file could not be written.
bool writePropertyList(const std::string& path, const std::string& entries, std::string& error);

}  // namespace assetgen
