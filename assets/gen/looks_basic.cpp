// Backgrounds, panels, buttons with icons, plain shapes and the particle textures.
#include <cmath>
#include <cstdio>

#include "looks.h"

namespace assetgen {

namespace {

const std::map<std::string, std::vector<int>> kPalettes = {
    {"rainbow", {0xec407a, 0xab47bc, 0x5c6bc0, 0x29b6f6, 0x26a69a, 0x9ccc65, 0xffca28, 0xff7043, 0x8d6e63, 0x78909c}},
    {"iris", {0x1e88e5, 0x43a047, 0x8d6e63, 0x8e24aa, 0x00acc1, 0x546e7a, 0xf4511e, 0x3949ab, 0xc2185b, 0x7cb342}},
    {"hair", {0xf9d976, 0x6d4c41, 0x212121, 0xd84315, 0xec407a, 0x7e57c2, 0x42a5f5, 0xffb74d, 0x8d6e63, 0x5d4037}},
    {"lip", {0xe53935, 0xd81b60, 0xf06292, 0xff7043, 0xad1457, 0x8e24aa, 0xc62828, 0xff8a80, 0xba68c8, 0xef5350}},
    {"lash", {0x212121, 0x3949ab, 0x8e24aa, 0x2e7d32, 0xc2185b, 0x6d4c41, 0x00838f, 0xf57f17, 0x5e35b1, 0xd81b60}},
    {"shadow", {0x7e57c2, 0x42a5f5, 0x26a69a, 0xec407a, 0xffb300, 0x8d6e63, 0x5c6bc0, 0x66bb6a, 0xef5350, 0xab47bc}},
    {"blush", {0xf48fb1, 0xff8a80, 0xf06292, 0xffab91, 0xce93d8, 0xff80ab, 0xffcc80, 0xe57373, 0xf8bbd0, 0xba68c8}},
    {"cloth", {0xec407a, 0x7e57c2, 0x29b6f6, 0x66bb6a, 0xffca28, 0xff7043, 0xab47bc, 0x26c6da, 0xef5350, 0xf8bbd0}},
    {"metal", {0xffc107, 0xcfd8dc, 0xf48fb1, 0x4fc3f7, 0xba68c8, 0x81c784, 0xffab40, 0xe57373, 0xfff176, 0x90caf9}},
};

void icon(Pen& p, const std::string& name, double cx, double cy, double s, const Colour& ink)
{
    const Colour w = ink;
    if (name == "play") {
        p.poly({cx - s * 0.28, cy - s * 0.36, cx - s * 0.28, cy + s * 0.36, cx + s * 0.38, cy}, w);
    } else if (name == "next" || name == "prev" || name == "up" || name == "down") {
        double rot = name == "next" ? 0 : name == "prev" ? 180 : name == "up" ? 90 : 270;
        double c = std::cos(rot * M_PI / 180), sn = std::sin(rot * M_PI / 180);
        auto P = [&](double x, double y, std::vector<double>& v) {
            v.push_back(cx + (x * c - y * sn) * s);
            v.push_back(cy + (x * sn + y * c) * s);
        };
        std::vector<double> v;
        P(-0.32, -0.12, v); P(0.02, -0.12, v); P(0.02, -0.32, v); P(0.38, 0, v); P(0.02, 0.32, v); P(0.02, 0.12, v); P(-0.32, 0.12, v);
        p.poly(v, w);
    } else if (name == "home") {
        p.poly({cx - s * 0.38, cy + s * 0.02, cx, cy + s * 0.38, cx + s * 0.38, cy + s * 0.02}, w);
        p.rect(cx, cy - s * 0.15, s * 0.5, s * 0.36, s * 0.03, w);
        p.rect(cx, cy - s * 0.22, s * 0.14, s * 0.22, s * 0.02, darker(w, 0.5));
    } else if (name == "music" || name == "musicoff") {
        p.ellipse(cx - s * 0.12, cy - s * 0.22, s * 0.13, s * 0.1, w, 20);
        p.line(cx + s * 0.0, cy - s * 0.22, cx + s * 0.0, cy + s * 0.3, s * 0.07, w);
        p.line(cx, cy + s * 0.3, cx + s * 0.22, cy + s * 0.14, s * 0.08, w);
        if (name == "musicoff") p.line(cx - s * 0.35, cy - s * 0.35, cx + s * 0.35, cy + s * 0.35, s * 0.09, rgb(0xd32f2f));
    } else if (name == "sound" || name == "soundoff") {
        p.poly({cx - s * 0.34, cy - s * 0.12, cx - s * 0.34, cy + s * 0.12, cx - s * 0.16, cy + s * 0.12, cx + s * 0.06, cy + s * 0.32,
                cx + s * 0.06, cy - s * 0.32, cx - s * 0.16, cy - s * 0.12}, w);
        if (name == "sound") {
            p.ellipseLine(cx + s * 0.1, cy, s * 0.16, s * 0.2, s * 0.05, w);
            p.ellipseLine(cx + s * 0.1, cy, s * 0.28, s * 0.32, s * 0.05, w);
        } else {
            p.line(cx + s * 0.14, cy - s * 0.16, cx + s * 0.4, cy + s * 0.16, s * 0.07, rgb(0xd32f2f));
            p.line(cx + s * 0.14, cy + s * 0.16, cx + s * 0.4, cy - s * 0.16, s * 0.07, rgb(0xd32f2f));
        }
    } else if (name == "share") {
        p.ellipse(cx - s * 0.22, cy, s * 0.1, s * 0.1, w);
        p.ellipse(cx + s * 0.22, cy + s * 0.22, s * 0.1, s * 0.1, w);
        p.ellipse(cx + s * 0.22, cy - s * 0.22, s * 0.1, s * 0.1, w);
        p.line(cx - s * 0.22, cy, cx + s * 0.22, cy + s * 0.22, s * 0.06, w);
        p.line(cx - s * 0.22, cy, cx + s * 0.22, cy - s * 0.22, s * 0.06, w);
    } else if (name == "gear") {
        p.star(cx, cy, s * 0.4, s * 0.3, 8, w);
        p.ellipse(cx, cy, s * 0.28, s * 0.28, w);
        p.eraseEllipse(cx, cy, s * 0.11, s * 0.11);
    } else if (name == "close") {
        p.line(cx - s * 0.25, cy - s * 0.25, cx + s * 0.25, cy + s * 0.25, s * 0.12, w);
        p.line(cx - s * 0.25, cy + s * 0.25, cx + s * 0.25, cy - s * 0.25, s * 0.12, w);
    } else if (name == "more") {
        for (int k = 0; k < 4; ++k)
            p.rect(cx + ((k % 2) - 0.5) * s * 0.34, cy + ((k / 2) - 0.5) * s * 0.34, s * 0.26, s * 0.26, s * 0.05, w);
    } else if (name == "skip") {
        p.poly({cx - s * 0.36, cy - s * 0.26, cx - s * 0.36, cy + s * 0.26, cx, cy}, w);
        p.poly({cx, cy - s * 0.26, cx, cy + s * 0.26, cx + s * 0.36, cy}, w);
    } else if (name == "camera") {
        p.rect(cx, cy - s * 0.04, s * 0.7, s * 0.46, s * 0.08, w);
        p.rect(cx - s * 0.16, cy + s * 0.22, s * 0.2, s * 0.1, s * 0.02, w);
        p.ellipse(cx, cy - s * 0.04, s * 0.16, s * 0.16, darker(w, 0.6));
    } else if (name == "background") {
        p.rect(cx, cy, s * 0.66, s * 0.5, s * 0.05, w);
        p.poly({cx - s * 0.3, cy - s * 0.2, cx - s * 0.06, cy + s * 0.1, cx + s * 0.12, cy - s * 0.2}, rgb(0x66bb6a));
        p.ellipse(cx + s * 0.18, cy + s * 0.1, s * 0.07, s * 0.07, rgb(0xffca28));
    } else if (name == "friend") {
        p.ellipse(cx, cy + s * 0.14, s * 0.16, s * 0.16, w);
        p.ellipse(cx, cy - s * 0.22, s * 0.26, s * 0.16, w);
        p.ellipse(cx - s * 0.1, cy + s * 0.34, s * 0.05, s * 0.12, w);
        p.ellipse(cx + s * 0.1, cy + s * 0.34, s * 0.05, s * 0.12, w);
    } else if (name == "sparkle") {
        p.star(cx, cy, s * 0.4, s * 0.12, 4, w);
        p.star(cx + s * 0.25, cy + s * 0.25, s * 0.14, s * 0.05, 4, w);
    } else if (name == "mail") {
        p.rect(cx, cy, s * 0.7, s * 0.46, s * 0.04, w);
        p.stroke({cx - s * 0.33, cy + s * 0.2, cx, cy - s * 0.04, cx + s * 0.33, cy + s * 0.2}, s * 0.05, darker(w, 0.5));
    }
}

}  // namespace

Colour paletteColour(const std::string& name, int k)
{
    auto it = kPalettes.find(name);
    const std::vector<int>& pal = it == kPalettes.end() ? kPalettes.at("rainbow") : it->second;
    int n = int(pal.size());
    return rgb(pal[size_t(((k - 1) % n + n) % n)]);
}

Colour LookArgs::colour(const std::string& key, const Colour& fallback) const
{
    auto it = entry.params.find(key);
    if (it == entry.params.end()) return fallback;
    const std::string& v = it->second;
    if (v.rfind("pal:", 0) == 0) return paletteColour(v.substr(4), i());
    if (v.rfind("pal2:", 0) == 0) return paletteColour(v.substr(5), j());
    Colour c;
    return parseColour(v, c) ? c : fallback;
}

std::string LookArgs::label() const
{
    std::string text = str("label");
    return countPercentD(text) ? formatName(text, i(), j()) : text;
}

void drawLabel(Pen& pen, const LookArgs& a)
{
    std::string text = a.label();
    if (text.empty()) return;
    double size = a.num("labelsize", std::clamp(pen.height() * 0.16, 10.0, 26.0));
    double y = pen.y0() + a.num("labely", size * 0.75);
    Colour ink = a.colour("ink", rgb(0x3e2723));
    pen.text(pen.cx(), y, size, ink, text);
}

const std::map<std::string, LookFn>& looks()
{
    static const std::map<std::string, LookFn> all = [] {
        std::map<std::string, LookFn> m;
        addBasicLooks(m);
        addItemLooks(m);
        addPeopleLooks(m);
        addWardrobeLooks(m);
        return m;
    }();
    return all;
}

void addBasicLooks(std::map<std::string, LookFn>& m)
{
    m["clear"] = [](Pen&, const LookArgs&) {};
    // A full-frame backdrop: gradient sky or wall, optional scenery.
    m["bg"] = [](Pen& p, const LookArgs& a) {
        Colour top = a.colour("c2", rgb(0x81d4fa)), bottom = a.colour("c", rgb(0xfff8e1));
        p.vgradAll(bottom, top);
        std::string deco = a.str("deco");
        double W = p.width(), H = p.height(), x0 = p.x0(), y0 = p.y0();
        if (deco == "stars" || deco == "night") {
            for (int k = 0; k < 60; ++k) {
                double x = x0 + std::fmod(k * 137.5, W), y = y0 + H * 0.35 + std::fmod(k * 211.7, H * 0.65);
                p.star(x, y, 3 + (k % 4) * 2, 1.5 + (k % 3), 4, rgb(0xfffde7, 0.9f));
            }
            p.ellipse(x0 + W * 0.8, y0 + H * 0.85, 55, 55, rgb(0xfff9c4));
            p.ellipse(x0 + W * 0.82 + 22, y0 + H * 0.85 + 14, 48, 48, top);
        }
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
                double x = x0 + 80 + k * 160;
                p.rect(x, y0 + H * 0.3, 26, H * 0.25, 6, rgb(0x6d4c41));
                p.ellipse(x, y0 + H * 0.47, 90, 110, mix(rgb(0x388e3c), rgb(0x66bb6a), k / 5.0));
            }
        }
        if (deco == "tiles" || deco == "spa") {
            Colour line = withAlpha(rgb(0xffffff), 0.5f);
            for (double y = y0 + H * 0.35; y < y0 + H; y += 64) p.rect(x0 + W / 2, y, W + 4, 3, 0, line);
            for (double x = x0 + 32; x < x0 + W; x += 64) p.rect(x, y0 + H * 0.675, 3, H * 0.65, 0, line);
        }
        if (deco == "spa") {
            p.rect(x0 + W / 2, y0 + H * 0.18, W + 4, H * 0.36, 0, rgb(0xe0f2f1));
            for (int k = 0; k < 3; ++k) p.ellipse(x0 + 120 + k * 260, y0 + H * 0.86, 40, 40, rgb(0xfff59d, 0.7f));
        }
        if (deco == "room") {
            p.rect(x0 + W / 2, y0 + H * 0.15, W + 4, H * 0.3, 0, rgb(0xd7ccc8));
            p.rect(x0 + W * 0.5, y0 + H * 0.7, W * 0.5, H * 0.35, 20, rgb(0xffffff, 0.35f));
            p.rectLine(x0 + W * 0.5, y0 + H * 0.7, W * 0.5, H * 0.35, 20, 10, rgb(0xffe082));
        }
        if (deco == "stage") {
            p.rect(x0 + 60, y0 + H / 2, 120, H, 0, rgb(0xc62828));
            p.rect(x0 + W - 60, y0 + H / 2, 120, H, 0, rgb(0xc62828));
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
        double s = std::min(p.width(), p.height());
        if (a.str("shape") == "rect") {
            p.rectVGrad(p.cx(), p.cy(), p.width() - 4, p.height() - 4, s * 0.25, darker(c, 0.2), lighter(c, 0.2));
            p.rectLine(p.cx(), p.cy(), p.width() - 8, p.height() - 8, s * 0.22, 4, rgb(0xffffff, 0.8f));
        } else {
            p.ellipse(p.cx(), p.cy() - 2, s / 2 - 2, s / 2 - 2, darker(c, 0.35));
            p.ellipseGrad(p.cx(), p.cy() + 1, s / 2 - 4, s / 2 - 4, lighter(c, 0.3), c);
            p.ellipseLine(p.cx(), p.cy() + 1, s / 2 - 7, s / 2 - 7, 3, rgb(0xffffff, 0.7f));
        }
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
        p.ellipseLine(p.cx(), p.cy(), p.width() / 2 - w, p.height() / 2 - w, w, c);
    };
    m["arrow"] = [](Pen& p, const LookArgs& a) {
        Colour c = a.colour("c", rgb(0xffa726));
        double s = std::min(p.width(), p.height());
        p.rect(p.cx(), p.cy(), p.width() - 4, p.height() - 4, s * 0.4, darker(c, 0.15));
        p.rect(p.cx(), p.cy() + 2, p.width() - 10, p.height() - 10, s * 0.36, c);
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
        std::sscanf(a.str("window").c_str(), "%lfx%lf", &ww, &wh);
        double r = std::min(p.width(), p.height()) * 0.08;
        p.rectVGrad(p.cx(), p.cy(), p.width() - 2, p.height() - 2, r, darker(c, 0.2), lighter(c, 0.2));
        for (int k = 0; k < 8; ++k) {
            double ang = k * M_PI / 4;
            p.ellipse(p.cx() + std::cos(ang) * (p.width() / 2 - 14), p.cy() + std::sin(ang) * (p.height() / 2 - 14), 10, 10,
                      a.colour("c2", rgb(0xf06292)));
        }
        p.eraseRect(p.cx() + a.num("wx", 0), p.cy() + a.num("wy", 0), ww, wh, r * 0.5);
    };
    // Dimming backdrop.
    m["dim"] = [](Pen& p, const LookArgs& a) { p.fillAll(a.colour("c", rgb(0x000000, 0.55f))); };
    // A title word on a ribbon.
    m["title"] = [](Pen& p, const LookArgs& a) {
        Colour c = a.colour("c", rgb(0xec407a));
        p.rect(p.cx(), p.cy(), p.width() - 20, p.height() * 0.62, p.height() * 0.3, darker(c, 0.1));
        p.rectLine(p.cx(), p.cy(), p.width() - 30, p.height() * 0.52, p.height() * 0.25, 5, rgb(0xffffff, 0.8f));
        p.text(p.cx(), p.cy(), a.num("size", p.height() * 0.32), rgb(0xffffff), a.label());
        p.star(p.x0() + 24, p.cy() + p.height() * 0.32, 18, 7, 5, rgb(0xffeb3b));
        p.star(p.x0() + p.width() - 24, p.cy() + p.height() * 0.32, 18, 7, 5, rgb(0xffeb3b));
    };
    m["flash"] = [](Pen& p, const LookArgs&) {
        p.ellipseGrad(p.cx(), p.cy(), p.width() * 0.75, p.height() * 0.75, rgb(0xffffff), rgb(0xffffff, 0.6f));
    };
}

}  // namespace assetgen
