// Clothes and jewellery of the dressed princess, and the thumbnails that choose them.
//
// Worn pieces are drawn in design units of the dress-up character (the face of `kit=dress`), so
// every numbered picture of a part shares the same canvas and lines up on the figure. A thumbnail
// draws the same piece, fitted into a card.
#include <cmath>

#include "looks.h"

namespace assetgen {

namespace {

struct Piece {
    double cx, cy, w, h;
};

Piece pieceBox(const std::string& part)
{
    if (part == "top") return {398, 645, 200, 230};
    if (part == "skirt") return {398, 420, 300, 270};
    if (part == "dress") return {398, 490, 280, 540};
    if (part == "leggings") return {398, 180, 110, 330};
    if (part == "sandals") return {398, 25, 120, 50};
    if (part == "wand") return {565, 590, 70, 240};
    if (part == "hair") return {400, 778, 200, 400}; // down to the ends of the longest hair
    if (part == "hairband") return {398, 940, 150, 80};
    // Jewellery cards show it close up: one ear ring at her ear, the front of the necklace
    if (part == "earrings") return {460, 850, 44, 40};
    if (part == "necklace") return {398, 748, 56, 36};
    return {0, 0, 100, 100};
}

// Skirts hang from the waist at 550, short and long ones in turn.
double skirtHem(int k) { return 550 - (200 + (k % 2) * 50); }

// Dresses hang from the shoulders, long and short ones in turn; the hem's frill reaches 10 lower.
double dressHem(int k) { return 240 + (k % 2) * 40; }

void wear(Pen& p, const std::string& part, int k, const Colour& c)
{
    Colour d = darker(c, 0.2), l = lighter(c, 0.35);
    if (part == "top") {
        double sleeve = k % 2 ? 40 : 22;
        p.rect(398, 648, 130, 200, 30, c);
        p.ellipse(336, 718, sleeve, 34, c);
        p.ellipse(460, 718, sleeve, 34, c);
        p.ellipse(398, 750, 26, 12, rgb(0xf7d2b6));
        p.rect(398, 560, 130, 14, 6, d);
        if (k % 3 == 0) p.star(398, 660, 30, 12, 5, l);
        else if (k % 3 == 1) p.heart(398, 655, 44, l);
        else for (int b = 0; b < 3; ++b) p.ellipse(398, 700 - b * 40, 6, 6, l);
    } else if (part == "skirt") {
        double flare = 90 + (k % 3) * 25, hem = skirtHem(k);
        p.poly({398 - 62, 550, 398 + 62, 550, 398 + flare, hem, 398 - flare, hem}, c);
        p.rect(398, 548, 130, 18, 8, d);
        for (int s = 0; s < 4; ++s) p.line(398 - flare * 0.6 + s * flare * 0.4, hem + 8, 398 - 40 + s * 27, 540, 3, l);
    } else if (part == "dress") {
        double flare = 110 + (k % 3) * 20, hem = dressHem(k);
        p.rect(398, 680, 120, 150, 30, c);
        p.poly({398 - 60, 620, 398 + 60, 620, 398 + flare, hem, 398 - flare, hem}, c);
        p.ellipse(398, hem + 6, flare, 16, d);
        p.rect(398, 615, 126, 16, 8, l);
        p.ellipse(340, 735, 26, 24, l);
        p.ellipse(456, 735, 26, 24, l);
        for (int s = 0; s < 5; ++s) p.star(398 - flare * 0.6 + s * flare * 0.3, hem + 40 + (s % 2) * 50, 10, 4, 5, l);
    } else if (part == "leggings") {
        for (double lx : {378.0, 418.0}) p.rect(lx, 190, 34, 300, 14, c);
        for (int s = 0; s < 5; ++s) p.rect(398, 80 + s * 55, 84, 6, 3, l);
    } else if (part == "sandals") {
        for (double fx : {372.0, 424.0}) {
            p.ellipse(fx, 18, 26, 11, c);
            p.rect(fx, 34, 30, 8, 4, d);
            if (k % 2) p.star(fx, 36, 8, 3, 5, rgb(0xffffff));
        }
    } else if (part == "wand") {
        // Held in her right hand (560, 556)
        p.line(560, 480, 566, 660, 8, rgb(0xffffff));
        p.line(560, 480, 566, 660, 4, d);
        if (k % 2) p.star(568, 680, 34, 14, 5, c);
        else p.heart(568, 680, 56, c);
        p.ellipse(568, 680, 8, 8, rgb(0xffffff, 0.9f));
    }
}

}  // namespace

void addWardrobeLooks(std::map<std::string, LookFn>& m)
{
    m["wear"] = [](Pen& p, const LookArgs& a) {
        wear(p, a.str("part"), a.i(), a.colour("c", paletteColour("cloth", a.i())));
    };
    // A card with a chosen item drawn on it.
    m["thumb"] = [](Pen& p, const LookArgs& a) {
        Colour card = a.colour("card", rgb(0xfff3f8));
        double w = p.width(), h = p.height();
        p.rect(p.cx(), p.cy(), w - 2, h - 2, std::min(w, h) * 0.18, rgb(0xf06292));
        p.rect(p.cx(), p.cy(), w - 8, h - 8, std::min(w, h) * 0.15, card);
        std::string item = a.str("item");
        Colour c = a.colour("c", paletteColour("cloth", a.i()));
        Piece b = pieceBox(item);
        bool known = b.w != 100 || b.cx != 0;
        // Every hair card has the scale of the longest style, and each style is centred on its
        // own length, so a short one does not sit high with empty card below it
        if (item == "hair") b.cy = (b.cy + b.h / 2 + dressHairBottom(a.i() ? a.i() : int(a.num("style", 10)))) / 2;
        if (item == "skirt") b.cy = (b.cy + b.h / 2 + skirtHem(a.i())) / 2;
        if (item == "dress") b.cy = (b.cy + b.h / 2 + dressHem(a.i()) - 10) / 2;
        // The band sits on the top of a stand-in head that reaches below the band's box: the
        // card shows both, from the head's lowest point to the band's top (about 966)
        if (item == "hairband" && a.label().empty()) b.cy = (966 + 914 - 46) / 2.0;
        // A labelled card keeps the item a little above its words; an unlabelled one has it in
        // the middle
        const double words = a.label().empty() ? 0 : 12, raise = a.label().empty() ? 0 : 4;
        if (known) {
            double s = std::min((w - 20) / b.w, (h - 26 - words) / b.h);
            Affine fit = Affine::translate(p.cx(), p.cy() + raise + words / 2).after(Affine::scaling(s, s)).after(Affine::translate(-b.cx, -b.cy));
            Pen q = p.transformed(fit);
            if (item == "hair" || item == "hairband" || item == "earrings" || item == "necklace") {
                const std::map<std::string, LookFn>& all = looks();
                // Jewellery and hair come from the face kit; hair is drawn on a stand-in head,
                // jewellery close up on the bare card (a head would run over the card's edge).
                if (item == "hair") q.ellipse(398, 866, 62, 90, rgb(0xf7d2b6));
                if (item == "hairband") q.ellipse(398, 914, 64, 46, rgb(0xf7d2b6)); // the top of the head
                if (item == "hair")
                    for (double ex : {373.0, 424.0}) {
                        q.ellipse(ex, 880, 11, 8, rgb(0xffffff));
                        q.ellipse(ex, 880, 6, 6, rgb(0x1e88e5));
                    }
                if (item == "hair") q.ellipse(398, 820, 12, 5, rgb(0xe57373));
                Entry e = a.entry;
                e.params["kit"] = "dress";
                e.params["part"] = item;
                e.params["c"] = a.str("c", "pal:cloth");
                e.params.erase("label");
                all.at("face")(q, LookArgs{a.res, e});
            } else {
                wear(q, item, a.i(), c);
            }
        } else {
            // Makeup choices: a small eye, brush stroke or swatch in the chosen colour.
            double x = p.cx(), y = p.cy() + raise, r = std::min(w, h) * 0.3;
            if (item == "eye" || item == "liner" || item == "shadow") {
                if (item == "shadow") y -= r * 0.22; // the shadow above the eye is part of the picture
                if (item == "shadow") p.ellipse(x, y + r * 0.3, r * 1.1, r * 0.7, withAlpha(c, 0.85f));
                p.ellipse(x, y, r, r * 0.55, rgb(0xffffff));
                p.ellipse(x, y, r * 0.45, r * 0.45, item == "eye" ? c : rgb(0x5d4037));
                p.ellipse(x, y, r * 0.2, r * 0.2, rgb(0x1a1a1a));
                p.stroke({x - r, y, x, y + r * 0.58, x + r, y, x + r * 1.25, y + r * 0.3}, r * (item == "liner" ? 0.22 : 0.1),
                         item == "liner" ? c : rgb(0x3e2723));
            } else if (item == "brow") {
                p.stroke({x - r * 1.1, y - r * 0.2, x - r * 0.2, y + r * 0.3, x + r * 1.1, y - r * 0.1}, r * (0.22 + 0.04 * (a.i() % 3)), c);
            } else if (item == "tattoo") {
                if (a.i() % 2) p.star(x, y, r * 0.9, r * 0.38, 5, c);
                else p.heart(x, y, r * 1.5, c);
            } else if (item == "blush") {
                p.ellipse(x, y, r * 1.05, r * 1.05, rgb(0xffd54f));
                p.ellipse(x, y, r * 0.85, r * 0.85, c);
            } else {
                p.rect(x, y, r * 1.6, r * 1.6, r * 0.3, c);
            }
        }
        drawLabel(p, a);
    };
}

}  // namespace assetgen
