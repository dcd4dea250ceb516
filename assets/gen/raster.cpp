/*
 * Paints shapes, text and other canvases into a float pixel buffer and writes pixels out as PNG.
 * The buffer holds premultiplied RGBA while Colour values are straight, and blend converts between
 * them. drawShape turns a signed distance, negative inside, into coverage pixel by pixel. Canvas
 * units have y up but rows run down, so positions are flipped on the way. Text needs setFontFiles
 * to have loaded a face; otherwise nothing is drawn and widths are 0. toRgba8 divides alpha out
 * again, and writePng multiplies it back in for the engine's image.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include "engine/image.h"

namespace assetgen {

namespace {

float clamp01(double v) { return float(v < 0 ? 0 : (v > 1 ? 1 : v)); }

Colour lerp(const Colour& a, const Colour& b, double t)
{
    float f = clamp01(t);
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

// FreeType faces are not thread safe; pictures are drawn on several threads, so text goes
// through one lock (text is rare and small).
struct Fonts {
    std::mutex lock;
    FT_Library library = nullptr;
    FT_Face regular = nullptr;
    // Can be the same face as regular when no bold file loads, so the two must not be released
    // separately.
    FT_Face bold = nullptr;
};
Fonts& fonts()
{
    static Fonts f;
    return f;
}

}  // namespace

Affine Affine::inverse() const
{
    double det = a * d - b * c;
    if (std::abs(det) < 1e-12) return Affine{0, 0, 0, 0, 0, 0};
    Affine r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

// The result applies m first and then this transform: translate(10, 0).after(rotate(90)) sends (1,
// 0) to (0, 1) and then to (10, 1).
Affine Affine::after(const Affine& m) const
{
    Affine r;
    r.a = a * m.a + c * m.b;
    r.b = b * m.a + d * m.b;
    r.c = a * m.c + c * m.d;
    r.d = b * m.c + d * m.d;
    r.tx = a * m.tx + c * m.ty + tx;
    r.ty = b * m.tx + d * m.ty + ty;
    return r;
}

// Square root of the area factor: exact for even scaling, a middle value otherwise, so scaling(2,
// 8) gives 4.
double Affine::scale() const { return std::sqrt(std::abs(a * d - b * c)); }

Affine Affine::translate(double x, double y) { return Affine{1, 0, 0, 1, x, y}; }

Affine Affine::rotate(double degrees)
{
    double r = degrees * M_PI / 180.0;
    return Affine{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
}

Affine Affine::scaling(double sx, double sy) { return Affine{sx, 0, 0, sy, 0, 0}; }

double sdEllipse(double x, double y, double rx, double ry)
{
    rx = std::max(rx, 1e-3);
    ry = std::max(ry, 1e-3);
    // First-order distance estimate: the implicit function divided by its gradient length.
    double k0 = std::hypot(x / rx, y / ry);
    // Exact for circles: with both radii 10 and a point 5 from the centre, k0 is 0.5, k1 is 0.05
    // and the result is -5.
    double k1 = std::hypot(x / (rx * rx), y / (ry * ry));
    if (k1 < 1e-9) return -std::min(rx, ry);
    return k0 * (k0 - 1.0) / k1;
}

double sdRoundRect(double x, double y, double hw, double hh, double r)
{
    r = std::min({r, hw, hh});
    // Measures to a box shrunk by r on every side and takes r off at the end, which rounds the
    // corners. With hw 10, hh 5 and r 2 the centre has qx -8 and qy -3, so the result is -3 - 2 =
    // -5.
    double qx = std::abs(x) - hw + r, qy = std::abs(y) - hh + r;
    double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - r;
}

double sdSegment(double x, double y, double ax, double ay, double bx, double by)
{
    double px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    double len2 = dx * dx + dy * dy;
    // h is the nearest spot as a fraction of the way from a to b, clamped so that points past an
    // end measure to that end. A segment of no length acts as a point.
    double h = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - dx * h, py - dy * h);
}

double sdPolygon(double x, double y, const std::vector<double>& v)
{
    size_t n = v.size() / 2;
    if (n < 3) return 1e9;
    double d = 1e18, s = 1.0;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        double ex = v[2 * j] - v[2 * i], ey = v[2 * j + 1] - v[2 * i + 1];
        double wx = x - v[2 * i], wy = y - v[2 * i + 1];
        double len2 = ex * ex + ey * ey;
        double h = len2 > 0 ? std::clamp((wx * ex + wy * ey) / len2, 0.0, 1.0) : 0.0;
        double bx = wx - ex * h, by = wy - ey * h;
        d = std::min(d, bx * bx + by * by);
        // Each edge crossed by a horizontal ray from the point flips the sign, so an odd count
        // makes the result negative, meaning inside, whichever way the corners run. Using >= for
        // one end and < for the other counts a corner shared by two edges once.
        bool c1 = y >= v[2 * i + 1], c2 = y < v[2 * j + 1], c3 = ex * wy > ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

Canvas::Canvas(int w, int h, double ox, double oy)
    : m_w(std::max(w, 1)), m_h(std::max(h, 1)), m_ox(ox), m_oy(oy), m_px(size_t(m_w) * m_h * 4, 0.0f)
{
}

// c is straight and the buffer premultiplied: white at 0.5 over opaque black leaves 0.5 in each
// colour channel and alpha 1. Callers keep x and y on the canvas beforehand.
void Canvas::blend(int x, int y, const Colour& c, float coverage, bool erase)
{
    float* p = at(x, y);
    float a = c.a * coverage;
    if (a <= 0) return;
    if (erase) {
        for (int k = 0; k < 4; ++k) p[k] *= 1.0f - a;
        return;
    }
    float inv = 1.0f - a;
    p[0] = c.r * a + p[0] * inv;
    p[1] = c.g * a + p[1] * inv;
    p[2] = c.b * a + p[2] * inv;
    p[3] = a + p[3] * inv;
}

void Canvas::fill(const Colour& colour)
{
    for (int y = 0; y < m_h; ++y)
        for (int x = 0; x < m_w; ++x) blend(x, y, colour, 1.0f, false);
}

void Canvas::drawShape(const Affine& toUnits, const Box& box, const Sdf& sdf, const Paint& paint)
{
    double pad = paint.outline ? paint.lineWidth / 2 + 1 : 1;
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    for (double cx : {box.x0 - pad, box.x1 + pad}) {
        for (double cy : {box.y0 - pad, box.y1 + pad}) {
            double ux, uy;
            toUnits.apply(cx, cy, ux, uy);
            minX = std::min(minX, ux);
            maxX = std::max(maxX, ux);
            minY = std::min(minY, uy);
            maxY = std::max(maxY, uy);
        }
    }
    // Unit y grows upwards, pixel rows downwards.
    int px0 = std::max(0, int(std::floor(minX - m_ox)) - 1);
    int px1 = std::min(m_w - 1, int(std::ceil(maxX - m_ox)) + 1);
    int py0 = std::max(0, int(std::floor(m_h - (maxY - m_oy))) - 1);
    int py1 = std::min(m_h - 1, int(std::ceil(m_h - (minY - m_oy))) + 1);
    if (px0 > px1 || py0 > py1) return;
    Affine toLocal = toUnits.inverse();
    // sdf answers in local units but the edge ramp is one pixel wide, so distances are scaled to
    // canvas units.
    double unitsPerLocal = toUnits.scale();
    for (int py = py0; py <= py1; ++py) {
        for (int px = px0; px <= px1; ++px) {
            double ux = m_ox + px + 0.5, uy = m_oy + (m_h - py - 0.5);
            double lx, ly;
            toLocal.apply(ux, uy, lx, ly);
            double d = sdf(lx, ly) * unitsPerLocal;
            if (paint.fill) {
                // The edge is softened over one pixel: d of -0.5, 0 and 0.5 gives coverage 1, 0.5
                // and 0.
                float cov = clamp01(0.5 - d);
                if (cov > 0) {
                    Colour c = paint.colour;
                    switch (paint.gradient) {
                    case Gradient::Solid: break;
                    case Gradient::Vertical: c = lerp(paint.colour, paint.colour2, (ly - paint.g0) / (paint.g1 - paint.g0)); break;
                    case Gradient::Horizontal: c = lerp(paint.colour, paint.colour2, (lx - paint.g0) / (paint.g1 - paint.g0)); break;
                    case Gradient::Radial: c = lerp(paint.colour, paint.colour2, (std::hypot(lx, ly) - paint.g0) / (paint.g1 - paint.g0)); break;
                    }
                    blend(px, py, c, cov, paint.erase);
                }
            }
            // Comes after the fill so the line lies over its edge. The absolute distance is the
            // same on either side, which centres the line on the edge: width 4 at scale 1 covers d
            // from -2 to 2.
            if (paint.outline) {
                float cov = clamp01(0.5 - (std::abs(d) - paint.lineWidth * unitsPerLocal / 2));
                if (cov > 0) blend(px, py, paint.lineColour, cov, paint.erase);
            }
        }
    }
}

// Faces already loaded are kept, so a later call with other paths does not replace them. Success
// depends on the regular face alone.
bool Canvas::setFontFiles(const std::string& regular, const std::string& bold)
{
    Fonts& f = fonts();
    std::lock_guard<std::mutex> guard(f.lock);
    if (!f.library && FT_Init_FreeType(&f.library) != 0) return false;
    if (!f.regular && FT_New_Face(f.library, regular.c_str(), 0, &f.regular) != 0) f.regular = nullptr;
    if (!f.bold && FT_New_Face(f.library, bold.c_str(), 0, &f.bold) != 0) f.bold = nullptr;
    if (!f.bold) f.bold = f.regular;
    return f.regular != nullptr;
}

namespace {

// The recipes' text is ASCII or UTF-8.
std::vector<uint32_t> decodeUtf8(const std::string& text)
{
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        uint32_t cp = c;
        // The lead byte tells how many bytes follow and, by the shift below, how many of its own
        // bits count: C3 A9 has one extra, so 3 shifted left by 6 plus 0x29 gives 0xE9.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
        codes.push_back(cp);
        i += 1 + extra;
    }
    return codes;
}

// Callers hold the font lock and have set the pixel size.
double advanceOf(FT_Face face, const std::vector<uint32_t>& codes)
{
    double width = 0;
    for (uint32_t cp : codes) {
        // FreeType advances are in 64ths of a pixel. A character that fails to load adds nothing,
        // just as drawText skips it.
        if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) == 0) width += face->glyph->advance.x / 64.0;
    }
    return width;
}

}  // namespace

double Canvas::measureText(double size, const std::string& text, bool bold)
{
    Fonts& f = fonts();
    std::lock_guard<std::mutex> guard(f.lock);
    FT_Face face = bold ? f.bold : f.regular;
    if (!face || text.empty()) return 0;
    // Cut to whole pixels exactly as in drawText, so measured and drawn widths agree: 12.9 is set
    // as 12.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(1.0, size)));
    return advanceOf(face, decodeUtf8(text));
}

void Canvas::drawText(double x, double y, double size, const Colour& colour, const std::string& text,
                      bool bold)
{
    Fonts& f = fonts();
    std::lock_guard<std::mutex> guard(f.lock);
    FT_Face face = bold ? f.bold : f.regular;
    if (!face || text.empty()) return;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(1.0, size)));
    // First pass measures, second draws.
    std::vector<uint32_t> codes = decodeUtf8(text);
    double width = advanceOf(face, codes);
    double penX = x - width / 2;
    double baseline = y - size * 0.36;  // centres capitals and lower case on y
    for (uint32_t cp : codes) {
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        double left = penX + g->bitmap_left;
        double top = baseline + g->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row) {
            for (unsigned col = 0; col < bm.width; ++col) {
                float cov = bm.buffer[row * bm.pitch + col] / 255.0f;
                if (cov <= 0) continue;
                int px = int(std::floor(left + col - m_ox));
                int py = int(std::floor(m_h - (top - row - m_oy)));
                if (px < 0 || py < 0 || px >= m_w || py >= m_h) continue;
                blend(px, py, colour, cov, false);
            }
        }
        penX += g->advance.x / 64.0;
    }
}

// (x, y) is the lower left corner of the placed picture. Each target pixel takes one source pixel
// without smoothing, so enlarged pictures show blocks.
void Canvas::drawCanvas(const Canvas& other, double x, double y, double sx, double sy)
{
    if (sx <= 0 || sy <= 0) return;
    double w = other.width() * sx, h = other.height() * sy;
    int px0 = std::max(0, int(std::floor(x - m_ox)));
    int px1 = std::min(m_w - 1, int(std::ceil(x + w - m_ox)));
    int py0 = std::max(0, int(std::floor(m_h - (y + h - m_oy))));
    int py1 = std::min(m_h - 1, int(std::ceil(m_h - (y - m_oy))));
    for (int py = py0; py <= py1; ++py) {
        for (int px = px0; px <= px1; ++px) {
            double ux = m_ox + px + 0.5, uy = m_oy + (m_h - py - 0.5);
            int sxp = int((ux - x) / sx), syp = other.height() - 1 - int((uy - y) / sy);
            // int() rounds towards zero, so a point just left of x would read column 0 without the
            // first two tests.
            if (ux < x || uy < y || sxp < 0 || syp < 0 || sxp >= other.width() || syp >= other.height()) continue;
            const float* s = other.at(sxp, syp);
            float* d = at(px, py);
            float inv = 1.0f - s[3];
            // Both buffers are premultiplied, so the source is added without another
            // multiplication by alpha.
            for (int k = 0; k < 4; ++k) d[k] = s[k] + d[k] * inv;
        }
    }
}

std::vector<uint8_t> Canvas::toRgba8() const
{
    std::vector<uint8_t> out(size_t(m_w) * m_h * 4);
    for (size_t i = 0; i < size_t(m_w) * m_h; ++i) {
        const float* p = &m_px[i * 4];
        float a = std::clamp(p[3], 0.0f, 1.0f);
        uint8_t* o = &out[i * 4];
        if (a <= 0) {
            o[0] = o[1] = o[2] = o[3] = 0;
            continue;
        }
        // Undoes the premultiplication: 0.25 stored at alpha 0.5 is a channel of 0.5, rounded to
        // 128.
        for (int k = 0; k < 3; ++k) o[k] = uint8_t(std::lround(std::clamp(p[k] / a, 0.0f, 1.0f) * 255));
        o[3] = uint8_t(std::lround(a * 255));
    }
    return out;
}

bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba)
{
    // The engine's own encoder, so the files are exactly what its loader is made for.
    engine::Image image(w, h);
    if (image.empty() || rgba.size() != size_t(w) * h * 4) return false;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const uint8_t* s = &rgba[i * 4];
        uint8_t* d = image.data() + i * 4;
        unsigned a = s[3];
        for (int k = 0; k < 3; ++k) d[k] = uint8_t((s[k] * a + 127) / 255);
        d[3] = uint8_t(a);
    }
    std::vector<uint8_t> bytes = image.encodePng(true);
    if (bytes.empty()) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so the file is closed even after a short write, and an error while
    // flushing counts as a failure too.
    return std::fclose(file) == 0 && ok;
}

}  // namespace assetgen
