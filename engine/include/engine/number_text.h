// Decimal text of floating-point numbers, the same on every platform the engine is built for.
//
// The store's file, the trace's figures and the atlas reader need the shortest text that reads back
// as the same float, and a strict reader of such text. Not every standard library the engine is
// built with has the floating-point `std::to_chars` / `std::from_chars`, so this is done with the
// C formatting and parsing functions, which always work in the "C" locale's form here because the
// engine never changes the locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The shortest "%g" text (1 to 9 significant digits) that reads back as exactly `value`:
// 0.1f gives "0.1", 1.0f gives "1", 1e10f gives "1e+10". Infinities give "inf" / "-inf", a NaN "nan".
std::string shortestFloatText(float value);

// Reads all of `text` as a decimal number: an optional '-', digits with an optional '.', an
// optional exponent; also "inf" and "nan". nullopt for anything else (blanks, a '+' sign, hex,
// trailing characters, empty text). The float form rounds the decimal value to the nearest float.
std::optional<double> parseDouble(std::string_view text);
std::optional<float> parseFloat(std::string_view text);

}  // namespace engine
