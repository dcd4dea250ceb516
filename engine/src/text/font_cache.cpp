/*
 * Turns font names and pixel sizes into FreeType faces, and characters into coverage bitmaps. A
 * request resolves the name to a file path, opens that file at the size, and falls back to the
 * default family if this fails. Paths, faces, fallback lists and glyphs are each kept after first
 * use, failures included. The cache owns the faces it hands out, so their pointers and glyph
 * references are valid only until the cache is cleared, trimmed past its limit or destroyed.
 */
#include "engine/font.h"

#include "engine/files.h"
#include "engine/log.h"
#include "engine/service.h"
#include "engine/trace.h"
#include "font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace engine {

namespace {

// Where the metric-compatible families live on the systems we run on (both Debian layouts).
const char* const kLiberationFolders[] = {
    "/usr/share/fonts/truetype/liberation/",
    "/usr/share/fonts/truetype/liberation2/",
};

// Wide-coverage faces for characters the chosen face lacks, tried in order when installed.
const char* const kFallbackFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
};

// Not owned: whoever installs a cache keeps it alive and removes it here before destroying it.
FontCache* g_current = nullptr;

// The family of unknown names and of named files that cannot be read.
const char* const kDefaultFamily = "arial";

// Makes spellings comparable: "Courier New" and "courier-new" both become "couriernew". Going
// through unsigned char matters, because isalnum is undefined for negative values.
std::string lowerAlnum(const std::string& text)
{
    std::string out;
    for (unsigned char ch : text)
        if (std::isalnum(ch)) out += char(std::tolower(ch));
    return out;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
           std::equal(tail.rbegin(), tail.rend(), text.rbegin(),
                      [](char a, char b) { return std::tolower((unsigned char)a) == b; });
}

bool fileExists(const std::string& path)
{
    // The overload with an error code reports an unreachable path as "not a file" instead of
    // throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The Liberation file for a family name: family by the first word, style by the rest.
std::string liberationFileFor(const std::string& fontName, bool& known)
{
    std::string key = lowerAlnum(fontName);
    std::string family = "Sans";
    // Set to false below for families not in the lists. The caller still gets a usable Sans file
    // name then, and can report the substitution.
    known = true;
    if (key.rfind("times", 0) == 0 || key.rfind("georgia", 0) == 0 || key.rfind("serif", 0) == 0)
        family = "Serif";
    else if (key.rfind("courier", 0) == 0 || key.rfind("mono", 0) == 0 || key.rfind("consolas", 0) == 0)
        family = "Mono";
    else if (!(key.rfind("arial", 0) == 0 || key.rfind("helvetica", 0) == 0 ||
               key.rfind("sans", 0) == 0 || key.rfind("liberation", 0) == 0 ||
               key.rfind("verdana", 0) == 0))
        known = false;
    // Names starting with "liberation" were taken as Sans above; these two lines pick out the
    // serif and mono members.
    if (key.rfind("liberationserif", 0) == 0) family = "Serif";
    if (key.rfind("liberationmono", 0) == 0) family = "Mono";
    bool bold = key.find("bold") != std::string::npos || endsWith(fontName, "bd") ||
                endsWith(fontName, "-bd");
    bool italic = key.find("italic") != std::string::npos || key.find("oblique") != std::string::npos;
    // For example, "Times New Roman Bold Italic" becomes LiberationSerif-BoldItalic.ttf.
    std::string style = bold && italic ? "BoldItalic" : bold ? "Bold" : italic ? "Italic" : "Regular";
    return "Liberation" + family + "-" + style + ".ttf";
}

// The installed path of a Liberation file, or empty when it is not installed.
std::string systemFile(const std::string& file)
{
    for (const char* folder : kLiberationFolders) {
        std::string candidate = std::string(folder) + file;
        if (fileExists(candidate)) return candidate;
    }
    return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Font

Font::Font(void* face, float pixelSize) : m_face(face), m_pixelSize(pixelSize)
{
    FT_Face f = static_cast<FT_Face>(m_face);
    // FreeType takes sizes in 1/64 of a point, and at 72 dpi a point is a pixel, so 12.5 pixels
    // are passed as 800. A width of 0 means the same as the height.
    FT_Set_Char_Size(f, 0, FT_F26Dot6(std::lround(pixelSize * 64)), 72, 72);
    // Scalable faces are measured from their design units, because FreeType rounds the scaled
    // metrics to whole pixels. A height of 2355 in a 2048-unit em at 16 pixels gives about 18.4.
    // Bitmap faces have only the 26.6 fixed-point metrics.
    if (FT_IS_SCALABLE(f) && f->units_per_EM > 0) {
        float scale = pixelSize / float(f->units_per_EM);
        m_ascender = float(f->ascender) * scale;
        m_lineHeight = float(f->height) * scale;
    } else {
        m_ascender = float(f->size->metrics.ascender) / 64.0f;
        m_lineHeight = float(f->size->metrics.height) / 64.0f;
    }
    // Lines must advance by something even when the face states no height.
    if (m_lineHeight <= 0) m_lineHeight = pixelSize * 1.15f;
    m_hasKerning = FT_HAS_KERNING(f);
}

// The face is closed here, so a Font has to be destroyed while its FreeType library is still open.
Font::~Font() { FT_Done_Face(static_cast<FT_Face>(m_face)); }

bool Font::hasCharacter(char32_t ch) const
{
    // Index 0 is FreeType's answer for a character the face does not map.
    return FT_Get_Char_Index(static_cast<FT_Face>(m_face), FT_ULong(ch)) != 0;
}

const Glyph& Font::glyph(char32_t ch)
{
    auto found = m_glyphs.find(ch);
    if (found != m_glyphs.end()) return found->second;

    FT_Face face = static_cast<FT_Face>(m_face);
    // The entry exists before loading starts, so a failed character is remembered as an empty
    // glyph and not tried again. References into an unordered_map survive later insertions, which
    // lets layouts keep pointers to glyphs.
    Glyph& g = m_glyphs[ch];
    g.index = FT_Get_Char_Index(face, FT_ULong(ch));
    // Light hinting sharpens stems vertically without moving advances off the design metrics.
    if (FT_Load_Glyph(face, g.index, FT_LOAD_TARGET_LIGHT) != 0) return g;
    // The linear advance is 16.16 fixed point, the bitmap one 26.6, hence the two divisors.
    g.advance = FT_IS_SCALABLE(face) ? float(face->glyph->linearHoriAdvance) / 65536.0f
                                     : float(face->glyph->advance.x) / 64.0f;
    // A glyph that cannot be rendered keeps its advance, so the text after it stays in place.
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return g;

    // The bitmap lives in the face's single glyph slot, which the next load overwrites, so the
    // pixels are copied out.
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    g.width = int(bitmap.width);
    g.height = int(bitmap.rows);
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    g.coverage.assign(size_t(g.width) * size_t(g.height), 0);
    for (int y = 0; y < g.height; ++y) {
        // Rows are stepped by the pitch, since they may be padded beyond the visible width.
        const unsigned char* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
        uint8_t* out = g.coverage.data() + size_t(y) * size_t(g.width);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::copy(row, row + g.width, out);
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            // One bit per pixel, leftmost in the high bit: x = 10 reads byte 1 with mask 0x20.
            for (int x = 0; x < g.width; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
    }
    return g;
}

// Both indices must come from this face. The result is in pixels and usually negative: a FreeType
// value of -32 is half a pixel closer.
float Font::kerning(uint32_t leftIndex, uint32_t rightIndex) const
{
    if (!m_hasKerning || leftIndex == 0 || rightIndex == 0) return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(static_cast<FT_Face>(m_face), leftIndex, rightIndex, FT_KERNING_UNFITTED, &delta) != 0)
        return 0;
    return float(delta.x) / 64.0f;
}

// ---------------------------------------------------------------------------------------------
// FontCache

struct FontCache::Library {
    FT_Library handle = nullptr;
    Library() { FT_Init_FreeType(&handle); }
    ~Library()
    {
        if (handle) FT_Done_FreeType(handle);
    }
};

FontCache::FontCache() : m_library(std::make_unique<Library>())
{
    if (!m_library->handle) log("text: FreeType could not start; labels will be empty");
}

FontCache::~FontCache()
{
    // Faces belong to the library: close them first.
    m_fallbacks.clear();
    m_fonts.clear();
}

FontCache& FontCache::current() { return installedService(g_current, "FontCache"); }

void FontCache::setCurrent(FontCache* cache) { g_current = cache; }

// Path of the font file for a name, or empty if there is none. The order is resources first, then
// the installed Liberation file. Answers are kept, empty ones too, and clearing the cache does not
// drop them, so a font added later under the same name is not noticed.
std::string FontCache::resolve(const std::string& fontName)
{
    auto known = m_resolved.find(fontName);
    if (known != m_resolved.end()) return known->second;

    std::string path;
    FileUtils& files = FileUtils::current();
    bool isFile = endsWith(fontName, ".ttf") || endsWith(fontName, ".otf") || endsWith(fontName, ".ttc");
    if (isFile) {
        path = files.fullPathForFilename(fontName);
    } else if (!fontName.empty()) {
        // A real font shipped with the resources replaces the system's compatible one.
        path = files.fullPathForFilename(fontName + ".ttf");
    }
    if (path.empty()) {
        // Without a slash the search returns npos, and npos + 1 wraps to 0, keeping the whole
        // name. "fonts/Courier New Bold.ttf" is reduced to "Courier New Bold" and ends as
        // LiberationMono-Bold.ttf.
        std::string base = fontName.substr(fontName.find_last_of('/') + 1);
        if (isFile) base = base.substr(0, base.find_last_of('.'));
        bool familyKnown = false;
        const std::string file = liberationFileFor(base, familyKnown);
        path = systemFile(file);
        if (!familyKnown && m_unknownReported.insert(fontName).second)
            log("text: unknown font \"%s\", using %s", fontName.c_str(), file.c_str());
    }
    if (path.empty() && m_unreadableReported.insert(fontName).second)
        log("text: no font file for \"%s\"; its labels stay empty", fontName.c_str());
    m_resolved[fontName] = path;
    return path;
}

Font* FontCache::open(const std::string& path, float pixelSize)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (path.empty() || !m_library->handle || !(pixelSize > 0) || pixelSize > 4096) return nullptr;
    // The size is keyed in the same 1/64 pixel steps FreeType is given, so 16 and 16.001 share one
    // face.
    auto key = std::make_pair(path, int(std::lround(pixelSize * 64)));
    auto found = m_fonts.find(key);
    if (found != m_fonts.end()) return found->second.get();

    FT_Face face = nullptr;
    std::unique_ptr<Font> font;
    if (FT_New_Face(m_library->handle, path.c_str(), 0, &face) == 0) {
        font = std::make_unique<Font>(face, pixelSize);
    } else if (m_unreadableReported.insert(path).second) {
        log("text: cannot read font file \"%s\"", path.c_str());
    }
    // Failures are remembered too, so a bad file is not opened again for every label.
    Font* result = font.get();
    // A null entry marks a file that failed; it is retried only after the cache has been cleared.
    m_fonts[key] = std::move(font);
    return result;
}

Font* FontCache::font(const std::string& fontName, float pixelSize)
{
    // A null result here covers an unresolved name, an unreadable file, a size out of range and a
    // library that did not start.
    if (Font* named = open(resolve(fontName), pixelSize)) return named;
    // Not found, or found and unreadable: reported like every resource that could not be loaded.
    if (m_library->handle && pixelSize > 0 && pixelSize <= 4096) traceMissing(fontName);
    // A font file that exists but cannot be read (truncated, not a font) still leaves the text
    // readable in the default family.
    if (!(pixelSize > 0)) return nullptr;
    // When the request already was for the default family, a second identical attempt is skipped.
    if (lowerAlnum(fontName) != kDefaultFamily)
        if (Font* standIn = open(resolve(kDefaultFamily), pixelSize)) return standIn;
    // The default family's own file shipped with the resources and damaged: the system's face.
    bool known = false;
    // Goes around name resolution, which would return the shipped file again.
    return open(systemFile(liberationFileFor(kDefaultFamily, known)), pixelSize);
}

const std::vector<Font*>& FontCache::fallbacks(float pixelSize)
{
    int key = int(std::lround(pixelSize * 64));
    auto found = m_fallbacks.find(key);
    if (found != m_fallbacks.end()) return found->second;
    // Opening faces does not touch this map, so the reference stays good through the loop. An
    // empty list is remembered as well.
    std::vector<Font*>& list = m_fallbacks[key];
    for (const char* file : kFallbackFiles)
        if (fileExists(file))
            if (Font* f = open(file, pixelSize)) list.push_back(f);
    return list;
}

// Drops everything once there are too many entries, so every Font pointer taken earlier may dangle
// afterwards. Call it before fetching fonts, as label rendering does; between calls the limit can
// be exceeded.
void FontCache::trim()
{
    if (m_fonts.size() > kMaxFaces) clear();
}

void FontCache::clear()
{
    // The fallback lists hold plain pointers to fonts owned by the other map, so both must be
    // emptied together.
    m_fallbacks.clear();
    m_fonts.clear();
}

}  // namespace engine
