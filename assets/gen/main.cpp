// moonpetal_assetgen: writes the placeholder content of the manifest into a resource folder.
//
//   moonpetal_assetgen --manifest FILE --out DIR [--jobs N] [--font-dir DIR] [--no-sounds] [--dense]
//
// Pictures, particle files, skeletons and the text table are drawn on N threads. With --dense every
// picture (and skeleton page) is drawn a second time at 2 pixels per unit into DIR/2x, same names:
// the set the engine reads at content scales above 1. Sounds are made
// by a speech synthesiser (festival, flite or espeak-ng), sox and lame when they are installed (otherwise one line says they are skipped)
// and are only remade when their recipe changed. `manifest.txt` in DIR lists every name.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "looks.h"
#include "writers.h"

using namespace assetgen;
namespace fs = std::filesystem;

namespace {

// `scale` is pixels per unit: 1 for the picture set, 2 for the dense set (same design size).
bool drawPicture(const Resource& res, const std::string& path, double scale, std::string& error)
{
    const Entry& e = *res.entry;
    int w = 0, h = 0;
    if (std::sscanf(e.param("size", "").c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
        error = res.name + ": needs size=WxH";
        return false;
    }
    auto look = looks().find(e.param("look", "box"));
    if (look == looks().end()) {
        error = res.name + ": unknown look '" + e.param("look", "") + "'";
        return false;
    }
    double ax = 0, ay = 0;
    bool placed = std::sscanf(e.param("at", "").c_str(), "%lf,%lf", &ax, &ay) == 2;
    // hit=WxH: a button drawn at `size` in the middle of a larger transparent picture, so that its
    // box (what a finger must land in) is big enough for a child's finger. hity=F puts it at that
    // fraction of the spare height instead (0 at the bottom), where the box reaches out of a panel.
    int cw = w, ch = h;
    if (!placed && std::sscanf(e.param("hit", "").c_str(), "%dx%d", &cw, &ch) == 2) {
        cw = std::max(cw, w);
        ch = std::max(ch, h);
    } else {
        cw = w;
        ch = h;
    }
    const int pw = int(std::lround(cw * scale)), ph = int(std::lround(ch * scale));
    Canvas canvas(pw, ph);
    double sx = e.number("sx", e.number("scale", 1)), sy = e.number("sy", e.number("scale", 1));
    Affine base = Affine::translate((cw - w) / 2.0, (ch - h) * std::clamp(e.number("hity", 0.5), 0.0, 1.0));
    if (placed) base = Affine::translate(w / 2.0, h / 2.0).after(Affine::scaling(1 / sx, 1 / sy)).after(Affine::translate(-ax, -ay));
    base = Affine::scaling(scale, scale).after(base);
    Pen pen(canvas, base);
    if (placed) pen.setExtent(ax - w * sx / 2, ay - h * sy / 2, w * sx, h * sy);
    else pen.setExtent(0, 0, w, h);
    look->second(pen, LookArgs{res, e});
    if (!writePng(path, pw, ph, canvas.toRgba8())) {
        error = res.name + ": cannot write";
        return false;
    }
    return true;
}

bool haveTool(const char* name)
{
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// festival with its female HTS voice: an unknown voice is only an error message, not a failure.
bool haveFestivalHts()
{
    return haveTool("text2wave") &&
           std::system("printf hi | text2wave -eval '(voice_cmu_us_slt_arctic_hts)' -o /dev/null 2>&1 | grep -q ERROR") != 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string manifestPath, outDir, fontDir;
    int jobs = 4;
    bool sounds = true, dense = false;
    for (int a = 1; a < argc; ++a) {
        std::string arg = argv[a];
        auto next = [&]() { return a + 1 < argc ? std::string(argv[++a]) : std::string(); };
        if (arg == "--manifest") manifestPath = next();
        else if (arg == "--out") outDir = next();
        else if (arg == "--jobs") jobs = std::max(1, std::atoi(next().c_str()));
        else if (arg == "--font-dir") fontDir = next();
        else if (arg == "--no-sounds") sounds = false;
        else if (arg == "--dense") dense = true;
        else {
            std::fprintf(stderr, "assetgen: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (manifestPath.empty() || outDir.empty()) {
        std::fprintf(stderr, "usage: moonpetal_assetgen --manifest FILE --out DIR [--jobs N] [--font-dir DIR] [--no-sounds] [--dense]\n");
        return 2;
    }
    Manifest manifest;
    std::string error;
    if (!manifest.loadFile(manifestPath, error)) {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        return 1;
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    std::vector<Resource> all = manifest.resources();
    std::set<std::string> seen;
    std::ostringstream list;
    for (const Resource& r : all) {
        if (!seen.insert(r.name).second) {
            std::fprintf(stderr, "assetgen: %s is listed twice (line %d)\n", r.name.c_str(), r.entry->lineNo);
            return 1;
        }
        list << r.name << "\n";
    }
    Canvas::setFontFiles(fontDir + "/LiberationSans-Regular.ttf", fontDir + "/LiberationSans-Bold.ttf");

    // Everything but sounds, in parallel; a skeleton's three files come from its json entry.
    // The dense set's pictures come first: they are the longest jobs, so the threads end together.
    const std::string denseDir = outDir + "/2x";
    if (dense) fs::create_directories(denseDir, ec);
    struct Job {
        const Resource* res;
        bool dense;
    };
    auto drawnHere = [](const Resource& r) {
        if (r.kind == Kind::Written || r.kind == Kind::Voice || r.kind == Kind::Effect || r.kind == Kind::Music) return false;
        return !(r.kind == Kind::Skeleton && r.name.size() > 5 && r.name.compare(r.name.size() - 5, 5, ".json") != 0);
    };
    std::vector<Job> work;
    for (const Resource& r : all)
        if (dense && r.kind == Kind::Picture) work.push_back({&r, true});
    for (const Resource& r : all)
        if (drawnHere(r)) work.push_back({&r, false});
    std::atomic<size_t> nextJob{0};
    std::atomic<int> failures{0};
    std::mutex logLock;
    auto worker = [&]() {
        for (size_t k; (k = nextJob++) < work.size();) {
            const Resource& r = *work[k].res;
            std::string err, path = (work[k].dense ? denseDir : outDir) + "/" + r.name;
            bool ok = true;
            switch (r.kind) {
            case Kind::Picture: ok = drawPicture(r, path, work[k].dense ? 2.0 : 1.0, err); break;
            case Kind::Particle: ok = writeParticle(*r.entry, path, err); break;
            case Kind::Skeleton:
                ok = writeSkeleton(*r.entry, r.name.substr(0, r.name.size() - 5), outDir, dense ? denseDir : std::string(), err);
                break;
            case Kind::Table: ok = writeTextTable(path, err); break;
            case Kind::Font: {
                fs::copy_file(fontDir + "/" + r.entry->param("from", "LiberationSans-Regular.ttf"), path,
                              fs::copy_options::overwrite_existing, ec);
                if (ec) {
                    std::lock_guard<std::mutex> g(logLock);
                    std::fprintf(stderr, "assetgen: %s not made: no font in '%s'\n", r.name.c_str(), fontDir.c_str());
                }
                break;
            }
            default: break;
            }
            if (!ok) {
                std::lock_guard<std::mutex> g(logLock);
                std::fprintf(stderr, "assetgen: line %d: %s\n", r.entry->lineNo, err.c_str());
                ++failures;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();
    if (std::string err; !writeFeatureSkeletons(outDir, err)) {
        std::fprintf(stderr, "assetgen: %s\n", err.c_str());
        ++failures;
    }

    // Sounds: remade only when their command changed since the last run.
    if (sounds) {
        const bool festival = haveFestivalHts(), flite = haveTool("flite");
        const Speaker speaker = festival ? Speaker::FestivalHts : flite ? Speaker::Flite : Speaker::EspeakNg;
        bool tools = (festival || flite || haveTool("espeak-ng")) && haveTool("lame") && haveTool("sox");
        if (!tools) {
            std::printf("assetgen: no speech synthesiser (festival, flite, espeak-ng), or sox or lame missing: sounds "
                        "are left out (the game stays silent)\n");
        } else {
            std::string cachePath = outDir + "/.sound-recipes";
            std::map<std::string, std::string> cache, fresh;
            std::ifstream in(cachePath);
            for (std::string line; std::getline(in, line);) {
                size_t tab = line.find('\t');
                if (tab != std::string::npos) cache[line.substr(0, tab)] = line.substr(tab + 1);
            }
            std::string tmp = outDir + "/.sound-tmp";
            fs::create_directories(tmp, ec);
            std::vector<std::pair<std::string, std::string>> todo;
            std::vector<std::string> speeches;  // festival's part of the voice lines to remake
            for (const Resource& r : all) {
                if (r.kind != Kind::Voice && r.kind != Kind::Effect && r.kind != Kind::Music) continue;
                std::string cmd = soundCommand(r, outDir + "/" + r.name, tmp, speaker);
                if (cmd.empty()) continue;
                const bool batched = r.kind == Kind::Voice && speaker == Speaker::FestivalHts;
                const std::string speech = batched ? festivalSpeech(r, tmp) : "";
                // The recipe remembered is all of it, the speech included.
                const std::string recipe = batched ? speech + " " + cmd : cmd;
                fresh[r.name] = recipe;
                if (cache[r.name] != recipe || !fs::exists(outDir + "/" + r.name)) {
                    todo.push_back({r.name, cmd});
                    if (batched) speeches.push_back(speech);
                }
            }
            // The voice lines to remake are spoken first, by one festival process per job.
            if (!speeches.empty()) {
                std::vector<std::string> batches;
                for (int t = 0; t < jobs && t < int(speeches.size()); ++t) {
                    std::string path = tmp + "/speech" + std::to_string(t) + ".scm";
                    std::ofstream scm(path);
                    scm << "(voice_cmu_us_slt_arctic_hts)\n";
                    for (size_t k = size_t(t); k < speeches.size(); k += size_t(jobs)) scm << speeches[k] << "\n";
                    batches.push_back(path);
                }
                threads.clear();
                for (const std::string& path : batches)
                    threads.emplace_back([path] {
                        std::system(("festival -b '" + path + "' >/dev/null 2>&1; rm -f '" + path + "'").c_str());
                    });
                for (std::thread& t : threads) t.join();
            }
            std::atomic<size_t> nextSound{0};
            auto soundWorker = [&]() {
                for (size_t k; (k = nextSound++) < todo.size();) {
                    if (std::system((todo[k].second + " >/dev/null 2>&1").c_str()) != 0) {
                        std::lock_guard<std::mutex> g(logLock);
                        std::fprintf(stderr, "assetgen: sound %s failed\n", todo[k].first.c_str());
                        fresh.erase(todo[k].first);
                    }
                }
            };
            threads.clear();
            for (int t = 0; t < jobs; ++t) threads.emplace_back(soundWorker);
            for (std::thread& t : threads) t.join();
            std::ofstream outCache(cachePath);
            for (const auto& [name, cmd] : fresh) outCache << name << "\t" << cmd << "\n";
        }
    }
    std::ofstream listFile(outDir + "/manifest.txt");
    listFile << list.str();
    if (failures) {
        std::fprintf(stderr, "assetgen: %d resource(s) failed\n", int(failures));
        return 1;
    }
    return 0;
}
