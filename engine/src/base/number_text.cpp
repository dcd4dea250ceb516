/*
 * Turns floats into their shortest text that reads back unchanged, and text into numbers. Both
 * parsers first let plainDecimal judge the shape, then give the C library a terminated copy,
 * because a string_view need not end in a NUL. A bad shape or an overflow gives no value.
 */
#include "engine/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {

// Whether `text` has the plain decimal shape the readers accept; the C parsers take more
// (leading blanks, '+', hex floats, "infinity"), which would let malformed files through.
bool plainDecimal(std::string_view text)
{
    size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    std::string_view rest = text.substr(i);
    if (rest == "inf" || rest == "nan") return true;
    // Digits on both sides of the point share one count, so "5." and ".5" pass while "-" and "."
    // fail.
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponent;
        // An exponent mark needs digits after it: "1e5" passes, "1e+" does not.
        if (exponent == 0) return false;
    }
    return i == text.size();
}

}  // namespace

std::string shortestFloatText(float value)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[32];
    // Nine significant digits identify any float, so the last pass leaves text that reads back
    // even if no shorter one did. 0.1f stops at one digit, 16777216 needs eight.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) break;
    }
    return buffer;
}

std::optional<double> parseDouble(std::string_view text)
{
    if (!plainDecimal(text)) return std::nullopt;
    const std::string copy(text);
    // strtod sets errno on failure but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this call's.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // Out of range for a double: from_chars refuses it too.
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

std::optional<float> parseFloat(std::string_view text)
{
    if (!plainDecimal(text)) return std::nullopt;
    const std::string copy(text);
    errno = 0;
    char* end = nullptr;
    // Reads straight to float, so the value is rounded once; "1e39" overflows here although
    // parseDouble accepts it.
    const float value = std::strtof(copy.c_str(), &end);
    // Underflow may set ERANGE too, but its result is finite and is kept. A written "inf" is
    // infinite without ERANGE and is kept as well.
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

}  // namespace engine
