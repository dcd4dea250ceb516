// Textures and the texture cache.
//
// A `Texture` is a picture in memory (an `Image`) shared by every sprite that shows it. The cache
// keeps one texture per full path; a sprite asking for a picture by name goes through the cache.
// `removeAllTextures` forgets every entry (sprites keep what they hold; the next request reads the
// file again), `removeUnusedTextures` forgets those no sprite holds.
#pragma once

#include "engine/image.h"
#include "engine/ref.h"

#include <string>
#include <unordered_map>

namespace engine {

class Texture : public Ref {
public:
    // Wraps a picture; `path` is the file it came from, or empty for a picture made in memory.
    static Ptr<Texture> create(Image image, std::string path = {});

    const Image& image() const { return m_image; }
    // Render textures draw into their own texture's pixels.
    Image& mutableImage() { return m_image; }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    // The full path, or empty.
    const std::string& path() const { return m_path; }
    // The file name without folders ("Main Screen.png"): what the runner calls a node's picture.
    std::string fileName() const;

private:
    Texture(Image image, std::string path) : m_image(std::move(image)), m_path(std::move(path)) {}
    Image m_image;
    std::string m_path;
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

private:
    std::unordered_map<std::string, Ptr<Texture>> m_textures;
    // Full paths of files that could not be read, with the size and time they had then.
    std::unordered_map<std::string, std::string> m_unreadable;
};

}  // namespace engine
