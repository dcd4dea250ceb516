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
    return std::isfinite(d) && std::fabs(d) <= kMaxValue ? float(d) : NAN;
}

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
    if (text.size() != 8 && text.size() != 6)
        return false;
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
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180)
        degrees -= 360;
    if (degrees < -180)
        degrees += 360;
    return degrees;
}

struct KindInfo {
    const char* name;
    SkeletonTimelineKind kind;
    int channels;
};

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

class SkeletonJsonReader {
public:
    SkeletonJsonReader(SkeletonData& data, float scale) : m_data(data), m_scale(scale) {}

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
            readAnimations(root);
        return m_error.empty();
    }

    const std::string& error() const { return m_error; }

private:
    bool fail(const std::string& why)
    {
        if (m_error.empty())
            m_error = m_where.empty() ? why : m_where + ": " + why;
        return false;
    }

    // Typed field access: a missing field gives the default, a field of the wrong type an error.
    float number(const json& object, const char* key, float fallback)
    {
        auto it = object.find(key);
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
        if (object ? !it->is_object() : !it->is_array()) {
            fail(std::string("'") + key + (object ? "' is not an object" : "' is not a list"));
            return nullptr;
        }
        return &*it;
    }

    void readHeader(const json& root)
    {
        const json* header = section(root, "skeleton", true);
        if (!header)
            return;
        m_where = "skeleton";
        if (auto version = text(*header, "spine")) {
            m_data.m_version = *version;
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
                bone.parent = m_data.findBone(*parent);
                if (bone.parent < 0) {
                    fail("parent '" + *parent + "' is not an earlier bone");
                    return;
                }
            }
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
            return it == b.end() || !it->is_boolean() || it->get<bool>();
        };
        if (!flag("inheritRotation"))
            return BoneInherit::NoRotationOrReflection;
        if (!flag("inheritScale"))
            return BoneInherit::NoScale;
        return BoneInherit::Normal;
    }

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
            slot.attachment = text(s, "attachment");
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

    void readSkin(const std::string& name, const json* slots)
    {
        SkeletonSkin skin;
        skin.name = name;
        skin.slots.resize(m_data.m_slots.size());
        if (slots) {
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
                    auto type = text(a, "type");
                    if (type && *type != "region")
                        continue;
                    RegionAttachment region;
                    region.name = key;
                    region.path = text(a, "path").value_or(text(a, "name").value_or(key));
                    region.x = number(a, "x", 0) * m_scale;
                    region.y = number(a, "y", 0) * m_scale;
                    region.rotation = number(a, "rotation", 0);
                    region.scaleX = number(a, "scaleX", 1);
                    region.scaleY = number(a, "scaleY", 1);
                    region.width = number(a, "width", 32) * m_scale;
                    region.height = number(a, "height", 32) * m_scale;
                    region.color = color(a, "color");
                    if (!m_error.empty())
                        return;
                    region.index = m_data.m_regionCount++;
                    skin.slots[size_t(slot)].emplace(key, std::move(region));
                }
            }
            m_where = skinWhere;
        }
        // A repeated skin name: the later one wins, as a lookup by name would find it first.
        auto same = std::find_if(m_data.m_skins.begin(), m_data.m_skins.end(),
                                 [&](const SkeletonSkin& s) { return s.name == name; });
        if (same != m_data.m_skins.end())
            *same = std::move(skin);
        else
            m_data.m_skins.push_back(std::move(skin));
    }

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
            readBoneTimelines(a, animation);
            if (m_error.empty())
                readSlotTimelines(a, animation);
            if (!m_error.empty())
                return;
            for (const SkeletonTimeline& t : animation.timelines)
                if (!t.times.empty())
                    animation.duration = std::max(animation.duration, t.times.back());
            // Events, draw order, constraints and deforms are not played, yet they set the length.
            for (const auto& [section, value] : a.items())
                if (section != "bones" && section != "slots")
                    animation.duration = std::max(animation.duration, maxKeyTime(value, 0));
            m_data.m_animations.push_back(std::move(animation));
        }
        m_where.clear();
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
                } else {
                    // Two-colour tinting and newer kinds: not played.
                    animation.duration = std::max(animation.duration, maxKeyTime(keys, 0));
                    continue;
                }
                if (!ok)
                    return;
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

    bool readTime(const json& key, std::vector<float>& times)
    {
        float time = number(key, "time", 0);
        if (!m_error.empty())
            return false;
        if (time < 0)
            return fail("negative key time");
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
            t.names.push_back(text(key, "name"));
            t.curves.push_back(SkeletonCurve::Stepped);
            if (!m_error.empty())
                return false;
        }
        return true;
    }

    // Reads one key's values by timeline kind into `out`.
    void readValues(const json& key, const SkeletonTimeline& t, float* out)
    {
        switch (t.kind) {
        case SkeletonTimelineKind::Rotate: {
            // 3.x names the value "angle", 4.x "value"; either is accepted in both.
            const char* primary = m_data.m_dialect >= 4 ? "value" : "angle";
            const char* other = m_data.m_dialect >= 4 ? "angle" : "value";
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
            out[0] = number(key, "value", 1);
            break;
        case SkeletonTimelineKind::Alpha:
            out[0] = number(key, "value", 1);
            break;
        case SkeletonTimelineKind::Rgba:
        case SkeletonTimelineKind::Rgb: {
            Color4F c = color(key, "color");
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            if (t.channels == 4)
                out[3] = c.a;
            break;
        }
        default:
            out[0] = number(key, "value", 0);
            break;
        }
        if (t.kind == SkeletonTimelineKind::Translate ||
            t.kind == SkeletonTimelineKind::TranslateX ||
            t.kind == SkeletonTimelineKind::TranslateY)
            for (int c = 0; c < t.channels; ++c)
                out[c] *= m_scale;
    }

    bool readCurveKeys(const json& keys, SkeletonTimeline& t)
    {
        if (!keys.is_array())
            return fail("not a list");
        const int n = int(keys.size());
        const int ch = t.channels;
        t.values.resize(size_t(n) * ch);
        t.curves.assign(size_t(n), SkeletonCurve::Linear);
        t.bezier.assign(size_t(n) * ch * 4, 0.0f);
        // Fractional 3.x control points are kept here until the next key's time and values are
        // known.
        std::vector<float> fractions(size_t(n) * 4, 0.0f);
        std::vector<bool> fractional(size_t(n), false);

        for (int i = 0; i < n; ++i) {
            const json& key = keys[size_t(i)];
            if (!key.is_object())
                return fail("a key is not an object");
            if (!readTime(key, t.times))
                return false;
            readValues(key, t, &t.values[size_t(i) * ch]);
            if (!m_error.empty())
                return false;

            auto curve = key.find("curve");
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
                f[0] = number(key, "curve", 0);
                f[1] = number(key, "c2", 0);
                f[2] = number(key, "c3", 1);
                f[3] = number(key, "c4", 1);
                if (!m_error.empty())
                    return false;
                fractional[size_t(i)] = true;
                t.curves[size_t(i)] = SkeletonCurve::Bezier;
            } else if (curve->is_array()) {
                if (!std::all_of(curve->begin(), curve->end(),
                                 [](const json& v) { return v.is_number(); }))
                    return fail("curve holds a non-number");
                if (m_data.m_dialect < 4 && curve->size() == 4) {
                    // 3.7 and earlier: the four fractions as one array.
                    for (size_t k = 0; k < 4; ++k)
                        fractions[size_t(i) * 4 + k] = finiteFloat((*curve)[k]);
                    fractional[size_t(i)] = true;
                } else {
                    // 4.x: cx1, cy1, cx2, cy2 per value, in seconds and value units.
                    if (curve->size() < size_t(ch) * 4)
                        return fail("curve has too few numbers");
                    for (int c = 0; c < ch; ++c) {
                        float* b = &t.bezier[(size_t(i) * ch + c) * 4];
                        for (size_t k = 0; k < 4; ++k)
                            b[k] = finiteFloat((*curve)[size_t(c) * 4 + k]);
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

        for (int i = 0; i < n; ++i) {
            if (!fractional[size_t(i)])
                continue;
            if (i + 1 >= n) {
                t.curves[size_t(i)] = SkeletonCurve::Linear;
                continue;
            }
            const float* f = &fractions[size_t(i) * 4];
            float t0 = t.times[size_t(i)], dt = t.times[size_t(i) + 1] - t0;
            for (int c = 0; c < ch; ++c) {
                float v0 = t.values[size_t(i) * ch + c], dv = t.values[size_t(i + 1) * ch + c] - v0;
                float* b = &t.bezier[(size_t(i) * ch + c) * 4];
                b[0] = t0 + f[0] * dt;
                b[1] = v0 + f[1] * dv;
                b[2] = t0 + f[2] * dt;
                b[3] = v0 + f[3] * dv;
            }
        }
        for (float v : t.bezier)
            if (!std::isfinite(v))
                return fail("curve is out of range");
        return true;
    }

    SkeletonData& m_data;
    float m_scale;
    std::string m_where;
    std::string m_error;
};

std::optional<SkeletonData> SkeletonData::parse(std::string_view text, float scale,
                                                std::string* error)
{
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        if (error)
            *error = "not valid JSON (truncated or malformed)";
        return std::nullopt;
    }
    if (!std::isfinite(scale))
        scale = 1;
    SkeletonData data;
    SkeletonJsonReader reader(data, scale);
    if (!reader.read(root)) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return data;
}

const RegionAttachment* SkeletonSkin::find(int slot, const std::string& key) const
{
    if (slot < 0 || size_t(slot) >= slots.size())
        return nullptr;
    auto it = slots[size_t(slot)].find(key);
    return it == slots[size_t(slot)].end() ? nullptr : &it->second;
}

int SkeletonData::findBone(const std::string& name) const
{
    for (size_t i = 0; i < m_bones.size(); ++i)
        if (m_bones[i].name == name)
            return int(i);
    return -1;
}

int SkeletonData::findSlot(const std::string& name) const
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].name == name)
            return int(i);
    return -1;
}

const SkeletonSkin* SkeletonData::findSkin(const std::string& name) const
{
    for (const SkeletonSkin& skin : m_skins)
        if (skin.name == name)
            return &skin;
    return nullptr;
}

const SkeletonAnimationData* SkeletonData::findAnimation(const std::string& name) const
{
    for (const SkeletonAnimationData& a : m_animations)
        if (a.name == name)
            return &a;
    return nullptr;
}

} // namespace engine
