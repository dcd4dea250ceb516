// The runner's script language: one command a line, words split on blanks, double quotes group a
// word with blanks in it, `#` outside quotes starts a comment.
//
// This file only splits and reads words; what a command does is the runner's business. Every
// reader returns nothing on bad input so the runner can name the line and stop.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

struct ScriptLine {
    int number = 0;                  // 1-based line number in the file
    std::vector<std::string> words;  // unquoted words; empty for blank and comment lines
};

// Splits a whole script into lines. An unterminated quote ends at the end of its line.
std::vector<ScriptLine> parseScript(std::string_view text);
// Splits one line (without its newline) into words.
std::vector<std::string> splitWords(std::string_view line);

// A decimal number as the script writes it ("2", "-0.5", "1e3"); the whole word must be read.
std::optional<double> parseNumber(const std::string& word);
// A whole non-negative integer that fits in 64 bits.
std::optional<unsigned long long> parseCount(const std::string& word);

// A point: design coordinates `X Y`, or `@NAME`, `@NAME#K`, each optionally followed by
// `+DX,DY` (offsets may be negative: `+-4,10`).
struct PointSpec {
    bool byName = false;
    double x = 0, y = 0;  // design units, or the offset when byName
    std::string name;     // picture file name
    int index = 1;        // K: which node of that picture, in drawing order, 1-based
    // A trailing "+DX,DY" that is not two numbers ("+10,x"): the point is refused as a bad
    // offset rather than searched for as part of the name.
    std::string badOffset;
};

// Reads a point starting at words[at]; on success `at` is moved past the words it used.
std::optional<PointSpec> parsePoint(const std::vector<std::string>& words, size_t& at);

}  // namespace runner
