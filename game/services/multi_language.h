// Localised texts: `KelMultiLanguageString` looks a text up in the player's language.
//
// The texts live in the property-list table "MultiLanguage.plist": a dictionary keyed by the
// English text exactly as the game passes it, each value an array of translations, column 0 first.
// The column is chosen anew at every lookup from the stored keys "IsLocalAppLanguage" and
// "MyMultiLanguageID" (the stored id when the first is true, else 0) and kept in `LanguageID`; the
// table is read from its file at every lookup too, so a language chosen while the game runs counts
// from the next lookup on.
//
//     label->setString(KelMultiLanguageString("Long long ago, ..."));
//
// A missing or unreadable table (also one nested too deep: see engine/property_list.h), a key that
// is not in it, a column beyond the text's array or an entry that is not a string, or a string
// holding a NUL byte, give the key itself (one log line), so the English text shows. A table that
// cannot be had is also reported as a `missing` trace event, once.
//
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text `key` in the current language column. The characters stay valid until the end of the
// current frame (use them at once, to create or update a label).
const char* KelMultiLanguageString(std::string key);

namespace multi_language {

// The table's file name on the resource search path.
constexpr const char* kTableFile = "MultiLanguage.plist";

// The translation of `key` in `column` of the table file found at `path`; nullopt (logged) when
// the file cannot be read or parsed, the key is missing, or the column has no string.
std::optional<std::string> lookUp(const std::string& path, std::string_view key, int column);

}  // namespace multi_language
