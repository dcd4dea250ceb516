// Textures and the texture cache.
//
// A `Texture` is a picture in memory (an `Image`) shared by every sprite that shows it. The cache
// keeps one texture per full path; a sprite asking for a picture by name goes through the cache.
// `removeAllTextures` forgets every entry (sprites keep what they hold; the next request reads the
// file again), `removeUnusedTextures` forgets those no sprite holds.
//
// Picture sets: a texture has a scale, its pixels per design unit, and shows at its design size
// (pixel size / scale). At a content scale above 1 the cache looks a picture up in the denser set
// first: in each search folder, the subfolder `2x/` (same names), then the folder itself, so a
// picture missing from the 2x set is the 1x one, drawn at the same design size, and a folder
// earlier on the path still wins over a later one whatever its set.
#pragma once

#include "engine/geometry.h"
#include "engine/image.h"
#include "engine/ref.h"

#include <string>
#include <unordered_map>

namespace engine {

class Texture : public Ref {
public:
    // Wraps a picture; `path` is the file it came from, or empty for a picture made in memory.
    // `scale` is the picture's pixels per design unit (2 for a picture of the 2x set).
    static Ptr<Texture> create(Image image, std::string path = {}, float scale = 1.0f);

    const Image& image() const { return m_image; }
    // Render textures draw into their own texture's pixels.
    Image& mutableImage() { return m_image; }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    // Pixels per design unit, and the size the picture shows at in design units.
    float scale() const { return m_scale; }
    Size contentSize() const { return {float(width()) / m_scale, float(height()) / m_scale}; }
    // The full path, or empty.
    const std::string& path() const { return m_path; }
    // The file name without folders ("Main Screen.png"): what the runner calls a node's picture.
    std::string fileName() const;

private:
    Texture(Image image, std::string path, float scale)
        : m_image(std::move(image)), m_path(std::move(path)), m_scale(scale > 0 ? scale : 1.0f)
    {
    }
    Image m_image;
    std::string m_path;
    float m_scale = 1.0f;
};

class TextureCache {
public:
    // The texture for a picture name, read through the resource search path on first use. A
    // missing or unreadable picture gives nullptr, logs once and sends one `missing` trace event
    // per name.
    Ptr<Texture> addImage(const std::string& name);
    // Registers a picture made in memory under a key (embedded particle pictures).
    Ptr<Texture> addImage(Image image, const std::string& key);
    void removeAllTextures();
    // The content scale pictures are looked up for: above 1 the 2x set comes first. A change of
    // set forgets the cached pictures (without a trace event: nothing the game asked for).
    void setContentScale(float scale);
    // The scale of the picture set in use: 1, or 2 at any content scale above 1.
    float pictureSetScale() const { return m_setScale; }
    // The subfolder of a search folder that holds the 2x set.
    static constexpr const char* kDenseSetFolder = "2x/";
    void removeUnusedTextures();
    size_t size() const { return m_textures.size(); }
    // Calls `visit(const Texture&)` for each texture held (figures and diagnostics).
    template <class Visit>
    void forEach(Visit&& visit) const
    {
        for (const auto& entry : m_textures) visit(*entry.second);
    }

    // The cache of the current engine context (see service.h: none is a programming error).
    static TextureCache& current();
    // Makes `cache` current (the context does; nullptr uninstalls). Not owned.
    static void setCurrent(TextureCache* cache);
    // Whether one is installed: the director passes its content scale on when there is one.
    static bool hasCurrent();

private:
    struct Found {
        std::string path;
        float scale = 1.0f;
    };
    Found findPicture(const std::string& name) const;

    float m_setScale = 1.0f;
    std::unordered_map<std::string, Ptr<Texture>> m_textures;
    // Full paths of files that could not be read, with the size and time they had then.
    std::unordered_map<std::string, std::string> m_unreadable;
};

}  // namespace engine
