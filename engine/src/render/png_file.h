// PNG files as the texture cache reads them: whole files in memory, checked before they are
// decoded, so that a picture can be known by its size long before its pixels are needed.
// Internal to the render module.
#pragma once

#include "engine/image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::render {

// Deflate cannot shrink data by more than about 1032 : 1, so a header that promises far more
// pixels than the file could hold belongs to a damaged file; refusing it early avoids a huge
// allocation. Every reader uses this figure.
constexpr double kMaxDeflateRatio = 1100.0;

struct PngSize {
    int width = 0;
    int height = 0;
};

// The picture size of a PNG file, after a check of the whole file short of decoding its pixels:
// the signature, the header's fields, every chunk whole up to IEND, the checksums of the chunks a
// reader must understand, a palette before the pixels where the header asks for one, and a size
// the compressed data could hold. Everything it refuses, decoding refuses too (a truncated or
// damaged file is found here); a file it accepts may still fail to decode when its compressed
// pixels are damaged behind good checksums. Nothing, with the reason, when it refuses.
std::optional<PngSize> checkPng(std::span<const uint8_t> bytes, std::string& error);

// Decodes a PNG file of any kind: the direct path, then libpng. Nothing, with the reason, when
// the file cannot be read.
std::optional<Image> decodePng(std::span<const uint8_t> bytes, std::string& error);

// Reads a whole picture file. False, with a log line naming it, when it cannot be opened or read.
bool readPictureFile(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace engine::render
