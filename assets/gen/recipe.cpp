/*
 * Turns manifest text into a list of entries and then expands each entry into the concrete file
 * names it stands for. Loading a file reads it whole and passes it on as text; there a line is
 * split into words, its first word picks the kind, and the words after the pattern are taken first
 * as ranges, then as settings. Parsing stops at the first bad line. The expanded resources point
 * back into the manifest's own entry list, so load everything first and keep the manifest alive
 * and unchanged while they are in use.
 */
#include "recipe.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace assetgen {

namespace {

const std::map<std::string, Kind> kKinds = {
    {"picture", Kind::Picture}, {"written", Kind::Written}, {"particle", Kind::Particle},
    {"skeleton", Kind::Skeleton}, {"voice", Kind::Voice},   {"effect", Kind::Effect},
    {"music", Kind::Music},     {"font", Kind::Font},       {"table", Kind::Table}};

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Picture: return "picture";
    case Kind::Written: return "written";
    case Kind::Particle: return "particle";
    case Kind::Skeleton: return "skeleton";
    case Kind::Voice: return "voice";
    case Kind::Effect: return "effect";
    case Kind::Music: return "music";
    case Kind::Font: return "font";
    case Kind::Table: return "table";
    }
    return "?";
}

// The result may refer to `fallback` itself, so a caller that passes a string literal must copy
// the value in the same expression and not keep the reference.
const std::string& Entry::param(const std::string& key, const std::string& fallback) const
{
    auto it = params.find(key);
    return it == params.end() ? fallback : it->second;
}

// A leading number is enough: "1.5x" gives 1.5, while a missing key, an empty value or "abc" gives
// the fallback.
double Entry::number(const std::string& key, double fallback) const
{
    auto it = params.find(key);
    if (it == params.end()) return fallback;
    char* end = nullptr;
    double v = std::strtod(it->second.c_str(), &end);
    return end == it->second.c_str() ? fallback : v;
}

std::vector<std::string> tokenize(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // A '#' that starts a word and is not a colour ("#ff00aa") starts a comment.
        if (c == '#' && (i + 1 >= line.size() || !isHexDigit(line[i + 1]))) break;
        std::string word;
        bool quoted = false;
        // Quotes may open in the middle of a word, so text="a b" yields the single word text=a b.
        // An unclosed quote runs to the end of the line, and a lone pair of quotes yields an empty
        // word.
        while (i < line.size() && (quoted || !std::isspace(static_cast<unsigned char>(line[i])))) {
            if (line[i] == '"') {
                quoted = !quoted;
            } else {
                word += line[i];
            }
            ++i;
        }
        words.push_back(word);
    }
    return words;
}

int countPercentD(const std::string& pattern)
{
    int n = 0;
    for (size_t p = pattern.find("%d"); p != std::string::npos; p = pattern.find("%d", p + 2)) ++n;
    return n;
}

std::string formatName(const std::string& pattern, int i, int j)
{
    std::string out;
    int used = 0;
    for (size_t k = 0; k < pattern.size(); ++k) {
        if (pattern[k] == '%' && k + 1 < pattern.size() && pattern[k + 1] == 'd') {
            // The first %d takes i and later ones take j: a%d_%d with 3 and 7 gives a3_7.
            out += std::to_string(used++ == 0 ? i : j);
            ++k;
        } else {
            out += pattern[k];
        }
    }
    return out;
}

std::optional<Range> parseRange(const std::string& word)
{
    size_t dots = word.find("..");
    if (dots == std::string::npos || dots == 0) return std::nullopt;
    char* end = nullptr;
    long a = std::strtol(word.c_str(), &end, 10);
    // The first number must end exactly at the dots, so "1x..5" is refused. Further down "5..3"
    // fails the order test, while "4..4" passes as a range of one.
    if (end != word.c_str() + dots) return std::nullopt;
    const char* rest = word.c_str() + dots + 2;
    long b = std::strtol(rest, &end, 10);
    if (end == rest || *end != '\0' || b < a) return std::nullopt;
    return Range{int(a), int(b)};
}

bool Manifest::loadFile(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // path.
    return loadText(text.str(), path.substr(path.find_last_of('/') + 1), error);
}

// Entries are appended, so several loads add up, and lines accepted before a bad one stay in the
// list.
bool Manifest::loadText(const std::string& text, const std::string& fileName, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::vector<std::string> words = tokenize(line);
        if (words.empty()) continue;
        auto fail = [&](const std::string& message) {
            error = fileName + ":" + std::to_string(lineNo) + ": " + message;
            return false;
        };
        auto kind = kKinds.find(words[0]);
        if (kind == kKinds.end()) return fail("unknown kind '" + words[0] + "'");
        if (words.size() < 2) return fail(words[0] + " needs a file name");
        Entry entry;
        entry.kind = kind->second;
        entry.pattern = words[1];
        entry.line = line;
        entry.lineNo = lineNo;
        size_t w = 2;
        int wanted = countPercentD(entry.pattern);
        for (; w < words.size() && int(entry.ranges.size()) < wanted; ++w) {
            auto range = parseRange(words[w]);
            if (!range) break;
            entry.ranges.push_back(*range);
        }
        // Too few ranges fail here. One too many is left for the loop below, which refuses it for
        // having no '='.
        if (int(entry.ranges.size()) != wanted)
            return fail("'" + entry.pattern + "' needs " + std::to_string(wanted) + " range(s)");
        for (; w < words.size(); ++w) {
            size_t eq = words[w].find('=');
            if (eq == std::string::npos || eq == 0) return fail("expected key=value, got '" + words[w] + "'");
            // The split is at the first '=', so c=a=b stores "a=b" under c, and c= stores an empty
            // value. A repeated key keeps its last value.
            entry.params[words[w].substr(0, eq)] = words[w].substr(eq + 1);
        }
        m_entries.push_back(std::move(entry));
    }
    return true;
}

std::vector<Resource> Manifest::resources() const
{
    std::vector<Resource> out;
    for (const Entry& entry : m_entries) {
        // A missing range becomes 0..0, so its loop still runs once. With ranges 1..2 and 3..4 the
        // second moves fastest: (1,3), (1,4), (2,3), (2,4).
        Range ri = entry.ranges.size() > 0 ? entry.ranges[0] : Range{0, 0};
        Range rj = entry.ranges.size() > 1 ? entry.ranges[1] : Range{0, 0};
        for (int i = ri.first; i <= ri.last; ++i) {
            for (int j = rj.first; j <= rj.last; ++j) {
                std::string name = formatName(entry.pattern, i, j);
                if (entry.kind == Kind::Skeleton) {
                    for (const char* ext : {".json", ".atlas", ".png"})
                        out.push_back({name + ext, Kind::Skeleton, &entry, i, j});
                } else {
                    out.push_back({name, entry.kind, &entry, i, j});
                }
            }
        }
    }
    return out;
}

}  // namespace assetgen
