// The engine's own path for the PNG files it saves and reads back most: 8-bit RGB or RGBA, not
// interlaced. Internal to the render module.
//
// libpng hands zlib one row at a time, and zlib's deflate and inflate spend most of a save or load
// of a drawn 768 x 1024 picture on their cost per coded symbol. This path filters the whole
// picture, compresses and decompresses it in one call to libdeflate (two to three times faster
// than zlib on the same data, with a smaller file), and frames the chunks itself, which takes a
// signature, IHDR, IDAT and IEND.
//
// Reading is conservative: a file of any other kind, or with anything unusual (a transparent
// colour, a chunk we do not know that must be understood, a bad checksum, a short stream), is
// declined, and the caller reads it with libpng, which handles every kind and reports errors.
// For the files it accepts, the pixels are exactly those libpng gives.
#pragma once

#include "engine/image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::render {

// The premultiplied picture as a PNG file: RGBA with straight colour, or RGB of the picture over
// black. Empty when memory runs out (the caller logs it).
std::vector<uint8_t> encodePngDirect(const Image& image, bool withAlpha);

// The picture of an 8-bit RGB or RGBA non-interlaced PNG file, premultiplied; nothing, silently,
// for any other file.
std::optional<Image> decodePngDirect(std::span<const uint8_t> bytes);

// libpng's reading of any PNG file, to premultiplied RGBA8, or the reason it failed. The direct
// path's fallback, and its reference in tests.
std::optional<Image> decodePngWithLibpng(std::span<const uint8_t> bytes, std::string& error);

}  // namespace engine::render
