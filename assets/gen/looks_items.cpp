// Tools, props and scenery: each drawn centred in its own picture, sized by the manifest.
#include <algorithm>
#include <cmath>

#include "looks.h"

namespace assetgen {

// Registers each item under its manifest name. The looks share one method: read the Pen's size,
// place shapes as fractions of it with y growing upward from `y0`, and paint from back to front,
// so the order of calls decides what covers what. Many positions are values that a line can
// override, because the picture has to match the point where an item is held or used. Optional
// parts are switched on by comparing a value with "1".
void addItemLooks(std::map<std::string, LookFn>& m)
{
    // Reads `c` with a default for each look. The lambdas below capture it by value because they
    // stay in the map after this function has returned; a capture by reference would then point at
    // a dead local.
    auto C = [](const LookArgs& a, int fallback) { return a.colour("c", rgb(fallback)); };
    m["bottle"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0x4fc3f7);
        double w = p.width(), h = p.height(), x = p.cx(), y0 = p.y0();
        p.rect(x, y0 + h * 0.38, w * 0.86, h * 0.72, w * 0.3, c);
        p.rect(x, y0 + h * 0.38, w * 0.5, h * 0.3, w * 0.1, rgb(0xffffff, 0.85f));
        // The neck is derived from the body colour and the cap stays white, so a family of bottles
        // differs by `c` alone. The cap reaches from 0.87 to 0.99 and covers the top of the neck,
        // which ends at 0.89.
        p.rect(x, y0 + h * 0.82, w * 0.4, h * 0.14, w * 0.08, darker(c, 0.3));
        p.rect(x, y0 + h * 0.93, w * 0.22, h * 0.12, w * 0.05, rgb(0xffffff));
        p.ellipse(x - w * 0.22, y0 + h * 0.55, w * 0.06, h * 0.14, rgb(0xffffff, 0.5f));
        drawLabel(p, a);
    };
    m["jar"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0x42a5f5);
        double w = p.width(), h = p.height(), x = p.cx(), y0 = p.y0();
        p.rect(x, y0 + h * 0.4, w * 0.9, h * 0.66, w * 0.18, rgb(0xeceff1));
        p.rect(x, y0 + h * 0.46, w * 0.8, h * 0.4, w * 0.12, c);
        // The lid spans 0.71 to 0.93 and so overlaps the glass, which ends at 0.73. It has to be
        // drawn after the glass to hide that edge.
        p.rect(x, y0 + h * 0.82, w * 0.96, h * 0.22, w * 0.1, darker(c, 0.25));
        drawLabel(p, a);
    };
    // A brush or stick lying diagonally: by default the handle at the bottom right and the tip at
    // the top left. `tipx`,`tipy` and `hx`,`hy` move the tip and the handle's end (fractions of the
    // picture) to where the game works with it and holds it; `tipr` sizes the tip; `kind=loop`
    // ends it in a small metal loop instead of bristles.
    m["brush"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0x42a5f5), h2 = a.colour("c2", rgb(0xffffff));
        double w = p.width(), h = p.height(), x0 = p.x0(), y0 = p.y0(), s = std::min(w, h);
        double tx = x0 + w * a.num("tipx", 0.25), ty = y0 + h * a.num("tipy", 0.82);
        double bx = x0 + w * a.num("hx", 0.78), by = y0 + h * a.num("hy", 0.1);
        // `tipr` is a fraction of the shorter side, unlike the positions, which use width and
        // height separately, so the tip keeps its shape in an oblong picture.
        double r = s * a.num("tipr", 0.2);
        // The angle from the handle's end to the tip, in degrees because that is what `ellipse`
        // takes. With the defaults in a square picture the direction is (-0.53, 0.72), which gives
        // about 126 degrees. The bristles below are 1.3 times longer along that axis, so they
        // follow the handle wherever the tip is moved.
        double turn = std::atan2(ty - by, tx - bx) * 180 / M_PI;
        if (a.str("kind") == "loop") {
            p.line(bx, by, tx, ty, s * 0.1, darker(c, 0.1));
            // The grip covers the half of the stick nearest the hand, up to the midpoint. It is
            // wider than the stick and drawn over it.
            p.line(bx, by, (bx + tx) / 2, (by + ty) / 2, s * 0.18, h2);
            // The lower limit of 2 keeps the wire visible when the picture, and with it `r`, is
            // small.
            p.ellipseLine(tx, ty, r * 0.5, r * 0.5, std::max(2.0, r * 0.22), darker(c, 0.35));
        } else {
            p.line(bx, by, tx, ty, s * 0.16, rgb(0xa1887f));
            p.line(bx, by, (bx + tx) / 2, (by + ty) / 2, s * 0.2, h2);
            p.ellipse(tx, ty, r * 1.3, r, c, turn);
        }
        drawLabel(p, a);
    };
    m["towel"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0xf48fb1);
        double w = p.width(), h = p.height();
        // `tx`,`ty`,`tw`,`th` (fractions) put the cloth where the game rubs with it.
        double cw = w * a.num("tw", 0.94), ch = h * a.num("th", 0.8);
        double x = p.x0() + w * a.num("tx", 0.5), y = p.y0() + h * a.num("ty", 0.5);
        p.rect(x, y, cw, ch, std::min(cw, ch) * 0.19, c);
        // The stripes lie at -0.25, 0 and +0.25 of the cloth's height.
        for (int k = 0; k < 3; ++k) p.rect(x, y + ch * (-0.25 + 0.25 * k), cw * 0.85, ch * 0.06, 2, lighter(c, 0.4));
        p.rect(x - cw * 0.4, y, cw * 0.085, ch, 3, darker(c, 0.15));
        drawLabel(p, a);
    };
    m["flower"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0x42a5f5);
        double r = std::min(p.width(), p.height()) / 2;
        // The pad goes first so that the petals cover it, and it is shifted down so that part of
        // it still shows below them.
        if (a.str("pad") == "1") p.ellipse(p.cx(), p.cy() - r * 0.3, r * 1.0, r * 0.55, rgb(0x66bb6a));
        for (int k = 0; k < 6; ++k) {
            double ang = k * M_PI / 3;
            // The petal's place uses radians while its turn is in degrees; `k * 60` is the same
            // angle as `ang`, so each petal's long side points outward. Petals reach 0.45 + 0.42 =
            // 0.87 of the radius.
            p.ellipse(p.cx() + std::cos(ang) * r * 0.45, p.cy() + std::sin(ang) * r * 0.45, r * 0.42, r * 0.28, c, k * 60);
        }
        p.ellipse(p.cx(), p.cy(), r * 0.26, r * 0.26, rgb(0xffee58));
        drawLabel(p, a);
    };
    m["candle"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0x66bb6a);
        double w = p.width(), h = p.height(), x = p.cx(), y0 = p.y0();
        p.rect(x, y0 + h * 0.06, w * 0.98, h * 0.1, w * 0.2, rgb(0xffd54f));
        p.rect(x, y0 + h * 0.5, w * 0.62, h * 0.88, w * 0.12, c);
        p.rect(x - w * 0.12, y0 + h * 0.5, w * 0.1, h * 0.8, w * 0.05, lighter(c, 0.4));
        // The lighter ellipse lies around the body's upper end at 0.94 and has half the body's
        // width, 0.31 against 0.62, so it reads as the candle's top surface.
        p.ellipse(x, y0 + h * 0.93, w * 0.31, h * 0.03, lighter(c, 0.3));
        p.line(x, y0 + h * 0.93, x, y0 + h, 3, rgb(0x3e2723));
        // A small still flame, used with `icon=1`. The separate `flame` look draws one that
        // changes with the family index.
        if (a.str("icon") == "1") p.ellipse(x, y0 + h * 0.97, w * 0.12, h * 0.05, rgb(0xffa000));
    };
    m["flame"] = [](Pen& p, const LookArgs& a) {
        double w = p.width(), h = p.height(), x = p.cx(), y0 = p.y0();
        // The index i serves as the frame number: it moves the tip sideways by up to 0.08 of the
        // width and sets the height between 0.8 and 1.0, so the tip does not leave the picture at
        // the top. For i = 1 that is about 0.077 to the right and a height of 0.986. The two rates
        // differ so that sway and height do not move in step.
        double wob = std::sin(a.i() * 1.3) * w * 0.08, tall = 0.9 + 0.1 * std::sin(a.i() * 2.1);
        // The faint halo is painted before the body so that the orange stays at full strength over
        // it.
        p.ellipse(x, y0 + h * 0.45, w * 0.5, h * 0.45, rgb(0xffe082, 0.35f));
        p.poly({x - w * 0.32, y0 + h * 0.3, x + wob, y0 + h * tall, x + w * 0.32, y0 + h * 0.3}, rgb(0xff9800));
        // The round base is centred on the triangle's lower edge and has the same half-width,
        // 0.32, which hides the straight edge and the corners.
        p.ellipse(x, y0 + h * 0.3, w * 0.32, h * 0.22, rgb(0xff9800));
        p.ellipse(x + wob * 0.5, y0 + h * 0.33, w * 0.16, h * 0.16, rgb(0xfff59d));
    };
    // A single stray hair: a thin dark curve tapering to its tip.
    m["strand"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0x4e342e);
        double w = p.width(), h = p.height(), x0 = p.x0(), y0 = p.y0();
        p.stroke({x0 + w * 0.5, y0 + h * 0.06, x0 + w * 0.62, y0 + h * 0.4, x0 + w * 0.55, y0 + h * 0.7}, std::max(2.0, w * 0.22), c);
        // The second stroke starts exactly where the first one ends, at (0.55, 0.7), and is
        // thinner; the step from 0.22 to 0.14 of the width gives the taper. Both have a minimum
        // thickness so that a narrow picture still shows the hair.
        p.stroke({x0 + w * 0.55, y0 + h * 0.7, x0 + w * 0.38, y0 + h * 0.94}, std::max(1.5, w * 0.14), c);
        p.ellipse(x0 + w * 0.5, y0 + h * 0.08, w * 0.16, w * 0.16, darker(c, 0.2));
    };
    m["leaf"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0x7cb342);
        p.ellipse(p.cx(), p.cy(), p.width() / 2 - 2, p.height() / 2 - 2, c, a.num("rot", 0));
        p.line(p.x0() + 4, p.cy(), p.x0() + p.width() - 6, p.cy(), 2.5, darker(c, 0.3));
    };
    m["foam"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0xffffff);
        double w = p.width(), h = p.height();
        p.ellipse(p.cx() - w * 0.2, p.cy() - h * 0.05, w * 0.28, h * 0.3, c);
        p.ellipse(p.cx() + w * 0.18, p.cy() - h * 0.08, w * 0.3, h * 0.32, c);
        p.ellipse(p.cx(), p.cy() + h * 0.14, w * 0.3, h * 0.32, c);
        p.ellipse(p.cx() - w * 0.08, p.cy() + h * 0.2, w * 0.1, h * 0.1, rgb(0xffffff));
    };
    m["bubble"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0xb3e5fc);
        double r = std::min(p.width(), p.height()) / 2 - 1;
        // The body is translucent so that what lies behind the bubble shows through. The rim is
        // nearly opaque and carries the outline.
        p.ellipse(p.cx(), p.cy(), r, r, withAlpha(c, 0.45f));
        p.ellipseLine(p.cx(), p.cy(), r - 2, r - 2, 3, withAlpha(lighter(c, 0.5), 0.9f));
        p.ellipse(p.cx() - r * 0.35, p.cy() + r * 0.35, r * 0.2, r * 0.14, rgb(0xffffff), -40);
    };
    m["drop"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0x4fc3f7);
        double w = p.width(), h = p.height(), x = p.cx(), y0 = p.y0();
        p.ellipse(x, y0 + h * 0.35, w * 0.42, h * 0.33, c);
        // The triangle's base is at 0.45 of the height, inside the round part. The ellipse is
        // about 0.40 of the width to each side there and the base reaches 0.38, so its corners
        // stay hidden and the two shapes join smoothly.
        p.poly({x - w * 0.38, y0 + h * 0.45, x, y0 + h * 0.98, x + w * 0.38, y0 + h * 0.45}, c);
        p.ellipse(x - w * 0.14, y0 + h * 0.38, w * 0.1, h * 0.12, rgb(0xffffff, 0.8f));
    };
    m["hand"] = [C](Pen& p, const LookArgs& a) {
        Colour skin = rgb(0xf7cbb0), c = C(a, 0xffffff);
        double w = p.width(), h = p.height(), x = p.cx(), y = p.cy();
        p.ellipse(x, y - h * 0.1, w * 0.32, h * 0.28, skin);
        // Four fingers in steps of 0.145 with a width of 0.12, which leaves a narrow gap of 0.025
        // between them. Their lower ends overlap the palm.
        for (int k = 0; k < 4; ++k) p.rect(x - w * 0.22 + k * w * 0.145, y + h * 0.22, w * 0.12, h * 0.34, w * 0.06, skin);
        p.rect(x - w * 0.36, y - h * 0.02, w * 0.3, h * 0.12, w * 0.06, skin, 35);
        // The sponge lies over the palm, so it must come after the skin. `c` colours the sponge
        // and has no effect on the hand.
        if (a.str("sponge") == "1") p.rect(x, y - h * 0.05, w * 0.5, h * 0.3, w * 0.08, c);
        drawLabel(p, a);
    };
    // A hand rubbing palm down, seen from above, reaching in from the top right: palm and fingers lie
    // along the bottom of the picture, where the game rubs (`palmx`, `palmy`: the palm's centre).
    m["rubhand"] = [](Pen& p, const LookArgs& a) {
        Colour skin = rgb(0xf7cbb0), line = rgb(0xd7a58a);
        double w = p.width(), h = p.height(), x0 = p.x0(), y0 = p.y0();
        // The palm's centre is the anchor: wrist, fingers, thumb and foam are offsets from it and
        // move along with `palmx` and `palmy`. The far end of the sleeve stays fixed at (0.9,
        // 0.5), so the arm stretches or turns to meet the palm.
        double px = x0 + w * a.num("palmx", 0.4), py = y0 + h * a.num("palmy", 0.14);
        p.line(px + w * 0.12, py + h * 0.04, x0 + w * 0.9, y0 + h * 0.5, w * 0.2, rgb(0x4fc3f7));
        p.line(px + w * 0.1, py + h * 0.03, px + w * 0.3, py + h * 0.16, w * 0.19, skin);
        for (int k = 0; k < 4; ++k) {
            double fy = py - h * 0.045 + k * h * 0.03;
            // Each finger is drawn twice, first wider in the line colour and then narrower in
            // skin, which leaves a thin outline between neighbours. Both start inside the palm,
            // which is painted afterwards and covers their roots.
            p.line(px - w * 0.05, fy, px - w * 0.27, fy - h * 0.015 + k * h * 0.008, w * 0.065, line);
            p.line(px - w * 0.05, fy, px - w * 0.265, fy - h * 0.015 + k * h * 0.008, w * 0.05, skin);
        }
        p.ellipse(px, py, w * 0.23, h * 0.085, skin, 8);
        p.line(px + w * 0.02, py + h * 0.06, px - w * 0.14, py + h * 0.1, w * 0.06, skin);
        for (int k = 0; k < 5; ++k)
            p.ellipse(px - w * 0.28 + k * w * 0.13, py - h * 0.075 + (k % 2) * h * 0.02, w * 0.04, w * 0.035,
                      rgb(0xffffff, 0.9f));
    };
    // A hand pointing to the left, fingertip at the middle of the left edge.
    m["pointer"] = [](Pen& p, const LookArgs&) {
        Colour skin = rgb(0xffe0c8), ink = rgb(0x8d6e63);
        double w = p.width(), h = p.height(), x0 = p.x0(), y = p.cy();
        // Shapes come in pairs, an ink shape and a slightly smaller skin shape on top. The
        // finger's pair follows the palm's so that its outline also shows across the palm; drawing
        // all the ink first would lose that line.
        p.rect(x0 + w * 0.66, y - h * 0.05, w * 0.5, h * 0.5, w * 0.14, ink);
        p.rect(x0 + w * 0.66, y - h * 0.05, w * 0.46, h * 0.46, w * 0.12, skin);
        // The finger is centred at 0.3 with a width of 0.56, so its tip is at 0.02 of the width,
        // next to the left edge.
        p.rect(x0 + w * 0.3, y + h * 0.08, w * 0.56, h * 0.14, h * 0.07, ink);
        p.rect(x0 + w * 0.3, y + h * 0.08, w * 0.53, h * 0.11, h * 0.055, skin);
        p.rect(x0 + w * 0.92, y - h * 0.05, w * 0.14, h * 0.5, 4, rgb(0x42a5f5));
    };
    // A hand shower: the grip runs up from the bottom (where both levels hold it) to the head at the
    // top left, whose holed face looks down and to the left: the spray leaves just above the
    // picture and falls to the left of it, where the game wets the princess.
    m["shower"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0xb0bec5);
        double w = p.width(), h = p.height(), x0 = p.x0(), y0 = p.y0();
        // The centre of the face with the holes. The neck, the back of the head and the holes are
        // all placed relative to it, so the head can be moved by changing these two values.
        double hx = x0 + w * 0.45, hy = y0 + h * 0.8;
        p.line(x0 + w * 0.74, y0 + h * 0.04, hx + w * 0.18, hy - h * 0.02, w * 0.17, darker(c, 0.1));
        p.rect(x0 + w * 0.73, y0 + h * 0.18, w * 0.2, h * 0.12, w * 0.05, darker(c, 0.3), 8);
        // The back of the head is darker, larger and shifted to the upper right. With the face
        // painted over it, it shows as the far side of a tilted head.
        p.ellipse(hx + w * 0.09, hy + h * 0.03, w * 0.34, h * 0.12, darker(c, 0.15), -35);
        p.ellipse(hx, hy, w * 0.3, h * 0.085, lighter(c, 0.35), -35);
        for (int k = -2; k <= 2; ++k)
            p.ellipse(hx + k * w * 0.09, hy - k * w * 0.063, 2.5, 2.5, rgb(0x1565c0));
        drawLabel(p, a);
    };
    m["dryer"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0xf06292);
        // Drawn where the game holds it: the grip at (`gx`, 0.92) of the picture (gx 0.2 unless
        // given), the barrel from its back end at `bx` to the nozzle at `nx`,`ny`, where the air
        // comes out.
        double w = p.width(), h = p.height(), x0 = p.x0(), y0 = p.y0();
        // The units differ: `gx` is a fraction of the width, but `nx` and `ny`, like `bx` and
        // `grip` below, are distances in the Pen's units from the picture's corner or along it. A
        // fraction given for `nx` would put the nozzle at the left edge.
        double gx = x0 + w * a.num("gx", 0.2), gy = y0 + h * 0.92, nx = x0 + a.num("nx", w * 0.75), ny = y0 + a.num("ny", h * 0.95);
        // Without `bx` the barrel's back end lies slightly behind the grip, by 5% of the way to
        // the nozzle. With x0 = 0, a grip at 40 and a nozzle at 150 it is 40 - 5.5 = 34.5, and
        // `mid` is 92.25.
        double bx = x0 + a.num("bx", gx - x0 - (nx - gx) * 0.05), mid = (bx + nx) / 2;
        // The handle leans from the grip towards the barrel, meeting its axis a quarter of the way
        // from the grip to `mid`. The barrel is painted afterwards and covers the upper end.
        p.line(gx, gy - a.num("grip", h * 0.05), gx + (mid - gx) * 0.25, ny, w * 0.14, darker(c, 0.2));
        // `abs` lets the nozzle lie to the left of the back end as well. The thickness follows the
        // width but stops at 70, and the nozzle's at 84, so a long dryer does not become clumsy.
        p.rect(mid, ny, std::abs(nx - bx), std::min(w * 0.3, 70.0), 30, c);
        p.rect(nx, ny, w * 0.1, std::min(w * 0.36, 84.0), 8, darker(c, 0.35));
        drawLabel(p, a);
    };
    // The feather at the left end, where the game sweeps with it; the handle's end at the right,
    // under the finger.
    m["duster"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0xce93d8);
        double w = p.width(), h = p.height(), x0 = p.x0(), y = p.cy();
        p.line(x0 + w * 0.2, y, x0 + w * 0.98, y, h * 0.14, rgb(0x8d6e63));
        p.rect(x0 + w * 0.27, y, w * 0.05, h * 0.24, 3, rgb(0xffd54f));
        for (int k = 0; k < 7; ++k)
            p.ellipse(x0 + w * 0.13, y + (k - 3) * h * 0.09, w * 0.13, h * 0.12, mix(c, rgb(0xf48fb1), k / 7.0),
                      (k - 3) * 14);
        drawLabel(p, a);
    };
    m["tweezers"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0x90a4ae);
        double w = p.width(), h = p.height(), x = p.cx(), y0 = p.y0();
        // `pinched=1` is the closed version of the same picture. The arms end `gap` to the left
        // and 0.3 of `gap` to the right of `tipx`, so the tips are 0.26 of the width apart when
        // open and about 0.04 when closed, less than an arm's thickness. The upper ends do not
        // move between the two, so swapping the pictures looks like a squeeze.
        double gap = a.str("pinched") == "1" ? w * 0.03 : w * 0.2;
        double tipx = x + w * 0.28;
        p.line(x - w * 0.05, y0 + h * 0.05, tipx - gap, y0 + h * 0.97, w * 0.12, c);
        p.line(x + w * 0.1, y0 + h * 0.05, tipx + gap * 0.3, y0 + h * 0.97, w * 0.12, darker(c, 0.15));
        // The joint is drawn last and covers the ends of both arms.
        p.ellipse(x + w * 0.02, y0 + h * 0.06, w * 0.16, h * 0.05, darker(c, 0.3));
        drawLabel(p, a);
    };
    // The roller head at `headx`,`heady` (fractions), across the end of its handle.
    m["roller"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0x80cbc4);
        double w = p.width(), h = p.height(), x0 = p.x0(), y0 = p.y0();
        double rx = x0 + w * a.num("headx", 0.24), ry = y0 + h * a.num("heady", 0.83);
        double bx = x0 + w * 0.7, by = y0 + h * 0.05;
        // The handle's direction less 90 degrees, so the roller's long side lies across the
        // handle. With the default positions in a square picture the handle points at about 120.5
        // degrees and the roller is turned by 30.5. It is recomputed from `headx` and `heady`, so
        // moving the head keeps the right angle.
        double across = std::atan2(ry - by, rx - bx) * 180 / M_PI - 90;
        p.line(bx, by, rx, ry, w * 0.16, rgb(0xeceff1));
        p.ellipse(rx, ry, w * 0.22, h * 0.1, c, across);
        p.ellipse(rx, ry, w * 0.1, h * 0.05, lighter(c, 0.5), across);
        drawLabel(p, a);
    };
    m["bud"] = [](Pen& p, const LookArgs& a) {
        double w = p.width(), h = p.height(), x = p.cx(), y0 = p.y0();
        p.line(x, y0 + h * 0.05, x, y0 + h * 0.9, w * 0.28, rgb(0x90caf9));
        p.ellipse(x, y0 + h * 0.92, w * 0.48, h * 0.07, rgb(0xffffff));
        p.ellipse(x, y0 + h * 0.07, w * 0.48, h * 0.07, rgb(0xffffff));
        drawLabel(p, a);
    };
    m["cotton"] = [](Pen& p, const LookArgs& a) {
        double w = p.width(), h = p.height();
        p.rect(p.cx(), p.y0() + h * 0.35, w * 0.92, h * 0.66, 10, rgb(0x81d4fa));
        // Balls at 0.2, 0.4, 0.6 and 0.8 of the width straddle the pack's top edge at 0.68, so
        // they seem to stick out of it.
        for (int k = 0; k < 4; ++k) p.ellipse(p.x0() + w * (0.2 + k * 0.2), p.y0() + h * 0.72, w * 0.12, h * 0.16, rgb(0xffffff));
        drawLabel(p, a);
    };
    m["plate"] = [](Pen& p, const LookArgs& a) {
        p.ellipse(p.cx(), p.cy(), p.width() / 2 - 2, p.height() / 2 - 2, rgb(0xe0e0e0));
        // The white inner oval is fixed amounts smaller than the plate and raised by 2, which
        // makes the lower rim look thicker than the upper one.
        p.ellipse(p.cx(), p.cy() + 2, p.width() / 2 - 12, p.height() / 2 - 10, rgb(0xffffff));
        drawLabel(p, a);
    };
    m["cucumber"] = [](Pen& p, const LookArgs&) {
        double r = std::min(p.width(), p.height()) / 2 - 1;
        p.ellipse(p.cx(), p.cy(), r, r, rgb(0x2e7d32));
        p.ellipse(p.cx(), p.cy(), r * 0.86, r * 0.86, rgb(0xc5e1a5));
        p.ellipse(p.cx(), p.cy(), r * 0.5, r * 0.5, rgb(0xdcedc8));
        for (int k = 0; k < 8; ++k)
            p.ellipse(p.cx() + std::cos(k * M_PI / 4) * r * 0.32, p.cy() + std::sin(k * M_PI / 4) * r * 0.32, r * 0.07, r * 0.11,
                      rgb(0xf1f8e9), k * 45 + 90);
    };
    m["compact"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0xf8bbd0);
        double w = p.width(), h = p.height();
        p.ellipse(p.cx(), p.cy(), w / 2 - 2, h / 2 - 2, a.colour("c2", rgb(0xffd54f)));
        // The rim is 7 units wide at any picture size, because both ellipses subtract fixed
        // amounts. `c2` colours the case and `c` the powder.
        p.ellipse(p.cx(), p.cy(), w / 2 - 9, h / 2 - 9, c);
        p.ellipse(p.cx() - w * 0.15, p.cy() + h * 0.15, w * 0.1, h * 0.08, lighter(c, 0.5));
        drawLabel(p, a);
    };
    m["lipstick"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0xe53935);
        double w = p.width(), h = p.height(), x = p.cx(), y0 = p.y0();
        // `c2` is the case and `c` the stick, so a family can change the shade and keep the same
        // case.
        p.rect(x, y0 + h * 0.25, w * 0.9, h * 0.48, w * 0.15, a.colour("c2", rgb(0xffd54f)));
        p.rect(x, y0 + h * 0.56, w * 0.62, h * 0.16, 3, rgb(0xeeeeee));
        // The slanted tip reaches the top edge: the game paints at the middle of that edge.
        p.poly({x - w * 0.28, y0 + h * 0.62, x + w * 0.28, y0 + h * 0.62, x + w * 0.28, y0 + h * 0.88, x - w * 0.1, y0 + h,
                x - w * 0.28, y0 + h * 0.94}, c);
        // With `tattoo=1` a white star marks the middle of the case, at the same 0.25 of the
        // height as the case's centre.
        if (a.str("tattoo") == "1") p.star(x, y0 + h * 0.25, w * 0.3, w * 0.12, 5, rgb(0xffffff));
    };
    m["pen"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0x5d4037);
        double w = p.width(), h = p.height(), x = p.cx(), y0 = p.y0();
        p.rect(x, y0 + h * 0.42, w * 0.6, h * 0.78, w * 0.2, a.colour("c2", rgb(0xf48fb1)));
        // The pale cone and the coloured point below share their apex at 0.99. At 0.92 the cone is
        // about 0.117 of the width to each side and the point 0.1, so the colour stays within the
        // cone.
        p.poly({x - w * 0.3, y0 + h * 0.81, x + w * 0.3, y0 + h * 0.81, x, y0 + h * 0.99}, rgb(0xffe0b2));
        p.poly({x - w * 0.1, y0 + h * 0.92, x + w * 0.1, y0 + h * 0.92, x, y0 + h * 0.99}, c);
    };
    m["dish"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0xf8bbd0);
        p.ellipse(p.cx(), p.cy(), p.width() / 2 - 2, p.height() / 2 - 2, darker(c, 0.15));
        // The inner oval is raised by 3, so the darker rim is 9 thick at the bottom and 3 at the
        // top.
        p.ellipse(p.cx(), p.cy() + 3, p.width() / 2 - 8, p.height() / 2 - 8, c);
    };
    // A strip of false lashes: an arc with hairs.
    m["lashstrip"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0x212121);
        double w = p.width(), h = p.height(), x = p.cx(), y = p.y0() + h * 0.3;
        int n = int(a.num("hairs", 9));
        double len = h * a.num("len", 0.55);
        std::vector<double> arc;
        for (int k = 0; k <= 10; ++k) {
            // `t` runs from -0.5 to 0.5 along the strip. The term 0.25 - t * t is 0 at both ends
            // and 0.25 in the middle, so the band rises by 0.125 of the height there.
            double t = k / 10.0 - 0.5;
            arc.push_back(x + t * w * 0.85);
            arc.push_back(y + (0.25 - t * t) * h * 0.5);
        }
        p.stroke(arc, h * 0.1, c);
        for (int k = 0; k < n; ++k) {
            // Hairs stand at the middle of n equal parts, so none sits on the very end: with 9 the
            // first is at t = -0.444. Their roots use the same formula as the band and must change
            // with it. With `hairs` at 0 the loop is not entered, so nothing is divided by n.
            double t = (k + 0.5) / n - 0.5;
            double bx = x + t * w * 0.85, by = y + (0.25 - t * t) * h * 0.5;
            // Each hair leans outward in proportion to its distance from the middle, so the middle
            // one is upright. With the default length that one ends at 0.3 + 0.125 + 0.55 = 0.975
            // of the height; a `len` much larger would run out of the picture.
            p.line(bx, by, bx + t * w * 0.3, by + len, std::max(2.0, h * 0.05), c);
        }
    };
    m["tree"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0x43a047);
        double w = p.width(), h = p.height(), x0 = p.x0(), y0 = p.y0();
        // `trunk` moves the trunk alone; the crown and the fruit stay where they are.
        double tx = x0 + w * a.num("trunk", 0.5);
        p.poly({tx - w * 0.08, y0, tx + w * 0.08, y0, tx + w * 0.05, y0 + h * 0.6, tx - w * 0.05, y0 + h * 0.6}, rgb(0x795548));
        p.ellipse(x0 + w * 0.5, y0 + h * 0.7, w * 0.45, h * 0.26, c);
        // The three crown ellipses go from the base colour to a darker lower left and a lighter
        // upper right, which suggests light from above.
        p.ellipse(x0 + w * 0.32, y0 + h * 0.62, w * 0.28, h * 0.18, darker(c, 0.1));
        p.ellipse(x0 + w * 0.66, y0 + h * 0.8, w * 0.28, h * 0.16, lighter(c, 0.15));
        if (a.str("fruit") == "1")
            for (int k = 0; k < 6; ++k) p.ellipse(x0 + w * (0.2 + k * 0.12), y0 + h * (0.62 + (k % 2) * 0.14), 8, 8, rgb(0xe53935));
    };
    m["bush"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0x388e3c);
        double w = p.width(), h = p.height();
        for (int k = 0; k < 5; ++k)
            p.ellipse(p.x0() + w * (0.15 + k * 0.175), p.y0() + h * (0.35 + (k % 2) * 0.15), w * 0.17, h * 0.33, mix(c, lighter(c, 0.3), k / 5.0));
        for (int k = 0; k < 4; ++k) p.ellipse(p.x0() + w * (0.2 + k * 0.2), p.y0() + h * 0.6, 6, 6, rgb(0xf48fb1));
    };
    m["grass"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0x66bb6a);
        double w = p.width(), h = p.height();
        for (int k = 0; k < 9; ++k) {
            double bx = p.x0() + w * (0.1 + k * 0.1);
            // Sway and height come from the blade's number, so the tuft looks irregular yet is the
            // same in each run. `fmod` keeps the fraction of k * 0.37: for k = 3 that is 0.11,
            // giving a height of 0.6 + 0.35 * 0.11, about 0.64. No blade reaches 0.95.
            p.poly({bx - w * 0.05, p.y0(), bx + w * 0.05, p.y0(), bx + std::sin(k * 1.7) * w * 0.15, p.y0() + h * (0.6 + 0.35 * std::fmod(k * 0.37, 1.0))},
                   mix(c, darker(c, 0.3), (k % 3) / 3.0));
        }
    };
    m["hole"] = [](Pen& p, const LookArgs& a) {
        double w = p.width(), h = p.height();
        // The hole comes as two pictures so that something can be shown between them: the back
        // with the dark opening, and a front that is just the near rim.
        if (a.str("part") == "front") {
            p.ellipse(p.cx(), p.cy(), w / 2 - 2, h / 2 - 2, rgb(0x6d4c41));
            // Starting from a full ellipse, this removes everything above the centre, and the next
            // call hollows out the rest. That second cut is slightly raised, which leaves the rim
            // thickest at the bottom. Both erasures must follow the fill.
            p.eraseRect(p.cx(), p.cy() + h * 0.25, w, h * 0.5, 0);
            p.eraseEllipse(p.cx(), p.cy() + h * 0.05, w / 2 - 20, h / 2 - 22);
        } else {
            p.ellipse(p.cx(), p.cy(), w / 2 - 2, h / 2 - 2, rgb(0x4e342e));
            p.ellipse(p.cx(), p.cy() + 4, w / 2 - 18, h / 2 - 18, rgb(0x1b0f0a));
        }
    };
    m["basket"] = [](Pen& p, const LookArgs& a) {
        double w = p.width(), h = p.height();
        // The front is the woven side, and the other part holds the handle and the dark opening.
        // Drawn one behind the other, they let things appear to lie inside.
        if (a.str("part") == "front") {
            p.rect(p.cx(), p.y0() + h * 0.3, w * 0.9, h * 0.55, 20, rgb(0xa1887f));
            for (int k = 0; k < 5; ++k) p.rect(p.cx(), p.y0() + h * (0.1 + k * 0.1), w * 0.86, 3, 0, rgb(0x6d4c41));
        } else {
            p.ellipseLine(p.cx(), p.y0() + h * 0.55, w * 0.4, h * 0.4, 10, rgb(0x8d6e63));
            p.ellipse(p.cx(), p.y0() + h * 0.55, w * 0.44, h * 0.12, rgb(0x5d4037));
        }
    };
    m["egg"] = [C](Pen& p, const LookArgs& a) {
        Colour c = C(a, 0xfff8e1);
        p.ellipse(p.cx(), p.cy(), p.width() / 2 - 2, p.height() / 2 - 2, c);
        p.rect(p.cx(), p.cy(), p.width() - 6, 6, 3, a.colour("c2", rgb(0xf06292)));
    };
    // The floating things of the fall: eggs, jars, cards, lids, dice, candles, kiwis, jugs.
    m["object"] = [](Pen& p, const LookArgs& a) {
        // Shapes repeat every eight items while the rainbow colours repeat every ten, so item 9
        // has the shape of item 1 in another colour, and the same pair returns after 40. An index
        // of 0 gives -1 here and takes the default branch.
        int k = (a.i() - 1) % 8;
        Colour c = paletteColour("rainbow", a.i());
        double w = p.width(), h = p.height(), x = p.cx(), y = p.cy();
        switch (k) {
        case 0: p.ellipse(x, y, w * 0.32, h * 0.42, rgb(0xfff8e1)); p.rect(x, y, w * 0.6, 6, 3, c); break;
        case 1: p.rect(x, y - h * 0.05, w * 0.6, h * 0.7, 14, withAlpha(c, 0.8f)); p.rect(x, y + h * 0.35, w * 0.66, h * 0.12, 5, rgb(0x8d6e63)); break;
        case 2: p.rect(x, y, w * 0.6, h * 0.84, 8, rgb(0xffffff)); p.heart(x, y, w * 0.3, rgb(0xe53935)); break;
        case 3: p.ellipse(x, y, w * 0.45, h * 0.18, c); p.ellipse(x, y + h * 0.14, w * 0.1, h * 0.06, darker(c, 0.3)); break;
        case 4: p.rect(x, y, w * 0.7, h * 0.7, 12, rgb(0xffffff)); for (int d = 0; d < 5; ++d) p.ellipse(x + ((d % 3) - 1) * w * 0.2 * (d < 4), y + ((d / 2) - 1) * h * 0.2 * (d < 4), 5, 5, rgb(0x212121)); break;
        case 5: p.rect(x, y - h * 0.1, w * 0.3, h * 0.6, 5, c); p.ellipse(x, y + h * 0.3, w * 0.1, h * 0.12, rgb(0xff9800)); break;
        case 6: p.ellipse(x, y, w * 0.4, h * 0.4, rgb(0x8d6e63)); p.ellipse(x, y, w * 0.34, h * 0.34, rgb(0x9ccc65)); p.ellipse(x, y, w * 0.1, h * 0.1, rgb(0xf1f8e9)); break;
        default: p.rect(x - w * 0.05, y - h * 0.08, w * 0.5, h * 0.6, 18, c); p.ellipseLine(x + w * 0.26, y - h * 0.05, w * 0.12, h * 0.18, 6, c); break;
        }
    };
    // The tub with its water, in design units: porcelain body, water surface, rim.
    m["tub"] = [C](Pen& p, const LookArgs& a) {
        Colour water = C(a, 0x81d4fa);
        // These positions are absolute and do not use the Pen's size, so the look fits one
        // particular picture. Everything is symmetrical about x = 384.
        p.rect(384, 270, 660, 300, 120, rgb(0xfafafa));
        p.rect(384, 270, 640, 280, 110, rgb(0xe0f7fa));
        p.ellipse(384, 380, 320, 60, water);
        p.ellipse(384, 360, 300, 40, lighter(water, 0.25));
        // The rim is painted after the water and hides the part of its surface that crosses the
        // tub's edge.
        p.rect(384, 410, 680, 22, 11, rgb(0xffffff));
        // The feet reach from 90 to 130 and the body ends at 120, so they overlap it by 10 and
        // stick out by 30. Both are 254 away from the middle.
        for (double fx : {130.0, 638.0}) p.rect(fx, 110, 40, 40, 10, rgb(0xffd54f));
    };
    m["wings"] = [](Pen& p, const LookArgs& a) {
        double w = p.width(), h = p.height();
        // The index i is the frame of the flapping. Frame 1 is fully spread, at 1.0; frame 2 gives
        // about 0.84, and the value stays between 0.5 and 1.0. Only horizontal offsets and radii
        // are multiplied by it, so the wings narrow towards the body and keep their height.
        double spread = 0.75 + 0.25 * std::cos((a.i() - 1) * 1.2);
        for (int s : {-1, 1}) {
            p.ellipse(p.cx() + s * w * 0.25 * spread, p.cy() + h * 0.12, w * 0.24 * spread, h * 0.3, rgb(0xb3e5fc, 0.75f), s * 30);
            p.ellipse(p.cx() + s * w * 0.18 * spread, p.cy() - h * 0.18, w * 0.16 * spread, h * 0.2, rgb(0xf8bbd0, 0.75f), -s * 25);
        }
    };
    m["coin"] = [](Pen& p, const LookArgs&) {
        double r = std::min(p.width(), p.height()) / 2 - 1;
        p.ellipse(p.cx(), p.cy(), r, r, rgb(0xffa000));
        p.ellipse(p.cx(), p.cy(), r * 0.8, r * 0.8, rgb(0xffca28));
        p.star(p.cx(), p.cy(), r * 0.5, r * 0.22, 5, rgb(0xfff59d));
    };
    m["lamp"] = [](Pen& p, const LookArgs&) {
        double w = p.width(), h = p.height();
        // The glow is centred on the bulb at 0.62 and has a height of 0.38, so it fades out
        // exactly at the top edge. It comes first, behind the post and the bulb.
        p.ellipseGrad(p.cx(), p.y0() + h * 0.62, w / 2, h * 0.38, rgb(0xfff59d, 0.9f), rgb(0xfff59d, 0));
        p.line(p.cx(), p.y0(), p.cx(), p.y0() + h * 0.55, 6, rgb(0x5d4037));
        // The bulb reaches down to 0.52 and so covers the end of the post at 0.55.
        p.ellipse(p.cx(), p.y0() + h * 0.62, w * 0.14, h * 0.1, rgb(0xffee58));
    };
    // A level picture: a framed small scene of the level's theme, its name on a ribbon below.
    m["levelpic"] = [](Pen& p, const LookArgs& a) {
        static const int kColours[] = {0x4fc3f7, 0x80cbc4, 0xf48fb1, 0xce93d8, 0xffcc80};
        // Clamping keeps the index inside the five colours: 0 gives the first and 6 the last. `k`
        // also picks the scene in the switch below.
        int k = std::clamp(a.i(), 1, 5);
        Colour c = rgb(kColours[k - 1]);
        // The scene's centre is raised by 6% of the height to leave room for the ribbon. The card
        // and its frame use `p.cy()` and stay in the middle.
        double w = p.width(), h = p.height(), x = p.cx(), y = p.cy() + h * 0.06;
        p.rect(x, p.cy(), w - 2, h - 2, 24, rgb(0xffffff));
        p.rectVGrad(x, p.cy() + 4, w - 16, h - 22, 18, darker(c, 0.15), lighter(c, 0.45));
        p.rectLine(x, p.cy(), w - 6, h - 6, 22, 5, rgb(0xffb300));
        // The unit for the scenes: all their offsets are multiples of `s`, so they scale with the
        // picture's height and not with its width.
        double s = h * 0.3;
        const Colour skin = rgb(0xf7d2b6);
        if (a.str("theme") == "bg") {
            // Thumbnails of the photo backgrounds: a garden, a sky of hearts, a starry night.
            double iw = w - 24, ih = h - 40, iy = p.cy() + 8;
            static const int kSky[][2] = {{0xc5e1a5, 0x4fc3f7}, {0xf8bbd0, 0xce93d8}, {0x3949ab, 0x0d1b4c}};
            // There are three backgrounds, so a higher index repeats the third one, the starry
            // night, though `c` still follows the index up to 5.
            int t = std::clamp(k, 1, 3) - 1;
            p.rectVGrad(x, iy, iw, ih, 14, rgb(kSky[t][0]), rgb(kSky[t][1]));
            if (t == 0) {
                p.ellipse(x - iw * 0.2, iy - ih * 0.38, iw * 0.5, ih * 0.16, rgb(0x7cb342));
                p.ellipse(x + iw * 0.25, iy - ih * 0.4, iw * 0.45, ih * 0.14, rgb(0x689f38));
                for (int q = 0; q < 4; ++q) p.ellipse(x - iw * 0.3 + q * iw * 0.2, iy - ih * 0.36, 5, 5, paletteColour("rainbow", q + 1));
                p.ellipse(x + iw * 0.28, iy + ih * 0.3, 14, 14, rgb(0xfff176));
            } else if (t == 1) {
                // Seven hearts in three columns, each 0.1 of the height above the one before, from
                // -0.3 to +0.3, with two sizes taking turns.
                for (int q = 0; q < 7; ++q) p.heart(x - iw * 0.35 + (q % 3) * iw * 0.35, iy - ih * 0.3 + q * ih * 0.1, 18 + (q % 2) * 8, rgb(0xffffff, 0.7f));
            } else {
                // Wrapping by 0.84 of the width and 0.8 of the height, starting from -0.42 and
                // -0.4, keeps the stars' centres inside the thumbnail.
                for (int q = 0; q < 14; ++q) p.star(x - iw * 0.42 + std::fmod(q * 37.0, iw * 0.84), iy - ih * 0.4 + std::fmod(q * 53.0, ih * 0.8), 4, 1.6, 4, rgb(0xfffde7));
                p.ellipse(x + iw * 0.25, iy + ih * 0.3, 14, 14, rgb(0xfff9c4));
            }
            // The thumbnail is finished, so 0 sends the switch to its empty case. Otherwise the
            // level scene for the same index would be painted over it.
            k = 0;
        }
        switch (k) {
        case 0: break;
        case 1:  // a tub with foam, flowers and a candle
            p.rect(x, y - s * 0.35, s * 2.3, s * 0.9, s * 0.4, rgb(0xffffff));
            p.ellipse(x, y + s * 0.05, s * 1.1, s * 0.2, rgb(0x4fc3f7));
            for (int b = 0; b < 6; ++b) p.ellipse(x - s * 0.9 + b * s * 0.36, y + s * 0.12 + (b % 2) * s * 0.08, s * 0.2, s * 0.15, rgb(0xffffff));
            p.ellipse(x, y + s * 0.45, s * 0.32, s * 0.34, skin);
            p.ellipse(x, y + s * 0.66, s * 0.34, s * 0.18, rgb(0xf9d976));
            for (int b = 0; b < 3; ++b) {
                static const int kFlowers[] = {0xe53935, 0xfdd835, 0x42a5f5};
                double fx = x - s * 0.7 + b * s * 0.7, fy = y + s * 0.1;
                for (int q = 0; q < 5; ++q)
                    p.ellipse(fx + std::cos(q * 1.2566) * s * 0.09, fy + std::sin(q * 1.2566) * s * 0.09, s * 0.08, s * 0.08, rgb(kFlowers[b]));
                p.ellipse(fx, fy, s * 0.05, s * 0.05, rgb(0xfff59d));
            }
            p.rect(x + s * 1.35, y - s * 0.2, s * 0.16, s * 0.5, 3, rgb(0x66bb6a));
            p.ellipse(x + s * 1.35, y + s * 0.15, s * 0.07, s * 0.12, rgb(0xff9800));
            break;
        case 2:  // a face with a towel, cucumbers on the eyes
            p.ellipse(x, y, s * 0.62, s * 0.75, skin);
            p.ellipse(x, y + s * 0.7, s * 0.72, s * 0.3, rgb(0xf48fb1));
            for (int e : {-1, 1}) {
                p.ellipse(x + e * s * 0.26, y + s * 0.05, s * 0.2, s * 0.2, rgb(0x2e7d32));
                p.ellipse(x + e * s * 0.26, y + s * 0.05, s * 0.16, s * 0.16, rgb(0xc5e1a5));
            }
            p.ellipse(x, y - s * 0.38, s * 0.16, s * 0.07, rgb(0xe57373));
            p.ellipse(x - s * 1.2, y - s * 0.3, s * 0.2, s * 0.45, rgb(0xab47bc));
            p.rect(x - s * 1.2, y + s * 0.2, s * 0.18, s * 0.14, 3, rgb(0xffffff));
            break;
        case 3:  // lipstick, eye shadow palette and a brush
            p.rect(x - s * 0.9, y - s * 0.25, s * 0.4, s * 0.6, 4, rgb(0xffd54f));
            p.poly({x - s * 1.02, y + s * 0.05, x - s * 0.78, y + s * 0.05, x - s * 0.78, y + s * 0.5, x - s * 1.02, y + s * 0.38}, rgb(0xe53935));
            p.rect(x + s * 0.3, y - s * 0.05, s * 1.3, s * 0.8, s * 0.15, rgb(0x455a64));
            for (int q = 0; q < 6; ++q)
                p.ellipse(x - s * 0.1 + (q % 3) * s * 0.4, y + s * 0.15 - (q / 3) * s * 0.4, s * 0.15, s * 0.15, paletteColour("shadow", q + 1));
            p.line(x + s * 1.0, y - s * 0.7, x + s * 1.4, y + s * 0.5, s * 0.1, rgb(0x8d6e63));
            p.ellipse(x + s * 1.42, y + s * 0.6, s * 0.1, s * 0.16, rgb(0xf48fb1), -20);
            break;
        case 4:  // a dress on a hanger beside shoes
            // The hanger is drawn before the dress so that the cloth covers its lower part.
            p.stroke({x - s * 0.4, y + s * 0.75, x, y + s * 0.95, x + s * 0.4, y + s * 0.75}, s * 0.07, rgb(0x8d6e63));
            p.ellipseLine(x, y + s * 1.05, s * 0.08, s * 0.08, s * 0.05, rgb(0x8d6e63));
            p.rect(x, y + s * 0.5, s * 0.5, s * 0.5, s * 0.12, rgb(0xab47bc));
            p.poly({x - s * 0.25, y + s * 0.3, x + s * 0.25, y + s * 0.3, x + s * 0.75, y - s * 0.8, x - s * 0.75, y - s * 0.8}, rgb(0xab47bc));
            p.rect(x, y + s * 0.28, s * 0.55, s * 0.1, 3, rgb(0xf8bbd0));
            for (int q = 0; q < 4; ++q) p.star(x - s * 0.45 + q * s * 0.3, y - s * 0.5, s * 0.07, s * 0.03, 5, rgb(0xfff59d));
            for (int e : {0, 1}) p.ellipse(x + s * (1.1 + e * 0.35), y - s * 0.75, s * 0.17, s * 0.08, rgb(0xec407a));
            break;
        default:  // a camera with a flash of stars
            p.rect(x, y, s * 1.6, s * 1.0, 10, rgb(0x455a64));
            p.rect(x - s * 0.45, y + s * 0.58, s * 0.4, s * 0.2, 4, rgb(0x455a64));
            p.ellipse(x, y, s * 0.4, s * 0.4, rgb(0xeceff1));
            p.ellipse(x, y, s * 0.3, s * 0.3, rgb(0x1e88e5));
            p.ellipse(x - s * 0.1, y + s * 0.1, s * 0.08, s * 0.08, rgb(0xffffff));
            p.star(x + s * 0.95, y + s * 0.8, s * 0.3, s * 0.1, 4, rgb(0xffffff));
            p.heart(x - s * 1.05, y + s * 0.7, s * 0.35, rgb(0xec407a));
            break;
        }
        // The name on a ribbon at the bottom, white with a dark rim.
        p.rect(x, p.y0() + 24, w * 0.62, 32, 16, darker(c, 0.35));
        // The text may take 0.56 of the width on a ribbon of 0.62, which leaves a margin at the
        // rounded ends. The label is passed directly and not through drawLabel, so `labelsize`,
        // `labely` and `labelink` do not affect it.
        p.fittedText(x, p.y0() + 24, w * 0.56, 22, rgb(0xffffff), a.label(), darker(c, 0.6), 1.5);
    };
}

}  // namespace assetgen
