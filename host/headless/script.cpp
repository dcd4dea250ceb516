/*
 * Cuts script text into numbered lines of words, and reads single words as numbers, counts or
 * points. The line splitter hands each line to the word splitter; the readers work later on the
 * finished words, where quotes and comments are already gone. A point reader that returns nothing
 * leaves the caller's position unmoved.
 */
#include "script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace runner {

std::vector<std::string> splitWords(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;  // "" is an empty word
            continue;
        }
        // `#` starts a comment only where a word could begin, so @moon#2 stays one word.
        if (!quoted && c == '#' && !inWord) break;
        // Taking '\r' as a blank lets files with CRLF line ends read the same.
        if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        word += c;
        inWord = true;
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

std::vector<ScriptLine> parseScript(std::string_view text)
{
    std::vector<ScriptLine> lines;
    int number = 0;
    size_t start = 0;
    // The `<=` keeps a last empty line: "a\n" gives two lines and empty text gives one, each empty
    // line having no words.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++number;
        lines.push_back({number, splitWords(text.substr(start, end - start))});
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

std::optional<double> parseNumber(const std::string& word)
{
    if (word.empty()) return std::nullopt;
    char* end = nullptr;
    // strtod does not clear errno on success, so an old ERANGE would otherwise reject a good
    // number.
    errno = 0;
    double value = std::strtod(word.c_str(), &end);
    // The end check refuses trailing letters as in "12px"; isfinite refuses "inf" and "nan", which
    // strtod accepts.
    if (end != word.c_str() + word.size() || errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<unsigned long long> parseCount(const std::string& word)
{
    // strtoull would skip blanks and accept a sign, turning "-1" into the largest value, so the
    // first character must be a digit.
    if (word.empty() || word[0] < '0' || word[0] > '9') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(word.c_str(), &end, 10);
    if (end != word.c_str() + word.size() || errno == ERANGE) return std::nullopt;
    return value;
}

namespace {

// Reads a trailing "+DX,DY" off `text`, if it is there. A tail after the last '+' with a comma in
// it is meant as an offset: when it is not two numbers, it goes to `bad` (and off `text`).
bool takeOffset(std::string& text, double& dx, double& dy, std::string& bad)
{
    size_t plus = text.rfind('+');
    if (plus == std::string::npos) return false;
    std::string tail = text.substr(plus + 1);
    size_t comma = tail.find(',');
    // Without a comma the plus belongs to the name, as in "a+b".
    if (comma == std::string::npos) return false;
    auto x = parseNumber(tail.substr(0, comma));
    auto y = parseNumber(tail.substr(comma + 1));
    if (!x || !y) {
        bad = text.substr(plus);
        text.erase(plus);
        return false;
    }
    dx = *x;
    dy = *y;
    text.erase(plus);
    return true;
}

// Reads a trailing "#K" off `text`, if it is there.
bool takeIndex(std::string& text, int& index)
{
    size_t hash = text.rfind('#');
    if (hash == std::string::npos) return false;
    auto k = parseCount(text.substr(hash + 1));
    // A K outside 1 to 1000000 leaves the text as it is, "#0" included, and the limit keeps the
    // cast to int in range.
    if (!k || *k == 0 || *k > 1000000) return false;
    index = static_cast<int>(*k);
    text.erase(hash);
    return true;
}

}  // namespace

std::optional<PointSpec> parsePoint(const std::vector<std::string>& words, size_t& at)
{
    if (at >= words.size()) return std::nullopt;
    const std::string& first = words[at];
    PointSpec point;
    if (!first.empty() && first[0] == '@') {
        std::string name = first.substr(1);
        point.byName = true;
        // The offset has to come off before the index. "@moon#2+4,-10" first loses "+4,-10", then
        // "#2", leaving "moon"; the other way round, "2+4,-10" would not read as a count. A bad
        // offset still returns a point, so callers must check badOffset.
        takeOffset(name, point.x, point.y, point.badOffset);
        takeIndex(name, point.index);
        if (name.empty()) return std::nullopt;
        point.name = std::move(name);
        at += 1;
        return point;
    }
    if (at + 1 >= words.size()) return std::nullopt;
    auto x = parseNumber(first);
    auto y = parseNumber(words[at + 1]);
    if (!x || !y) return std::nullopt;
    point.x = *x;
    point.y = *y;
    at += 2;
    return point;
}

}  // namespace runner
