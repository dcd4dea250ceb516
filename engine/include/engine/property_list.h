// Property lists read from files the engine does not control (particle recipes, the text table),
// parsed by libplist behind two guards.
//
// libplist trusts its input in two ways that a damaged file turns into a crash: it asserts that a
// string holds no NUL byte when its text is asked for as a C string, and it builds and frees its
// tree recursively, so a file nested a few hundred thousand levels deep overflows the stack (a
// binary file can also share one object between many parents, which the library copies for each).
// So every property list is read through `readPropertyList`, which measures the file's nesting
// (XML and binary) before the library sees it, and every string value through `plistText`, which
// reads it by its length:
//
//     std::string error;
//     engine::PlistRoot root = engine::readPropertyList(bytes, error);
//     if (!root) { log("...: %s", error.c_str()); return fallback; }
//     std::optional<std::string_view> name = engine::plistText(plist_dict_get_item(root.get(), "name"));
//
// Nodes are libplist's `plist_t` (a `void*`), so this header needs no libplist include.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

struct PlistFree {
    void operator()(void* node) const;
};
// A parsed property list; its tree is freed with it.
using PlistRoot = std::unique_ptr<void, PlistFree>;

// The deepest nesting of arrays and dictionaries a file may have (a value inside the root
// dictionary is at depth 1). The game's own files nest two levels.
constexpr int kMaxPlistNesting = 32;
// A binary file may share objects, which the library copies for every reference: at most this
// many values once copied.
constexpr uint64_t kMaxPlistValues = uint64_t(1) << 20;

// Whether libplist can be given these bytes: XML whose elements nest at most `limit` + 2 deep
// (the `plist` element and the innermost value count too), or a binary list whose containers nest
// at most `limit` deep, refer to no object outside the file nor to themselves, copy into at most
// kMaxPlistValues values and hold no string with a NUL byte (the library would cut it short
// unseen). A binary list whose objects cannot be walked is refused too.
bool plistNestingWithin(std::span<const uint8_t> bytes, int limit = kMaxPlistNesting);

// The parsed property list (XML or binary), or null with the reason in `error`: empty or too
// large, refused by `plistNestingWithin`, or not a property list.
PlistRoot readPropertyList(std::span<const uint8_t> bytes, std::string& error);

// The text of a string node, read by its length and valid while the node lives; nullopt for a
// null node, a node of another type or a text holding a NUL byte.
std::optional<std::string_view> plistText(void* node);

}  // namespace engine
