/*
 * Draws basic shapes, strokes and text in a pen's own coordinates onto a canvas. A shape call
 * builds a Paint, a bounding box and a signed distance function and passes them to shape, which
 * joins the local placement to the pen's base transform and leaves the pixels to the canvas. Text
 * goes to the canvas directly, with its position and size converted here. Later calls paint over
 * earlier ones. The colour helpers keep alpha straight, not multiplied in.
 */
#include "pen.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace assetgen {

Colour rgb(int hex, float alpha)
{
    return {((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f, alpha};
}

// Writes out only on success, so a caller can preload it with a fallback and ignore the result.
// Names are tried first and are case-sensitive.
bool parseColour(const std::string& text, Colour& out)
{
    static const std::map<std::string, int> kNames = {
        {"white", 0xffffff}, {"black", 0x000000}, {"red", 0xe53935}, {"pink", 0xf48fb1},
        {"rose", 0xec407a}, {"orange", 0xfb8c00}, {"yellow", 0xfdd835}, {"gold", 0xffc107},
        {"green", 0x43a047}, {"lime", 0x9ccc65}, {"teal", 0x26a69a}, {"cyan", 0x4dd0e1},
        {"blue", 0x1e88e5}, {"sky", 0x81d4fa}, {"navy", 0x1a237e}, {"purple", 0x8e24aa},
        {"lilac", 0xce93d8}, {"brown", 0x795548}, {"grey", 0x9e9e9e}, {"skin", 0xf7d2b6},
        {"cream", 0xfff3d6}, {"silver", 0xcfd8dc}};
    auto it = kNames.find(text);
    if (it != kNames.end()) {
        out = rgb(it->second);
        return true;
    }
    if (text.empty() || text[0] != '#') return false;
    std::string h = text.substr(1);
    // Checked up front because std::stoul would throw on text with no hex digits. The cast
    // matters, as isxdigit is undefined for negative char values.
    for (char c : h)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // Doubles each digit: #f80 reads as ff8800.
    if (h.size() == 3) h = {h[0], h[0], h[1], h[1], h[2], h[2]};
    if (h.size() != 6 && h.size() != 8) return false;
    unsigned long v = std::stoul(h.substr(0, 6), nullptr, 16);
    float a = h.size() == 8 ? std::stoul(h.substr(6, 2), nullptr, 16) / 255.0f : 1.0f;
    out = rgb(int(v), a);
    return true;
}

Colour mix(const Colour& a, const Colour& b, double t)
{
    float f = float(std::clamp(t, 0.0, 1.0));
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

Colour withAlpha(const Colour& c, float alpha) { return {c.r, c.g, c.b, alpha}; }
// The black takes c's own alpha, so mixing darkens the colour without changing its opacity: at
// 0.25 each channel falls to three quarters.
Colour darker(const Colour& c, double amount) { return mix(c, withAlpha(rgb(0x000000), c.a), amount); }
Colour lighter(const Colour& c, double amount) { return mix(c, withAlpha(rgb(0xffffff), c.a), amount); }

void Pen::shape(const Affine& local, const Box& box, const Sdf& sdf, const Paint& paint)
{
    m_canvas.drawShape(m_base.after(local), box, sdf, paint);
}

// Rotates first and moves second, so the shape turns about its own centre; the other order would
// swing it round the drawing origin. With y up, positive degrees turn counter-clockwise.
static Affine placeAt(double cx, double cy, double rot)
{
    return Affine::translate(cx, cy).after(Affine::rotate(rot));
}

void Pen::ellipse(double cx, double cy, double rx, double ry, const Colour& c, double rot)
{
    Paint p;
    p.colour = c;
    shape(placeAt(cx, cy, rot), {-rx, -ry, rx, ry}, [=](double x, double y) { return sdEllipse(x, y, rx, ry); }, p);
}

void Pen::ellipseGrad(double cx, double cy, double rx, double ry, const Colour& inner, const Colour& outer)
{
    Paint p;
    p.colour = inner;
    p.colour2 = outer;
    p.gradient = Gradient::Radial;
    p.g0 = 0;
    // Distance from the centre is measured in circles, so the outer colour is reached only at the
    // longer radius: with rx 40 and ry 20, the top edge is half way between the two colours.
    p.g1 = std::max(rx, ry);
    shape(placeAt(cx, cy, 0), {-rx, -ry, rx, ry}, [=](double x, double y) { return sdEllipse(x, y, rx, ry); }, p);
}

void Pen::ellipseLine(double cx, double cy, double rx, double ry, double width, const Colour& c, double rot)
{
    Paint p;
    p.fill = false;
    p.outline = true;
    p.lineColour = c;
    p.lineWidth = width;
    // The box can leave out the line's width because drawShape widens it for outlines.
    shape(placeAt(cx, cy, rot), {-rx, -ry, rx, ry}, [=](double x, double y) { return sdEllipse(x, y, rx, ry); }, p);
}

void Pen::rect(double cx, double cy, double w, double h, double radius, const Colour& c, double rot)
{
    Paint p;
    p.colour = c;
    double hw = w / 2, hh = h / 2;
    shape(placeAt(cx, cy, rot), {-hw, -hh, hw, hh}, [=](double x, double y) { return sdRoundRect(x, y, hw, hh, radius); }, p);
}

void Pen::rectVGrad(double cx, double cy, double w, double h, double radius, const Colour& bottom, const Colour& top)
{
    Paint p;
    p.colour = bottom;
    p.colour2 = top;
    p.gradient = Gradient::Vertical;
    double hw = w / 2, hh = h / 2;
    p.g0 = -hh;
    p.g1 = hh;
    shape(placeAt(cx, cy, 0), {-hw, -hh, hw, hh}, [=](double x, double y) { return sdRoundRect(x, y, hw, hh, radius); }, p);
}

void Pen::rectLine(double cx, double cy, double w, double h, double radius, double width, const Colour& c)
{
    Paint p;
    p.fill = false;
    p.outline = true;
    p.lineColour = c;
    p.lineWidth = width;
    double hw = w / 2, hh = h / 2;
    shape(placeAt(cx, cy, 0), {-hw, -hh, hw, hh}, [=](double x, double y) { return sdRoundRect(x, y, hw, hh, radius); }, p);
}

void Pen::poly(const std::vector<double>& pts, const Colour& c)
{
    if (pts.size() < 6) return;
    Box b{1e18, 1e18, -1e18, -1e18};
    for (size_t k = 0; k + 1 < pts.size(); k += 2) {
        b.x0 = std::min(b.x0, pts[k]);
        b.x1 = std::max(b.x1, pts[k]);
        b.y0 = std::min(b.y0, pts[k + 1]);
        b.y1 = std::max(b.y1, pts[k + 1]);
    }
    Paint p;
    p.colour = c;
    shape(Affine{}, b, [pts](double x, double y) { return sdPolygon(x, y, pts); }, p);
}

void Pen::line(double x0, double y0, double x1, double y1, double width, const Colour& c)
{
    double r = width / 2;
    Paint p;
    p.colour = c;
    // The half width is part of the distance function, not an outline, so the box has to include
    // it. Subtracting it also rounds both ends.
    Box b{std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r};
    shape(Affine{}, b, [=](double x, double y) { return sdSegment(x, y, x0, y0, x1, y1) - r; }, p);
}

void Pen::stroke(const std::vector<double>& pts, double width, const Colour& c)
{
    if (pts.size() < 4) return;
    double r = width / 2;
    Box b{1e18, 1e18, -1e18, -1e18};
    for (size_t k = 0; k + 1 < pts.size(); k += 2) {
        b.x0 = std::min(b.x0, pts[k] - r);
        b.x1 = std::max(b.x1, pts[k] + r);
        b.y0 = std::min(b.y0, pts[k + 1] - r);
        b.y1 = std::max(b.y1, pts[k + 1] + r);
    }
    Paint p;
    p.colour = c;
    // Takes the nearest segment, so the whole stroke is one shape: joins come out round, and a
    // translucent colour is not laid twice where segments meet.
    shape(Affine{}, b, [pts, r](double x, double y) {
        double d = 1e18;
        for (size_t k = 0; k + 3 < pts.size(); k += 2) d = std::min(d, sdSegment(x, y, pts[k], pts[k + 1], pts[k + 2], pts[k + 3]));
        return d - r;
    }, p);
}

void Pen::star(double cx, double cy, double r, double inner, int points, const Colour& c, double rot)
{
    std::vector<double> pts;
    for (int k = 0; k < points * 2; ++k) {
        // Corners alternate between r and inner, the first pointing straight up when rot is 0.
        // Five points give ten corners 36 degrees apart.
        double a = (90 + rot + k * 180.0 / points) * M_PI / 180.0;
        double rr = (k % 2 == 0) ? r : inner;
        pts.push_back(cx + rr * std::cos(a));
        pts.push_back(cy + rr * std::sin(a));
    }
    poly(pts, c);
}

void Pen::heart(double cx, double cy, double s, const Colour& c)
{
    ellipse(cx - s * 0.25, cy + s * 0.12, s * 0.28, s * 0.28, c);
    ellipse(cx + s * 0.25, cy + s * 0.12, s * 0.28, s * 0.28, c);
    poly({cx - s * 0.52, cy + s * 0.05, cx + s * 0.52, cy + s * 0.05, cx, cy - s * 0.5}, c);
}

void Pen::eraseEllipse(double cx, double cy, double rx, double ry)
{
    Paint p;
    // Erasing uses only alpha and coverage, so alpha 1 clears fully and the black never shows.
    p.colour = rgb(0, 1);
    p.erase = true;
    shape(placeAt(cx, cy, 0), {-rx, -ry, rx, ry}, [=](double x, double y) { return sdEllipse(x, y, rx, ry); }, p);
}

void Pen::eraseRect(double cx, double cy, double w, double h, double radius)
{
    Paint p;
    p.colour = rgb(0, 1);
    p.erase = true;
    double hw = w / 2, hh = h / 2;
    shape(placeAt(cx, cy, 0), {-hw, -hh, hw, hh}, [=](double x, double y) { return sdRoundRect(x, y, hw, hh, radius); }, p);
}

// Only the position and an even scale come from the base transform; the letters stay upright under
// a rotated pen.
void Pen::text(double x, double y, double size, const Colour& c, const std::string& s, bool bold)
{
    double ux, uy;
    m_base.apply(x, y, ux, uy);
    m_canvas.drawText(ux, uy, size * m_base.scale(), c, s, bold);
}

double Pen::fittedText(double x, double y, double maxWidth, double size, const Colour& c, const std::string& s,
                       const Colour& rim, double rimWidth, bool bold)
{
    double scale = m_base.scale();
    if (s.empty() || scale <= 0) return size;
    // Measured at the size the letters will have on the canvas, then brought back to drawing
    // units.
    double width = Canvas::measureText(size * scale, s, bold) / scale;
    // A width of 200 against a maxWidth of 150 takes size 40 down to 30.
    if (width > maxWidth && width > 0) size *= maxWidth / width;
    // The floor wins over maxWidth, so very long text can still run wider.
    size = std::max(size, 4.0);
    if (rimWidth > 0 && rim.a > 0) {
        // Eight shifted copies under the letters make an even rim.
        for (int k = 0; k < 8; ++k) {
            double ang = k * M_PI / 4;
            text(x + std::cos(ang) * rimWidth, y + std::sin(ang) * rimWidth, size, rim, s, bold);
        }
    }
    text(x, y, size, c, s, bold);
    return size;
}

void Pen::area(const Box& box, const Sdf& sdf, const Colour& c)
{
    Paint p;
    p.colour = c;
    shape(Affine{}, box, sdf, p);
}

void Pen::fillAll(const Colour& c) { m_canvas.fill(c); }

void Pen::vgradAll(const Colour& bottom, const Colour& top)
{
    // Two extra units on each side push the soft edge outside the extent, which has to be set
    // first because it starts as zero.
    rectVGrad(cx(), cy(), m_w + 4, m_h + 4, 0, bottom, top);
}

}  // namespace assetgen
