// Backgrounds, panels, buttons with icons, plain shapes and the particle textures.
#include <cmath>
#include <cstdio>

#include "looks.h"

namespace assetgen {

namespace {

// Ten colours a set, each far enough from the others that two choices never look alike.
const std::map<std::string, std::vector<int>> kPalettes = {
    {"rainbow", {0xec407a, 0xab47bc, 0x5c6bc0, 0x29b6f6, 0x26a69a, 0x9ccc65, 0xffca28, 0xff7043, 0x8d6e63, 0x78909c}},
    {"iris", {0x1e88e5, 0x43a047, 0x8d6e63, 0x8e24aa, 0x00acc1, 0x546e7a, 0xf4511e, 0x3949ab, 0xc2185b, 0x7cb342}},
    {"hair", {0xf9d976, 0x6d4c41, 0x212121, 0xd84315, 0xec407a, 0x7e57c2, 0x42a5f5, 0xffb74d, 0x8d6e63, 0x5d4037}},
    {"lip", {0xe53935, 0xd81b60, 0xf06292, 0xff7043, 0xad1457, 0x8e24aa, 0xc62828, 0xff8a80, 0xba68c8, 0xef5350}},
    {"lash", {0x212121, 0x3949ab, 0x8e24aa, 0x2e7d32, 0xc2185b, 0x6d4c41, 0x00838f, 0xf57f17, 0x5e35b1, 0xd81b60}},
    {"shadow", {0x7e57c2, 0x42a5f5, 0x26a69a, 0xec407a, 0xffb300, 0x8d6e63, 0x212121, 0x66bb6a, 0xff8a65, 0xcfd8dc}},
    {"blush", {0xf48fb1, 0xff8a80, 0xf06292, 0xffab40, 0xce93d8, 0xd81b60, 0xffcc80, 0xff5252, 0xf8bbd0, 0xba68c8}},
    {"cloth", {0xec407a, 0x7e57c2, 0x29b6f6, 0x66bb6a, 0xffca28, 0xff7043, 0xab47bc, 0x3949ab, 0xc62828, 0xf8bbd0}},
    {"metal", {0xffc107, 0xcfd8dc, 0xf48fb1, 0x4fc3f7, 0xba68c8, 0x81c784, 0xffab40, 0xe57373, 0xfff176, 0x90caf9}},
};

// Draws one named symbol centred on (cx, cy). Coordinates are fractions of `s`, measured from the
// centre with y growing upward, and each shape stays within half of `s` on either side, so `s`
// works as the full size of the icon. `ink` colours the main shape, while a few details have fixed
// colours. The names form one chain of comparisons, and a name that matches no branch draws
// nothing and reports nothing. The `button` and `arrow` looks call this after painting their body,
// because the symbol has to lie on top.
void icon(Pen& p, const std::string& name, double cx, double cy, double s, const Colour& ink)
{
    const Colour w = ink;
    if (name == "play") {
        p.poly({cx - s * 0.28, cy - s * 0.36, cx - s * 0.28, cy + s * 0.36, cx + s * 0.38, cy}, w);
    } else if (name == "next" || name == "prev" || name == "up" || name == "down") {
        // The four directions share one outline that points right and is turned about the centre.
        // For `up` the angle is 90, so the tip (0.38, 0) becomes (0, 0.38), which is above the
        // centre because y grows upward. Any name that gets here and is not one of the first three
        // is `down`, at 270 degrees.
        double rot = name == "next" ? 0 : name == "prev" ? 180 : name == "up" ? 90 : 270;
        double c = std::cos(rot * M_PI / 180), sn = std::sin(rot * M_PI / 180);
        // Turns one point of the outline, scales it by `s`, moves it to the centre and appends it
        // as an x, y pair, the flat layout that `poly` takes.
        auto P = [&](double x, double y, std::vector<double>& v) {
            v.push_back(cx + (x * c - y * sn) * s);
            v.push_back(cy + (x * sn + y * c) * s);
        };
        std::vector<double> v;
        // Seven points run round the outline in order: tail, upper and lower head corner and the
        // tip between them. Changing the order would make the polygon cross itself.
        P(-0.32, -0.12, v); P(0.02, -0.12, v); P(0.02, -0.32, v); P(0.38, 0, v); P(0.02, 0.32, v); P(0.02, 0.12, v); P(-0.32, 0.12, v);
        p.poly(v, w);
    } else if (name == "home") {
        // The roof's lower edge is at +0.02 and the walls below reach up to -0.15 + 0.18 = +0.03,
        // so the two overlap slightly and no gap shows between them.
        p.poly({cx - s * 0.38, cy + s * 0.02, cx, cy + s * 0.38, cx + s * 0.38, cy + s * 0.02}, w);
        p.rect(cx, cy - s * 0.15, s * 0.5, s * 0.36, s * 0.03, w);
        // The door stands on the same floor line as the walls: -0.22 - 0.11 and -0.15 - 0.18 both
        // give -0.33. It is a darker ink so that it shows against the walls.
        p.rect(cx, cy - s * 0.22, s * 0.14, s * 0.22, s * 0.02, darker(w, 0.5));
    } else if (name == "music" || name == "musicoff") {
        p.ellipse(cx - s * 0.12, cy - s * 0.22, s * 0.13, s * 0.1, w, 20);
        p.line(cx + s * 0.0, cy - s * 0.22, cx + s * 0.0, cy + s * 0.3, s * 0.07, w);
        p.line(cx, cy + s * 0.3, cx + s * 0.22, cy + s * 0.14, s * 0.08, w);
        // The muted variant is the same note with a slash drawn last, in a fixed red that does not
        // follow `ink`, so it stays visible across the note.
        if (name == "musicoff") p.line(cx - s * 0.35, cy - s * 0.35, cx + s * 0.35, cy + s * 0.35, s * 0.09, rgb(0xd32f2f));
    } else if (name == "sound" || name == "soundoff") {
        p.poly({cx - s * 0.34, cy - s * 0.12, cx - s * 0.34, cy + s * 0.12, cx - s * 0.16, cy + s * 0.12, cx + s * 0.06, cy + s * 0.32,
                cx + s * 0.06, cy - s * 0.32, cx - s * 0.16, cy - s * 0.12}, w);
        if (name == "sound") {
            // Two sound waves: arcs right of the speaker.
            for (double r : {0.18, 0.32}) {
                std::vector<double> arc;
                // Nine points from -50 to +50 degrees in steps of 12.5 make each arc, bulging to
                // the right. Both radii share a centre just right of the speaker, so the waves are
                // concentric.
                for (int k = 0; k <= 8; ++k) {
                    double ang = (-50 + k * 12.5) * M_PI / 180;
                    arc.push_back(cx + s * 0.08 + std::cos(ang) * s * r);
                    arc.push_back(cy + std::sin(ang) * s * r);
                }
                p.stroke(arc, s * 0.06, w);
            }
        } else {
            p.line(cx + s * 0.14, cy - s * 0.16, cx + s * 0.4, cy + s * 0.16, s * 0.07, rgb(0xd32f2f));
            p.line(cx + s * 0.14, cy + s * 0.16, cx + s * 0.4, cy - s * 0.16, s * 0.07, rgb(0xd32f2f));
        }
    } else if (name == "share") {
        p.ellipse(cx - s * 0.22, cy, s * 0.1, s * 0.1, w);
        p.ellipse(cx + s * 0.22, cy + s * 0.22, s * 0.1, s * 0.1, w);
        p.ellipse(cx + s * 0.22, cy - s * 0.22, s * 0.1, s * 0.1, w);
        // The links run from centre to centre of the dots, so moving a dot means changing the
        // matching line end as well.
        p.line(cx - s * 0.22, cy, cx + s * 0.22, cy + s * 0.22, s * 0.06, w);
        p.line(cx - s * 0.22, cy, cx + s * 0.22, cy - s * 0.22, s * 0.06, w);
    } else if (name == "gear") {
        // Eight star points form the teeth, and the disc at 0.28 fills the body up to nearly their
        // inner radius of 0.3. The hub is erased instead of painted, so it has to come after both.
        p.star(cx, cy, s * 0.4, s * 0.3, 8, w);
        p.ellipse(cx, cy, s * 0.28, s * 0.28, w);
        p.eraseEllipse(cx, cy, s * 0.11, s * 0.11);
    } else if (name == "close") {
        p.line(cx - s * 0.25, cy - s * 0.25, cx + s * 0.25, cy + s * 0.25, s * 0.12, w);
        p.line(cx - s * 0.25, cy + s * 0.25, cx + s * 0.25, cy - s * 0.25, s * 0.12, w);
    } else if (name == "more") {
        // `k % 2` is the column and `k / 2`, an integer division, the row, which gives a 2 by 2
        // grid. Centres lie 0.34 apart and tiles are 0.26 wide, leaving a gap of 0.08.
        for (int k = 0; k < 4; ++k)
            p.rect(cx + ((k % 2) - 0.5) * s * 0.34, cy + ((k / 2) - 0.5) * s * 0.34, s * 0.26, s * 0.26, s * 0.05, w);
    } else if (name == "skip") {
        // The first triangle's tip touches the middle of the second one's back edge at `cx`, so
        // the pair reads as one double arrow.
        p.poly({cx - s * 0.36, cy - s * 0.26, cx - s * 0.36, cy + s * 0.26, cx, cy}, w);
        p.poly({cx, cy - s * 0.26, cx, cy + s * 0.26, cx + s * 0.36, cy}, w);
    } else if (name == "camera") {
        p.rect(cx, cy - s * 0.04, s * 0.7, s * 0.46, s * 0.08, w);
        p.rect(cx - s * 0.16, cy + s * 0.22, s * 0.2, s * 0.1, s * 0.02, w);
        // The lens is derived from the ink by darkening, because in the same colour it would
        // vanish into the body.
        p.ellipse(cx, cy - s * 0.04, s * 0.16, s * 0.16, darker(w, 0.6));
    } else if (name == "background") {
        p.rect(cx, cy, s * 0.66, s * 0.5, s * 0.05, w);
        // The hill and the sun keep their own colours whatever the ink is; the ink only colours
        // the card behind them.
        p.poly({cx - s * 0.3, cy - s * 0.2, cx - s * 0.06, cy + s * 0.1, cx + s * 0.12, cy - s * 0.2}, rgb(0x66bb6a));
        p.ellipse(cx + s * 0.18, cy + s * 0.1, s * 0.07, s * 0.07, rgb(0xffca28));
    } else if (name == "friend") {
        p.ellipse(cx, cy + s * 0.14, s * 0.16, s * 0.16, w);
        p.ellipse(cx, cy - s * 0.22, s * 0.26, s * 0.16, w);
        // The ears span 0.22 to 0.46 above the centre and the head ends at 0.30, so they grow out
        // of the head without a gap.
        p.ellipse(cx - s * 0.1, cy + s * 0.34, s * 0.05, s * 0.12, w);
        p.ellipse(cx + s * 0.1, cy + s * 0.34, s * 0.05, s * 0.12, w);
    } else if (name == "prince") {
        // A boy's head with short brown hair and a gold crown, over blue shoulders.
        p.ellipse(cx, cy - s * 0.38, s * 0.32, s * 0.12, rgb(0x1e88e5));
        // The hair is a full disc painted before the face. The face is smaller and sits lower, so
        // hair shows as a cap on top (up to 0.26 against 0.17) and as a thin edge at the sides.
        // Swapping the two would hide the face.
        p.ellipse(cx, cy + s * 0.02, s * 0.25, s * 0.24, rgb(0x5d4037));
        p.ellipse(cx, cy - s * 0.04, s * 0.21, s * 0.21, rgb(0xffcc99));
        p.ellipse(cx - s * 0.08, cy - s * 0.02, s * 0.03, s * 0.035, rgb(0x3e2723));
        p.ellipse(cx + s * 0.08, cy - s * 0.02, s * 0.03, s * 0.035, rgb(0x3e2723));
        p.stroke({cx - s * 0.07, cy - s * 0.12, cx, cy - s * 0.15, cx + s * 0.07, cy - s * 0.12}, s * 0.025, rgb(0xc62828));
        // The crown's base at 0.18 lies below the top of the hair, so it covers part of it and
        // appears to be worn. This branch does not use `ink` at all.
        p.poly({cx - s * 0.2, cy + s * 0.18, cx - s * 0.22, cy + s * 0.4, cx - s * 0.1, cy + s * 0.29, cx, cy + s * 0.44,
                cx + s * 0.1, cy + s * 0.29, cx + s * 0.22, cy + s * 0.4, cx + s * 0.2, cy + s * 0.18},
               rgb(0xffc107));
    } else if (name == "sparkle") {
        p.star(cx, cy, s * 0.4, s * 0.12, 4, w);
        p.star(cx + s * 0.25, cy + s * 0.25, s * 0.14, s * 0.05, 4, w);
    } else if (name == "mail") {
        p.rect(cx, cy, s * 0.7, s * 0.46, s * 0.04, w);
        // The flap is a V in darker ink, since a line in the envelope's own colour would not show.
        p.stroke({cx - s * 0.33, cy + s * 0.2, cx, cy - s * 0.04, cx + s * 0.33, cy + s * 0.2}, s * 0.05, darker(w, 0.5));
    }
}

}  // namespace

// Looks up a colour by palette name and a 1-based index that wraps in both directions. An unknown
// name falls back to `rainbow`, so that entry must stay in the table: `at` throws without it. Each
// palette must also keep at least one colour, because its size is the divisor.
Colour paletteColour(const std::string& name, int k)
{
    auto it = kPalettes.find(name);
    const std::vector<int>& pal = it == kPalettes.end() ? kPalettes.at("rainbow") : it->second;
    int n = int(pal.size());
    // The second `+ n` and `% n` are needed because `%` keeps the sign in C++. With ten colours, k
    // = 11 gives index 0 again, and k = 0 gives -1, then 9, the last colour, instead of an index
    // outside the vector.
    return rgb(pal[size_t(((k - 1) % n + n) % n)]);
}

// Resolves a colour in three steps: a missing key gives the fallback, a palette prefix is looked
// up with a family index, and anything else is parsed as a plain colour. For instance `pal:lip` on
// the item with i = 3 gives the third lip colour, 0xf06292. A misspelt palette name does not reach
// `fallback`, because paletteColour answers with `rainbow`.
Colour LookArgs::colour(const std::string& key, const Colour& fallback) const
{
    auto it = entry.params.find(key);
    if (it == entry.params.end()) return fallback;
    const std::string& v = it->second;
    if (v.rfind("pal:", 0) == 0) return paletteColour(v.substr(4), i());
    // `pal2:` takes j in place of i, so one line with two indices can vary two colours
    // independently, for example `c` by i and `c2` by j.
    if (v.rfind("pal2:", 0) == 0) return paletteColour(v.substr(5), j());
    Colour c;
    // Text that does not parse gives the fallback silently, so a typing mistake in a line shows up
    // as the look's default colour and not as an error.
    return parseColour(v, c) ? c : fallback;
}

// Fills in the indices only when the text holds a %d; other labels are returned unchanged.
std::string LookArgs::label() const
{
    std::string text = str("label");
    return countPercentD(text) ? formatName(text, i(), j()) : text;
}

// Looks that carry a label call this last so that the words lie over the picture. An empty label
// draws nothing.
void drawLabel(Pen& pen, const LookArgs& a)
{
    std::string text = a.label();
    if (text.empty()) return;
    // The default size follows the picture's height within limits: a height of 100 gives 16, 40
    // gives 6.4 and is raised to 10, and 200 gives 32 and is cut to 26. A `labelsize` from the
    // line replaces the result and is not clamped.
    double size = a.num("labelsize", std::clamp(pen.height() * 0.16, 10.0, 26.0));
    // `labely` is a distance up from the picture's bottom edge, not from its centre. By default it
    // grows with the text size, so larger words also move up.
    double y = pen.y0() + a.num("labely", size * 0.75);
    // `labelink` where the icon's ink is too pale for words on the button
    Colour ink = a.colour("labelink", a.colour("ink", rgb(0x3e2723)));
    pen.text(pen.cx(), y, size, ink, text);
}

// Builds the table on the first call and returns the same one afterwards. The initialisation of a
// function-local static runs once even with several threads, and the reference stays valid while
// the program runs.
const std::map<std::string, LookFn>& looks()
{
    static const std::map<std::string, LookFn> all = [] {
        std::map<std::string, LookFn> m;
        // The order matters if two groups use the same name: the looks are stored by assignment
        // through `operator[]`, so an entry set later replaces an earlier one without notice.
        addBasicLooks(m);
        addItemLooks(m);
        addPeopleLooks(m);
        addWardrobeLooks(m);
        return m;
    }();
    return all;
}

// Registers each look under the name that manifest lines use, so renaming a key here breaks the
// lines that ask for it. The lambdas capture nothing and take all they need from the Pen and the
// LookArgs, and they paint from back to front.
void addBasicLooks(std::map<std::string, LookFn>& m)
{
    m["clear"] = [](Pen&, const LookArgs&) {};
    // A full-frame backdrop: gradient sky or wall, optional scenery.
    m["bg"] = [](Pen& p, const LookArgs& a) {
        // `c` is the colour at the bottom and `c2` the one at the top. Several sceneries below
        // derive tones from `bottom` too, so changing `c` also recolours the burrow walls.
        Colour top = a.colour("c2", rgb(0x81d4fa)), bottom = a.colour("c", rgb(0xfff8e1));
        p.vgradAll(bottom, top);
        std::string deco = a.str("deco");
        double W = p.width(), H = p.height(), x0 = p.x0(), y0 = p.y0();
        if (deco == "stars" || deco == "night") {
            for (int k = 0; k < 60; ++k) {
                // The positions come from fixed multiples wrapped by the picture size, not from a
                // random source, so each run draws the same sky. Stars begin at 0.35 of the
                // height, just above the tallest hill of the `night` scenery, which peaks at 0.12
                // + 0.2 = 0.32.
                double x = x0 + std::fmod(k * 137.5, W), y = y0 + H * 0.35 + std::fmod(k * 211.7, H * 0.65);
                p.star(x, y, 3 + (k % 4) * 2, 1.5 + (k % 3), 4, rgb(0xfffde7, 0.9f));
            }
            p.ellipse(x0 + W * 0.8, y0 + H * 0.85, 55, 55, rgb(0xfff9c4));
            // The bite out of the moon takes the sky's colour at that height.
            p.ellipse(x0 + W * 0.82 + 22, y0 + H * 0.85 + 14, 48, 48, mix(bottom, top, (H * 0.85 + 16) / H));
        }
        if (deco == "garden") {
            // Soft clouds in the sky.
            for (int k = 0; k < 3; ++k) {
                double cx = x0 + W * (0.2 + 0.33 * k), cy = y0 + H * (0.9 - 0.06 * (k % 2));
                for (int b = 0; b < 4; ++b) p.ellipse(cx + (b - 1.5) * 34, cy + (b % 2) * 16, 40, 30, rgb(0xffffff, 0.9f));
            }
        }
        // `night` also passed through the star block above and gets its ground here, in a darker
        // green. The checks are separate `if`s and not a chain, so one name can collect several
        // layers, painted in this order.
        if (deco == "garden" || deco == "forest" || deco == "photo1" || deco == "night") {
            Colour g = deco == "night" ? rgb(0x1b5e20) : rgb(0x7cb342);
            p.ellipse(x0 + W * 0.2, y0 + H * 0.12, W * 0.6, H * 0.2, darker(g, 0.1));
            p.ellipse(x0 + W * 0.85, y0 + H * 0.1, W * 0.6, H * 0.18, g);
            p.rect(x0 + W / 2, y0 + H * 0.04, W + 4, H * 0.1, 0, darker(g, 0.2));
            for (int k = 0; k < 14; ++k) {
                double x = x0 + 30 + k * W / 14.0, y = y0 + 40 + (k % 3) * 40;
                p.ellipse(x, y, 10, 10, paletteColour("rainbow", k + 1));
                p.ellipse(x, y, 4, 4, rgb(0xfff59d));
            }
        }
        if (deco == "forest") {
            for (int k = 0; k < 5; ++k) {
                // The trunks stand at 80, 240, 400, 560 and 720, fixed steps that do not follow
                // the width: they spread over a picture about 800 wide.
                double x = x0 + 80 + k * 160;
                p.rect(x, y0 + H * 0.3, 26, H * 0.25, 6, rgb(0x6d4c41));
                p.ellipse(x, y0 + H * 0.47, 90, 110, mix(rgb(0x388e3c), rgb(0x66bb6a), k / 5.0));
            }
        }
        if (deco == "tiles" || deco == "spa") {
            Colour line = withAlpha(rgb(0xffffff), 0.5f);
            for (double y = y0 + H * 0.35; y < y0 + H; y += 64) p.rect(x0 + W / 2, y, W + 4, 3, 0, line);
            // The upright lines are centred at 0.675 with a height of 0.65, so they run from 0.35
            // of the height, where the level ones start, to the top.
            for (double x = x0 + 32; x < x0 + W; x += 64) p.rect(x, y0 + H * 0.675, 3, H * 0.65, 0, line);
        }
        if (deco == "spa") {
            // A calm spa: a counter below, wall lamps with a warm glow, a shelf with rolled
            // towels, stones and candles, plants in the corners.
            p.rect(x0 + W / 2, y0 + H * 0.18, W + 4, H * 0.36, 0, rgb(0xe0f2f1));
            p.rect(x0 + W / 2, y0 + H * 0.36, W + 4, 14, 0, rgb(0xb2dfdb));
            for (int k = 0; k < 3; ++k) {
                double lx = x0 + 120 + k * 264, ly = y0 + H * 0.86;
                p.ellipseGrad(lx, ly, 70, 70, rgb(0xfff8e1, 0.85f), rgb(0xfff8e1, 0));
                p.rect(lx, ly - 30, 14, 40, 5, rgb(0xa1887f));
                p.ellipse(lx, ly + 4, 26, 32, rgb(0xfff59d));
                p.ellipse(lx, ly + 10, 12, 16, rgb(0xffffff, 0.8f));
            }
            double sy = y0 + H * 0.66;
            for (double sx : {x0 + 110, x0 + W - 110}) {
                p.rect(sx, sy, 190, 12, 5, rgb(0x8d6e63));
                for (int t = 0; t < 3; ++t) {
                    Colour tc = paletteColour("blush", t + 1);
                    // The rolls have a radius of 22 and sit 28 above the shelf's middle, so their
                    // lowest point is at +6, exactly the top of a board 12 thick. Change these
                    // values together.
                    p.ellipse(sx - 50 + t * 50, sy + 28, 24, 22, tc);
                    p.ellipseLine(sx - 50 + t * 50, sy + 28, 12, 11, 3, lighter(tc, 0.4));
                }
            }
            for (double px : {x0 + 40, x0 + W - 40}) {
                p.rect(px, y0 + H * 0.39, 50, 60, 10, rgb(0x8d6e63));
                for (int l = 0; l < 5; ++l) p.ellipse(px + (l - 2) * 14, y0 + H * 0.39 + 60 + (l % 2) * 20, 12, 40, rgb(0x43a047), (l - 2) * 18);
            }
        }
        if (deco == "room") {
            // A dressing room: striped wallpaper, a big mirror framed with light bulbs, a table.
            for (double x = x0 + 24; x < x0 + W; x += 96) p.rect(x, y0 + H * 0.65, 40, H * 0.7, 0, rgb(0xffffff, 0.25f));
            p.rect(x0 + W / 2, y0 + H * 0.15, W + 4, H * 0.3, 0, rgb(0xd7ccc8));
            p.rect(x0 + W / 2, y0 + H * 0.3, W + 4, 18, 0, rgb(0xbcaaa4));
            // The frame is 36 larger than the glass, so its outer edge lies 18 beyond it on each
            // side. The bulbs below use the same `mw / 2 + 18` and `mh / 2 + 18` and are centred
            // on that edge.
            double mx = x0 + W / 2, my = y0 + H * 0.66, mw = W * 0.78, mh = H * 0.6;
            p.rect(mx, my, mw + 36, mh + 36, 60, rgb(0xffcc80));
            p.rectVGrad(mx, my, mw, mh, 48, rgb(0xe1f5fe), rgb(0xffffff));
            p.poly({mx - mw * 0.3, my + mh * 0.45, mx - mw * 0.1, my + mh * 0.45, mx - mw * 0.4, my - mh * 0.1, mx - mw * 0.48, my + mh * 0.1},
                   rgb(0xffffff, 0.7f));
            for (int k = 0; k < 7; ++k) {
                double by = my - mh * 0.42 + k * mh * 0.14;
                for (int s : {-1, 1}) p.ellipse(mx + s * (mw / 2 + 18), by, 12, 12, rgb(0xfff59d));
            }
            for (int k = 0; k < 5; ++k) p.ellipse(mx - mw * 0.36 + k * mw * 0.18, my + mh / 2 + 18, 12, 12, rgb(0xfff59d));
        }
        if (deco == "burrow") {
            // Falling down a deep burrow: earthy walls with roots, stones and little shelves.
            for (int s : {-1, 1}) {
                double wx = s < 0 ? x0 + 40 : x0 + W - 40;
                p.rect(wx, y0 + H / 2, 110, H + 4, 0, darker(bottom, 0.25));
                for (int k = 0; k < 12; ++k) {
                    double ry = y0 + 80 + k * H / 12.0;
                    p.stroke({wx, ry, wx - s * 60, ry - 30, wx - s * 90, ry - 80}, 6, rgb(0x4e342e));
                    p.ellipse(wx + s * 10, ry + 40, 18, 12, rgb(0x8d6e63));
                }
            }
            for (int k = 0; k < 6; ++k) {
                // Shelves alternate: even `k` on the left, odd on the right.
                double sx = k % 2 ? x0 + W - 130 : x0 + 130, sy = y0 + 200 + k * H / 6.0;
                p.rect(sx, sy, 120, 10, 4, rgb(0xa1887f));
                p.rect(sx - 30, sy + 20, 20, 30, 4, paletteColour("rainbow", k + 1));
                p.ellipse(sx + 25, sy + 18, 14, 14, paletteColour("rainbow", k + 4));
            }
        }
        if (deco == "stage") {
            p.rect(x0 + 60, y0 + H / 2, 120, H, 0, rgb(0xc62828));
            p.rect(x0 + W - 60, y0 + H / 2, 120, H, 0, rgb(0xc62828));
            // The floor comes after the curtains so that it covers their lower ends.
            p.rect(x0 + W / 2, y0 + H * 0.1, W, H * 0.2, 0, rgb(0x8d6e63));
        }
        if (deco == "hearts")
            for (int k = 0; k < 18; ++k)
                p.heart(x0 + std::fmod(k * 97.0, W), y0 + std::fmod(k * 173.0, H), 30 + (k % 3) * 12, rgb(0xffffff, 0.35f));
        drawLabel(p, a);
    };
    // A panel or bar: rounded body, lighter rim.
    m["panel"] = [](Pen& p, const LookArgs& a) {
        Colour c = a.colour("c", rgb(0xf8bbd0));
        double r = a.num("radius", std::min(p.width(), p.height()) * 0.2);
        p.rectVGrad(p.cx(), p.cy(), p.width() - 4, p.height() - 4, r, darker(c, 0.12), lighter(c, 0.25));
        p.rectLine(p.cx(), p.cy(), p.width() - 10, p.height() - 10, r * 0.9, 5, lighter(c, 0.6));
        drawLabel(p, a);
    };
    m["button"] = [](Pen& p, const LookArgs& a) {
        Colour c = a.colour("c", rgb(0xec407a));
        // Sizes follow the shorter side, so a round button stays a circle in an oblong picture.
        double s = std::min(p.width(), p.height());
        if (a.str("shape") == "rect") {
            p.rectVGrad(p.cx(), p.cy(), p.width() - 4, p.height() - 4, s * 0.25, darker(c, 0.2), lighter(c, 0.2));
            p.rectLine(p.cx(), p.cy(), p.width() - 8, p.height() - 8, s * 0.22, 4, rgb(0xffffff, 0.8f));
        } else {
            // The dark disc sits 2 below the centre and the body 1 above it with a smaller radius,
            // so the dark shows mostly as a lower edge.
            p.ellipse(p.cx(), p.cy() - 2, s / 2 - 2, s / 2 - 2, darker(c, 0.35));
            p.ellipseGrad(p.cx(), p.cy() + 1, s / 2 - 4, s / 2 - 4, lighter(c, 0.3), c);
            p.ellipseLine(p.cx(), p.cy() + 1, s / 2 - 7, s / 2 - 7, 3, rgb(0xffffff, 0.7f));
        }
        // The icon falls back to white while the label falls back to dark brown. A line that sets
        // `ink` changes both, unless `labelink` gives the words their own colour.
        icon(p, a.str("icon"), p.cx(), p.cy(), s * a.num("iconscale", 0.8), a.colour("ink", rgb(0xffffff)));
        drawLabel(p, a);
    };
    m["box"] = [](Pen& p, const LookArgs& a) {
        Colour c = a.colour("c", rgb(0xb39ddb));
        p.rect(p.cx(), p.cy(), p.width() - 2, p.height() - 2, std::min(p.width(), p.height()) * a.num("round", 0.2), c);
        drawLabel(p, a);
    };
    m["disc"] = [](Pen& p, const LookArgs& a) {
        p.ellipse(p.cx(), p.cy(), p.width() / 2 - 1, p.height() / 2 - 1, a.colour("c", rgb(0xffffff)));
        drawLabel(p, a);
    };
    // An opaque core with a soft rim: brushes, glows and particle sprites.
    m["soft"] = [](Pen& p, const LookArgs& a) {
        Colour c = a.colour("c", rgb(0xffffff));
        double rx = p.width() / 2, ry = p.height() / 2;
        double core = a.num("core", 0.6);
        // Goes from the largest ellipse to the smallest so that the faint layers pile up towards
        // the middle. With a core of 0.6 the scales run 1.0, 0.95 and so on down to 0.65 at 18% of
        // the colour's alpha, and the last one, k = 0, fills 0.6 at its full alpha.
        for (int k = 8; k >= 0; --k) {
            double t = core + (1 - core) * k / 8.0;
            p.ellipse(p.cx(), p.cy(), rx * t, ry * t, withAlpha(c, float(c.a * (k == 0 ? 1.0 : 0.18))));
        }
    };
    m["glow"] = [](Pen& p, const LookArgs& a) {
        Colour c = a.colour("c", rgb(0xfff59d));
        p.ellipseGrad(p.cx(), p.cy(), p.width() / 2, p.height() / 2, c, withAlpha(c, 0));
    };
    m["ring"] = [](Pen& p, const LookArgs& a) {
        Colour c = a.colour("c", rgb(0xffffff));
        double w = a.num("line", std::min(p.width(), p.height()) * 0.1);
        // The radius is drawn in by a whole line width so that the stroke is not cut off at the
        // picture's edge.
        p.ellipseLine(p.cx(), p.cy(), p.width() / 2 - w, p.height() / 2 - w, w, c);
    };
    m["arrow"] = [](Pen& p, const LookArgs& a) {
        Colour c = a.colour("c", rgb(0xffa726));
        double s = std::min(p.width(), p.height());
        p.rect(p.cx(), p.cy(), p.width() - 4, p.height() - 4, s * 0.4, darker(c, 0.15));
        // The lighter body is smaller and 2 higher, which leaves a dark rim of 5 at the bottom and
        // 1 at the top, as if the button stood out.
        p.rect(p.cx(), p.cy() + 2, p.width() - 10, p.height() - 10, s * 0.36, c);
        // `dir` takes any name that `icon` knows, not just the four directions.
        icon(p, a.str("dir", "next"), p.cx(), p.cy(), s * 0.9, rgb(0xffffff));
    };
    m["swatch"] = [](Pen& p, const LookArgs& a) {
        Colour c = a.colour("c", rgb(0xec407a));
        p.rect(p.cx(), p.cy(), p.width() - 2, p.height() - 2, p.width() * 0.25, rgb(0xffffff));
        p.rect(p.cx(), p.cy(), p.width() - 10, p.height() - 10, p.width() * 0.2, c);
        drawLabel(p, a);
    };
    m["star"] = [](Pen& p, const LookArgs& a) {
        double r = std::min(p.width(), p.height()) / 2 - 1;
        p.star(p.cx(), p.cy(), r, r * a.num("inner", 0.45), int(a.num("points", 5)), a.colour("c", rgb(0xffeb3b)));
    };
    m["heart"] = [](Pen& p, const LookArgs& a) {
        p.heart(p.cx(), p.cy(), std::min(p.width(), p.height()) * 0.95, a.colour("c", rgb(0xec407a)));
    };
    // A frame with a transparent window (`window=WxH`, offset by `wx`, `wy`).
    m["frame"] = [](Pen& p, const LookArgs& a) {
        Colour c = a.colour("c", rgb(0xffd54f));
        double ww = p.width() * 0.8, wh = p.height() * 0.8;
        // `window=300x200` sets both sizes. If the text does not parse, sscanf leaves the
        // variables alone, and the defaults of 80% of the picture stay in force.
        std::sscanf(a.str("window").c_str(), "%lfx%lf", &ww, &wh);
        double r = std::min(p.width(), p.height()) * 0.08;
        p.rectVGrad(p.cx(), p.cy(), p.width() - 2, p.height() - 2, r, darker(c, 0.2), lighter(c, 0.2));
        for (int k = 0; k < 8; ++k) {
            double ang = k * M_PI / 4;
            p.ellipse(p.cx() + std::cos(ang) * (p.width() / 2 - 14), p.cy() + std::sin(ang) * (p.height() / 2 - 14), 10, 10,
                      a.colour("c2", rgb(0xf06292)));
        }
        // The window is cut last so that it also removes any part of the body or the studs that
        // lies inside it.
        p.eraseRect(p.cx() + a.num("wx", 0), p.cy() + a.num("wy", 0), ww, wh, r * 0.5);
    };
    // Dimming backdrop.
    m["dim"] = [](Pen& p, const LookArgs& a) { p.fillAll(a.colour("c", rgb(0x000000, 0.55f))); };
    // The game's name on a rounded banner with ribbon tails, a moon and sparkles. The name is fitted
    // into the banner (`textsize` caps it) so that it always reads whole.
    m["title"] = [](Pen& p, const LookArgs& a) {
        Colour c = a.colour("c", rgb(0xec407a));
        double w = p.width(), h = p.height(), x = p.cx(), y = p.cy();
        double bw = w - 70, bh = h * 0.5, by = y - h * 0.04;
        // Ribbon tails behind the banner, folded down at both ends.
        for (int s : {-1, 1}) {
            double ex = x + s * (w / 2 - 4), ix = x + s * (bw / 2 - 30);
            p.poly({ix, by + bh * 0.25, ex, by + bh * 0.25, ex - s * 26, by - bh * 0.2, ex, by - bh * 0.62, ix, by - bh * 0.62},
                   darker(c, 0.3));
            p.poly({ix, by - bh * 0.62, ix + s * 36, by - bh * 0.62, ix, by - bh * 0.36}, darker(c, 0.55));
        }
        // The banner: shadow, body with a soft vertical shine, white rim, glossy highlight.
        p.rect(x, by - 5, bw, bh, bh * 0.5, withAlpha(darker(c, 0.6), 0.45f));
        p.rectVGrad(x, by, bw, bh, bh * 0.5, darker(c, 0.12), lighter(c, 0.22));
        p.rectLine(x, by, bw - 14, bh - 14, bh * 0.43, 4, rgb(0xffffff, 0.85f));
        p.rect(x, by + bh * 0.24, bw - 60, bh * 0.16, bh * 0.08, rgb(0xffffff, 0.25f));
        // The name, white with a dark rim, filling the banner's width.
        double size = std::min(a.num("textsize", bh * 0.62), bh * 0.7);
        p.fittedText(x, by, bw - 56, size, rgb(0xffffff), a.label(), darker(c, 0.5), 3);
        // A crescent moon with a petal above the middle, sparkles at the corners.
        double mx = x, my = by + bh * 0.5 + h * 0.14, mr = h * 0.13;
        p.ellipse(mx, my, mr, mr, rgb(0xfff59d));
        // The bite must come after the moon and before the petal, which sits in the hollow. It
        // stays clear of the banner: its lowest point is 0.14 + 0.13 * 0.3 - 0.13 * 0.85, about
        // 0.07 of the height, above the banner's top edge.
        p.eraseEllipse(mx + mr * 0.45, my + mr * 0.3, mr * 0.85, mr * 0.85);
        p.ellipse(mx + mr * 0.55, my - mr * 0.1, mr * 0.32, mr * 0.5, rgb(0xf8bbd0), -35);
        for (int s : {-1, 1}) {
            p.star(x + s * (bw / 2 - 10), by + bh * 0.55, 18, 6, 4, rgb(0xfff176));
            p.star(x + s * (bw / 2 - 48), by + bh * 0.78, 9, 3, 4, rgb(0xffffff));
            p.star(x + s * (bw / 2 - 70), by - bh * 0.72, 11, 4, 4, rgb(0xfff176));
        }
    };
    m["flash"] = [](Pen& p, const LookArgs&) {
        // Radii of 0.75 reach past the corners: at a corner the ellipse sum is 2 * (0.5 / 0.75)^2,
        // about 0.89 and below 1, so no part of the picture is left unpainted.
        p.ellipseGrad(p.cx(), p.cy(), p.width() * 0.75, p.height() * 0.75, rgb(0xffffff), rgb(0xffffff, 0.6f));
    };
}

}  // namespace assetgen
