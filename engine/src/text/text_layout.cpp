/*
 * Decodes UTF-8 and arranges the characters into lines of positioned glyphs. Each paragraph is
 * first turned into items, with a face chosen per character, then wrapped greedily, and each
 * finished line is trimmed and measured. The result points to glyphs stored inside the fonts, so
 * the fonts must outlive the layout.
 */
#include "text_layout.h"

#include <algorithm>

namespace engine {

namespace {

bool isSpace(char32_t ch) { return ch == U' ' || ch == U'\t' || ch == 0x3000 || ch == 0xA0; }

// Scripts written without spaces may break between any two characters.
bool breaksAnywhere(char32_t ch)
{
    return (ch >= 0x2E80 && ch <= 0x9FFF) || (ch >= 0xF900 && ch <= 0xFAFF) ||
           (ch >= 0xFF00 && ch <= 0xFFEF) || (ch >= 0x20000 && ch <= 0x2FFFF);
}

// One shaped character of the current paragraph, kept so that wrapping can go back to an earlier
// break without asking the fonts again.
struct Item {
    char32_t ch;
    Font* font;
    const Glyph* glyph;
    float advance;   // including kerning against the previous character of the same face
};

}  // namespace

// Malformed input never fails: the offending byte becomes U+FFFD and decoding resumes at the very
// next byte. The bytes C3 A9 give 0xE9, while the over-long pair C0 80 gives two replacements.
std::u32string decodeUtf8(std::string_view text)
{
    // Smallest code point that needs 0, 1, 2 or 3 continuation bytes, indexed by that number;
    // anything lower is an over-long form.
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        size_t extra = 0;
        char32_t cp = 0;
        if ((lead & 0xE0) == 0xC0) extra = 1, cp = lead & 0x1F;
        else if ((lead & 0xF0) == 0xE0) extra = 2, cp = lead & 0x0F;
        else if ((lead & 0xF8) == 0xF0) extra = 3, cp = lead & 0x07;
        // A stray continuation byte has no extra count, and a sequence cut off by the end of the
        // text fails the length test, so neither reads past the end.
        bool ok = extra > 0 && i + extra < text.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Over-long forms, surrogates and values past the code space are malformed too.
        if (!ok || cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// A maximum width of 0 or less turns wrapping off, leaving only the line feeds.
TextLayout layoutText(std::u32string_view text, Font& font, const std::vector<Font*>& fallbacks,
                      float maxWidth)
{
    TextLayout layout;
    layout.ascender = font.ascender();
    layout.lineHeight = font.lineHeight();
    // Empty text has no lines, whereas a lone line feed gives two empty ones.
    if (text.empty()) return layout;

    std::vector<Item> items;
    auto addLine = [&](size_t begin, size_t end) {
        while (end > begin && isSpace(items[end - 1].ch)) --end;
        LayoutLine line;
        line.glyphs.reserve(end - begin);
        float pen = 0;
        for (size_t k = begin; k < end; ++k) {
            // The difference between the two advances is the kerning. The first glyph of a line
            // skips it, as its neighbour is on the line above.
            if (k > begin) pen += items[k].advance - items[k].glyph->advance;   // kerning only
            // 0 stands for the main font and n for fallback n - 1, so a caller can find the
            // matching face at another size.
            int face = 0;
            for (size_t f = 0; f < fallbacks.size() && items[k].font != &font; ++f)
                if (fallbacks[f] == items[k].font) face = int(f) + 1;
            line.glyphs.push_back({items[k].glyph, pen, items[k].ch, face});
            pen += items[k].glyph->advance;
        }
        line.width = pen;
        layout.width = std::max(layout.width, pen);
        layout.lines.push_back(std::move(line));
    };

    size_t paragraphStart = 0;
    // Running up to and including the text size gives a trailing line feed its own empty last
    // line.
    while (paragraphStart <= text.size()) {
        size_t paragraphEnd = text.find(U'\n', paragraphStart);
        if (paragraphEnd == std::u32string_view::npos) paragraphEnd = text.size();

        // Shape the paragraph: one glyph per character, from the first face that has it.
        items.clear();
        for (size_t k = paragraphStart; k < paragraphEnd; ++k) {
            char32_t ch = text[k];
            // Dropping carriage returns makes CR LF behave like a single line feed.
            if (ch == U'\r') continue;
            if (ch == U'\t') ch = U' ';
            Font* face = &font;
            if (!font.hasCharacter(ch))
                for (Font* fallback : fallbacks)
                    if (fallback->hasCharacter(ch)) {
                        face = fallback;
                        break;
                    }
            const Glyph& glyph = face->glyph(ch);
            float advance = glyph.advance;
            // Glyph indices mean something only within one face, so there is no kerning across a
            // face change.
            if (!items.empty() && items.back().font == face)
                advance += face->kerning(items.back().glyph->index, glyph.index);
            items.push_back({ch, face, &glyph, advance});
        }

        // Greedy wrap: remember the last place a line may end, and end it there once the next
        // visible character would cross the width.
        constexpr size_t kNone = size_t(-1);
        // A break has two ends, because the spaces between belong to neither line: in "ab  cd" the
        // line ends at 2 and the next starts at 4.
        size_t start = 0, breakEnd = kNone, breakNext = kNone;
        float lineWidth = 0;   // advances from `start` up to the current character
        bool previousSpace = false;
        for (size_t i = 0; i < items.size(); ++i) {
            char32_t ch = items[i].ch;
            if (isSpace(ch)) {
                // Only the first space of a run sets the line's end; the later ones just move the
                // next start.
                if (!previousSpace && i > start) breakEnd = i;
                breakNext = i + 1;
                previousSpace = true;
                lineWidth += items[i].advance;
                continue;
            }
            previousSpace = false;
            if (breaksAnywhere(ch) && i > start) {
                breakEnd = i;
                breakNext = i;
            }
            // The slack stops rounding from wrapping text in a box of exactly its own width.
            // Requiring i > start puts at least one character on each line. With 10-wide
            // characters and a width of 50, "aaaa bbbb" breaks at the first b, since 50 + 10
            // exceeds 50.
            if (maxWidth > 0 && i > start && lineWidth + items[i].advance > maxWidth + 0.01f) {
                // A word longer than the whole width has no place to break: cut it before the
                // character that no longer fits.
                if (breakEnd == kNone) breakEnd = breakNext = i;
                addLine(start, breakEnd);
                start = breakNext;
                breakEnd = breakNext = kNone;
                lineWidth = 0;
                // Characters between the break and the current one move to the new line, so their
                // widths are counted again.
                for (size_t k = start; k < i; ++k) lineWidth += items[k].advance;
            }
            lineWidth += items[i].advance;
            // A line may end after a dash, and the dash stays on it.
            if (ch == U'-' || ch == 0x2010 || ch == 0x2013) {
                breakEnd = i + 1;
                breakNext = i + 1;
            }
        }
        // Whatever remains forms the last line; an empty paragraph still adds one, which keeps
        // blank lines visible.
        addLine(start, items.size());
        paragraphStart = paragraphEnd + 1;
    }
    layout.height = float(layout.lines.size()) * layout.lineHeight;
    return layout;
}

}  // namespace engine
