// The princess's layered parts, drawn in design units at the points where each level places them.
//
// One `Face` per level (kit=spa, bath, makeup, dress) fixes where the eyes, brows, lips and cheeks
// are; every part of that kit (skin, eye whites, irises, lashes, lids, brows, lips, masks, hair,
// jewellery ...) is drawn from it, so the separate pictures stack into one face.
#include <algorithm>
#include <cmath>

#include "looks.h"

namespace assetgen {

namespace {

struct Face {
    double cx, cy, rx, ry;
    double ex[2], ey, ew, eh;
    double browY;
    double lipX, lipY, lipW, lipH;
    double noseY;
    double chX[2], chY;
};

const Face kSpa{372, 600, 165, 215, {281, 470}, 637, 100, 52, 690, 372, 478, 84, 30, 555, {262, 482}, 540};
const Face kBath{378, 688, 100, 124, {334, 422}, 676, 54, 30, 706, 378, 612, 44, 16, 645, {326, 430}, 632};
const Face kMakeup{372, 570, 205, 300, {300, 470}, 612, 118, 62, 738, 370, 376, 112, 48, 478, {250, 498}, 448};
const Face kDress{398, 866, 62, 90, {373, 424}, 884, 35, 19, 906, 396, 817, 33, 14, 848, {372, 424}, 842};

const Face& faceOf(const std::string& kit)
{
    if (kit == "bath") return kBath;
    if (kit == "makeup") return kMakeup;
    if (kit == "dress") return kDress;
    return kSpa;
}

const Colour kSkin = rgb(0xf7d2b6);
const Colour kSkinShade = rgb(0xeab89a);

double unit(const Face& f) { return f.rx / 100.0; }

// A deterministic scatter of points inside the face, away from the eyes and mouth.
std::vector<std::pair<double, double>> scatter(const Face& f, int n, int seed)
{
    std::vector<std::pair<double, double>> out;
    for (int k = 0; out.size() < size_t(n) && k < n * 20; ++k) {
        double u = std::fmod(std::sin((k + seed) * 12.9898) * 43758.5453, 1.0), v = std::fmod(std::sin((k + seed) * 78.233) * 12345.678, 1.0);
        u = std::abs(u) * 2 - 1;
        v = std::abs(v) * 2 - 1;
        double x = f.cx + u * f.rx * 0.8, y = f.cy + v * f.ry * 0.8;
        if (u * u + v * v > 0.8) continue;
        bool nearEye = std::abs(y - f.ey) < f.eh && (std::abs(x - f.ex[0]) < f.ew * 0.7 || std::abs(x - f.ex[1]) < f.ew * 0.7);
        bool nearLips = std::abs(y - f.lipY) < f.lipH && std::abs(x - f.lipX) < f.lipW * 0.7;
        if (!nearEye && !nearLips) out.push_back({x, y});
    }
    return out;
}

void eyeShape(Pen& p, const Face& f, int side, double grow, const Colour& c)
{
    p.ellipse(f.ex[side], f.ey, f.ew / 2 + grow, f.eh / 2 + grow, c);
}

void skin(Pen& p, const Face& f, const std::string& kit, bool holes)
{
    double u = unit(f);
    Colour robe = rgb(kit == "spa" ? 0xffffff : 0xf48fb1);
    if (kit == "dress") {
        // Full figure: legs, torso, arms, neck.
        for (double lx : {378.0, 418.0}) p.rect(lx, 185, 30, 330, 14, kSkin);
        for (double fx : {372.0, 424.0}) p.ellipse(fx, 24, 22, 12, kSkin);
        p.rect(398, 545, 120, 400, 40, kSkin);
        p.stroke({340, 735, 318, 620, 306, 480}, 26, kSkin);
        // The wand hand stays clear of the dress-up level's side panel
        p.stroke({456, 735, 520, 645, 556, 566}, 26, kSkin);
        p.ellipse(304, 468, 16, 18, kSkin);
        p.ellipse(560, 556, 16, 18, kSkin);
        p.rect(398, 770, 34, 50, 12, kSkin);
        p.rect(398, 500, 116, 60, 20, rgb(0xffffff));  // plain underwear band
    } else if (kit == "makeup") {
        p.ellipse(372, 40, 380, 130, robe);
        p.rect(372, 200, 130, 180, 40, kSkin);
        p.ellipse(372, 120, 300, 70, kSkin);
        p.ellipse(372, 40, 390, 110, robe);
    } else {
        double neckTop = f.cy - f.ry * 0.85, shoulder = f.cy - f.ry * 1.45;
        p.rect(f.cx, (neckTop + shoulder) / 2, f.rx * 0.6, neckTop - shoulder + 20, 20 * u, kSkin);
        p.ellipse(f.cx, shoulder - 40 * u, f.rx * 1.9, f.ry * 0.5, kit == "spa" ? robe : kSkin);
        if (kit == "bath") {
            // Sitting in the tub: the body goes under at the water line (the tub's rim is at 410),
            // the arms rest on the rim, foam hides the cut.
            const double water = 402;
            p.rect(f.cx, (shoulder + water) / 2, f.rx * 2.3, shoulder - water + 20 * u, 40 * u, kSkin);
            for (int s : {-1, 1}) {
                p.stroke({f.cx + s * f.rx * 1.55, shoulder - 25 * u, f.cx + s * f.rx * 2.2, water + 40 * u, f.cx + s * f.rx * 2.45, water + 12 * u},
                         32 * u, kSkin);
                p.ellipse(f.cx + s * f.rx * 2.45, water + 10 * u, 20 * u, 14 * u, kSkin);
            }
            for (int k = 0; k < 13; ++k) {
                double x = f.cx - f.rx * 1.9 + k * f.rx * 0.32, y = water - 6 * u + (k % 2) * 8 * u;
                p.ellipse(x, y, 30 * u, 20 * u, rgb(0xffffff, 0.97f));
                p.ellipseLine(x - 8 * u, y + 6 * u, 7 * u, 5 * u, 1.5, rgb(0xb3e5fc));
            }
            for (int k = 0; k < 6; ++k)
                p.ellipse(f.cx - f.rx * 1.5 + k * f.rx * 0.6, water + 14 * u + (k % 2) * 4 * u, 16 * u, 12 * u, rgb(0xffffff));
        } else {
            p.poly({f.cx - f.rx * 0.5, shoulder + 20, f.cx, shoulder - 120 * u, f.cx + f.rx * 0.5, shoulder + 20}, kSkin);
        }
    }
    // Ears, face, nose, mouth.
    p.ellipse(f.cx - f.rx, f.ey - f.eh * 0.4, f.rx * 0.16, f.ry * 0.15, kSkinShade);
    p.ellipse(f.cx + f.rx, f.ey - f.eh * 0.4, f.rx * 0.16, f.ry * 0.15, kSkinShade);
    p.ellipse(f.cx, f.cy, f.rx, f.ry, kSkin);
    if (kit == "spa") {
        // Her hair is wrapped in the towel, which sits high to leave the forehead free: locks
        // tucked under its band fall at the temples to the tops of the ears, so the head reads
        // as hair under a towel and not a bare dome. Their inner edge keeps clear of the
        // forehead pimples.
        const Colour hairC = rgb(0xf9d976), hairShade = darker(hairC, 0.22);
        const std::vector<double> lock = {-60, 805, -175, 805, -182, 760, -178, 710, -168, 668, -158, 650,
                                          -150, 668, -136, 700, -120, 728, -108, 752, -96, 774, -78, 792};
        for (int s : {-1, 1}) {
            std::vector<double> pts;
            for (size_t k = 0; k < lock.size(); k += 2) {
                pts.push_back(f.cx + s * lock[k]);
                pts.push_back(lock[k + 1]);
            }
            p.poly(pts, hairC);
        }
        for (int s : {-1, 1}) p.stroke({f.cx + s * 140, 792, f.cx + s * 160, 735, f.cx + s * 158, 675}, 3 * u, hairShade);
    }
    p.ellipse(f.cx, f.noseY, f.rx * 0.07, f.ry * 0.05, kSkinShade);
    if (kit != "makeup") {
        p.ellipse(f.lipX, f.lipY, f.lipW / 2, f.lipH / 2, rgb(0xe57373));
        p.rect(f.lipX, f.lipY, f.lipW * 0.7, std::max(1.5, f.lipH * 0.1), 1, rgb(0xc62828));
        // Natural brows belong to the face in these levels.
        for (int s = 0; s < 2; ++s)
            p.stroke({f.ex[s] - f.ew * 0.45, f.browY - f.eh * 0.15, f.ex[s], f.browY + f.eh * 0.12, f.ex[s] + f.ew * 0.45, f.browY - f.eh * 0.1},
                     std::max(2.0, f.eh * 0.16), rgb(0x8d6e63));
    }
    if (holes)
        for (int s = 0; s < 2; ++s) p.eraseEllipse(f.ex[s], f.ey, f.ew / 2, f.eh / 2);
}

// How far the locks fall below the face's centre, in face heights (ry).
double hairLength(const std::string& kit, int style)
{
    int length = style % 3;  // 0 a bob to the chin, 1 long, 2 to the shoulders
    double len = length == 0 ? 1.05 : length == 1 ? 2.5 : 1.75;
    if (kit == "dress") len *= 1.25;
    return style % 4 == 3 ? 1.0 : len;  // a pony tail gathers the locks
}

// Hair that frames the face: a back mass (hood and falling locks, cut away where the face is, so
// the layer can lie over the face), buns or a pony tail by style, then a crown whose lower edge is
// a fringe of pointed locks parted to one side, with a shine and a few strands.
void hair(Pen& p, const Face& f, const std::string& kit, int style, const Colour& c)
{
    double u = unit(f), top = f.cy + f.ry;
    Colour shade = darker(c, 0.22), deep = darker(c, 0.4), shine = lighter(c, 0.45);
    int length = style % 3;
    bool curls = style % 2 == 0, buns = style % 4 == 2, tail = style % 4 == 3;
    double len = hairLength(kit, style);
    double bottom = std::max(f.cy - f.ry * len, p.y0() + 6 * u);
    if (kit == "bath") bottom = std::max(bottom, 420.0);  // the locks end in the foam, not under water
    double lockW = f.rx * (length == 0 ? 0.3 : 0.36);

    // Back mass, minus the face.
    const double hx = f.cx, hy = f.cy + f.ry * 0.1, hrx = f.rx * 1.2, hry = f.ry * 1.12;
    const double fx = f.cx, fy = f.cy - f.ry * 0.02, frx = f.rx * 0.97, fry = f.ry * 0.99;
    auto mass = [=](double x, double y) {
        double d = sdEllipse(x - hx, y - hy, hrx, hry);
        for (int s : {-1, 1}) {
            double lx = f.cx + s * f.rx * 0.97, mid = (f.cy + f.ry * 0.3 + bottom) / 2, half = (f.cy + f.ry * 0.3 - bottom) / 2;
            // Locks widen a little towards their ends; curly ones end in three round curls.
            double widen = 1 + 0.25 * std::clamp((mid - y) / std::max(half, 1.0), 0.0, 1.0);
            d = std::min(d, sdRoundRect(x - lx, y - mid, lockW * widen, half, lockW * 0.9));
            if (curls)
                for (int k = -1; k <= 1; ++k)
                    d = std::min(d, sdEllipse(x - (lx + k * lockW * 0.7), y - (bottom + lockW * 0.35), lockW * 0.5, lockW * 0.55));
        }
        if (tail) d = std::min(d, sdEllipse(x - (f.cx + f.rx * 1.35), y - (f.cy - f.ry * 0.15), f.rx * 0.32, f.ry * 0.75));
        return std::max(d, -sdEllipse(x - fx, y - fy, frx, fry));
    };
    Box all{f.cx - f.rx * 2, bottom - lockW * 1.2, f.cx + f.rx * 2, top + f.ry * 0.4};
    p.area(all, mass, shade);
    // Strands down the locks, kept off the face like the mass.
    auto strand = [&](std::vector<double> pts, double width, const Colour& col) {
        double r = width / 2;
        p.area(all, [=](double x, double y) {
            double d = 1e18;
            for (size_t k = 0; k + 3 < pts.size(); k += 2) d = std::min(d, sdSegment(x, y, pts[k], pts[k + 1], pts[k + 2], pts[k + 3]));
            return std::max(d - r, -sdEllipse(x - fx, y - fy, frx + r, fry + r));
        }, col);
    };
    for (int s : {-1, 1})
        for (int k = -1; k <= 1; ++k) {
            double lx = f.cx + s * f.rx * 0.97 + k * lockW * 0.45;
            strand({lx, f.cy + f.ry * 0.2, lx + s * lockW * 0.12, (f.cy + bottom) / 2, lx, bottom + lockW * 0.4}, std::max(1.5, 2.5 * u), deep);
        }
    if (tail) {
        p.rect(f.cx + f.rx * 1.18, f.cy + f.ry * 0.55, f.rx * 0.16, f.rx * 0.3, f.rx * 0.06, rgb(0xec407a), -30);
        p.stroke({f.cx + f.rx * 1.3, f.cy + f.ry * 0.4, f.cx + f.rx * 1.45, f.cy - f.ry * 0.2, f.cx + f.rx * 1.3, f.cy - f.ry * 0.7},
                 std::max(1.5, 2.5 * u), deep);
    }
    if (buns)
        for (int s : {-1, 1}) {
            double bx = f.cx + s * f.rx * 0.78, by = top - f.ry * 0.02, br = f.rx * 0.36;
            p.ellipse(bx, by, br, br, c);
            p.ellipseLine(bx, by, br * 0.6, br * 0.55, std::max(1.5, 3 * u), shade);
            p.ellipse(bx - br * 0.3, by + br * 0.35, br * 0.25, br * 0.16, shine, -30);
        }

    // Crown and fringe: the head's top down to the hairline, whose edge is a row of pointed locks
    // sweeping away from a parting left of the middle. Middle locks stop above the brows.
    double ecx = f.cx, ecy = f.cy + f.ry * 0.02, erx = f.rx * 1.08, ery = f.ry * 1.1;
    double hairY = f.browY + f.eh * 0.75;
    double a0 = std::asin(std::clamp((hairY - ecy) / ery, -0.95, 0.95));
    std::vector<double> pts;
    for (int k = 0; k <= 24; ++k) {
        double ang = a0 + (M_PI - 2 * a0) * k / 24.0;
        pts.push_back(ecx + erx * std::cos(ang));
        pts.push_back(ecy + ery * std::sin(ang));
    }
    double xl = ecx - erx * std::cos(a0), xr = ecx + erx * std::cos(a0), parting = f.cx - f.rx * 0.3;
    const int n = 8;
    for (int k = 0; k < n; ++k) {
        double x0 = xl + (xr - xl) * k / n, x1 = xl + (xr - xl) * (k + 1) / n, xm = (x0 + x1) / 2;
        double side = std::abs(xm - f.cx) / f.rx;  // 0 in the middle, about 1 at the sides
        double tip = f.eh * (side > 0.7 ? 0.9 + 0.9 * (side - 0.7) : 0.42) * (k % 2 ? 0.8 : 1.0);
        double sweep = (xm < parting ? -1 : 1) * (x1 - x0) * 0.35;
        pts.push_back(xm + sweep);
        pts.push_back(hairY - tip);
        if (k + 1 < n) {
            pts.push_back(x1 + sweep * 0.3);
            pts.push_back(hairY + f.eh * 0.18);
        }
    }
    p.poly(pts, c);
    // The parting, a shine across the crown, strands towards the fringe.
    p.stroke({parting, top + f.ry * 0.05, parting - f.rx * 0.05, hairY + f.eh * 0.6}, std::max(1.5, 2.5 * u), shade);
    std::vector<double> arc;
    for (int k = 0; k <= 10; ++k) {
        double ang = M_PI * (0.3 + 0.4 * k / 10.0);
        arc.push_back(ecx + erx * 0.72 * std::cos(ang));
        arc.push_back(ecy + ery * 0.78 * std::sin(ang));
    }
    p.stroke(arc, std::max(3.0, 7 * u), withAlpha(shine, 0.8f));
    for (int k = 1; k < n; k += 2) {
        double xm = xl + (xr - xl) * (k + 0.5) / n;
        p.stroke({xm, top - f.ry * 0.12, xm + (xm < parting ? -1 : 1) * f.rx * 0.06, hairY + f.eh * 0.1}, std::max(1.2, 2 * u),
                 withAlpha(shade, 0.8f));
    }
}

}  // namespace

double dressHairBottom(int style)
{
    return kDress.cy - kDress.ry * std::max(1.0, hairLength("dress", style));
}

void drawHairRound(Pen& p, double cx, double cy, double rx, double ry, double browY, double eyeH, int style,
                   const Colour& c)
{
    const double ey = browY - eyeH;
    const Face head{cx, cy, rx, ry, {cx - rx * 0.4, cx + rx * 0.4}, ey, rx * 0.4, eyeH, browY,
                    cx, cy - ry * 0.5, rx * 0.44, ry * 0.2, cy - ry * 0.2, {cx - rx * 0.55, cx + rx * 0.55}, cy - ry * 0.35};
    hair(p, head, "round", style, c);
}

void addPeopleLooks(std::map<std::string, LookFn>& m)
{
    m["face"] = [](Pen& p, const LookArgs& a) {
        std::string kit = a.str("kit", "spa"), part = a.str("part");
        const Face& f = faceOf(kit);
        double u = unit(f);
        Colour c = a.colour("c", rgb(0x5d4037));
        if (part == "body") {
            skin(p, f, kit, a.str("holes", kit == "makeup" ? "0" : "1") == "1");
        } else if (part == "whites") {
            for (int s = 0; s < 2; ++s) eyeShape(p, f, s, 0, rgb(0xffffff));
        } else if (part == "iris") {
            for (int s = 0; s < 2; ++s) {
                double r = f.eh * 0.46;
                p.ellipse(f.ex[s], f.ey, r, r, c);
                p.ellipse(f.ex[s], f.ey, r * 0.5, r * 0.5, rgb(0x1a1a1a));
                p.ellipse(f.ex[s] - r * 0.35, f.ey + r * 0.35, r * 0.22, r * 0.22, rgb(0xffffff));
            }
        } else if (part == "lashes" || part == "liner") {
            double thick = a.num("thick", part == "liner" ? 0.14 : 0.08) * f.eh;
            for (int s = 0; s < 2; ++s) {
                double x = f.ex[s], w = f.ew / 2, h = f.eh / 2, dir = s == 0 ? -1 : 1;
                std::vector<double> arc;
                for (int k = 0; k <= 12; ++k) {
                    double t = -1 + k / 6.0;
                    arc.push_back(x + t * w);
                    arc.push_back(f.ey + h * std::sqrt(std::max(0.0, 1 - t * t)));
                }
                p.stroke(arc, thick, c);
                if (part == "liner" && a.str("wing", "1") == "1") p.line(x + dir * w, f.ey, x + dir * (w + f.ew * 0.18), f.ey + h * 0.7, thick, c);
                if (part == "lashes")
                    for (int k = 0; k < 5; ++k) {
                        double t = -0.8 + k * 0.4, bx = x + t * w, by = f.ey + h * std::sqrt(1 - t * t);
                        p.line(bx, by, bx + t * w * 0.25, by + h * 0.45, std::max(1.5, thick * 0.6), c);
                    }
            }
        } else if (part == "lids") {
            for (int s = 0; s < 2; ++s) {
                eyeShape(p, f, s, 2 * u + 1, kSkin);
                p.stroke({f.ex[s] - f.ew / 2, f.ey, f.ex[s], f.ey - f.eh * 0.2, f.ex[s] + f.ew / 2, f.ey}, std::max(2.0, f.eh * 0.1), rgb(0x3e2723));
            }
        } else if (part == "brows") {
            double thick = a.num("thick", 0.2) * f.eh;
            for (int s = 0; s < 2; ++s) {
                double dir = s == 0 ? -1 : 1, x = f.ex[s];
                p.stroke({x - dir * f.ew * 0.45, f.browY - f.eh * 0.1, x - dir * f.ew * 0.05, f.browY + f.eh * 0.16, x + dir * f.ew * 0.5, f.browY - f.eh * 0.08},
                         thick, c);
            }
        } else if (part == "lips") {
            double w = f.lipW / 2, h = f.lipH / 2;
            p.ellipse(f.lipX, f.lipY - h * 0.25, w, h * 0.75, c);
            p.ellipse(f.lipX - w * 0.4, f.lipY + h * 0.25, w * 0.58, h * 0.62, c);
            p.ellipse(f.lipX + w * 0.4, f.lipY + h * 0.25, w * 0.58, h * 0.62, c);
            p.rect(f.lipX, f.lipY, w * 1.6, std::max(1.5, h * 0.12), 1, darker(c, 0.35));
            p.ellipse(f.lipX - w * 0.3, f.lipY - h * 0.35, w * 0.2, h * 0.14, lighter(c, 0.5));
            if (a.str("tattoo") == "1") p.star(f.lipX + w * 0.45, f.lipY - h * 0.2, h * 0.5, h * 0.2, 5, rgb(0xffffff, 0.9f));
        } else if (part == "cheeks") {
            // The glow fades out before the picture's edges and before the other cheek's, so the
            // revealed blush has no straight cut on her face
            for (int s = 0; s < 2; ++s) p.ellipseGrad(f.chX[s], f.chY, 48 * u, 39 * u, withAlpha(c, float(a.num("alpha", 0.8))), withAlpha(c, 0));
        } else if (part == "lidbase" || part == "shadow") {
            // Upper lids from the lash line up to under the brow.
            Colour col = part == "lidbase" ? kSkin : withAlpha(c, 0.85f);
            // Low enough that the arc stays under the top of the picture
            for (int s = 0; s < 2; ++s) p.ellipse(f.ex[s], f.ey + f.eh * 0.9, f.ew * 0.62, f.eh * 0.82, col);
        } else if (part == "tattooeye") {
            for (int s = 0; s < 2; ++s) {
                double dir = s == 0 ? -1 : 1, x = f.ex[s] + dir * f.ew * 0.62, y = f.ey + f.eh * 0.2;
                if (a.i() % 2) p.star(x, y, f.eh * 0.35, f.eh * 0.14, 5, c);
                else p.heart(x, y, f.eh * 0.55, c);
                p.ellipse(x + dir * f.eh * 0.3, y + f.eh * 0.45, f.eh * 0.08, f.eh * 0.08, c);
            }
        } else if (part == "tattoocheek") {
            for (int s = 0; s < 2; ++s) {
                if (a.i() % 3 == 0) p.star(f.chX[s], f.chY, 22 * u, 9 * u, 5, c);
                else if (a.i() % 3 == 1) p.heart(f.chX[s], f.chY, 34 * u, c);
                else for (int k = 0; k < 3; ++k) p.ellipse(f.chX[s] + (k - 1) * 14 * u, f.chY + (k % 2) * 10 * u, 6 * u, 6 * u, c);
            }
        } else if (part == "falselash") {
            int kind = int(a.num("kind", 5));
            double len = (kind == 5 ? 0.5 : kind == 6 ? 0.75 : 1.0) * f.eh;
            for (int s = 0; s < 2; ++s) {
                double x = f.ex[s], w = f.ew / 2, h = f.eh / 2;
                for (int k = 0; k < 9; ++k) {
                    double t = -0.9 + k * 0.225, bx = x + t * w, by = f.ey + h * std::sqrt(1 - t * t);
                    p.line(bx, by, bx + t * w * 0.35, by + len * (0.7 + 0.3 * (1 - t * t)), std::max(1.5, f.eh * 0.06), c);
                }
                std::vector<double> arc;
                for (int k = 0; k <= 12; ++k) {
                    double t = -1 + k / 6.0;
                    arc.push_back(x + t * w);
                    arc.push_back(f.ey + h * std::sqrt(std::max(0.0, 1 - t * t)));
                }
                p.stroke(arc, f.eh * 0.12, c);
            }
        } else if (part == "earrings") {
            for (int s = 0; s < 2; ++s) {
                double x = f.cx + (s ? 1 : -1) * f.rx * 1.0, y = f.ey - f.eh * 1.8;
                p.line(x, y + 20 * u, x, y + 5 * u, 3 * u, c);
                if (a.i() % 2) p.ellipse(x, y - 6 * u, 14 * u, 18 * u, c);
                else p.star(x, y - 6 * u, 15 * u, 7 * u, 5, c);
                p.ellipse(x, y - 6 * u, 6 * u, 6 * u, rgb(0xffffff, 0.8f));
            }
        } else if (part == "necklace") {
            double y = kit == "dress" ? 752 : 175, r = kit == "dress" ? 20 : 80;
            std::vector<double> arc;
            for (int k = 0; k <= 16; ++k) {
                double t = -1 + k / 8.0;
                arc.push_back(f.cx + t * r);
                arc.push_back(y - r * 0.5 * std::sqrt(std::max(0.0, 1 - t * t)) + r * 0.3);
            }
            p.stroke(arc, std::max(2.0, r * 0.08), c);
            if (a.i() % 2) p.heart(f.cx, y - r * 0.35, r * 0.45, lighter(c, 0.2));
            else p.star(f.cx, y - r * 0.3, r * 0.3, r * 0.13, 5, lighter(c, 0.2));
        } else if (part == "hairband") {
            double top = f.cy + f.ry;
            std::vector<double> arc;
            for (int k = 0; k <= 16; ++k) {
                double t = -1 + k / 8.0;
                arc.push_back(f.cx + t * f.rx * 0.95);
                arc.push_back(top - f.ry * 0.2 + f.ry * 0.22 * std::sqrt(std::max(0.0, 1 - t * t)));
            }
            p.stroke(arc, 14 * u, c);
            if (a.i() % 2) p.heart(f.cx - f.rx * 0.5, top - f.ry * 0.02, 36 * u, lighter(c, 0.3));
            else p.star(f.cx - f.rx * 0.5, top, 22 * u, 9 * u, 5, lighter(c, 0.3));
        } else if (part == "hair") {
            hair(p, f, kit, a.i() ? a.i() : int(a.num("style", 10)), a.colour("c", rgb(0xf9d976)));
        } else if (part == "conditioner") {
            hair(p, f, kit, 10, rgb(0xfffde7, 0.9f));
        } else if (part == "spots") {
            for (auto [x, y] : scatter(f, 14, 3)) p.ellipse(x, y, 9 * u, 7 * u, rgb(0xa1887f, 0.75f));
        } else if (part == "dirt") {
            for (auto [x, y] : scatter(f, 9, 11)) p.ellipse(x, y, 24 * u, 16 * u, rgb(0x8d6e63, 0.45f), x);
        } else if (part == "dots") {
            for (auto [x, y] : scatter(f, 30, 29)) p.ellipse(x, y, 3 * u, 3 * u, rgb(0x4e342e, 0.9f));
        } else if (part == "darkcircle") {
            int s = a.str("side") == "R" ? 1 : 0;
            p.ellipse(f.ex[s], f.ey - f.eh * 0.62, f.ew * 0.42, f.eh * 0.28, rgb(0x7e57c2, 0.55f));
        } else if (part == "towelhead") {
            // A towel wrapped round the head: a rolled band over the forehead, a dome over the
            // crown and a twisted knot on top, with folds.
            // band=, crown= and knot= raise the band above the brows, the dome's top and the knot
            // above the head (a level whose forehead must show wears it higher).
            Colour t = a.colour("c", rgb(0xf48fb1));
            double top = f.cy + f.ry, bandY = f.browY + f.eh * a.num("band", 1.3), bandH = f.eh * 0.9;
            double domeRy = top + f.ry * a.num("crown", 0.12) - bandY;
            // The dome's lower edge hides under the band, above the brows.
            p.ellipse(f.cx, bandY + domeRy * 0.35, f.rx * 1.1, domeRy * 0.72, t);
            p.ellipse(f.cx - f.rx * 0.3, bandY + domeRy * 0.6, f.rx * 0.5, domeRy * 0.25, lighter(t, 0.15), 15);
            for (int k = 0; k < 3; ++k)
                p.stroke({f.cx - f.rx * (0.8 - k * 0.5), bandY + bandH * 0.4, f.cx - f.rx * (0.5 - k * 0.5), bandY + domeRy * 0.8}, std::max(2.0, 4 * u),
                         darker(t, 0.12));
            p.rect(f.cx, bandY, f.rx * 2.16, bandH, bandH * 0.5, darker(t, 0.08), -3);
            p.rect(f.cx, bandY + bandH * 0.15, f.rx * 2.0, bandH * 0.25, bandH * 0.12, lighter(t, 0.25), -3);
            double kx = f.cx + f.rx * 0.5, ky = top + f.ry * a.num("knot", 0.08);
            p.ellipse(kx, ky, f.rx * 0.42, f.ry * 0.2, darker(t, 0.05), -25);
            p.ellipse(kx + f.rx * 0.12, ky + f.ry * 0.03, f.rx * 0.22, f.ry * 0.1, lighter(t, 0.2), -25);
            p.stroke({kx - f.rx * 0.3, ky - f.ry * 0.05, kx + f.rx * 0.3, ky + f.ry * 0.08}, std::max(2.0, 3 * u), darker(t, 0.2));
        } else if (part == "indicate") {
            for (int s = 0; s < 2; ++s) {
                p.ellipseLine(f.ex[s], f.ey + f.eh * 0.3, f.ew * 0.7, f.eh * 0.9, 6, rgb(0xffffff, 0.9f));
                p.ellipseLine(f.ex[s], f.ey + f.eh * 0.3, f.ew * 0.7 + 6, f.eh * 0.9 + 6, 3, rgb(0xec407a, 0.9f));
            }
        } else if (part == "mask") {
            Colour mc = a.colour("c", rgb(0x4fc3f7));
            p.ellipse(f.cx, f.cy, f.rx * 0.98, f.ry * 0.98, mc);
            for (int s = 0; s < 2; ++s) p.eraseEllipse(f.ex[s], f.ey, f.ew * 0.62, f.eh * 0.75);
            if (a.str("mouth", "1") == "1") p.eraseEllipse(f.lipX, f.lipY, f.lipW * 0.62, f.lipH * 0.9);
        }
        drawLabel(p, a);
    };
    // The home screen's princess, whole figure in the picture's own space.
    m["princess"] = [](Pen& p, const LookArgs& a) {
        double w = p.width(), h = p.height(), x = p.cx(), y0 = p.y0();
        Colour dress = a.colour("c", rgb(0xec407a)), hairC = rgb(0xf9d976);
        double hy = y0 + h * 0.8, hr = w * 0.2;
        p.poly({x - w * 0.45, y0 + h * 0.02, x + w * 0.45, y0 + h * 0.02, x + w * 0.14, y0 + h * 0.6, x - w * 0.14, y0 + h * 0.6}, dress);
        p.rect(x, y0 + h * 0.58, w * 0.3, h * 0.1, 10, lighter(dress, 0.3));
        p.stroke({x - w * 0.15, y0 + h * 0.62, x - w * 0.3, y0 + h * 0.45}, w * 0.07, kSkin);
        p.stroke({x + w * 0.15, y0 + h * 0.62, x + w * 0.3, y0 + h * 0.45}, w * 0.07, kSkin);
        p.rect(x, y0 + h * 0.66, w * 0.08, h * 0.06, 4, kSkin);
        p.ellipse(x, hy, hr, hr * 1.15, kSkin);
        // Long curly hair round the face, and a small crown on top.
        drawHairRound(p, x, hy, hr, hr * 1.15, hy + hr * 0.35, hr * 0.28, 4, hairC);
        double cy = hy + hr * 1.2;
        p.poly({x - hr * 0.4, cy - hr * 0.1, x - hr * 0.45, cy + hr * 0.3, x - hr * 0.2, cy + hr * 0.1, x, cy + hr * 0.38, x + hr * 0.2,
                cy + hr * 0.1, x + hr * 0.45, cy + hr * 0.3, x + hr * 0.4, cy - hr * 0.1},
               rgb(0xffc107));
        p.ellipse(x, cy + hr * 0.05, hr * 0.07, hr * 0.07, rgb(0xe91e63));
        for (int s : {-1, 1}) {
            double ex = x + s * hr * 0.4, ey = hy + hr * 0.05;
            if (a.str("closed") == "1") {
                p.stroke({ex - hr * 0.2, ey, ex, ey - hr * 0.08, ex + hr * 0.2, ey}, 4, rgb(0x3e2723));
            } else {
                p.ellipse(ex, ey, hr * 0.2, hr * 0.14, rgb(0xffffff));
                p.ellipse(ex, ey, hr * 0.11, hr * 0.11, rgb(0x1e88e5));
                p.ellipse(ex, ey, hr * 0.05, hr * 0.05, rgb(0x1a1a1a));
            }
            p.ellipse(x + s * hr * 0.55, hy - hr * 0.4, hr * 0.16, hr * 0.1, rgb(0xf48fb1, 0.6f));
        }
        p.ellipse(x, hy - hr * 0.55, hr * 0.22, hr * 0.1, rgb(0xe57373));
    };
}

}  // namespace assetgen
