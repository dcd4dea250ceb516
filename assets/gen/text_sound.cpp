// The story's text table in four languages, and the commands that speak voice lines and make
// effect tones and music loops.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "writers.h"

namespace assetgen {

namespace {

// Column 0 English (also the key), then French, Spanish, German.
const std::vector<std::vector<std::string>> kStory = {
    {"Long long ago, there was a beautiful little girl named Emma. One evening, she was playing in the forest near her house. Just then, a white rabbit passed by her and whispered, Oh my God! I am running short of time!",
     "Il y a très, très longtemps, vivait une belle petite fille nommée Emma. Un soir, elle jouait dans la forêt près de sa maison. Soudain, un lapin blanc passa près d'elle et murmura : Oh mon Dieu ! Je vais être en retard !",
     "Hace mucho, mucho tiempo, había una niña preciosa llamada Emma. Una tarde, estaba jugando en el bosque cerca de su casa. En ese momento, un conejo blanco pasó a su lado y susurró: ¡Dios mío! ¡Se me acaba el tiempo!",
     "Vor langer, langer Zeit lebte ein wunderschönes kleines Mädchen namens Emma. Eines Abends spielte sie im Wald bei ihrem Haus. Da lief ein weißes Kaninchen an ihr vorbei und flüsterte: Oh je! Mir läuft die Zeit davon!"},
    {"Emma had never seen such cute white rabbit. So she hurriedly ran after the rabbit until he stopped near a tree hole. But suddenly, the rabbit vanished.",
     "Emma n'avait jamais vu un lapin blanc aussi mignon. Alors elle courut vite derrière lui, jusqu'à ce qu'il s'arrête près d'un trou au pied d'un arbre. Mais soudain, le lapin disparut.",
     "Emma nunca había visto un conejo blanco tan bonito. Así que corrió deprisa tras él hasta que se detuvo junto a un agujero en un árbol. Pero, de repente, el conejo desapareció.",
     "Emma hatte noch nie ein so süßes weißes Kaninchen gesehen. Also rannte sie ihm schnell nach, bis es an einem Loch unter einem Baum stehen blieb. Doch plötzlich war das Kaninchen verschwunden."},
    {"Oh! I think there is some magic here. Let me look deep inside. As Emma tried to look inside the hole. She fell into the deep hole. It seemed there was some magical power that pulled her.",
     "Oh ! Je crois qu'il y a de la magie ici. Je vais regarder tout au fond. Emma se pencha pour regarder dans le trou et tomba tout au fond. On aurait dit qu'un pouvoir magique l'attirait.",
     "¡Oh! Creo que aquí hay algo de magia. Voy a mirar bien adentro. Cuando Emma se asomó al agujero, se cayó dentro. Parecía que un poder mágico tiraba de ella.",
     "Oh! Ich glaube, hier ist Zauberei im Spiel. Ich schaue mal ganz tief hinein. Als Emma in das Loch schaute, fiel sie hinein. Es war, als ob eine magische Kraft sie hinunterzog."},
    {"Really! There were loads of surprises. When Emma floated down gradually, she saw eggs, jar, playing cards, lid.",
     "Vraiment ! Il y avait plein de surprises. En descendant tout doucement, Emma vit des œufs, un bocal, des cartes à jouer, un couvercle.",
     "¡De verdad! Había montones de sorpresas. Mientras Emma bajaba flotando poco a poco, vio huevos, un tarro, naipes y una tapa.",
     "Wirklich! Es gab jede Menge Überraschungen. Als Emma langsam hinunterschwebte, sah sie Eier, ein Glas, Spielkarten und einen Deckel."},
    {"The hole was too deep, there were also dice, candle, kiwi and jug.",
     "Le trou était très profond ; il y avait aussi des dés, une bougie, un kiwi et une cruche.",
     "El agujero era muy profundo; también había dados, una vela, un kiwi y una jarra.",
     "Das Loch war sehr tief, es gab auch Würfel, eine Kerze, eine Kiwi und einen Krug."},
    {"Atlast Emma reached the ground. She was astonished to see five different houses flashing in the mirror. In curiosity, she touched the mirror and then her magical journey began.",
     "Enfin, Emma arriva en bas. Elle fut stupéfaite de voir cinq maisons différentes briller dans le miroir. Curieuse, elle toucha le miroir, et son voyage magique commença.",
     "Por fin, Emma llegó al suelo. Se quedó asombrada al ver cinco casas distintas brillando en el espejo. Llena de curiosidad, tocó el espejo y entonces comenzó su viaje mágico.",
     "Endlich kam Emma unten an. Staunend sah sie fünf verschiedene Häuser im Spiegel aufleuchten. Neugierig berührte sie den Spiegel, und ihre zauberhafte Reise begann."},
};

const char* const kStoryVoices[] = {"Story_1.mp3", "Story_2.mp3", "Story_3.mp3", "Story_4_1.mp3", "Story_4_2.mp3", "Story_4_3.mp3"};

// Every sound is made at the rate the desktop mixer plays at: an effect at another rate is
// resampled when it is loaded, and the resampler's delay cuts the last 23 ms of every sound (a
// short tap lost a third of itself, and a tail cut in mid-fade clicks).
constexpr int kRate = 44100;

// The default speaking rate, in words a minute (espeak-ng's measure; flite and festival are
// scaled to match): child-directed speech is slower than the synthesisers' 160 to 175.
constexpr double kSpeed = 135;

std::string quoteShell(const std::string& s)
{
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

bool writeTextTable(const std::string& path, std::string& error)
{
    std::ostringstream out;
    for (const auto& row : kStory) {
        out << "\t<key>" << xmlEscape(row[0]) << "</key>\n\t<array>\n";
        for (const std::string& text : row) out << "\t\t<string>" << xmlEscape(text) << "</string>\n";
        out << "\t</array>\n";
    }
    return writePropertyList(path, out.str(), error);
}

std::string spokenText(const Resource& res)
{
    for (size_t k = 0; k < 6; ++k)
        if (res.name == kStoryVoices[k]) return kStory[k][0];
    std::string say = res.entry->param("say", "");
    if (!say.empty()) return say;
    std::string base = res.name.substr(0, res.name.rfind('.'));
    std::string out;
    bool start = true;
    for (char c : base) {
        unsigned char u = static_cast<unsigned char>(c);
        out += start ? char(std::toupper(u)) : char(std::tolower(u));
        if (!std::isspace(u)) start = false;
    }
    while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
    // "I" stays a capital inside a sentence.
    for (size_t p = out.find(" i "); p != std::string::npos; p = out.find(" i ", p + 1)) out[p + 1] = 'I';
    return out;
}

std::string spokenPath(const Resource& res, const std::string& tmpDir) { return tmpDir + "/" + res.name + ".spoken.wav"; }

std::string festivalSpeech(const Resource& res, const std::string& tmpDir)
{
    auto schemeString = [](const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    };
    const double speed = std::max(60.0, res.entry->number("speed", kSpeed));
    return "(set! hts_engine_params (append cmu_us_slt_arctic_hts::hts_engine_params (list (list \"-r\" " +
           std::to_string(0.87 * speed / 150) + ")))) (utt.save.wave (utt.synth (Utterance Text " +
           schemeString(spokenText(res)) + ")) " + schemeString(spokenPath(res, tmpDir)) + " 'riff)";
}

// Loudness of each kind after a rough K-weighting (the ear's lesser sensitivity to lows and
// greater to highs, as loudness meters weigh it), in dB. The voice gives the instructions and
// stands on top; the effects (which the game often starts with a praise line: a sparkle, a
// chime) sit 3 dB under it, and the music 6 dB under it, so that the first words of a line are
// clear even before the mixer dips the music under it.
static double targetLoudness(Kind kind)
{
    switch (kind) {
    case Kind::Voice: return -20;
    case Kind::Music: return -26;
    default: return -23;
    }
}

// Brings `in` to `target` in `out` (`flat` is a scratch file), unless that would lift its peak
// over -3.5 dBFS (the mp3 encoder's overshoot stays under -3). Rumble under 20 Hz and any offset
// go first (they use up headroom without being heard; -G keeps that filter from clipping a
// full-scale source). `edges` ends the chain: the caller's short fades at the start and the end,
// so that nothing starts or stops on a step (a click), a looped track's seam included, and a few
// milliseconds of silence around an effect that keep the encoder's smearing of a noisy start
// before the first sample the mixer plays.
std::string normaliseCommand(const std::string& in, const std::string& flat, const std::string& out, double target,
                             const std::string& edges)
{
    char goal[16];
    std::snprintf(goal, sizeof goal, "%.1f", target);
    return "sox -G " + in + " " + flat + " highpass 20 && g=$( { sox " + flat +
           " -n highpass 60 treble 4 1500 stats 2>&1 | awk '/RMS lev dB/{print \"k\", $4}'; sox " + flat +
           " -n stats 2>&1 | awk '/Pk lev dB/{print \"p\", $4}'; } | awk '$1==\"k\"{k=$2+0} $1==\"p\"{p=$2+0} "
           "END{g=" + goal + "-k; if (-3.5-p<g) g=-3.5-p; if (k<-90) g=0; printf \"%.2f\", g}') && sox " + flat + " " + out +
           " gain $g" + edges + " && rm -f " + flat;
}

// A tune written as notes, `notes="C5:C3 E5:C3 G5:G2*2 ..."`: each a melody note over a bass note,
// sounding for one beat (`beat` seconds) or for the number of beats after '*', played as plucked
// strings. A loop long enough to change (half a minute) keeps the music from nagging.
static std::string tuneSynth(const Resource& res)
{
    const double beat = res.entry->number("beat", 0.4);
    std::istringstream in(res.entry->param("notes", ""));
    std::string out;
    for (std::string token; in >> token;) {
        double beats = 1;
        const size_t star = token.find('*');
        if (star != std::string::npos) {
            beats = std::atof(token.c_str() + star + 1);
            token.resize(star);
        }
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", beat * beats);
        out += (out.empty() ? "synth " : " : synth ") + std::string(seconds);
        for (size_t from = 0; from < token.size();) {
            const size_t colon = std::min(token.find(':', from), token.size());
            out += " pluck " + token.substr(from, colon - from);
            from = colon + 1;
        }
    }
    return out;
}

std::string soundCommand(const Resource& res, const std::string& outPath, const std::string& tmpDir, Speaker speaker)
{
    std::string raw = quoteShell(tmpDir + "/" + res.name + ".raw.wav");
    std::string wav = quoteShell(tmpDir + "/" + res.name + ".wav");
    std::string flat = quoteShell(tmpDir + "/" + res.name + ".flat.wav");
    std::string mp3 = quoteShell(outPath);
    // An effect the game loops (`loop=SECONDS`) is made seamless: its last SECONDS are faded into
    // its start, so that the loop runs on sample for sample, and it gets no fades of its own.
    const double crossfade = res.kind == Kind::Effect ? res.entry->number("loop", 0) : 0;
    std::string edges = crossfade > 0 ? "" : " fade h 0.005 -0 0.01";
    if (res.kind == Kind::Effect && crossfade <= 0) edges += " pad 0.004 0.004";
    std::string finish = " && " + normaliseCommand(raw, flat, wav, targetLoudness(res.kind), edges) + " && rm -f " + raw +
                         " && lame --quiet -b 64 " + wav + " " + mp3 + " && rm -f " + wav;
    if (crossfade > 0) {
        const std::string body = quoteShell(tmpDir + "/" + res.name + ".body.wav");
        const std::string tail = quoteShell(tmpDir + "/" + res.name + ".tail.wav");
        char x[32];
        std::snprintf(x, sizeof x, "%.3f", crossfade);
        const std::string seconds = x;
        finish = " && sox " + raw + " " + body + " trim 0 -" + seconds + " fade q " + seconds + " && sox " + raw + " " +
                 tail + " trim -" + seconds + " fade q 0 " + seconds + " " + seconds + " && sox -m -v 1 " + body +
                 " -v 1 " + tail + " " + raw + " && rm -f " + body + " " + tail + finish;
    }
    if (res.kind == Kind::Voice) {
        // The most natural female voice installed, slower than its default for small children:
        // festival's HTS voice, then flite's, then espeak-ng's. The synthesisers' own silence
        // before and after the words goes (it only delays the line), but for a short margin.
        std::string spoken = quoteShell(spokenPath(res, tmpDir));
        const double speed = std::max(60.0, res.entry->number("speed", kSpeed));
        const std::string text = quoteShell(spokenText(res));
        const std::string trim = " -r " + std::to_string(kRate) + " -c 1 " + raw +
                                 " silence 1 0.01 -50d reverse silence 1 0.01 -50d reverse pad 0.02 0.08";
        std::string speak;
        switch (speaker) {
        case Speaker::FestivalHts:
            // Spoken beforehand, many lines by one festival (see festivalSpeech): starting one for
            // each line would cost ten times as much.
            return "sox -G " + spoken + trim + " && rm -f " + spoken + finish;
        case Speaker::Flite:
            speak = "flite -voice slt --setf duration_stretch=" + std::to_string(1.15 * 150 / speed) + " -t " + text +
                    " -o " + spoken;
            break;
        case Speaker::EspeakNg:
            speak = "espeak-ng -v " + res.entry->param("voice", "en-us+f3") + " -s " + std::to_string(int(speed)) +
                    " -p 62 -w " + spoken + " " + text;
            break;
        }
        return speak + " && sox -G " + spoken + trim + " && rm -f " + spoken + finish;
    }
    std::string synth = res.entry->param("synth", "");
    if (synth.empty()) synth = tuneSynth(res);
    if (synth.empty()) return "";
    // -R: the same noise from a recipe on every build and machine.
    return "sox -q -R -n -r " + std::to_string(kRate) + " -c 1 " + raw + " " + synth + finish;
}

}  // namespace assetgen
