/*
 * Turns the text of a texture atlas into pages and named regions, and looks regions up by name. A
 * small state machine walks the text once, line by line: the first line of a block names a page,
 * key lines fill it in, and a later line without a colon opens a region. The open region is
 * gathered in a member of the reader and joins the result when the next name, a blank line or the
 * end of the text closes it. The first error stops the walk, and the caller then gets no atlas,
 * with a numbered message if it asked for one.
 */
#include "engine/skeleton_atlas.h"

#include "engine/number_text.h"

#include <cmath>
#include <optional>

namespace engine {

namespace {

// Returns a view into the same characters, so the result lives no longer than the text behind it.
// Dropping '\r' lets files with Windows line ends parse like the others.
std::string_view trim(std::string_view s)
{
    size_t begin = 0, end = s.size();
    while (begin < end && (s[begin] == ' ' || s[begin] == '\t' || s[begin] == '\r'))
        ++begin;
    while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r'))
        --end;
    return s.substr(begin, end - begin);
}

// The comma-separated values after a key, trimmed.
std::vector<std::string_view> splitValues(std::string_view s)
{
    // Holds at least one entry on return, even for empty input, which is why the key handlers may
    // read values[0] unchecked. Empty fields are kept: "1,,2" gives "1", "" and "2".
    std::vector<std::string_view> values;
    size_t start = 0;
    while (true) {
        size_t comma = s.find(',', start);
        values.push_back(trim(s.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return values;
}

// Leaves out unchanged on failure. Infinities and NaN are refused, so later comparisons and casts
// work on finite numbers.
bool toFloat(std::string_view s, float& out)
{
    if (s.empty())
        return false;
    if (s.front() == '+')
        s.remove_prefix(1);
    const std::optional<float> value = parseFloat(s);
    if (!value || !std::isfinite(*value))
        return false;
    out = *value;
    return true;
}

bool toInt(std::string_view s, int& out)
{
    float f = 0;
    // Editors write whole numbers; a stray "2.0" is accepted, anything beyond int range is not.
    if (!toFloat(s, f) || f != std::floor(f) || std::fabs(f) > 1e8f)
        return false;
    // The 1e8 limit lies well inside a 32-bit int, so this cast cannot overflow.
    out = int(f);
    return true;
}

bool toBool(std::string_view s, bool& out)
{
    if (s == "true")
        out = true;
    else if (s == "false")
        out = false;
    else
        return false;
    return true;
}

// Holds the state of one pass over the text. The text is kept as a view, so its characters must
// outlive the reader.
class AtlasReader {
public:
    explicit AtlasReader(std::string_view text) : m_text(text) {}

    // Appends to both vectors as it goes, so after a failure they may hold the part read so far;
    // parse drops the whole atlas in that case.
    bool run(std::vector<SkeletonAtlas::Page>& pages, std::vector<SkeletonAtlas::Region>& regions)
    {
        // Skips a UTF-8 byte-order mark some tools write.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_text.remove_prefix(3);
        enum class State { ExpectPage, PageKeys, RegionKeys } state = State::ExpectPage;
        size_t pos = 0;
        // The bound is inclusive: text ending in a newline gets one more, empty line, which closes
        // the open region. Without a final newline, pos is set past the end and the loop stops.
        while (pos <= m_text.size()) {
            size_t eol = m_text.find('\n', pos);
            std::string_view line = trim(m_text.substr(
                pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos));
            ++m_line;
            pos = eol == std::string_view::npos ? m_text.size() + 1 : eol + 1;

            if (line.empty()) {
                // A blank line ends the whole page block, so the next line with text must be a
                // page name, even if no region was read.
                if (state == State::RegionKeys && !finishRegion(regions))
                    return false;
                state = State::ExpectPage;
                continue;
            }
            size_t colon = line.find(':');
            if (state == State::ExpectPage) {
                // Page names are file names; a key here means the text is not an atlas.
                if (colon != std::string_view::npos)
                    return fail("expected a page name");
                pages.push_back({std::string(line), 0, 0, false});
                state = State::PageKeys;
                continue;
            }
            if (colon == std::string_view::npos) {
                if (state == State::RegionKeys && !finishRegion(regions))
                    return false;
                // Starting from a fresh region and cleared flags keeps values of the previous
                // region from leaking into this one.
                m_region = SkeletonAtlas::Region{};
                m_region.name = std::string(line);
                // Regions refer to their page by zero-based position: those under the second page
                // get 1.
                m_region.page = int(pages.size()) - 1;
                m_hasSize = m_hasOrig = false;
                state = State::RegionKeys;
                continue;
            }
            std::string_view key = trim(line.substr(0, colon));
            // The split is at the first colon, so further colons stay in the values.
            std::vector<std::string_view> values = splitValues(trim(line.substr(colon + 1)));
            bool ok = state == State::PageKeys ? pageKey(pages.back(), key, values)
                                               : regionKey(key, values);
            if (!ok)
                return false;
        }
        // Closes the last region when the text ends without a newline.
        if (state == State::RegionKeys && !finishRegion(regions))
            return false;
        if (pages.empty())
            return fail("no pages");
        return true;
    }

    const std::string& error() const { return m_error; }

private:
    bool fail(const std::string& why)
    {
        // m_line is the line being read, counted from 1. A fault found on closing a region thus
        // carries the number of the line that closed it, not of the region's name.
        m_error = "line " + std::to_string(m_line) + ": " + why;
        return false;
    }

    // Needs at least count values and ignores extra ones. On a bad number the earlier entries of
    // out are already written, so callers with several values read into a local array first.
    bool ints(const std::vector<std::string_view>& values, size_t count, int* out)
    {
        if (values.size() < count)
            return fail("expected " + std::to_string(count) + " numbers");
        for (size_t i = 0; i < count; ++i)
            if (!toInt(values[i], out[i]))
                return fail("bad number '" + std::string(values[i]) + "'");
        return true;
    }

    bool floats(const std::vector<std::string_view>& values, size_t count, float* out)
    {
        if (values.size() < count)
            return fail("expected " + std::to_string(count) + " numbers");
        for (size_t i = 0; i < count; ++i)
            if (!toFloat(values[i], out[i]))
                return fail("bad number '" + std::string(values[i]) + "'");
        return true;
    }

    bool pageKey(SkeletonAtlas::Page& page, std::string_view key,
                 const std::vector<std::string_view>& values)
    {
        if (key == "size") {
            int size[2];
            if (!ints(values, 2, size))
                return false;
            // Zero passes, which is also the value a page starts with when it has no size key.
            if (size[0] < 0 || size[1] < 0)
                return fail("negative page size");
            page.width = size[0];
            page.height = size[1];
        } else if (key == "pma") {
            if (!toBool(values[0], page.premultipliedAlpha))
                return fail("pma is not true or false");
        }
        // format, filter, repeat, scale: nothing to do for a CPU renderer that always filters.
        return true;
    }

    bool regionKey(std::string_view key, const std::vector<std::string_view>& values)
    {
        SkeletonAtlas::Region& r = m_region;
        if (key == "rotate") {
            // Accepts both forms of the key: true means 90 degrees and false 0, while anything
            // else must be a whole number of degrees.
            bool flag = false;
            if (toBool(values[0], flag)) {
                r.degrees = flag ? 90 : 0;
            } else {
                int degrees = 0;
                if (!ints(values, 1, &degrees))
                    return false;
                // Brings the angle into 0 to 359, as % keeps the sign in C++: -90 becomes -90 +
                // 360 = 270, and 450 becomes 90.
                degrees = ((degrees % 360) + 360) % 360;
                if (degrees % 90 != 0)
                    return fail("rotation is not a quarter turn");
                r.degrees = degrees;
            }
        } else if (key == "xy") {
            int xy[2];
            if (!ints(values, 2, xy))
                return false;
            r.x = xy[0];
            r.y = xy[1];
        } else if (key == "size") {
            int size[2];
            if (!ints(values, 2, size))
                return false;
            r.width = size[0];
            r.height = size[1];
            m_hasSize = true;
        } else if (key == "bounds") {
            // Combines xy and size in one key. The sign of the numbers is checked on closing,
            // since keys may come in any order.
            int b[4];
            if (!ints(values, 4, b))
                return false;
            r.x = b[0];
            r.y = b[1];
            r.width = b[2];
            r.height = b[3];
            m_hasSize = true;
        } else if (key == "orig") {
            float o[2];
            if (!floats(values, 2, o))
                return false;
            r.originalWidth = o[0];
            r.originalHeight = o[1];
            m_hasOrig = true;
        } else if (key == "offset") {
            float o[2];
            if (!floats(values, 2, o))
                return false;
            r.offsetX = o[0];
            r.offsetY = o[1];
        } else if (key == "offsets") {
            // Combines offset and orig in one key, offsets first.
            float o[4];
            if (!floats(values, 4, o))
                return false;
            r.offsetX = o[0];
            r.offsetY = o[1];
            r.originalWidth = o[2];
            r.originalHeight = o[3];
            m_hasOrig = true;
        } else if (key == "index") {
            if (!ints(values, 1, &r.index))
                return false;
        }
        // split, pad and anything newer: ignored.
        return true;
    }

    // Checks the gathered region and moves it into the list. This has to wait until all its keys
    // are read.
    bool finishRegion(std::vector<SkeletonAtlas::Region>& regions)
    {
        SkeletonAtlas::Region& r = m_region;
        if (!m_hasSize)
            return fail("region '" + r.name + "' has no size");
        if (r.width < 0 || r.height < 0 || r.x < 0 || r.y < 0)
            return fail("region '" + r.name + "' has a negative rectangle");
        // A missing or non-positive original size falls back to the packed one: a 64 by 32 region
        // without orig gets 64 and 32. Any offset read stays as it is.
        if (!m_hasOrig || r.originalWidth <= 0 || r.originalHeight <= 0) {
            r.originalWidth = float(r.width);
            r.originalHeight = float(r.height);
        }
        regions.push_back(std::move(r));
        // The move leaves the member's contents unspecified, so it is reset.
        m_region = SkeletonAtlas::Region{};
        return true;
    }

    std::string_view m_text;
    int m_line = 0;
    std::string m_error;
    SkeletonAtlas::Region m_region;
    bool m_hasSize = false, m_hasOrig = false;
};

} // namespace

std::optional<SkeletonAtlas> SkeletonAtlas::parse(std::string_view text, std::string* error)
{
    SkeletonAtlas atlas;
    AtlasReader reader(text);
    if (!reader.run(atlas.m_pages, atlas.m_regions)) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    // Maps names to positions rather than pointers, which stay right when the atlas is moved or
    // copied. emplace keeps the first entry, so with duplicate names the earliest region is the
    // one found.
    for (size_t i = 0; i < atlas.m_regions.size(); ++i)
        atlas.m_byName.emplace(atlas.m_regions[i].name, i);
    return atlas;
}

// Returns null for an unknown name. The pointer refers into the atlas's own list and must not
// outlive it.
const SkeletonAtlas::Region* SkeletonAtlas::findRegion(const std::string& name) const
{
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : &m_regions[it->second];
}

} // namespace engine
