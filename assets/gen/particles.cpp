// Particle recipes: a few emitter presets, tuned by the manifest's values, written in the
// particle editors' flat property-list format.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "pen.h"
#include "writers.h"

namespace assetgen {

// Escapes one character at a time into a new string, so the ampersand that opens an entity just
// written is never escaped a second time.
std::string xmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Wraps ready-made entries in the header and the outer dict. The entries go in exactly as they
// are, so the caller must already have escaped any free text in them.
bool writePropertyList(const std::string& path, const std::string& entries, std::string& error)
{
    std::ofstream file(path, std::ios::binary);
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n<dict>\n"
         << entries << "</dict>\n</plist>\n";
    // A failed open leaves the stream in a failed state and turns the write above into a no-op, so
    // one test here covers the open as well.
    if (!file) {
        error = path + ": cannot write";
        return false;
    }
    return true;
}

// Builds the values in layers, each overriding the one before: defaults, then the preset, then the
// manifest's own parameters, then the additive switch. A bad number returns before the output path
// is opened, so an existing file stays as it was.
bool writeParticle(const Entry& e, const std::string& path, std::string& error)
{
    // The map is sorted by key, so the entries come out in the same order whichever layer set
    // them.
    std::map<std::string, double> v = {
        {"emitterType", 0}, {"maxParticles", 80}, {"duration", -1}, {"particleLifespan", 1.5},
        {"particleLifespanVariance", 0.5}, {"angle", 90}, {"angleVariance", 20}, {"speed", 60},
        {"speedVariance", 20}, {"gravityx", 0}, {"gravityy", 0}, {"radialAcceleration", 0},
        {"radialAccelVariance", 0}, {"tangentialAcceleration", 0}, {"tangentialAccelVariance", 0},
        {"maxRadius", 0}, {"maxRadiusVariance", 0}, {"minRadius", 0}, {"minRadiusVariance", 0},
        {"rotatePerSecond", 0}, {"rotatePerSecondVariance", 0}, {"startParticleSize", 24},
        {"startParticleSizeVariance", 8}, {"finishParticleSize", 8}, {"finishParticleSizeVariance", 4},
        {"rotationStart", 0}, {"rotationStartVariance", 0}, {"rotationEnd", 0}, {"rotationEndVariance", 0},
        {"sourcePositionx", 0}, {"sourcePositionVariancex", 10}, {"sourcePositiony", 0},
        {"sourcePositionVariancey", 10}, {"blendFuncSource", 770}, {"blendFuncDestination", 771},
        {"positionType", 0}};
    // A preset touches some values and leaves the rest at their defaults; a name that matches no
    // branch leaves them all.
    std::string preset = e.param("preset", "stars");
    if (preset == "burst" || preset == "confetti") {
        v["duration"] = 0.25; v["maxParticles"] = 90; v["angleVariance"] = 180; v["speed"] = 260;
        v["speedVariance"] = 90; v["particleLifespan"] = 1.0; v["particleLifespanVariance"] = 0.3;
        v["gravityy"] = -200; v["rotationEnd"] = 360; v["rotationEndVariance"] = 180;
    } else if (preset == "stars") {
        v["sourcePositionVariancex"] = 380; v["sourcePositionVariancey"] = 260; v["speed"] = 8;
        v["particleLifespan"] = 2.5; v["particleLifespanVariance"] = 1.0; v["maxParticles"] = 60;
        v["startParticleSize"] = 18; v["finishParticleSize"] = 2;
    } else if (preset == "fall") {
        v["sourcePositionVariancex"] = 400; v["sourcePositionVariancey"] = 20; v["angle"] = 270;
        v["angleVariance"] = 15; v["speed"] = 80; v["particleLifespan"] = 6; v["maxParticles"] = 40;
        v["gravityy"] = -10; v["rotationEnd"] = 360; v["rotationEndVariance"] = 200;
        v["finishParticleSize"] = -1;
    } else if (preset == "rise") {
        v["sourcePositionVariancex"] = 30; v["speed"] = 60; v["gravityy"] = 20; v["particleLifespan"] = 1.2;
        v["maxParticles"] = 20; v["startParticleSize"] = 18; v["finishParticleSize"] = 26;
    } else if (preset == "spray") {
        v["angle"] = 270; v["angleVariance"] = 12; v["speed"] = 420; v["speedVariance"] = 60;
        v["particleLifespan"] = 0.45; v["particleLifespanVariance"] = 0.1; v["maxParticles"] = 150;
        v["sourcePositionVariancex"] = 14; v["sourcePositionVariancey"] = 4; v["gravityy"] = -300;
        v["startParticleSize"] = 14; v["finishParticleSize"] = 8;
    } else if (preset == "ripple") {
        v["sourcePositionVariancex"] = 260; v["sourcePositionVariancey"] = 12; v["speed"] = 4;
        v["particleLifespan"] = 1.8; v["maxParticles"] = 30; v["startParticleSize"] = 14; v["finishParticleSize"] = 60;
    } else if (preset == "puff") {
        v["duration"] = 0.15; v["maxParticles"] = 25; v["angleVariance"] = 180; v["speed"] = 90;
        v["particleLifespan"] = 0.6; v["startParticleSize"] = 14; v["finishParticleSize"] = 4;
    } else if (preset == "stream") {
        v["angle"] = 0; v["angleVariance"] = 18; v["speed"] = 200; v["particleLifespan"] = 0.7;
        v["maxParticles"] = 60; v["startParticleSize"] = 20; v["finishParticleSize"] = 50;
    }
    for (const auto& [key, value] : e.params) {
        // These four hold text and are read separately; any other parameter has to be a number.
        if (key == "preset" || key == "c" || key == "c2" || key == "tex") continue;
        char* end = nullptr;
        double d = std::strtod(value.c_str(), &end);
        // strtod leaves end at the start when it finds no number, which tells a word from a
        // genuine 0.
        if (end == value.c_str()) {
            error = e.pattern + ": bad number for " + key;
            return false;
        }
        v[key] = d;
    }
    // Comes after the loop so that it wins over a blendFuncDestination given in the manifest.
    if (e.param("additive", "0") == "1") v["blendFuncDestination"] = 1;
    // The loop above stored this switch among the emitter values; left in, it would be written out
    // as an entry.
    v.erase("additive");
    Colour c0 = rgb(0xffffff), c1 = rgb(0xffffff, 0);
    parseColour(e.param("c", "#ffffff"), c0);
    // Without a usable c2 the particle fades out in its own hue: red starts as e53935 at alpha 1
    // and finishes as e53935 at alpha 0.
    if (!parseColour(e.param("c2", ""), c1)) c1 = withAlpha(c0, 0);
    std::ostringstream out;
    auto real = [&](const std::string& k, double d) { out << "\t<key>" << k << "</key>\n\t<real>" << d << "</real>\n"; };
    for (const auto& [key, value] : v) {
        if (key == "emitterType" || key == "maxParticles" || key == "blendFuncSource" || key == "blendFuncDestination" ||
            key == "positionType")
            out << "\t<key>" << key << "</key>\n\t<integer>" << long(value) << "</integer>\n";
        else
            real(key, value);
    }
    // The loop below steps through each colour by pointer, so r, g, b and a must stay adjacent
    // floats in the order of names.
    const float* a = &c0.r;
    const float* b = &c1.r;
    const char* names[] = {"Red", "Green", "Blue", "Alpha"};
    for (int k = 0; k < 4; ++k) {
        real(std::string("startColor") + names[k], a[k]);
        real(std::string("finishColor") + names[k], b[k]);
        // cvar varies red, green and blue; alpha gets 0, so particles start equally opaque.
        real(std::string("startColorVariance") + names[k], k == 3 ? 0.0 : e.number("cvar", 0.1));
        real(std::string("finishColorVariance") + names[k], 0.0);
    }
    // Free text, unlike the numbers above, so it has to be escaped.
    out << "\t<key>textureFileName</key>\n\t<string>" << xmlEscape(e.param("tex", "particle_soft.png")) << "</string>\n";
    return writePropertyList(path, out.str(), error);
}

}  // namespace assetgen
