#include "engine/texture.h"

#include "engine/files.h"
#include "engine/log.h"
#include "engine/service.h"
#include "engine/trace.h"
#include "png_file.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <system_error>

namespace engine {

Ptr<Texture> Texture::create(Image image, std::string path, float scale)
{
    return Ptr<Texture>(new Texture(std::move(image), std::move(path), scale));
}

Ptr<Texture> Texture::createFromPng(std::vector<uint8_t> file, std::string path, std::string name, float scale,
                                    std::string& error)
{
    const std::optional<render::PngSize> size = render::checkPng(file, error);
    if (!size) return nullptr;
    Ptr<Texture> texture(new Texture(Image(), std::move(path), scale));
    texture->m_width = size->width;
    texture->m_height = size->height;
    texture->m_file = std::move(file);
    texture->m_file.shrink_to_fit();
    texture->m_name = std::move(name);
    return texture;
}

void Texture::decode() const
{
    std::string error;
    std::optional<Image> image = render::decodePng(m_file, error);
    if (image && (image->width() != m_width || image->height() != m_height)) {
        image.reset();
        error = "the pixels do not match the header";
    }
    // The bytes go either way: a file that failed stays failed, and is not decoded again.
    std::vector<uint8_t>().swap(m_file);
    if (image) {
        m_image = std::move(*image);
        return;
    }
    log("cannot read the picture %s: %s (found when it was first drawn; it shows nothing)", m_path.c_str(),
        error.c_str());
    traceMissing(m_name);
}

std::string Texture::fileName() const
{
    size_t slash = m_path.find_last_of('/');
    return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

namespace {

// Size and modification time of a file, to notice that it was replaced.
std::string fileStamp(const std::string& path)
{
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    auto time = std::filesystem::last_write_time(path, error);
    // The clock's count is 128 bits wide in some standard libraries, which to_string does not take.
    const auto ticks = static_cast<long long>(time.time_since_epoch().count());
    return std::to_string(size) + ":" + std::to_string(ticks);
}

}  // namespace

TextureCache::Found TextureCache::findPicture(const std::string& name) const
{
    const FileUtils& files = FileUtils::current();
    if (m_setScale > 1 && name.front() != '/') {
        std::error_code error;
        for (const std::string& folder : files.searchPaths()) {
            for (const Found& candidate : {Found{folder + kDenseSetFolder + name, m_setScale}, Found{folder + name, 1}})
                if (std::filesystem::is_regular_file(candidate.path, error)) return candidate;
        }
        return {};
    }
    return {files.fullPathForFilename(name), 1};
}

void TextureCache::setContentScale(float scale)
{
    const float set = scale > 1 ? 2.0f : 1.0f;
    if (set == m_setScale) return;
    m_setScale = set;
    m_textures.clear();
    m_unreadable.clear();
}

Ptr<Texture> TextureCache::addImage(const std::string& name)
{
    if (name.empty()) return nullptr;
    const Found found = findPicture(name);
    const std::string& path = found.path;
    if (!path.empty()) {
        if (auto it = m_textures.find(path); it != m_textures.end()) return it->second;
        // An unreadable file is read again only once it has changed: the game may ask for the
        // same picture every frame, and each attempt would decode and log anew.
        std::string stamp = fileStamp(path);
        if (auto it = m_unreadable.find(path); it != m_unreadable.end() && it->second == stamp) return nullptr;
        std::vector<uint8_t> file;
        if (render::readPictureFile(path, file)) {
            std::string error;
            if (Ptr<Texture> texture = Texture::createFromPng(std::move(file), path, name, found.scale, error)) {
                m_unreadable.erase(path);
                m_textures.emplace(path, texture);
                return texture;
            }
            log("cannot read the picture %s: %s", path.c_str(), error.c_str());
        }
        m_unreadable[path] = stamp;
    }
    // Reported once per name, even after the cache is emptied: the game asks for some pictures
    // every frame.
    if (traceMissing(name) && path.empty()) log("missing picture %s", name.c_str());
    return nullptr;
}

Ptr<Texture> TextureCache::addImage(Image image, const std::string& key)
{
    if (auto it = m_textures.find(key); it != m_textures.end()) return it->second;
    if (image.empty()) return nullptr;
    Ptr<Texture> texture = Texture::create(std::move(image), key);
    m_textures.emplace(key, texture);
    return texture;
}

void TextureCache::removeAllTextures()
{
    m_textures.clear();
    m_unreadable.clear();
    trace("texture_cache", {{"op", "remove_all"}});
}

void TextureCache::removeUnusedTextures()
{
    std::erase_if(m_textures, [](const auto& entry) { return entry.second->refCount() == 1; });
    trace("texture_cache", {{"op", "remove_unused"}});
}

namespace {
TextureCache* g_current = nullptr;
}

TextureCache& TextureCache::current() { return installedService(g_current, "TextureCache"); }

void TextureCache::setCurrent(TextureCache* cache) { g_current = cache; }

bool TextureCache::hasCurrent() { return g_current != nullptr; }

}  // namespace engine
