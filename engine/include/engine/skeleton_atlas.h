// The text atlas that goes with a skeleton: which rectangle of which page picture each region is.
//
// An atlas is a list of pages separated by blank lines. A page starts with its picture's file name
// and `key: value` lines about the page (`size`, `format`, `filter`, `repeat`, `pma`), followed by
// its regions: a name line and `key: values` lines. Two layouts exist and both are read: the older
// one (`rotate`, `xy`, `size`, `orig`, `offset`, `index`) and the newer one (`bounds: x, y, w, h`,
// `offsets: left, bottom, origW, origH`, `rotate` true or degrees). Unknown keys are ignored.
//
// Coordinates count in page pixels from the page's top left, y down. A region's `width` and
// `height` are its size upright; a rotated region (`rotate: true`, or 90 degrees) occupies
// `height` x `width` pixels on the page, stored turned a quarter turn counter-clockwise. Regions
// whose blank edges were stripped keep their original size and the offset of the kept part from the
// original's bottom left.
//
// Parsing is pure (no files, no pictures): `parse` gives the atlas or an error message naming the
// line, never throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class SkeletonAtlas {
public:
    struct Page {
        std::string name;          // picture file name, relative to the atlas's folder
        int width = 0, height = 0; // declared size; 0 when the page line is missing
        bool premultipliedAlpha = false;
    };

    struct Region {
        std::string name;
        int page = 0;              // index into pages()
        int x = 0, y = 0;          // top left corner on the page
        int width = 0, height = 0; // upright size of the kept pixels
        int degrees = 0; // 0, 90, 180 or 270: how far it is stored turned counter-clockwise
        float offsetX = 0, offsetY = 0; // kept part's corner from the original's bottom left
        float originalWidth = 0, originalHeight = 0; // size before blank edges were stripped
        int index = -1; // frame number of numbered regions, -1 otherwise

        // Stored on its side: the page holds `height` x `width` pixels.
        bool rotated() const { return degrees == 90 || degrees == 270; }
        // Pixels the region covers on the page.
        int pageWidth() const { return rotated() ? height : width; }
        int pageHeight() const { return rotated() ? width : height; }
    };

    // Reads atlas text. On failure returns nullopt and, when `error` is given, a one-line reason.
    static std::optional<SkeletonAtlas> parse(std::string_view text, std::string* error = nullptr);

    const std::vector<Page>& pages() const { return m_pages; }
    const std::vector<Region>& regions() const { return m_regions; }
    // The region of that name (the first one when names repeat), or nullptr.
    const Region* findRegion(const std::string& name) const;

private:
    std::vector<Page> m_pages;
    std::vector<Region> m_regions;
    std::unordered_map<std::string, size_t> m_byName;
};

} // namespace engine
