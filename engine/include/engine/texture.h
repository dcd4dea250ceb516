// Textures and the texture cache.
//
// A `Texture` is a picture in memory (an `Image`) shared by every sprite that shows it. The cache
// keeps one texture per full path; a sprite asking for a picture by name goes through the cache.
// `removeAllTextures` forgets every entry (sprites keep what they hold), `removeUnusedTextures`
// forgets those no sprite holds. A picture asked for again after that is read from its file anew,
// unless something still holds a texture of that file as it is now (same size and modification
// time, and outside the writable folder, whose pictures the game rewrites): then that texture is
// shared again, so a screen that empties the cache while the screen before it still shows the
// same pictures (a transition) does not hold and draw them twice. When a screen has gone, the
// director has the cache forget the pictures only it still holds (`forgetUnheldPictures`).
//
// Pictures from files are decoded when they are first drawn (or their pixels first read): the
// cache reads and checks the whole file when a picture is asked for, so a truncated or damaged
// file is still found then, and keeps the file's bytes until the pixels are wanted. Screens make
// many sprites they never show (hidden choices, panels, hit zones), which then cost only their
// compressed files.
//
// Picture sets: a texture has a scale, its pixels per design unit, and shows at its design size
// (pixel size / scale). At a content scale above 1 the cache looks a picture up in the denser set
// first: in each search folder, the subfolder `2x/` (same names), then the folder itself, so a
// picture missing from the 2x set is the 1x one, drawn at the same design size, and a folder
// earlier on the path still wins over a later one whatever its set. A 2x picture that cannot be
// read gives way to the 1x one in the same way, also when its pixels turn out damaged only when
// first drawn (it then takes the 1x picture's pixels and scale). When the set changes, every picture read from a
// file that is still held (by sprites, frame animations, skeleton pages, particle systems, menu
// items) moves to its file in the new set in place, so whatever holds it shows the new set's
// pixels from the next frame; a picture whose other form is missing, unreadable or of another
// design size keeps the one it has.
#pragma once

#include "engine/geometry.h"
#include "engine/image.h"
#include "engine/ref.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

class TextureCache;

class Texture : public Ref {
public:
    // Wraps a picture; `path` is the file it came from, or empty for a picture made in memory.
    // `scale` is the picture's pixels per design unit (2 for a picture of the 2x set).
    static Ptr<Texture> create(Image image, std::string path = {}, float scale = 1.0f);
    // A picture known by its PNG file, checked whole but not decoded: its size comes from the
    // header, its pixels are decoded from the file's bytes (kept in memory) the first time they
    // are asked for. Nothing, with the reason, for a file that cannot be a picture. `name` is
    // what the game asked for: a file that still fails to decode then is reported missing under it.
    static Ptr<Texture> createFromPng(std::vector<uint8_t> file, std::string path, std::string name, float scale,
                                      std::string& error);

    // The pixels; decoded here first for a picture not decoded yet. If that decoding fails the
    // picture stays empty (it draws nothing) and the failure is logged and reported missing.
    const Image& image() const
    {
        if (!m_file.empty()) [[unlikely]]
            decode();
        return m_image;
    }
    // Render textures draw into their own texture's pixels.
    Image& mutableImage()
    {
        image();
        return m_image;
    }
    // Whether the pixels are in memory (a picture not drawn yet holds only its file).
    bool decoded() const { return m_file.empty(); }
    // The memory the texture holds now: its pixels, or its file until it is decoded.
    size_t byteSize() const { return m_image.byteSize() + m_file.capacity(); }
    // The size in pixels, known before the pixels are decoded.
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Pixels per design unit, and the size the picture shows at in design units.
    float scale() const { return m_scale; }
    Size contentSize() const { return {float(width()) / m_scale, float(height()) / m_scale}; }
    // The full path, or empty.
    const std::string& path() const { return m_path; }
    // The file name without folders ("Main Screen.png"): what the runner calls a node's picture.
    std::string fileName() const;
    // Moves on each time the texture is moved to another file (a change of picture set): what was
    // derived from its pixels or its pixel size is then out of date.
    uint32_t version() const { return m_version; }

protected:
    ~Texture() override;

private:
    friend class TextureCache;
    Texture(Image image, std::string path, float scale)
        : m_image(std::move(image)), m_width(m_image.width()), m_height(m_image.height()), m_path(std::move(path)),
          m_scale(scale > 0 ? scale : 1.0f)
    {
    }
    void decode() const;
    // Takes over the picture of `other` (a texture just read from another file of the same name).
    void takePicture(Texture& other);

    mutable Image m_image;
    // The PNG file until the pixels are decoded from it, and the name it was asked for by.
    mutable std::vector<uint8_t> m_file;
    std::string m_name;
    // The size and modification time the file had when it was read (see `TextureCache::liveTexture`).
    std::string m_stamp;
    int m_width = 0, m_height = 0;
    std::string m_path;
    float m_scale = 1.0f;
    uint32_t m_version = 0;
    // The cache that read it from a file and moves it with the picture set; none for pictures
    // made in memory, and once the cache is gone.
    TextureCache* m_cache = nullptr;
};

class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture for a picture name, read through the resource search path on first use. A
    // missing or unreadable picture gives nullptr, logs once and sends one `missing` trace event
    // per name.
    Ptr<Texture> addImage(const std::string& name);
    // Registers a picture made in memory under a key (embedded particle pictures).
    Ptr<Texture> addImage(Image image, const std::string& key);
    void removeAllTextures();
    // The content scale pictures are looked up for: above 1 the 2x set comes first. A change of
    // set forgets the pictures only the cache holds (without a trace event: nothing the game asked
    // for) and moves those still held to the new set; returns how many moved.
    int setContentScale(float scale);
    // The scale of the picture set in use: 1, or 2 at any content scale above 1.
    float pictureSetScale() const { return m_setScale; }
    // The subfolder of a search folder that holds the 2x set.
    static constexpr const char* kDenseSetFolder = "2x/";
    void removeUnusedTextures();
    // Forgets, without a trace event, the pictures read from files that nothing but the cache
    // holds, except those of the writable folder (the game may have rewritten them since). The
    // director calls it when a screen has been left, so that the pictures of the screens gone do
    // not stay in memory; a picture asked for again is read from its file anew.
    void forgetUnheldPictures();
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
    friend class Texture;
    struct Found {
        std::string path;
        float scale = 1.0f;
    };
    // The file to read a picture from and, when that is a 2x picture, the 1x one to fall back on.
    std::vector<Found> findPicture(const std::string& name) const;
    // A texture of the file (nullptr, logged, when it cannot be read).
    Ptr<Texture> readPicture(const Found& found, const std::string& name);
    // A texture read from the file before and still held, if the file is unchanged since and is
    // not one the game writes; nullptr otherwise.
    Texture* liveTexture(const std::string& path) const;
    // Moves a held texture to its file in the current set; whether it moved.
    bool moveToSet(Texture& texture);
    // A texture of the 2x set whose pixels could not be decoded takes its 1x form, decoded; whether
    // it could.
    bool fallBackToPlainSet(Texture& texture);

    float m_setScale = 1.0f;
    std::unordered_map<std::string, Ptr<Texture>> m_textures;
    // Full paths of files that could not be read, with the size and time they had then.
    std::unordered_map<std::string, std::string> m_unreadable;
    // Every texture read from a file that is alive now, held by the cache or not.
    std::unordered_set<Texture*> m_fromFiles;
};

}  // namespace engine
