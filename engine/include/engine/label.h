// Text labels: a node that shows a text in a TrueType font.
//
// `Label::create(text, "Arial", 23, Size(750, 800), TextHAlignment::Center)` lays the text out in
// the box (wrapped at its width by words, a word longer than the width between characters,
// explicit newlines kept, each line aligned horizontally, the block aligned vertically) and draws
// it like a sprite: anchor (0.5, 0.5), rendered at the director's content scale (its picture has
// that many pixels per design unit, glyphs rasterised at the pixel size), tinted by the node's
// colour (white by default) and opacity. The content size is the box; without a box it is the
// text's own size. A box of width w and height 0 wraps at w and takes the text's height. Text
// outside the box is cut off.
//
// `getRenderedSize()` is the laid-out text's own size: its width is at most the box's (one glyph
// wider than the box excepted), its height may exceed the box, so callers can shrink the font
// until a text fits. Every setter lays the text out again at once. Fonts resolve as font.h
// describes; with no usable font the label is empty. `LabelTTF` is the same class under the name
// the game's screens use.
#pragma once

#include "engine/node.h"
#include "engine/texture.h"

#include <string>

namespace engine {

enum class TextHAlignment : uint8_t { Left, Center, Right };
enum class TextVAlignment : uint8_t { Top, Center, Bottom };

class Label : public Node {
public:
    // `fontSize` is the em size in design units; `dimensions` (0 x 0: none) is the box.
    static Ptr<Label> create(const std::string& text, const std::string& fontName, float fontSize,
                             Size dimensions = {}, TextHAlignment hAlignment = TextHAlignment::Center,
                             TextVAlignment vAlignment = TextVAlignment::Top);

    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return m_fontName; }
    void setFontSize(float fontSize);
    float getFontSize() const { return m_fontSize; }
    void setDimensions(Size dimensions);
    const Size& getDimensions() const { return m_dimensions; }
    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const { return m_hAlignment; }
    void setVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getVerticalAlignment() const { return m_vAlignment; }

    // The text's own size in design units: the widest line by all lines' height.
    const Size& getRenderedSize() const { return m_renderedSize; }
    // Lines after wrapping.
    size_t getLineCount() const { return m_lineCount; }
    // The rendered picture (premultiplied white text on transparent), or nullptr for no text.
    Texture* getTexture() const { return m_texture.get(); }

    void draw(Renderer& renderer, const AffineTransform& nodeToTarget) override;

protected:
    Label() = default;

private:
    // Lays the text out and renders it into a new texture; sets the content size.
    void render();

    std::string m_text;
    std::string m_fontName;
    float m_fontSize = 12;
    Size m_dimensions;
    TextHAlignment m_hAlignment = TextHAlignment::Center;
    TextVAlignment m_vAlignment = TextVAlignment::Top;
    Size m_renderedSize;
    // The content scale the picture was rendered at (its pixels per unit when a font was found).
    float m_renderedScale = 1.0f;
    size_t m_lineCount = 0;
    Ptr<Texture> m_texture;
};

using LabelTTF = Label;

}  // namespace engine
