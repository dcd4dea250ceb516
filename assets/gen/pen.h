// Drawing helpers over a canvas, in the coordinates a picture's recipe thinks in.
//
// A picture either draws in its own pixel space (origin at its bottom left, y up) or, when the
// recipe says where the game places it (`at=X,Y`, optionally `scale=S`), in design units of the
// game's frame: then a face part is drawn at the very points where the game puts the eyes, lips or
// cheeks, and all layers of a character line up by construction. Colours are straight RGBA.
#pragma once

#include <string>
#include <vector>

#include "raster.h"

namespace assetgen {

// "#rgb", "#rrggbb", "#rrggbbaa" or a colour name; false when not understood.
bool parseColour(const std::string& text, Colour& out);
Colour rgb(int hex, float alpha = 1.0f);
Colour mix(const Colour& a, const Colour& b, double t);
Colour withAlpha(const Colour& c, float alpha);
Colour darker(const Colour& c, double amount = 0.25);
Colour lighter(const Colour& c, double amount = 0.35);

class Pen {
public:
    // `toCanvas` maps drawing coordinates to canvas units.
    Pen(Canvas& canvas, const Affine& toCanvas) : m_canvas(canvas), m_base(toCanvas) {}

    Canvas& canvas() { return m_canvas; }
    // A pen on the same canvas whose coordinates pass through `inner` first.
    Pen transformed(const Affine& inner) const
    {
        Pen p(m_canvas, m_base.after(inner));
        p.setExtent(m_x0, m_y0, m_w, m_h);
        return p;
    }
    double width() const { return m_w; }
    double height() const { return m_h; }
    // The drawing space's own extent (pixel space of the picture, or the design box it covers).
    void setExtent(double x0, double y0, double w, double h)
    {
        m_x0 = x0;
        m_y0 = y0;
        m_w = w;
        m_h = h;
    }
    double x0() const { return m_x0; }
    double y0() const { return m_y0; }
    double cx() const { return m_x0 + m_w / 2; }
    double cy() const { return m_y0 + m_h / 2; }

    void ellipse(double cx, double cy, double rx, double ry, const Colour& c, double rot = 0);
    void ellipseGrad(double cx, double cy, double rx, double ry, const Colour& inner, const Colour& outer);
    void ellipseLine(double cx, double cy, double rx, double ry, double width, const Colour& c, double rot = 0);
    void rect(double cx, double cy, double w, double h, double radius, const Colour& c, double rot = 0);
    void rectVGrad(double cx, double cy, double w, double h, double radius, const Colour& bottom, const Colour& top);
    void rectLine(double cx, double cy, double w, double h, double radius, double width, const Colour& c);
    void poly(const std::vector<double>& pts, const Colour& c);
    void line(double x0, double y0, double x1, double y1, double width, const Colour& c);
    // A smooth stroke through points (joined capsules).
    void stroke(const std::vector<double>& pts, double width, const Colour& c);
    void star(double cx, double cy, double r, double inner, int points, const Colour& c, double rot = 0);
    void heart(double cx, double cy, double size, const Colour& c);
    void eraseEllipse(double cx, double cy, double rx, double ry);
    void eraseRect(double cx, double cy, double w, double h, double radius);
    void text(double x, double y, double size, const Colour& c, const std::string& s, bool bold = true);
    // Text centred on (x, y) at `size`, shrunk until it is no wider than `maxWidth`, with an
    // optional rim of `rimWidth` units in `rim` so that light letters read on any ground.
    // Returns the size used.
    double fittedText(double x, double y, double maxWidth, double size, const Colour& c, const std::string& s,
                      const Colour& rim = Colour{}, double rimWidth = 0, bool bold = true);
    // Any shape given by its distance function in drawing coordinates, inside `box` (used for
    // unions and cut-outs that the basic shapes cannot say, such as hair round a face).
    void area(const Box& box, const Sdf& sdf, const Colour& c);
    void fillAll(const Colour& c);
    void vgradAll(const Colour& bottom, const Colour& top);

private:
    void shape(const Affine& local, const Box& box, const Sdf& sdf, const Paint& paint);

    Canvas& m_canvas;
    Affine m_base;
    double m_x0 = 0, m_y0 = 0, m_w = 0, m_h = 0;
};

}  // namespace assetgen
