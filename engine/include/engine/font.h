// Fonts: TrueType faces found by name, with their glyphs rasterised once per face and size.
//
// A font name is either a file ("Arial.ttf", looked up on the resource search path) or a family
// name. Family names map onto the metric-compatible Liberation fonts in the system's font folder:
// "Arial" and "Helvetica" to Liberation Sans, "Times New Roman" to Liberation Serif, "Courier New"
// to Liberation Mono, with "Bold" / "Italic" in the name choosing the style. A file of that name on
// the search path ("Arial.ttf") comes first, so real fonts can be shipped as resources. Unknown
// names fall back to Liberation Sans, logged once. Characters a face lacks are taken from a few
// wide-coverage fallback faces when those are installed.
//
// Labels (label.h) use the cache the engine context owns; tests may make their own.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {

class Font;

class FontCache {
public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The font file a name resolves to, or empty when none can be found.
    std::string resolve(const std::string& fontName);
    // The face of `fontName` at a pixel size (one design unit per pixel); Liberation Sans when the
    // named file cannot be read; nullptr when no font file can be read at all. The pointer stays valid until the cache is cleared or destroyed.
    Font* font(const std::string& fontName, float pixelSize);
    // The fallback faces at a pixel size, in the order they are tried.
    const std::vector<Font*>& fallbacks(float pixelSize);
    // Forgets every face and glyph (a later renderer initialisation, or memory pressure).
    void clear();
    // Faces open now (each file and size is one face).
    size_t faceCount() const { return m_fonts.size(); }
    // Starts afresh when more than kMaxFaces faces are open, so that shrinking texts one size at a
    // time cannot hold an unbounded set of sizes. Call before a layout, never during one (it
    // invalidates the faces handed out).
    void trim();

    // The cache of the current engine context (see service.h: none is a programming error).
    static FontCache& current();
    // Makes `cache` current (the context does; nullptr uninstalls). Not owned.
    static void setCurrent(FontCache* cache);

    static constexpr size_t kMaxFaces = 48;

private:
    Font* open(const std::string& path, float pixelSize);

    struct Library;
    std::unique_ptr<Library> m_library;
    std::map<std::pair<std::string, int>, std::unique_ptr<Font>> m_fonts;   // (path, size x 64)
    std::map<int, std::vector<Font*>> m_fallbacks;
    std::map<std::string, std::string> m_resolved;
    std::set<std::string> m_unknownReported;
    std::set<std::string> m_unreadableReported;
};

}  // namespace engine
