// The manifest of the placeholder content: one line per resource name the game can ask for.
//
// A line is `KIND NAME [RANGE [RANGE]] [key=value ...]`. KIND is picture, written (a file the game
// writes itself at run time: listed, never generated), particle, skeleton (gives NAME.json,
// NAME.atlas and NAME.png), voice, effect, music, font or table. NAME may hold `%d` once or twice,
// each followed by its range ("1..17"). Words are split on blanks, double quotes group, `#`
// followed by a blank or at the end of a word-start begins a comment. The values say how the
// generator draws, writes or speaks the resource; which keys mean what is up to each writer.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace assetgen {

struct Range {
    int first = 1, last = 1;
};

enum class Kind { Picture, Written, Particle, Skeleton, Voice, Effect, Music, Font, Table };

const char* kindName(Kind kind);

// One manifest line.
struct Entry {
    Kind kind = Kind::Picture;
    std::string pattern;                       // file name, possibly with %d
    std::vector<Range> ranges;                 // one per %d
    std::map<std::string, std::string> params; // key=value words
    std::string line;                          // the source line, for messages and change checks
    int lineNo = 0;

    const std::string& param(const std::string& key, const std::string& fallback) const;
    double number(const std::string& key, double fallback) const;
};

// One concrete file the manifest provides.
struct Resource {
    std::string name;
    Kind kind = Kind::Picture;
    const Entry* entry = nullptr;
    int i = 0, j = 0;  // the %d values, 0 when unused
};

class Manifest {
public:
    // Parses the text; returns false and fills `error` ("file:line: message") on the first
    // malformed line.
    bool loadText(const std::string& text, const std::string& fileName, std::string& error);
    bool loadFile(const std::string& path, std::string& error);

    const std::vector<Entry>& entries() const { return m_entries; }
    // Every file, families expanded, in manifest order. A skeleton gives its json, atlas and page.
    std::vector<Resource> resources() const;

private:
    std::vector<Entry> m_entries;
};

// Words of a line: blanks separate, double quotes group (the quotes are dropped), `#` ends it.
std::vector<std::string> tokenize(const std::string& line);

// Formats a name pattern with one or two %d values.
std::string formatName(const std::string& pattern, int i, int j);
int countPercentD(const std::string& pattern);

// Parses "A..B".
std::optional<Range> parseRange(const std::string& word);

}  // namespace assetgen
