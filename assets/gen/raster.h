// A small anti-aliased rasteriser for the placeholder pictures.
//
// Shapes are signed-distance functions in their own local space, placed on the canvas by an affine
// transform; each pixel takes the coverage clamp(0.5 - distance, 0, 1), which gives smooth edges
// for one function evaluation per pixel. Canvas coordinates are design units with y up: the canvas
// knows which unit point its bottom-left corner stands for, so a face part can be drawn at the
// positions where the game places it and still land in its own small picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

// Straight (not premultiplied) colour, components 0..1.
struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a x + c y + tx, y' = b x + d y + ty

    void apply(double x, double y, double& ox, double& oy) const
    {
        ox = a * x + c * y + tx;
        oy = b * x + d * y + ty;
    }
    Affine inverse() const;
    // This transform applied after `inner`.
    Affine after(const Affine& inner) const;
    // How many units one local unit is, on average (for distances).
    double scale() const;

    static Affine translate(double x, double y);
    static Affine rotate(double degrees);  // counter-clockwise, y up
    static Affine scaling(double sx, double sy);
};

enum class Gradient { Solid, Vertical, Horizontal, Radial };

struct Paint {
    bool fill = true;
    Colour colour;          // fill colour (the start colour of a gradient)
    Colour colour2;         // gradient end colour
    Gradient gradient = Gradient::Solid;
    double g0 = 0, g1 = 1;  // gradient span in local units (y, x or radius)
    bool outline = false;
    Colour lineColour;
    double lineWidth = 0;   // in local units
    bool erase = false;     // take alpha away instead of painting
};

struct Box {
    double x0, y0, x1, y1;
};

// Signed distance in local units: negative inside.
using Sdf = std::function<double(double x, double y)>;

class Canvas {
public:
    // A transparent canvas of w x h pixels whose bottom-left corner is unit point (ox, oy).
    Canvas(int w, int h, double ox = 0, double oy = 0);

    int width() const { return m_w; }
    int height() const { return m_h; }
    double originX() const { return m_ox; }
    double originY() const { return m_oy; }

    // Draws a shape given by its distance function, its local bounding box and its transform.
    void drawShape(const Affine& toUnits, const Box& localBox, const Sdf& sdf, const Paint& paint);
    // Draws text centred on unit point (x, y); `size` is the font's pixel size.
    void drawText(double x, double y, double size, const Colour& colour, const std::string& text,
                  bool bold);
    // The advance width of a text at a font pixel size (0 when no font is open).
    static double measureText(double size, const std::string& text, bool bold);
    // Paints another canvas with its bottom-left corner at unit point (x, y), scaled.
    void drawCanvas(const Canvas& other, double x, double y, double sx, double sy);
    // Fills the whole canvas with a colour (over what is there).
    void fill(const Colour& colour);

    // Premultiplied pixel access, row 0 at the top.
    float* at(int x, int y) { return &m_px[(size_t(y) * m_w + x) * 4]; }
    const float* at(int x, int y) const { return &m_px[(size_t(y) * m_w + x) * 4]; }
    // Straight RGBA8, row 0 at the top, as PNG wants it.
    std::vector<uint8_t> toRgba8() const;

    // The font used for text; returns false when no font could be opened (text is then skipped).
    static bool setFontFiles(const std::string& regular, const std::string& bold);

private:
    void blend(int x, int y, const Colour& c, float coverage, bool erase);

    int m_w, m_h;
    double m_ox, m_oy;
    std::vector<float> m_px;
};

// Distance functions of the basic shapes, in local units, centred on the origin.
double sdEllipse(double x, double y, double rx, double ry);
double sdRoundRect(double x, double y, double hw, double hh, double r);
double sdSegment(double x, double y, double ax, double ay, double bx, double by);
double sdPolygon(double x, double y, const std::vector<double>& pts);  // x0 y0 x1 y1 ...

// PNG writing (straight RGBA8 rows, top first); returns false on failure.
bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba);

}  // namespace assetgen
