#include "engine/label.h"

#include "engine/director.h"
#include "engine/font.h"
#include "engine/image.h"
#include "engine/renderer.h"
#include "font_face.h"
#include "text_layout.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Labels wider or taller than this are cut: a runaway text must not allocate a huge picture.
constexpr float kMaxPictureSide = 4096;

}  // namespace

Ptr<Label> Label::create(const std::string& text, const std::string& fontName, float fontSize,
                         Size dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    Ptr<Label> label(new Label());
    label->m_anchor = {0.5f, 0.5f};
    label->m_text = text;
    label->m_fontName = fontName;
    label->m_fontSize = fontSize;
    label->m_dimensions = dimensions;
    label->m_hAlignment = hAlignment;
    label->m_vAlignment = vAlignment;
    label->render();
    return label;
}

void Label::setString(const std::string& text)
{
    if (text == m_text) return;
    m_text = text;
    render();
}

void Label::setFontName(const std::string& fontName)
{
    if (fontName == m_fontName) return;
    m_fontName = fontName;
    render();
}

void Label::setFontSize(float fontSize)
{
    if (fontSize == m_fontSize) return;
    m_fontSize = fontSize;
    render();
}

void Label::setDimensions(Size dimensions)
{
    if (dimensions == m_dimensions) return;
    m_dimensions = dimensions;
    render();
}

void Label::setHorizontalAlignment(TextHAlignment alignment)
{
    if (alignment == m_hAlignment) return;
    m_hAlignment = alignment;
    render();
}

void Label::setVerticalAlignment(TextVAlignment alignment)
{
    if (alignment == m_vAlignment) return;
    m_vAlignment = alignment;
    render();
}

void Label::render()
{
    m_renderedScale = Director::hasCurrent() ? Director::current().getContentScale() : 1.0f;
    FontCache& cache = FontCache::current();
    cache.trim();
    Font* font = std::isfinite(m_fontSize) ? cache.font(m_fontName, m_fontSize) : nullptr;
    float boxWidth = std::isfinite(m_dimensions.width) ? std::max(0.0f, m_dimensions.width) : 0.0f;
    float boxHeight = std::isfinite(m_dimensions.height) ? std::max(0.0f, m_dimensions.height) : 0.0f;

    TextLayout layout;
    if (font) layout = layoutText(decodeUtf8(m_text), *font, cache.fallbacks(m_fontSize), boxWidth);
    m_renderedSize = {layout.width, layout.height};
    m_lineCount = layout.lines.size();

    // The box, or the text's own size along a side the box leaves open.
    Size size{boxWidth > 0 ? boxWidth : std::ceil(layout.width),
              boxHeight > 0 ? boxHeight : std::ceil(layout.height)};
    setContentSize(size);

    int width = int(std::ceil(std::min(size.width, kMaxPictureSide)));
    int height = int(std::ceil(std::min(size.height, kMaxPictureSide)));
    if (layout.lines.empty() || width <= 0 || height <= 0) {
        m_texture = nullptr;
        return;
    }

    // At a content scale the picture has `scale` pixels per unit: the same lines at the same
    // places (the layout above, in units), each glyph rasterised by the face at the pixel size.
    const float scale = m_renderedScale;
    Font* pixelFont = font;
    const std::vector<Font*>* pixelFallbacks = nullptr;
    if (scale != 1) {
        pixelFont = cache.font(m_fontName, m_fontSize * scale);
        pixelFallbacks = &cache.fallbacks(m_fontSize * scale);
        if (pixelFont) {
            width = int(std::ceil(std::min(size.width, kMaxPictureSide) * scale));
            height = int(std::ceil(std::min(size.height, kMaxPictureSide) * scale));
        }
    }
    const float k = pixelFont && scale != 1 ? scale : 1.0f;
    auto glyphAt = [&](const PlacedGlyph& placed) -> const Glyph& {
        if (k == 1) return *placed.glyph;
        Font* face = placed.face == 0 || size_t(placed.face) > pixelFallbacks->size()
                         ? pixelFont
                         : (*pixelFallbacks)[size_t(placed.face) - 1];
        return face->glyph(placed.ch);
    };

    // Coverage first: overlapping glyph edges add up, then one pass turns it into white pixels.
    std::vector<uint8_t> coverage(size_t(width) * size_t(height), 0);
    float top = 0;
    if (m_vAlignment == TextVAlignment::Center) top = (size.height - layout.height) * 0.5f;
    else if (m_vAlignment == TextVAlignment::Bottom) top = size.height - layout.height;
    for (size_t lineIndex = 0; lineIndex < layout.lines.size(); ++lineIndex) {
        const LayoutLine& line = layout.lines[lineIndex];
        float left = 0;
        if (m_hAlignment == TextHAlignment::Center) left = (size.width - line.width) * 0.5f;
        else if (m_hAlignment == TextHAlignment::Right) left = size.width - line.width;
        int baseline = int(std::lround((top + layout.ascender + float(lineIndex) * layout.lineHeight) * k));
        for (const PlacedGlyph& placed : line.glyphs) {
            const Glyph& g = glyphAt(placed);
            int x0 = int(std::lround((left + placed.x) * k)) + g.left;
            int y0 = baseline - g.top;
            int xa = std::max(0, -x0), xb = std::min(g.width, width - x0);
            int ya = std::max(0, -y0), yb = std::min(g.height, height - y0);
            for (int y = ya; y < yb; ++y) {
                // The glyph may start left of the label (x0 < 0): index the row from its own
                // start so no pointer is ever formed before the buffer.
                const uint8_t* src = g.coverage.data() + size_t(y) * size_t(g.width);
                uint8_t* dst = coverage.data() + size_t(y0 + y) * size_t(width);
                for (int x = xa; x < xb; ++x)
                    dst[x0 + x] = uint8_t(std::min(255, dst[x0 + x] + src[x]));
            }
        }
    }

    Image image(width, height);
    uint8_t* out = image.data();
    for (uint8_t a : coverage) {
        out[0] = out[1] = out[2] = out[3] = a;
        out += 4;
    }
    m_texture = Texture::create(std::move(image), {}, k);
}

void Label::draw(Renderer& renderer, const AffineTransform& nodeToTarget)
{
    // A content scale changed since the text was rendered (the window moved to a denser display).
    if (Director::hasCurrent() && Director::current().getContentScale() != m_renderedScale) render();
    if (!m_texture) return;
    const Image& image = m_texture->image();
    float alpha = m_opacity / 255.0f;
    Color4B modulate{uint8_t(std::lround(m_color.r * alpha)), uint8_t(std::lround(m_color.g * alpha)),
                     uint8_t(std::lround(m_color.b * alpha)), m_opacity};
    // Picture rows run down from the top of the content box; node space runs up.
    const float unit = 1.0f / m_texture->scale();
    AffineTransform imageToNode{unit, 0, 0, -unit, 0, m_contentSize.height};
    renderer.drawImage(image, Rect(0, 0, float(image.width()), float(image.height())),
                       nodeToTarget * imageToNode, modulate, BlendFunc::premultipliedAlpha());
}

}  // namespace engine
