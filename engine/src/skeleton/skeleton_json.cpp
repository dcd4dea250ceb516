// Reads skeleton JSON into SkeletonData. Every access checks the value's type first, so a file with
// a wrong type is reported, never thrown over; the first problem found is the one reported.
#include "engine/skeleton_data.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

namespace {

// How deep the scan for key times in skipped sections goes (deform keys sit five levels down).
constexpr int kMaxScanDepth = 6;
// Larger magnitudes are taken as corrupt: no editor writes them, and they would overflow floats.
constexpr double kMaxValue = 1e9;

// Finds the latest "time" anywhere inside a value, so that keys which are not played can still
// lengthen an animation. Callers start at depth 0. It reports no errors: values of other types are
// passed over, and nothing found gives 0.
float maxKeyTime(const json& value, int depth)
{
    if (depth > kMaxScanDepth)
        return 0;
    float best = 0;
    if (value.is_array()) {
        for (const json& item : value)
            best = std::max(best, maxKeyTime(item, depth + 1));
    } else if (value.is_object()) {
        auto time = value.find("time");
        if (time != value.end() && time->is_number()) {
            double t = time->get<double>();
            // Tested as a double before narrowing. Times that are negative, not finite or at least
            // kMaxValue are ignored, so one corrupt key cannot stretch the animation.
            if (std::isfinite(t) && t > best && t < kMaxValue)
                best = float(t);
        }
        for (const auto& [key, item] : value.items())
            if (item.is_structured())
                best = std::max(best, maxKeyTime(item, depth + 1));
    }
    return std::isfinite(best) ? best : 0;
}

// A JSON number as a float; out-of-range values become NaN, which the reader then rejects.
float finiteFloat(const json& v)
{
    double d = v.get<double>();
    // NaN survives the scaling and adding done to control points later, so one sweep at the end of
    // readCurveKeys is enough to find it.
    return std::isfinite(d) && std::fabs(d) <= kMaxValue ? float(d) : NAN;
}

// Takes either letter case; -1 marks any other character, and parseColor tests for the sign.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "RRGGBBAA" or "RRGGBB" into 0..1 channels.
bool parseColor(const std::string& text, Color4F& out)
{
    // The length test comes first and keeps both reads of each pair inside the text.
    if (text.size() != 8 && text.size() != 6)
        return false;
    // Alpha starts at 1, so six digits give an opaque colour: "FF8000" becomes 1, about 0.502, 0
    // and 1. `out` is written only once every digit has been accepted.
    float channel[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < text.size() / 2; ++i) {
        int hi = hexDigit(text[2 * i]), lo = hexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        channel[i] = float(hi * 16 + lo) / 255.0f;
    }
    out = {channel[0], channel[1], channel[2], channel[3]};
    return true;
}

// Wraps a rotation difference into [-180, 180] so 3.x keys turn the short way.
float shortestTurn(float degrees)
{
    // After fmod the value lies strictly between -360 and 360, so at most one correction applies:
    // 350 becomes -10, -270 becomes 90, and 180 stays.
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180)
        degrees -= 360;
    if (degrees < -180)
        degrees += 360;
    return degrees;
}

// Ties a bone timeline's name in the file to its kind and to the number of values per key. The
// count sizes the arrays in readCurveKeys, so it must match what readValues writes for that kind.
struct KindInfo {
    const char* name;
    SkeletonTimelineKind kind;
    int channels;
};

// Names are compared exactly. One that is not in this table is not an error: readBoneTimelines
// takes its key times for the duration and plays nothing.
constexpr KindInfo kBoneKinds[] = {
    {"rotate", SkeletonTimelineKind::Rotate, 1},
    {"translate", SkeletonTimelineKind::Translate, 2},
    {"translatex", SkeletonTimelineKind::TranslateX, 1},
    {"translatey", SkeletonTimelineKind::TranslateY, 1},
    {"scale", SkeletonTimelineKind::Scale, 2},
    {"scalex", SkeletonTimelineKind::ScaleX, 1},
    {"scaley", SkeletonTimelineKind::ScaleY, 1},
    {"shear", SkeletonTimelineKind::Shear, 2},
    {"shearx", SkeletonTimelineKind::ShearX, 1},
    {"sheary", SkeletonTimelineKind::ShearY, 1},
};

} // namespace

// Fills the SkeletonData it is given while read walks the sections. There are two kinds of
// trouble: fail records an error that ends the reading, and warn notes a part that is left out
// while reading goes on. Field helpers hand back a default after a failure, so callers test
// m_error before relying on what they got. m_where names the place being read and is put in front
// of both kinds of message.
class SkeletonJsonReader {
public:
    SkeletonJsonReader(SkeletonData& data, float scale) : m_data(data), m_scale(scale) {}

    // The order matters because later sections refer to earlier ones by name: slots to bones,
    // skins to slots and bones, links to finished skins, constraints to bones and slots, and
    // animations to all of these and to the events. The header comes first because it sets the
    // dialect that decides the field names. After a false return the data is only partly filled.
    bool read(const json& root)
    {
        if (!root.is_object())
            return fail("the top level is not an object");
        readHeader(root);
        if (!m_error.empty())
            return false;
        readBones(root);
        if (m_error.empty())
            readSlots(root);
        if (m_error.empty())
            readSkins(root);
        if (m_error.empty())
            resolveLinks();
        if (m_error.empty())
            readConstraints(root);
        if (m_error.empty())
            checkPathTargets();
        if (m_error.empty())
            readEventDefinitions(root);
        if (m_error.empty())
            readAnimations(root);
        static constexpr const char* kKnown[] = {"skeleton", "bones", "slots", "skins", "events",
                                                 "animations", "ik", "transform", "path", "physics"};
        // An unknown section gives a warning and the skeleton still loads. The lambda renames the
        // key in its capture because a structured binding cannot be captured directly before
        // C++20.
        for (const auto& [key, value] : root.items())
            if (std::find_if(std::begin(kKnown), std::end(kKnown),
                             [&name = key](const char* k) { return name == k; }) == std::end(kKnown))
                warn("unknown section '" + key + "' (a newer kind of constraint?) is skipped");
        return m_error.empty();
    }

    const std::string& error() const { return m_error; }

private:
    bool fail(const std::string& why)
    {
        // Keeps the first message, since later failures may only follow from it. The place is
        // added now, so callers are free to change m_where afterwards.
        if (m_error.empty())
            m_error = m_where.empty() ? why : m_where + ": " + why;
        // Returned so that a bool method can report and leave in one statement.
        return false;
    }

    // Typed field access: a missing field gives the default, a field of the wrong type an error.
    float number(const json& object, const char* key, float fallback)
    {
        auto it = object.find(key);
        // A null counts as a missing field, here and in the other typed helpers.
        if (it == object.end() || it->is_null())
            return fallback;
        if (!it->is_number()) {
            fail(std::string("'") + key + "' is not a number");
            return fallback;
        }
        // Checked as a double first: converting an out-of-range double to float is undefined.
        double value = it->get<double>();
        if (!std::isfinite(value) || std::fabs(value) > kMaxValue) {
            fail(std::string("'") + key + "' is out of range");
            return fallback;
        }
        return float(value);
    }

    // An empty result means either a missing field or one of the wrong type; the second has also
    // set m_error, which is how callers tell them apart.
    std::optional<std::string> text(const json& object, const char* key)
    {
        auto it = object.find(key);
        if (it == object.end() || it->is_null())
            return std::nullopt;
        if (!it->is_string()) {
            fail(std::string("'") + key + "' is not a text");
            return std::nullopt;
        }
        return it->get<std::string>();
    }

    Color4F color(const json& object, const char* key)
    {
        Color4F result;
        // A missing colour is no error and leaves the value Color4F starts with. Text that is
        // present but not six or eight hex digits fails the file.
        if (auto hex = text(object, key); hex && !parseColor(*hex, result))
            fail(std::string("'") + key + "' is not a colour");
        return result;
    }

    // A section that must be an array (or an object, when `object` is set) if present.
    const json* section(const json& parent, const char* key, bool object)
    {
        auto it = parent.find(key);
        if (it == parent.end() || it->is_null())
            return nullptr;
        // Absent and null give nullptr without an error, the wrong type gives nullptr with one.
        // Callers for which the difference matters look at m_error next.
        if (object ? !it->is_object() : !it->is_array()) {
            fail(std::string("'") + key + (object ? "' is not an object" : "' is not a list"));
            return nullptr;
        }
        // Points into the parent, so it is good for as long as the parsed document is kept
        // unchanged.
        return &*it;
    }

    void readHeader(const json& root)
    {
        // The header is optional; without it or its version the dialect keeps its starting value.
        const json* header = section(root, "skeleton", true);
        if (!header)
            return;
        m_where = "skeleton";
        if (auto version = text(*header, "spine")) {
            m_data.m_version = *version;
            // atoi reads the leading digits and stops at the first dot, so "3.8.99" gives 3 and
            // "4.1.05" gives 4. Text that does not start with a number gives 0 and leaves the
            // dialect alone.
            int major = std::atoi(version->c_str());
            if (major >= 4)
                m_data.m_dialect = 4;
        }
        m_where.clear();
    }

    void readBones(const json& root)
    {
        const json* bones = section(root, "bones", false);
        if (!bones)
            return;
        // The loop stops at the first error. A bone with a bad field may still be added, but read
        // then returns false.
        for (size_t i = 0; i < bones->size() && m_error.empty(); ++i) {
            const json& b = (*bones)[i];
            m_where = "bones[" + std::to_string(i) + "]";
            if (!b.is_object()) {
                fail("not an object");
                return;
            }
            BoneData bone;
            auto name = text(b, "name");
            if (!name) {
                fail("no name");
                return;
            }
            bone.name = *name;
            if (auto parent = text(b, "parent")) {
                // Only bones already added can be found, so a parent's index is lower than its
                // child's. isBelow relies on this to reach a root, and a bone naming itself or a
                // later bone is refused here.
                bone.parent = m_data.findBone(*parent);
                if (bone.parent < 0) {
                    fail("parent '" + *parent + "' is not an earlier bone");
                    return;
                }
            }
            // Lengths and positions take the import scale. Rotations and shears are angles and
            // scaleX and scaleY are factors, so those are stored as written.
            bone.length = number(b, "length", 0) * m_scale;
            bone.x = number(b, "x", 0) * m_scale;
            bone.y = number(b, "y", 0) * m_scale;
            bone.rotation = number(b, "rotation", 0);
            bone.scaleX = number(b, "scaleX", 1);
            bone.scaleY = number(b, "scaleY", 1);
            bone.shearX = number(b, "shearX", 0);
            bone.shearY = number(b, "shearY", 0);
            bone.inherit = inheritOf(b);
            m_data.m_bones.push_back(std::move(bone));
        }
        m_where.clear();
    }

    BoneInherit inheritOf(const json& b)
    {
        // A mode given as text wins over the two flags further down. An unrecognised mode gives
        // Normal without looking at the flags.
        auto mode = text(b, "transform");
        if (!mode)
            mode = text(b, "inherit");
        if (mode) {
            if (*mode == "onlyTranslation")
                return BoneInherit::OnlyTranslation;
            if (*mode == "noRotationOrReflection")
                return BoneInherit::NoRotationOrReflection;
            if (*mode == "noScale")
                return BoneInherit::NoScale;
            if (*mode == "noScaleOrReflection")
                return BoneInherit::NoScaleOrReflection;
            return BoneInherit::Normal;
        }
        // Files before 3.5 wrote two flags instead.
        auto flag = [&](const char* key) {
            auto it = b.find(key);
            // True unless the field is a plain false: a missing field or one of another type
            // counts as inheriting and raises no error.
            return it == b.end() || !it->is_boolean() || it->get<bool>();
        };
        // Rotation is tested first, so a bone with both flags false becomes
        // NoRotationOrReflection.
        if (!flag("inheritRotation"))
            return BoneInherit::NoRotationOrReflection;
        if (!flag("inheritScale"))
            return BoneInherit::NoScale;
        return BoneInherit::Normal;
    }

    // A slot's place in this list is its index from here on: skins, constraints, timelines and
    // draw orders all refer to it by that number.
    void readSlots(const json& root)
    {
        const json* slots = section(root, "slots", false);
        if (!slots)
            return;
        for (size_t i = 0; i < slots->size() && m_error.empty(); ++i) {
            const json& s = (*slots)[i];
            m_where = "slots[" + std::to_string(i) + "]";
            if (!s.is_object()) {
                fail("not an object");
                return;
            }
            SlotData slot;
            auto name = text(s, "name");
            auto bone = text(s, "bone");
            // A field of the wrong type also ends here. Its own message was recorded first and is
            // the one kept.
            if (!name || !bone) {
                fail("no name or bone");
                return;
            }
            slot.name = *name;
            slot.bone = m_data.findBone(*bone);
            if (slot.bone < 0) {
                fail("unknown bone '" + *bone + "'");
                return;
            }
            slot.color = color(s, "color");
            // Only the presence of a dark colour is noted; its value is not read or checked.
            slot.twoColor = text(s, "dark").has_value();
            slot.attachment = text(s, "attachment");
            // A blend name other than these three leaves the slot's default blend without a
            // warning.
            if (auto blend = text(s, "blend")) {
                if (*blend == "additive")
                    slot.blend = SlotBlend::Additive;
                else if (*blend == "multiply")
                    slot.blend = SlotBlend::Multiply;
                else if (*blend == "screen")
                    slot.blend = SlotBlend::Screen;
            }
            m_data.m_slots.push_back(std::move(slot));
        }
        m_where.clear();
    }

    void readSkins(const json& root)
    {
        // Looked up directly rather than through section, because both a list and an object are
        // accepted; the layout is told by that type and not by the version.
        auto it = root.find("skins");
        if (it == root.end() || it->is_null())
            return;
        if (it->is_array()) {
            // 3.8 and 4.x: [{name, attachments: {slot: {key: attachment}}}]
            for (size_t i = 0; i < it->size() && m_error.empty(); ++i) {
                const json& s = (*it)[i];
                m_where = "skins[" + std::to_string(i) + "]";
                if (!s.is_object()) {
                    fail("not an object");
                    return;
                }
                auto name = text(s, "name");
                const json* attachments = section(s, "attachments", true);
                if (!m_error.empty())
                    return;
                // A skin without a name is taken as "default". One without attachments is still
                // added, as an empty skin.
                readSkin(name.value_or("default"), attachments);
            }
        } else if (it->is_object()) {
            // 3.7 and earlier: {skinName: {slot: {key: attachment}}}
            for (const auto& [name, slots] : it->items()) {
                m_where = "skins." + name;
                if (!slots.is_object()) {
                    fail("not an object");
                    return;
                }
                readSkin(name, &slots);
                if (!m_error.empty())
                    return;
            }
        } else {
            fail("'skins' is neither a list nor an object");
        }
        m_where.clear();
    }

    void warn(const std::string& what)
    {
        // A file with many bad parts says so a few times, not once per part.
        constexpr size_t kMaxWarnings = 16;
        // Warnings past the limit are dropped without a trace, so the list may not name every part
        // that was left out.
        if (m_data.m_warnings.size() < kMaxWarnings)
            m_data.m_warnings.push_back(m_where.empty() ? what : m_where + ": " + what);
    }

    // Stricter than the lambda of the same name in inheritOf: a value that is not a boolean is an
    // error here.
    bool flag(const json& object, const char* key, bool fallback)
    {
        auto it = object.find(key);
        if (it == object.end() || it->is_null())
            return fallback;
        if (!it->is_boolean()) {
            fail(std::string("'") + key + "' is not true or false");
            return fallback;
        }
        return it->get<bool>();
    }

    // A list of numbers (nullptr when absent); anything else in it is an error.
    const json* numbers(const json& object, const char* key)
    {
        const json* list = section(object, key, false);
        if (!list)
            return nullptr;
        // Checks the whole list up front, so callers can read each entry as a double and narrow it
        // to float without checks of their own.
        for (const json& v : *list)
            if (!v.is_number() || !std::isfinite(v.get<double>()) ||
                std::fabs(v.get<double>()) > kMaxValue) {
                fail(std::string("'") + key + "' holds a value that is not a number in range");
                return nullptr;
            }
        return list;
    }

    // A list of bone names into indices; false (warned) when one is unknown.
    bool boneList(const json& object, std::vector<int>& out)
    {
        const json* list = section(object, "bones", false);
        // No list is not a failure at this point: `out` stays empty, and readConstraintBase warns
        // about that.
        if (!list)
            return true;
        for (const json& v : *list) {
            if (!v.is_string()) {
                fail("'bones' holds a value that is not a name");
                return false;
            }
            int bone = m_data.findBone(v.get<std::string>());
            if (bone < 0) {
                // An unknown name is a warning and a wrong type an error. In both cases `out` may
                // already hold the names before it, so a caller must not use it after false.
                warn("unknown bone '" + v.get<std::string>() + "'");
                return false;
            }
            out.push_back(bone);
        }
        return true;
    }

    // The geometry of meshes, paths, clipping polygons and bounding boxes (see
    // skeleton_attachment.h). False, warned, when it names a missing bone or does not add up.
    bool readVertices(const json& a, SkeletonAttachment& out, int vertexCount)
    {
        const json* list = numbers(a, "vertices");
        if (!m_error.empty())
            return false;
        // The numbers themselves are known to be valid by now; this covers a list that is absent
        // and a count of zero.
        if (!list || vertexCount <= 0) {
            warn("no vertices");
            return false;
        }
        out.vertexCount = vertexCount;
        const size_t n = list->size();
        // The layout is told by the amount of numbers alone. Plain vertices take two each,
        // weighted ones at least five (a count and four for one bone), so the two cannot be
        // confused: four vertices take 8 numbers plain and 20 or more weighted.
        if (n == size_t(vertexCount) * 2) {
            out.vertices.reserve(n);
            for (const json& v : *list)
                out.vertices.push_back(float(v.get<double>()) * m_scale);
            return true;
        }
        // Weighted: per vertex a bone count, then bone, x, y, weight per bone.
        size_t i = 0;
        for (int vertex = 0; vertex < vertexCount; ++vertex) {
            if (i >= n) {
                warn("weighted vertices end early");
                return false;
            }
            double count = (*list)[i++].get<double>();
            // i is already past the count here. Asking for room for four numbers per bone covers
            // the reads in the loop below, which does no checks of its own. Whole numbers are
            // required before the value is cast.
            if (count < 1 || count > 64 || count != std::floor(count) || i + size_t(count) * 4 > n) {
                warn("weighted vertex " + std::to_string(vertex) + " has a bad bone count");
                return false;
            }
            // The result is split over two lists: `bones` gets the count and then the indices,
            // `vertices` gets x, y and weight per bone. A vertex on two bones adds 3 entries to
            // the first and 6 to the second.
            out.bones.push_back(int(count));
            for (int k = 0; k < int(count); ++k, i += 4) {
                double bone = (*list)[i].get<double>();
                // Compared with the bones read so far, so the bones must be complete before any
                // skin is read.
                if (bone < 0 || bone >= double(m_data.m_bones.size()) || bone != std::floor(bone)) {
                    warn("a weight names a missing bone (" + std::to_string(int64_t(bone)) + ")");
                    return false;
                }
                out.bones.push_back(int(bone));
                out.vertices.push_back(float((*list)[i + 1].get<double>()) * m_scale);
                out.vertices.push_back(float((*list)[i + 2].get<double>()) * m_scale);
                // A weight is a share and not a length, so it does not take the scale.
                out.vertices.push_back(float((*list)[i + 3].get<double>()));
            }
        }
        // Numbers left over mean that the list and the vertex count describe different shapes.
        if (i != n) {
            warn("vertices do not match the vertex count");
            return false;
        }
        return true;
    }

    void readSequence(const json& a, SkeletonAttachment& out)
    {
        const json* seq = section(a, "sequence", true);
        if (!seq)
            return;
        // Clamped before the cast. The count also decides how many picture numbers numberPictures
        // hands out, and this keeps one attachment from taking more than 1000.
        out.sequence.count = int(std::clamp(number(*seq, "count", 0), 0.0f, 1000.0f));
        out.sequence.start = int(number(*seq, "start", 1));
        out.sequence.digits = int(std::clamp(number(*seq, "digits", 0), 0.0f, 9.0f));
        out.sequence.setupIndex = int(number(*seq, "setup", 0));
    }

    // One attachment of a skin; false when it is left out (warned) or the file is bad (failed).
    bool readAttachment(const std::string& key, const json& a, int slot, SkeletonAttachment& out)
    {
        // An attachment without a type is a region.
        auto type = text(a, "type").value_or("region");
        out.name = key;
        // The picture is named by "path", failing that by "name", and failing that by the
        // attachment's own key.
        out.path = text(a, "path").value_or(text(a, "name").value_or(key));
        out.color = color(a, "color");
        if (!m_error.empty())
            return false;
        if (type == "region") {
            out.kind = AttachmentKind::Region;
            out.x = number(a, "x", 0) * m_scale;
            out.y = number(a, "y", 0) * m_scale;
            out.rotation = number(a, "rotation", 0);
            out.scaleX = number(a, "scaleX", 1);
            out.scaleY = number(a, "scaleY", 1);
            out.width = number(a, "width", 32) * m_scale;
            out.height = number(a, "height", 32) * m_scale;
            readSequence(a, out);
            // False here comes with m_error set, unlike the false returned after a warning;
            // readSkin looks at the error first to tell a bad file from an attachment left out.
            return m_error.empty();
        }
        // The three names are read the same way: whether the mesh has weights is found out by
        // readVertices from the amount of numbers.
        if (type == "mesh" || type == "skinnedmesh" || type == "weightedmesh") {
            out.kind = AttachmentKind::Mesh;
            out.width = number(a, "width", 32) * m_scale;
            out.height = number(a, "height", 32) * m_scale;
            out.hullLength = int(number(a, "hull", 0));
            readSequence(a, out);
            const json* uvs = numbers(a, "uvs");
            const json* triangles = numbers(a, "triangles");
            if (!m_error.empty())
                return false;
            // Two texture coordinates make a vertex and three indices a triangle. The limit of
            // 65535 vertices keeps every index within the 16 bits it is stored in.
            if (!uvs || !triangles || uvs->size() % 2 != 0 || triangles->size() % 3 != 0 ||
                uvs->size() / 2 > 65535) {
                warn("mesh without usable uvs or triangles");
                return false;
            }
            if (!readVertices(a, out, int(uvs->size() / 2)))
                return false;
            // Texture coordinates do not depend on the skeleton's size, so they are not scaled.
            for (const json& v : *uvs)
                out.uvs.push_back(float(v.get<double>()));
            for (const json& v : *triangles) {
                double index = v.get<double>();
                // Checked as a double, before the cast to 16 bits could turn a negative, broken or
                // too large index into another vertex.
                if (index < 0 || index >= double(out.vertexCount) || index != std::floor(index)) {
                    warn("mesh index " + std::to_string(int64_t(index)) + " out of range");
                    return false;
                }
                out.triangles.push_back(uint16_t(index));
            }
            // Handed out once the mesh has been accepted. Deform timelines carry this number,
            // which connects them to the geometry they move.
            out.deformId = m_data.m_deformCount++;
            return true;
        }
        if (type == "linkedmesh") {
            out.kind = AttachmentKind::Mesh;
            out.width = number(a, "width", 32) * m_scale;
            out.height = number(a, "height", 32) * m_scale;
            readSequence(a, out);
            auto parent = text(a, "parent");
            if (!parent) {
                warn("linked mesh without a parent");
                return false;
            }
            // 3.8 says "deform", 4.x "timelines": whether the parent's deform keys apply.
            bool inherit = flag(a, "deform", flag(a, "timelines", true));
            // The parent may sit in a skin that has not been read yet, so the link is noted here
            // and resolved later. Until then the mesh has no vertices, which is also how readSkin
            // knows not to number its pictures. The parent's skin defaults to the one being read,
            // and the current place is kept for a later warning.
            m_links.push_back({m_where, m_skinName, size_t(slot), key, *parent,
                               text(a, "skin").value_or(m_skinName), inherit});
            return m_error.empty();
        }
        if (type == "boundingbox" || type == "clipping" || type == "path") {
            out.kind = type == "boundingbox" ? AttachmentKind::BoundingBox
                       : type == "clipping"  ? AttachmentKind::Clipping
                                             : AttachmentKind::Path;
            float count = number(a, "vertexCount", 0);
            if (!m_error.empty())
                return false;
            // Tested on the float before the cast to int. A count of 0 gets through and is refused
            // by readVertices.
            if (!(count >= 0 && count <= 65535)) {
                warn("bad vertex count");
                return false;
            }
            if (!readVertices(a, out, int(count)))
                return false;
            out.deformId = m_data.m_deformCount++;
            if (out.kind == AttachmentKind::Clipping) {
                if (auto end = text(a, "end")) {
                    out.endSlot = m_data.findSlot(*end);
                    if (out.endSlot < 0)
                        warn("clipping end slot '" + *end + "' is unknown: clips to the end");
                }
            } else if (out.kind == AttachmentKind::Path) {
                out.closed = flag(a, "closed", false);
                out.constantSpeed = flag(a, "constantSpeed", true);
                // The lengths are positions along the path in skeleton units, so they take the
                // scale.
                if (const json* lengths = numbers(a, "lengths"))
                    for (const json& v : *lengths)
                        out.lengths.push_back(float(v.get<double>()) * m_scale);
                // One curve per point when closed, one less when open. This is unsigned, so an
                // open path of fewer than three vertices would wrap around; the test that follows
                // must stay ahead of the first use of `curves`.
                size_t curves = size_t(out.vertexCount / 3) - (out.closed ? 0 : 1);
                if (out.vertexCount < 6 || out.vertexCount % 3 != 0) {
                    warn("path with too few or uneven vertices");
                    return false;
                }
                // Cuts the list, or fills it with zeros, to one entry per curve: an open path of
                // 12 vertices has four points and three entries.
                out.lengths.resize(curves, 0.0f);
            }
            return m_error.empty();
        }
        // A point has a place and a direction but no vertices, so it takes no deform number.
        if (type == "point") {
            out.kind = AttachmentKind::Point;
            out.x = number(a, "x", 0) * m_scale;
            out.y = number(a, "y", 0) * m_scale;
            out.rotation = number(a, "rotation", 0);
            return m_error.empty();
        }
        warn("unknown attachment type '" + type + "'");
        return false;
    }

    void readSkin(const std::string& name, const json* slots)
    {
        SkeletonSkin skin;
        skin.name = name;
        // One map per slot, even for slots this skin leaves empty. Every skin therefore has the
        // same number of entries, and resolveLinks and checkPathTargets index them by slot without
        // a check.
        skin.slots.resize(m_data.m_slots.size());
        // Kept for linked meshes, which need the name of the skin they belong to.
        m_skinName = name;
        if (slots) {
            // The place is rebuilt from this prefix for each slot and key, and put back when the
            // skin is done.
            std::string skinWhere = m_where;
            for (const auto& [slotName, entries] : slots->items()) {
                int slot = m_data.findSlot(slotName);
                m_where = skinWhere + "." + slotName;
                if (!entries.is_object()) {
                    fail("not an object");
                    return;
                }
                // Attachments of slots the skeleton does not have can never show.
                if (slot < 0)
                    continue;
                for (const auto& [key, a] : entries.items()) {
                    m_where = skinWhere + "." + slotName + "." + key;
                    if (!a.is_object()) {
                        fail("not an object");
                        return;
                    }
                    SkeletonAttachment attachment;
                    bool ok = readAttachment(key, a, slot, attachment);
                    // The error is tested before the result, because a bad file and an attachment
                    // left out both return false.
                    if (!m_error.empty())
                        return;
                    if (!ok)
                        continue;
                    // Linked meshes get their picture number once their geometry is known.
                    if (attachment.kind == AttachmentKind::Region ||
                        (attachment.kind == AttachmentKind::Mesh && !attachment.vertices.empty()))
                        numberPictures(attachment);
                    skin.slots[size_t(slot)].emplace(key, std::move(attachment));
                }
            }
            m_where = skinWhere;
        }
        // A repeated skin name: the later one wins, as a lookup by name would find it first.
        auto same = std::find_if(m_data.m_skins.begin(), m_data.m_skins.end(),
                                 [&](const SkeletonSkin& s) { return s.name == name; });
        // Replacing in place keeps the positions of the other skins. Links noted while the
        // replaced skin was read stay in m_links; resolveLinks passes over those whose mesh is
        // gone.
        if (same != m_data.m_skins.end())
            *same = std::move(skin);
        else
            m_data.m_skins.push_back(std::move(skin));
    }

    // Gives an attachment a run of consecutive numbers, one per picture of its sequence and at
    // least one. With 12 numbers used, a sequence of 5 takes 12 to 16 and the next attachment
    // starts at 17.
    void numberPictures(SkeletonAttachment& a)
    {
        a.index = m_data.m_regionCount;
        m_data.m_regionCount += std::max(1, a.sequence.count);
    }

    // Linked meshes take their parent's geometry once every skin is read.
    void resolveLinks()
    {
        // Links are handled in the order they were read. A parent that is itself a linked mesh has
        // vertices only if its own link came earlier; otherwise it counts as no mesh and this link
        // is dropped with a warning.
        for (const Link& link : m_links) {
            m_where = link.where;
            SkeletonSkin* own = nullptr;
            // Searched by hand because findSkin gives a const skin, and the mesh in this one is
            // about to be changed.
            for (SkeletonSkin& skin : m_data.m_skins)
                if (skin.name == link.ownSkin)
                    own = &skin;
            if (!own)
                continue;
            auto linked = own->slots[link.slot].find(link.key);
            // The mesh may have gone with a skin that a later one of the same name replaced.
            if (linked == own->slots[link.slot].end())
                continue;
            const SkeletonSkin* parentSkin = m_data.findSkin(link.skin);
            const SkeletonAttachment* parent =
                parentSkin ? parentSkin->find(int(link.slot), link.parent) : nullptr;
            if (!parent || parent->kind != AttachmentKind::Mesh || parent->vertices.empty()) {
                warn("linked mesh parent '" + link.parent + "' is not a mesh of skin '" + link.skin + "'");
                // Without a parent there is nothing to draw, so the attachment is taken out of the
                // skin rather than kept empty.
                own->slots[link.slot].erase(linked);
                continue;
            }
            SkeletonAttachment& mesh = linked->second;
            // The geometry is copied, not shared. The mesh keeps its own picture path, colour,
            // size and sequence.
            mesh.vertexCount = parent->vertexCount;
            mesh.bones = parent->bones;
            mesh.vertices = parent->vertices;
            mesh.uvs = parent->uvs;
            mesh.triangles = parent->triangles;
            mesh.hullLength = parent->hullLength;
            // Sharing the parent's number makes the parent's deform keys reach this mesh too; a
            // number of its own keeps them away.
            mesh.deformId = link.inheritDeform ? parent->deformId : m_data.m_deformCount++;
            numberPictures(mesh);
        }
        m_where.clear();
    }

    // ---- Constraints ----------------------------------------------------------------------------

    // Whether `bone` is `ancestor` or lies below it.
    bool isBelow(int bone, int ancestor) const
    {
        // Walks up from the bone through its parents. It ends because a parent's index is lower
        // than its child's and a root has -1.
        for (; bone >= 0; bone = m_data.m_bones[size_t(bone)].parent)
            if (bone == ancestor)
                return true;
        return false;
    }

    // A target that depends on the bones it moves would be moved by its own result.
    bool targetIsFree(int target, const std::vector<int>& bones)
    {
        // Refuses a target that is one of the moved bones or lies below one. If bone 5 hangs from
        // bone 2, a constraint that moves bone 2 cannot aim at bone 5. The other way round is
        // allowed: a moved bone may lie below the target.
        for (int b : bones)
            if (isBelow(target, b)) {
                warn("the target depends on the bones it moves (a cycle): left out");
                return false;
            }
        return true;
    }

    // Name, order, bones and target of a constraint; false (warned) when it cannot be used.
    bool readConstraintBase(const json& c, std::string& name, int& order, std::vector<int>& bones,
                            std::optional<std::string>& target)
    {
        if (!c.is_object()) {
            fail("not an object");
            return false;
        }
        name = text(c, "name").value_or("");
        order = int(number(c, "order", 0));
        target = text(c, "target");
        // False stands for an error as well as for a constraint left out. The callers simply go on
        // to the next entry, and their loop condition then ends the loop if there was an error.
        if (!m_error.empty() || !boneList(c, bones))
            return false;
        if (bones.empty() || !target) {
            warn("no bones or no target: left out");
            return false;
        }
        return true;
    }

    void readConstraints(const json& root)
    {
        // Collects what the three lists yield as pairs of order and reference. The lists are
        // stored by kind, so this is what puts the constraints in the sequence they are applied
        // in.
        std::vector<std::pair<int, ConstraintRef>> order;
        if (const json* list = section(root, "ik", false))
            for (size_t i = 0; i < list->size() && m_error.empty(); ++i) {
                m_where = "ik[" + std::to_string(i) + "]";
                IkConstraintData c;
                std::optional<std::string> target;
                if (!readConstraintBase((*list)[i], c.name, c.order, c.bones, target))
                    continue;
                const json& j = (*list)[i];
                c.target = m_data.findBone(*target);
                // The settings are read before the target is judged, so a field of the wrong type
                // fails the file even in a constraint that would have been left out.
                c.mix = number(j, "mix", 1);
                // Softness is a distance and takes the scale; the mix is a share and does not.
                c.softness = number(j, "softness", 0) * m_scale;
                c.bendDirection = flag(j, "bendPositive", true) ? 1 : -1;
                c.compress = flag(j, "compress", false);
                c.stretch = flag(j, "stretch", false);
                c.uniform = flag(j, "uniform", false);
                if (c.target < 0) {
                    warn("unknown target '" + *target + "': left out");
                    continue;
                }
                // The two-bone solution in applyIk treats the second bone as the direct child of
                // the first and reads the triangle's sides from the pair, so any other arrangement
                // is refused here.
                if (c.bones.size() > 2 ||
                    (c.bones.size() == 2 && m_data.m_bones[size_t(c.bones[1])].parent != c.bones[0])) {
                    warn("IK bones are not one bone or a parent and its child: left out");
                    continue;
                }
                if (!targetIsFree(c.target, c.bones))
                    continue;
                // The index is the list's size before the constraint is added, so these two
                // statements must keep their order.
                order.push_back({c.order, {ConstraintKind::Ik, int(m_data.m_ik.size())}});
                m_data.m_ik.push_back(std::move(c));
            }
        if (const json* list = section(root, "transform", false))
            for (size_t i = 0; i < list->size() && m_error.empty(); ++i) {
                m_where = "transform[" + std::to_string(i) + "]";
                TransformConstraintData c;
                std::optional<std::string> target;
                if (!readConstraintBase((*list)[i], c.name, c.order, c.bones, target))
                    continue;
                const json& j = (*list)[i];
                c.target = m_data.findBone(*target);
                // The offsets for x and y are distances and take the scale; the one for rotation
                // is in degrees, and the scale offsets are added to factors.
                c.offsetRotation = number(j, "rotation", 0);
                c.offsetX = number(j, "x", 0) * m_scale;
                c.offsetY = number(j, "y", 0) * m_scale;
                c.offsetScaleX = number(j, "scaleX", 0);
                c.offsetScaleY = number(j, "scaleY", 0);
                c.offsetShearY = number(j, "shearY", 0);
                c.relative = flag(j, "relative", false);
                c.local = flag(j, "local", false);
                // The two dialects name the mixes differently, and the older one has a single mix
                // for both axes of translation and of scale.
                if (m_data.m_dialect >= 4) {
                    c.mixRotate = number(j, "mixRotate", 1);
                    c.mixX = number(j, "mixX", 1);
                    // Falls back on the x value just read and not on 1, so a file that gives only
                    // mixX as 0.5 gets 0.5 on both axes. The scale mixes work the same way.
                    c.mixY = number(j, "mixY", c.mixX);
                    c.mixScaleX = number(j, "mixScaleX", 1);
                    c.mixScaleY = number(j, "mixScaleY", c.mixScaleX);
                    c.mixShearY = number(j, "mixShearY", 1);
                } else {
                    c.mixRotate = number(j, "rotateMix", 1);
                    c.mixX = c.mixY = number(j, "translateMix", 1);
                    c.mixScaleX = c.mixScaleY = number(j, "scaleMix", 1);
                    c.mixShearY = number(j, "shearMix", 1);
                }
                if (c.target < 0) {
                    warn("unknown target '" + *target + "': left out");
                    continue;
                }
                if (!targetIsFree(c.target, c.bones))
                    continue;
                order.push_back({c.order, {ConstraintKind::Transform, int(m_data.m_transform.size())}});
                m_data.m_transform.push_back(std::move(c));
            }
        if (const json* list = section(root, "path", false))
            for (size_t i = 0; i < list->size() && m_error.empty(); ++i) {
                m_where = "path[" + std::to_string(i) + "]";
                PathConstraintData c;
                std::optional<std::string> target;
                if (!readConstraintBase((*list)[i], c.name, c.order, c.bones, target))
                    continue;
                const json& j = (*list)[i];
                // A path constraint aims at a slot, not a bone, because the path is an attachment
                // shown in that slot.
                c.targetSlot = m_data.findSlot(*target);
                auto mode = [&](const char* key) { return text(j, key).value_or(""); };
                std::string position = mode("positionMode"), spacing = mode("spacingMode"),
                            rotate = mode("rotateMode");
                // Missing and unrecognised names fall to the last choice in each of these:
                // Percent, Length and Tangent.
                c.positionMode = position == "fixed" ? PathPositionMode::Fixed : PathPositionMode::Percent;
                c.spacingMode = spacing == "fixed"          ? PathSpacingMode::Fixed
                                : spacing == "percent"      ? PathSpacingMode::Percent
                                : spacing == "proportional" ? PathSpacingMode::Proportional
                                                            : PathSpacingMode::Length;
                c.rotateMode = rotate == "chain"        ? PathRotateMode::Chain
                               : rotate == "chainScale" ? PathRotateMode::ChainScale
                                                        : PathRotateMode::Tangent;
                c.offsetRotation = number(j, "rotation", 0);
                c.position = number(j, "position", 0);
                // A fixed position is a distance and takes the scale; a percentage is a share of
                // the path. At a scale of 0.5 a fixed 100 becomes 50, while 0.25 percent-style
                // stays 0.25.
                if (c.positionMode == PathPositionMode::Fixed)
                    c.position *= m_scale;
                c.spacing = number(j, "spacing", 0);
                // Length and Fixed spacing are distances. The other two modes multiply the path's
                // length and must stay unscaled.
                if (c.spacingMode == PathSpacingMode::Length || c.spacingMode == PathSpacingMode::Fixed)
                    c.spacing *= m_scale;
                if (m_data.m_dialect >= 4) {
                    c.mixRotate = number(j, "mixRotate", 1);
                    c.mixX = number(j, "mixX", 1);
                    c.mixY = number(j, "mixY", c.mixX);
                } else {
                    c.mixRotate = number(j, "rotateMix", 1);
                    c.mixX = c.mixY = number(j, "translateMix", 1);
                }
                if (c.targetSlot < 0) {
                    warn("unknown target slot '" + *target + "': left out");
                    continue;
                }
                // The slot follows its bone, so the cycle test is made on that bone.
                if (!targetIsFree(m_data.m_slots[size_t(c.targetSlot)].bone, c.bones))
                    continue;
                order.push_back({c.order, {ConstraintKind::Path, int(m_data.m_path.size())}});
                m_data.m_path.push_back(std::move(c));
            }
        if (const json* list = section(root, "physics", false); list && !list->empty()) {
            // Cleared so the message speaks for the section and not for the last path constraint
            // read.
            m_where.clear();
            warn(std::to_string(list->size()) + " physics constraint(s) are not simulated: the pose "
                                                 "shows the bones as animated");
        }
        // Stable, so constraints with the same order, among them those that give none and get 0,
        // keep the sequence in which they were collected: IK, then transform, then path, each as
        // listed in the file.
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [o, ref] : order)
            m_data.m_order.push_back(ref);
        m_where.clear();
    }

    // A path constraint whose slot can never show a path is left out.
    void checkPathTargets()
    {
        // Runs after the skins and the constraints have been read. Only the entry in m_order is
        // dropped: the constraint stays in m_path, because the other references hold indices into
        // that list.
        std::vector<ConstraintRef> kept;
        for (const ConstraintRef& ref : m_data.m_order) {
            if (ref.kind == ConstraintKind::Path) {
                const PathConstraintData& c = m_data.m_path[size_t(ref.index)];
                bool any = false;
                // Looks through every skin, not just the default one, since any of them may bring
                // the path.
                for (const SkeletonSkin& skin : m_data.m_skins)
                    for (const auto& [key, a] : skin.slots[size_t(c.targetSlot)])
                        any = any || a.kind == AttachmentKind::Path;
                if (!any) {
                    m_where = "path " + c.name;
                    warn("the target slot has no path attachment: left out");
                    continue;
                }
            }
            kept.push_back(ref);
        }
        m_data.m_order = std::move(kept);
        m_where.clear();
    }

    // Top-level event definitions: the default values of the events animations fire.
    void readEventDefinitions(const json& root)
    {
        const json* events = section(root, "events", true);
        if (!events)
            return;
        for (const auto& [name, e] : events->items()) {
            m_where = "events." + name;
            if (!e.is_object()) {
                fail("not an object");
                return;
            }
            // These stay with the reader. readEvents copies one for each key that names it and
            // lets the key override its values.
            SkeletonEvent event;
            event.name = name;
            event.intValue = int(number(e, "int", 0));
            event.floatValue = number(e, "float", 0);
            event.stringValue = text(e, "string").value_or("");
            m_events.push_back(std::move(event));
        }
        m_where.clear();
    }

    // ---- Animations -----------------------------------------------------------------------------

    void readAnimations(const json& root)
    {
        const json* animations = section(root, "animations", true);
        if (!animations)
            return;
        for (const auto& [name, a] : animations->items()) {
            m_where = "animations." + name;
            if (!a.is_object()) {
                fail("not an object");
                return;
            }
            SkeletonAnimationData animation;
            animation.name = name;
            // Each section adds its own name to this prefix, and it is put back after each.
            const std::string where = m_where;
            for (const auto& [sectionName, value] : a.items()) {
                m_where = where + "." + sectionName;
                // The bone and slot readers take the whole animation and look the section up
                // themselves; the others are given the section's value.
                if (sectionName == "bones")
                    readBoneTimelines(a, animation);
                else if (sectionName == "slots")
                    readSlotTimelines(a, animation);
                else if (sectionName == "ik")
                    readConstraintTimelines(value, SkeletonTimelineKind::Ik, animation);
                else if (sectionName == "transform")
                    readConstraintTimelines(value, SkeletonTimelineKind::Transform, animation);
                else if (sectionName == "path" || sectionName == "paths")
                    readPathTimelines(value, animation);
                else if (sectionName == "deform")
                    readDeformTimelines(value, false, animation);
                else if (sectionName == "attachments")
                    readDeformTimelines(value, true, animation);
                else if (sectionName == "drawOrder" || sectionName == "draworder")
                    readDrawOrder(value, animation);
                else if (sectionName == "events")
                    readEvents(value, animation);
                else if (sectionName == "physics" && !m_physicsTimelinesWarned) {
                    // The mark belongs to the reader and not to the animation, so a file with
                    // physics keys in many animations warns once.
                    m_physicsTimelinesWarned = true;
                    warn("physics timelines are not played");
                }
                m_where = where;
                // One test for all the section readers above, several of which return nothing and
                // report through m_error alone.
                if (!m_error.empty())
                    return;
            }
            // readTime refuses keys out of order, so the last time of a timeline is its latest.
            // The duration ends up as the largest over timelines, events and the scan of all
            // sections.
            for (const SkeletonTimeline& t : animation.timelines)
                if (!t.times.empty())
                    animation.duration = std::max(animation.duration, t.times.back());
            for (const SkeletonEvent& e : animation.events)
                animation.duration = std::max(animation.duration, e.time);
            // Sections not played (physics, newer kinds) still set the length.
            for (const auto& [sectionName, value] : a.items())
                animation.duration = std::max(animation.duration, maxKeyTime(value, 0));
            m_data.m_animations.push_back(std::move(animation));
        }
        m_where.clear();
    }

    // A named constraint of a kind, or -1.
    int findConstraint(SkeletonTimelineKind kind, const std::string& name) const
    {
        // Generic because the three lists hold different types that share a name field. Any kind
        // other than Ik and Transform is looked up among the path constraints.
        auto find = [&](const auto& list) {
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].name == name)
                    return int(i);
            return -1;
        };
        if (kind == SkeletonTimelineKind::Ik)
            return find(m_data.m_ik);
        if (kind == SkeletonTimelineKind::Transform)
            return find(m_data.m_transform);
        return find(m_data.m_path);
    }

    void readConstraintTimelines(const json& value, SkeletonTimelineKind kind, SkeletonAnimationData& animation)
    {
        if (!value.is_object()) {
            fail("not an object");
            return;
        }
        const std::string where = m_where;
        for (const auto& [name, keys] : value.items()) {
            m_where = where + "." + name;
            SkeletonTimeline t;
            t.kind = kind;
            t.target = findConstraint(kind, name);
            // Must agree with readValues: five values for IK (mix, softness, bend, compress,
            // stretch) and six for a transform constraint.
            t.channels = kind == SkeletonTimelineKind::Ik ? 5 : 6;
            // For IK only the mix and softness can follow a curve; the other three are switches
            // that step from key to key. The target has to be set before this call, and the keys
            // are checked even when no constraint has the name.
            if (!readCurveKeys(keys, t, kind == SkeletonTimelineKind::Ik ? 2 : 6))
                return;
            if (t.target >= 0)
                animation.timelines.push_back(std::move(t));
            else
                warn("no constraint of that name: its keys are not played");
        }
        m_where = where;
    }

    void readPathTimelines(const json& value, SkeletonAnimationData& animation)
    {
        if (!value.is_object()) {
            fail("not an object");
            return;
        }
        const std::string where = m_where;
        for (const auto& [name, timelines] : value.items()) {
            if (!timelines.is_object()) {
                fail("not an object");
                return;
            }
            // PathPosition stands for any path kind here, since findConstraint sends all of them
            // to the same list.
            int target = findConstraint(SkeletonTimelineKind::PathPosition, name);
            for (const auto& [kindName, keys] : timelines.items()) {
                m_where = where + "." + name + "." + kindName;
                SkeletonTimeline t;
                t.target = target;
                if (kindName == "position")
                    t.kind = SkeletonTimelineKind::PathPosition;
                else if (kindName == "spacing")
                    t.kind = SkeletonTimelineKind::PathSpacing;
                else if (kindName == "mix")
                    t.kind = SkeletonTimelineKind::PathMix, t.channels = 3;
                else
                    continue;
                // Keys of an unknown constraint are still read, so mistakes in them are reported.
                // The warning about the name comes once, after its timelines.
                if (!readCurveKeys(keys, t, t.channels))
                    return;
                if (target >= 0)
                    animation.timelines.push_back(std::move(t));
            }
            if (target < 0)
                warn("no path constraint '" + name + "': its keys are not played");
        }
        m_where = where;
    }

    // 3.8: deform.skin.slot.attachment = keys; 4.x: attachments.skin.slot.attachment.deform (and
    // .sequence) = keys.
    void readDeformTimelines(const json& value, bool modern, SkeletonAnimationData& animation)
    {
        if (!value.is_object()) {
            fail("not an object");
            return;
        }
        const std::string where = m_where;
        for (const auto& [skinName, slots] : value.items()) {
            const SkeletonSkin* skin = m_data.findSkin(skinName);
            if (!slots.is_object()) {
                fail("not an object");
                return;
            }
            for (const auto& [slotName, attachments] : slots.items()) {
                if (!attachments.is_object()) {
                    fail("not an object");
                    return;
                }
                // An unknown slot gives -1, which find answers with nullptr, so it ends in the
                // same warning as an unknown attachment or skin.
                int slot = m_data.findSlot(slotName);
                for (const auto& [key, entry] : attachments.items()) {
                    m_where = where + "." + skinName + "." + slotName + "." + key;
                    const SkeletonAttachment* a = skin ? skin->find(slot, key) : nullptr;
                    if (!a) {
                        warn("no such attachment: its keys are not played");
                        continue;
                    }
                    // The older layout holds the keys directly under the attachment; the newer one
                    // has a further level that names the kind of timeline.
                    if (!modern) {
                        readDeform(entry, slot, *a, animation);
                    } else {
                        if (!entry.is_object()) {
                            fail("not an object");
                            return;
                        }
                        for (const auto& [kindName, keys] : entry.items())
                            if (kindName == "deform")
                                readDeform(keys, slot, *a, animation);
                            else if (kindName == "sequence")
                                readSequenceKeys(keys, slot, animation);
                    }
                    if (!m_error.empty())
                        return;
                }
            }
        }
        m_where = where;
    }

    // A deform timeline has one curve channel whose value is the key's own index, while the
    // offsets sit in a separate flat array. A value of 1.25 thus means a quarter of the way from
    // key 1 to key 2, whatever the number of vertices.
    void readDeform(const json& keys, int slot, const SkeletonAttachment& a, SkeletonAnimationData& animation)
    {
        SkeletonTimeline t;
        t.kind = SkeletonTimelineKind::Deform;
        t.target = slot;
        t.deformId = a.deformId;
        // Comes before the test for a deform number, so malformed keys are reported even when the
        // attachment cannot be deformed.
        if (!readCurveKeys(keys, t, 1))
            return;
        if (a.deformId < 0) {
            warn("deform keys for an attachment without vertices: not played");
            return;
        }
        t.deformLength = a.deformLength();
        // Starts as zeros, one full set of offsets per key. A key that lists no vertices, or only
        // some, leaves the rest at zero, which is the undeformed shape.
        t.deforms.assign(t.times.size() * size_t(t.deformLength), 0.0f);
        for (size_t i = 0; i < keys.size(); ++i) {
            const json& key = keys[i];
            int offset = int(number(key, "offset", 0));
            const json* vertices = numbers(key, "vertices");
            if (!m_error.empty())
                return;
            if (!vertices)
                continue;
            // The negative test must come first, as the cast to an unsigned size would hide the
            // sign. A key that does not fit is left at zero and the timeline is still played.
            if (offset < 0 || size_t(offset) + vertices->size() > size_t(t.deformLength)) {
                warn("deform key " + std::to_string(i) + " reaches past the vertices: left at rest");
                continue;
            }
            // With 8 numbers per key, key 3 starts at 24; an offset of 2 and four numbers fill 26
            // to 29.
            float* out = &t.deforms[i * size_t(t.deformLength) + size_t(offset)];
            for (const json& v : *vertices)
                *out++ = float(v.get<double>()) * m_scale;
        }
        animation.timelines.push_back(std::move(t));
    }

    void readSequenceKeys(const json& keys, int slot, SkeletonAnimationData& animation)
    {
        SkeletonTimeline t;
        t.kind = SkeletonTimelineKind::Sequence;
        t.target = slot;
        t.channels = 3;
        // No channel may be curved, so the curve in a key needs no control points.
        if (!readCurveKeys(keys, t, 0))
            return;
        // Overrides whatever curves the keys asked for: mode, index and delay hold until the next
        // key.
        std::fill(t.curves.begin(), t.curves.end(), SkeletonCurve::Stepped);
        animation.timelines.push_back(std::move(t));
    }

    void readDrawOrder(const json& keys, SkeletonAnimationData& animation)
    {
        if (!keys.is_array()) {
            fail("not a list");
            return;
        }
        SkeletonTimeline t;
        t.kind = SkeletonTimelineKind::DrawOrder;
        const int slotCount = int(m_data.m_slots.size());
        for (const json& key : keys) {
            if (!key.is_object()) {
                fail("a key is not an object");
                return;
            }
            // Times, curves and orders grow together, one entry per key, so the same index works
            // in all three.
            if (!readTime(key, t.times))
                return;
            t.curves.push_back(SkeletonCurve::Stepped);
            std::vector<int> order;
            const json* offsets = section(key, "offsets", false);
            if (!m_error.empty())
                return;
            // A key without offsets leaves the order empty, which stands for the setup order.
            if (offsets) {
                // Moved slots go to their index plus offset; the others keep their order in the
                // places left over.
                order.assign(size_t(slotCount), -1);
                // Takes the slots that are not listed, in their setup order. With four slots and
                // slot 0 moved by 2, `order` holds slot 0 in place 2 and this list holds 1, 2, 3;
                // the result is 1, 2, 0, 3.
                std::vector<int> unchanged;
                int original = 0;
                bool ok = true;
                for (const json& o : *offsets) {
                    if (!o.is_object()) {
                        fail("an offset is not an object");
                        return;
                    }
                    auto slotName = text(o, "slot");
                    int offset = int(number(o, "offset", 0));
                    int slot = slotName ? m_data.findSlot(*slotName) : -1;
                    if (!m_error.empty())
                        return;
                    // `original` is the next slot not yet dealt with. A slot below it is unknown
                    // (-1), repeated or listed out of order. The range tests come before the
                    // lookup they protect, and the last one refuses a place that is already taken.
                    if (slot < original || slot + offset < 0 || slot + offset >= slotCount ||
                        order[size_t(slot + offset)] != -1) {
                        ok = false;
                        break;
                    }
                    // The slots passed over on the way to the listed one have not moved.
                    while (original < slot)
                        unchanged.push_back(original++);
                    order[size_t(slot + offset)] = original++;
                }
                while (original < slotCount)
                    unchanged.push_back(original++);
                // Filled from the back, with both lists walked downwards, which keeps the unmoved
                // slots in their setup order. After a failed offset the loop does not run.
                for (int i = slotCount - 1, u = int(unchanged.size()) - 1; i >= 0 && ok; --i)
                    if (order[size_t(i)] == -1) {
                        if (u < 0)
                            ok = false;
                        else
                            order[size_t(i)] = unchanged[size_t(u--)];
                    }
                if (!ok) {
                    warn("a draw order key does not fit the slots: the setup order is shown");
                    // Emptied but still added below, so the orders stay in step with the times.
                    order.clear();
                }
            }
            t.drawOrders.push_back(std::move(order));
        }
        animation.timelines.push_back(std::move(t));
    }

    void readEvents(const json& keys, SkeletonAnimationData& animation)
    {
        if (!keys.is_array()) {
            fail("not a list");
            return;
        }
        // Serves only to check the order of the keys; each event carries its own time.
        std::vector<float> times;
        for (const json& key : keys) {
            if (!key.is_object()) {
                fail("a key is not an object");
                return;
            }
            if (!readTime(key, times))
                return;
            auto name = text(key, "name");
            auto defined = std::find_if(m_events.begin(), m_events.end(),
                                        [&](const SkeletonEvent& e) { return name && e.name == *name; });
            // Tested before the lookup's result, since a name of the wrong type would otherwise be
            // reported as an unknown event as well.
            if (!m_error.empty())
                return;
            if (defined == m_events.end()) {
                warn("an event key names no event");
                continue;
            }
            // Starts from the definition, and the key replaces what it gives. A definition with
            // int 5 and a key with int 7 fires 7, along with the definition's float and text.
            SkeletonEvent event = *defined;
            event.time = times.back();
            event.intValue = int(number(key, "int", float(event.intValue)));
            event.floatValue = number(key, "float", event.floatValue);
            if (auto s = text(key, "string"))
                event.stringValue = *s;
            animation.events.push_back(std::move(event));
        }
    }

    void readBoneTimelines(const json& a, SkeletonAnimationData& animation)
    {
        const json* bones = section(a, "bones", true);
        if (!bones)
            return;
        std::string animWhere = m_where;
        for (const auto& [boneName, timelines] : bones->items()) {
            m_where = animWhere + ".bones." + boneName;
            if (!timelines.is_object()) {
                fail("not an object");
                return;
            }
            int bone = m_data.findBone(boneName);
            for (const auto& [kindName, keys] : timelines.items()) {
                const KindInfo* info = nullptr;
                for (const KindInfo& k : kBoneKinds)
                    if (kindName == k.name)
                        info = &k;
                // A kind that is not in the table is neither an error nor a warning.
                if (!info) {
                    // Skipped kinds still count in the duration through the scan of their keys.
                    animation.duration = std::max(animation.duration, maxKeyTime(keys, 0));
                    continue;
                }
                m_where = animWhere + ".bones." + boneName + "." + kindName;
                SkeletonTimeline t;
                t.kind = info->kind;
                t.target = bone;
                t.channels = info->channels;
                // Read before the bone is judged, so mistakes in the keys of an unknown bone still
                // fail the file, and its times are known to be in order.
                if (!readCurveKeys(keys, t))
                    return;
                // Keys of a bone the skeleton lacks can still make the animation longer.
                if (bone < 0) {
                    if (!t.times.empty())
                        animation.duration = std::max(animation.duration, t.times.back());
                    continue;
                }
                animation.timelines.push_back(std::move(t));
            }
        }
        m_where = animWhere;
    }

    void readSlotTimelines(const json& a, SkeletonAnimationData& animation)
    {
        const json* slots = section(a, "slots", true);
        if (!slots)
            return;
        std::string animWhere = m_where;
        for (const auto& [slotName, timelines] : slots->items()) {
            // The place is set again for each slot and each kind, and restored from the prefix at
            // the end.
            m_where = animWhere + ".slots." + slotName;
            if (!timelines.is_object()) {
                fail("not an object");
                return;
            }
            int slot = m_data.findSlot(slotName);
            for (const auto& [kindName, keys] : timelines.items()) {
                m_where = animWhere + ".slots." + slotName + "." + kindName;
                SkeletonTimeline t;
                t.target = slot;
                // Stays true for kinds without keys to check; the readers below set it to false
                // together with m_error.
                bool ok = true;
                if (kindName == "attachment") {
                    t.kind = SkeletonTimelineKind::Attachment;
                    ok = readAttachmentKeys(keys, t);
                } else if (kindName == "color" || kindName == "rgba") {
                    t.kind = SkeletonTimelineKind::Rgba;
                    t.channels = 4;
                    ok = readCurveKeys(keys, t);
                } else if (kindName == "rgb") {
                    t.kind = SkeletonTimelineKind::Rgb;
                    t.channels = 3;
                    ok = readCurveKeys(keys, t);
                } else if (kindName == "alpha") {
                    t.kind = SkeletonTimelineKind::Alpha;
                    ok = readCurveKeys(keys, t);
                } else if (kindName == "twoColor" || kindName == "rgba2" || kindName == "rgb2") {
                    // Two-colour tints play their light colour (the renderer has no dark tint).
                    t.kind = kindName == "rgb2" ? SkeletonTimelineKind::Rgb : SkeletonTimelineKind::Rgba;
                    t.channels = kindName == "rgb2" ? 3 : 4;
                    // readValues looks colours up under this name. It is put back right after the
                    // call, before the result is tested, so that no way out leaves "light" behind
                    // for later colour timelines.
                    m_colorKey = "light";
                    ok = readCurveKeys(keys, t);
                    m_colorKey = "color";
                } else if (kindName == "sequence") {
                    // Nothing is read here; the keys' times still reach the duration through the
                    // scan at the end of readAnimations.
                    continue;
                } else {
                    // Newer kinds: not played.
                    animation.duration = std::max(animation.duration, maxKeyTime(keys, 0));
                    continue;
                }
                if (!ok)
                    return;
                // The keys have been checked by now, but a slot the skeleton lacks has nothing to
                // play them on; they only lengthen the animation.
                if (slot < 0) {
                    if (!t.times.empty())
                        animation.duration = std::max(animation.duration, t.times.back());
                    continue;
                }
                animation.timelines.push_back(std::move(t));
            }
        }
        m_where = animWhere;
    }

    // Appends the key's time, or 0 when it gives none. This is what keeps a timeline's times
    // sorted and not negative, which lets the rest of the reader take the last one as the latest.
    bool readTime(const json& key, std::vector<float>& times)
    {
        float time = number(key, "time", 0);
        if (!m_error.empty())
            return false;
        if (time < 0)
            return fail("negative key time");
        // Equal times are allowed, so two keys may share a moment.
        if (!times.empty() && time < times.back())
            return fail("keys out of time order");
        times.push_back(time);
        return true;
    }

    bool readAttachmentKeys(const json& keys, SkeletonTimeline& t)
    {
        if (!keys.is_array())
            return fail("not a list");
        for (const json& key : keys) {
            if (!key.is_object())
                return fail("a key is not an object");
            if (!readTime(key, t.times))
                return false;
            // A missing or null name is stored as no name at all, which stays distinct from an
            // empty text.
            t.names.push_back(text(key, "name"));
            t.curves.push_back(SkeletonCurve::Stepped);
            // Tested after the lists have grown; on an error the whole timeline is given up, so it
            // does not matter that they are uneven.
            if (!m_error.empty())
                return false;
        }
        return true;
    }

    // Reads one key's values by timeline kind into `out`.
    void readValues(const json& key, const SkeletonTimeline& t, float* out)
    {
        // `out` must have room for t.channels values, and the case for a kind has to write just as
        // many. Wrong types leave a default and set m_error, which readCurveKeys tests right after
        // the call.
        switch (t.kind) {
        case SkeletonTimelineKind::Rotate: {
            // 3.x names the value "angle", 4.x "value"; either is accepted in both.
            const char* primary = m_data.m_dialect >= 4 ? "value" : "angle";
            const char* other = m_data.m_dialect >= 4 ? "angle" : "value";
            // Decided by presence, so a main field of the wrong type is reported instead of being
            // replaced by the other one.
            out[0] = key.contains(primary) ? number(key, primary, 0) : number(key, other, 0);
            break;
        }
        case SkeletonTimelineKind::Translate:
        case SkeletonTimelineKind::Shear:
            out[0] = number(key, "x", 0);
            out[1] = number(key, "y", 0);
            break;
        case SkeletonTimelineKind::Scale:
            out[0] = number(key, "x", 1);
            out[1] = number(key, "y", 1);
            break;
        case SkeletonTimelineKind::ScaleX:
        case SkeletonTimelineKind::ScaleY:
            // A scale key without a value means 1, where the default case at the end would give 0
            // and collapse the bone.
            out[0] = number(key, "value", 1);
            break;
        case SkeletonTimelineKind::Alpha:
            out[0] = number(key, "value", 1);
            break;
        case SkeletonTimelineKind::Ik:
            out[0] = number(key, "mix", 1);
            out[1] = number(key, "softness", 0) * m_scale;
            // The switches are stored as numbers to fit among the other values; the bend uses the
            // same 1 and -1 as the constraint's bendDirection.
            out[2] = flag(key, "bendPositive", true) ? 1 : -1;
            out[3] = flag(key, "compress", false) ? 1 : 0;
            out[4] = flag(key, "stretch", false) ? 1 : 0;
            break;
        case SkeletonTimelineKind::Transform:
            if (m_data.m_dialect >= 4) {
                out[0] = number(key, "mixRotate", 1);
                out[1] = number(key, "mixX", 1);
                // Falls back on the x mix of the same key, as the constraint's own settings do.
                out[2] = number(key, "mixY", out[1]);
                out[3] = number(key, "mixScaleX", 1);
                out[4] = number(key, "mixScaleY", out[3]);
                out[5] = number(key, "mixShearY", 1);
            } else {
                out[0] = number(key, "rotateMix", 1);
                out[1] = out[2] = number(key, "translateMix", 1);
                out[3] = out[4] = number(key, "scaleMix", 1);
                out[5] = number(key, "shearMix", 1);
            }
            break;
        case SkeletonTimelineKind::PathPosition:
        case SkeletonTimelineKind::PathSpacing: {
            const bool position = t.kind == SkeletonTimelineKind::PathPosition;
            out[0] = key.contains("value") ? number(key, "value", 0) : number(key, position ? "position" : "spacing", 0);
            // Whether the value is a distance depends on the constraint's mode, so the timeline's
            // target must be set before its keys are read. Without a constraint the value stays
            // unscaled, and readPathTimelines drops the timeline.
            if (t.target >= 0) {
                const PathConstraintData& c = m_data.m_path[size_t(t.target)];
                if (position ? c.positionMode == PathPositionMode::Fixed
                             : c.spacingMode == PathSpacingMode::Length || c.spacingMode == PathSpacingMode::Fixed)
                    out[0] *= m_scale;
            }
            break;
        }
        case SkeletonTimelineKind::PathMix:
            if (m_data.m_dialect >= 4) {
                out[0] = number(key, "mixRotate", 1);
                out[1] = number(key, "mixX", 1);
                out[2] = number(key, "mixY", out[1]);
            } else {
                out[0] = number(key, "rotateMix", 1);
                out[1] = out[2] = number(key, "translateMix", 1);
            }
            break;
        case SkeletonTimelineKind::Deform:
            break; // the key's position, set by the caller
        case SkeletonTimelineKind::Sequence: {
            static constexpr const char* kModes[] = {"hold", "once", "loop", "pingpong",
                                                     "onceReverse", "loopReverse", "pingpongReverse"};
            std::string mode = text(key, "mode").value_or("hold");
            // The mode is stored as its place in kModes, so "loop" gives 2. An unknown name keeps
            // 0, the same as "hold", which makes the order of that table part of the stored
            // format.
            out[0] = 0;
            for (size_t m = 0; m < std::size(kModes); ++m)
                if (mode == kModes[m])
                    out[0] = float(m);
            out[1] = number(key, "index", 0);
            out[2] = number(key, "delay", 0);
            break;
        }
        case SkeletonTimelineKind::Rgba:
        case SkeletonTimelineKind::Rgb: {
            // The field is "color" except while readSlotTimelines plays the light colour of a
            // two-colour tint.
            Color4F c = color(key, m_colorKey);
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            // An Rgb timeline has room for three values, so the colour's alpha must not be
            // written.
            if (t.channels == 4)
                out[3] = c.a;
            break;
        }
        // Takes the one-channel kinds that rest at 0, such as TranslateX and ShearY.
        default:
            out[0] = number(key, "value", 0);
            break;
        }
        // Done after the switch because the single-axis translations come through its default
        // case.
        if (t.kind == SkeletonTimelineKind::Translate ||
            t.kind == SkeletonTimelineKind::TranslateX ||
            t.kind == SkeletonTimelineKind::TranslateY)
            for (int c = 0; c < t.channels; ++c)
                out[c] *= m_scale;
    }

    // Keys with values and curves; `curved` channels (the first ones) may have Bezier curves in
    // the 4.x form, the others step from key to key (-1: all channels).
    bool readCurveKeys(const json& keys, SkeletonTimeline& t, int curved = -1)
    {
        // The caller must have set the timeline's kind, channels and target, on which the layout
        // and the scaling of the values depend.
        if (curved < 0)
            curved = t.channels;
        if (!keys.is_array())
            return fail("not a list");
        const int n = int(keys.size());
        const int ch = t.channels;
        // Values lie key after key, and each value has four curve numbers: time and value of the
        // first control point, then of the second. With two channels, channel 1 of key 2 is value
        // 5 and its curve starts at 20. The arrays get their full size now, because pointers into
        // them are used below.
        t.values.resize(size_t(n) * ch);
        t.curves.assign(size_t(n), SkeletonCurve::Linear);
        t.bezier.assign(size_t(n) * ch * 4, 0.0f);
        // Fractional 3.x control points are kept here until the next key's time and values are
        // known.
        std::vector<float> fractions(size_t(n) * 4, 0.0f);
        // Marks the keys whose control points are still fractions; the last loop turns them into
        // times and values.
        std::vector<bool> fractional(size_t(n), false);

        for (int i = 0; i < n; ++i) {
            const json& key = keys[size_t(i)];
            if (!key.is_object())
                return fail("a key is not an object");
            if (!readTime(key, t.times))
                return false;
            readValues(key, t, &t.values[size_t(i) * ch]);
            // readValues writes nothing for a deform key; its value is its index, which
            // readDeform's offsets are laid out by.
            if (t.kind == SkeletonTimelineKind::Deform)
                t.values[size_t(i)] = float(i);
            if (!m_error.empty())
                return false;

            auto curve = key.find("curve");
            // No curve means the linear one set above.
            if (curve == key.end() || curve->is_null())
                continue;
            if (curve->is_string()) {
                const std::string& s = curve->get_ref<const std::string&>();
                if (s == "stepped")
                    t.curves[size_t(i)] = SkeletonCurve::Stepped;
                else if (s != "linear")
                    return fail("unknown curve '" + s + "'");
            } else if (curve->is_number()) {
                // 3.8: curve = cx1, c2 = cy1, c3 = cx2, c4 = cy2, fractions of the segment.
                float* f = &fractions[size_t(i) * 4];
                // The field was found to be a number, but this also checks its range. c2, c3 and
                // c4 may be missing; 0, 1 and 1 then stand in for them.
                f[0] = number(key, "curve", 0);
                f[1] = number(key, "c2", 0);
                f[2] = number(key, "c3", 1);
                f[3] = number(key, "c4", 1);
                if (!m_error.empty())
                    return false;
                fractional[size_t(i)] = true;
                t.curves[size_t(i)] = SkeletonCurve::Bezier;
            } else if (curve->is_array()) {
                // finiteFloat reads without checking the type, so this test has to come before it.
                if (!std::all_of(curve->begin(), curve->end(),
                                 [](const json& v) { return v.is_number(); }))
                    return fail("curve holds a non-number");
                if (m_data.m_dialect < 4 && curve->size() == 4) {
                    // 3.7 and earlier: the four fractions as one array.
                    for (size_t k = 0; k < 4; ++k)
                        fractions[size_t(i) * 4 + k] = finiteFloat((*curve)[k]);
                    fractional[size_t(i)] = true;
                } else {
                    // 4.x: cx1, cy1, cx2, cy2 per value, in seconds and value units (deforms: in
                    // fractions 0..1 of the way to the next key).
                    if (curve->size() < size_t(curved) * 4)
                        return fail("curve has too few numbers");
                    // The length test above counts only the curved channels, so an IK key needs 8
                    // numbers although it has 5 values.
                    for (int c = 0; c < ch; ++c) {
                        float* b = &t.bezier[(size_t(i) * ch + c) * 4];
                        if (c >= curved)
                            continue; // stepped channels: apply takes the key's own value
                        for (size_t k = 0; k < 4; ++k)
                            b[k] = finiteFloat((*curve)[size_t(c) * 4 + k]);
                        if (t.kind == SkeletonTimelineKind::Deform) {
                            // A deform curve runs from 0 to 1 between two keys, while the
                            // channel's value is the key's index, so the index is added: 0.25 at
                            // key 3 becomes 3.25.
                            b[1] += float(i);
                            b[3] += float(i);
                        }
                        // Control points of a translation are distances like its values and take
                        // the same scale; b[0] and b[2] are times and do not. The range test needs
                        // the translation kinds to stay next to each other in the enum, from
                        // Translate to TranslateY.
                        if (t.kind <= SkeletonTimelineKind::TranslateY &&
                            t.kind >= SkeletonTimelineKind::Translate) {
                            b[1] *= m_scale;
                            b[3] *= m_scale;
                        }
                    }
                }
                t.curves[size_t(i)] = SkeletonCurve::Bezier;
            } else {
                return fail("curve is neither a text, a number nor a list");
            }
        }

        // 3.x turns between rotation keys the short way: unwrap the keys so plain interpolation
        // does.
        if (t.kind == SkeletonTimelineKind::Rotate && m_data.m_dialect < 4)
            for (int i = 1; i < n; ++i)
                t.values[size_t(i)] = t.values[size_t(i) - 1] +
                                      shortestTurn(t.values[size_t(i)] - t.values[size_t(i) - 1]);

        // Runs after the rotations are unwrapped, so the curve spans the short turn: keys at 170
        // and -170 have become 170 and 190, a difference of 20.
        for (int i = 0; i < n; ++i) {
            if (!fractional[size_t(i)])
                continue;
            // The last key has no segment after it, so there is nothing for its fractions to refer
            // to and they are dropped.
            if (i + 1 >= n) {
                t.curves[size_t(i)] = SkeletonCurve::Linear;
                continue;
            }
            const float* f = &fractions[size_t(i) * 4];
            float t0 = t.times[size_t(i)], dt = t.times[size_t(i) + 1] - t0;
            for (int c = 0; c < ch; ++c) {
                float v0 = t.values[size_t(i) * ch + c], dv = t.values[size_t(i + 1) * ch + c] - v0;
                float* b = &t.bezier[(size_t(i) * ch + c) * 4];
                // From time 1 and value 10 to time 3 and value 50, the fractions 0.25, 0, 0.75 and
                // 1 give the points (1.5, 10) and (2.5, 50).
                b[0] = t0 + f[0] * dt;
                b[1] = v0 + f[1] * dv;
                b[2] = t0 + f[2] * dt;
                b[3] = v0 + f[3] * dv;
            }
        }
        // Catches the NaN that finiteFloat leaves for a number out of range, and anything that
        // overflowed in the steps above, before a curve can reach the pose.
        for (float v : t.bezier)
            if (!std::isfinite(v))
                return fail("curve is out of range");
        return true;
    }

    // A linked mesh waiting for its geometry. ownSkin, slot and key find the mesh; skin, slot and
    // parent find the mesh it copies, which is in the same slot. Names are kept instead of
    // pointers because the list of skins still grows and changes while links are collected.
    struct Link {
        std::string where, ownSkin;
        size_t slot;
        std::string key, parent, skin;
        bool inheritDeform;
    };

    SkeletonData& m_data;
    // Multiplies positions, lengths and vertex coordinates while reading, so the stored data needs
    // no further scaling.
    float m_scale;
    std::string m_where;
    // Empty for as long as all is well; a text in here is what stops the reading.
    std::string m_error;
    std::string m_skinName;
    std::vector<Link> m_links;
    std::vector<SkeletonEvent> m_events;
    const char* m_colorKey = "color";
    bool m_physicsTimelinesWarned = false;
};

std::optional<SkeletonData> SkeletonData::parse(std::string_view text, float scale,
                                                std::string* error)
{
    // The last argument turns exceptions off: malformed text gives a discarded value, which is
    // tested next.
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        if (error)
            *error = "not valid JSON (truncated or malformed)";
        return std::nullopt;
    }
    // An infinite or undefined scale would spread to every length and position, so the file's own
    // units are used instead.
    if (!std::isfinite(scale))
        scale = 1;
    SkeletonData data;
    SkeletonJsonReader reader(data, scale);
    // The partly filled data is dropped with the failure. Warnings are no failure: they stay in
    // the data that is returned.
    if (!reader.read(root)) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return data;
}

const SkeletonAttachment* SkeletonSkin::find(int slot, const std::string& key) const
{
    // Lets callers pass the -1 of a failed findSlot straight in and get nullptr back.
    if (slot < 0 || size_t(slot) >= slots.size())
        return nullptr;
    auto it = slots[size_t(slot)].find(key);
    return it == slots[size_t(slot)].end() ? nullptr : &it->second;
}

// Compares names one after another and gives the first match, so of two bones with the same name
// only the earlier can be referred to. While readBones is running it sees the bones added so far.
int SkeletonData::findBone(const std::string& name) const
{
    for (size_t i = 0; i < m_bones.size(); ++i)
        if (m_bones[i].name == name)
            return int(i);
    return -1;
}

// The first match wins here too, and -1 stands for no such slot.
int SkeletonData::findSlot(const std::string& name) const
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].name == name)
            return int(i);
    return -1;
}

// The pointer leads into the list of skins, so it must not be kept across adding one. resolveLinks
// and the animations ask after the skins are complete.
const SkeletonSkin* SkeletonData::findSkin(const std::string& name) const
{
    for (const SkeletonSkin& skin : m_skins)
        if (skin.name == name)
            return &skin;
    return nullptr;
}

// Gives a pointer into the list of animations, or nullptr when the name is unknown.
const SkeletonAnimationData* SkeletonData::findAnimation(const std::string& name) const
{
    for (const SkeletonAnimationData& a : m_animations)
        if (a.name == name)
            return &a;
    return nullptr;
}

} // namespace engine
