// The picture looks: named drawing functions that the manifest's picture lines refer to.
//
// Each look draws one picture through a Pen. It reads what it needs from the line's values (`c`,
// `c2`, `label`, `style` ...) and from the family index `i` (and `j`), so one line can give ten
// differently coloured items. Looks for the princess's layered parts share one face geometry per
// level, which is what makes the layers line up.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "pen.h"
#include "recipe.h"

namespace assetgen {

struct LookArgs {
    const Resource& res;
    const Entry& entry;

    int i() const { return res.i; }
    int j() const { return res.j; }
    const std::string& str(const std::string& key, const std::string& fallback = "") const
    {
        return entry.param(key, fallback);
    }
    double num(const std::string& key, double fallback) const { return entry.number(key, fallback); }
    // Colour value: a colour, or `pal:NAME` (the family index picks from the palette, `pal2:`
    // uses the second index).
    Colour colour(const std::string& key, const Colour& fallback) const;
    // The label with %d replaced by the indices.
    std::string label() const;
};

using LookFn = std::function<void(Pen&, const LookArgs&)>;

// Palettes by name; `k` counts from 1 and wraps.
Colour paletteColour(const std::string& name, int k);

const std::map<std::string, LookFn>& looks();
void addBasicLooks(std::map<std::string, LookFn>& out);
void addItemLooks(std::map<std::string, LookFn>& out);
void addPeopleLooks(std::map<std::string, LookFn>& out);
void addWardrobeLooks(std::map<std::string, LookFn>& out);

// Hair framing a face ellipse centred on (cx, cy) with radii rx, ry, drawn over the face: the
// fringe stops above `browY`; `eyeH` is the eyes' height; `style` picks length, curls, buns.
void drawHairRound(Pen& p, double cx, double cy, double rx, double ry, double browY, double eyeH, int style,
                   const Colour& c);

// The lowest point of a dress-up hair style with the head it is drawn on, in the dressed
// character's design units.
double dressHairBottom(int style);

// A small label at the bottom of a picture, readable for QA.
void drawLabel(Pen& pen, const LookArgs& a);

}  // namespace assetgen
