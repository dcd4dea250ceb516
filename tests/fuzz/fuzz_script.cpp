// The runner's scripts from outside: every line split into words, and every word read as a
// point, a number and a count where a command would.
#include "script.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const runner::ScriptLine& line : runner::parseScript(text)) {
        for (size_t at = 0; at < line.words.size(); ++at) {
            (void)runner::parseNumber(line.words[at]);
            (void)runner::parseCount(line.words[at]);
            size_t next = at;
            if (runner::parsePoint(line.words, next) && (next <= at || next > line.words.size())) __builtin_trap();
        }
    }
    return 0;
}
