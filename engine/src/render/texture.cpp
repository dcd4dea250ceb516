#include "engine/texture.h"

#include "engine/files.h"
#include "engine/log.h"
#include "engine/service.h"
#include "engine/trace.h"
#include "png_file.h"

#include <nlohmann/json.hpp>

#include <cmath>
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
    // A picture of the 2x set gives way to its 1x form, as one whose file fails its check does.
    // Textures are only ever made by `create`, never const, so this one may take another picture.
    if (m_cache && m_scale > 1 && m_cache->fallBackToPlainSet(const_cast<Texture&>(*this))) {
        log("cannot read the picture %s: %s (found when it was first drawn; it shows its 1x form)", m_path.c_str(),
            error.c_str());
        return;
    }
    log("cannot read the picture %s: %s (found when it was first drawn; it shows nothing)", m_path.c_str(),
        error.c_str());
    traceMissing(m_name);
}

Texture::~Texture()
{
    if (m_cache) m_cache->m_fromFiles.erase(this);
}

void Texture::takePicture(Texture& other)
{
    m_image = std::move(other.m_image);
    m_file = std::move(other.m_file);
    m_width = other.m_width;
    m_height = other.m_height;
    m_path = std::move(other.m_path);
    m_stamp = std::move(other.m_stamp);
    m_scale = other.m_scale;
    ++m_version;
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

std::vector<TextureCache::Found> TextureCache::findPicture(const std::string& name) const
{
    const FileUtils& files = FileUtils::current();
    if (m_setScale > 1 && name.front() != '/') {
        std::error_code error;
        std::vector<Found> found;
        for (const std::string& folder : files.searchPaths()) {
            for (const Found& candidate : {Found{folder + kDenseSetFolder + name, m_setScale}, Found{folder + name, 1}}) {
                if (!std::filesystem::is_regular_file(candidate.path, error)) continue;
                found.push_back(candidate);
                if (candidate.scale == 1) return found;
            }
        }
        return found;
    }
    std::string path = files.fullPathForFilename(name);
    if (path.empty()) return {};
    return {Found{std::move(path), 1}};
}

Ptr<Texture> TextureCache::readPicture(const Found& found, const std::string& name)
{
    // An unreadable file is read again only once it has changed: the game may ask for the same
    // picture every frame, and each attempt would decode and log anew.
    std::string stamp = fileStamp(found.path);
    if (auto it = m_unreadable.find(found.path); it != m_unreadable.end() && it->second == stamp) return nullptr;
    std::vector<uint8_t> file;
    if (render::readPictureFile(found.path, file)) {
        std::string error;
        if (Ptr<Texture> texture = Texture::createFromPng(std::move(file), found.path, name, found.scale, error)) {
            m_unreadable.erase(found.path);
            texture->m_stamp = std::move(stamp);
            return texture;
        }
        log("cannot read the picture %s: %s", found.path.c_str(), error.c_str());
    }
    m_unreadable[found.path] = stamp;
    return nullptr;
}

int TextureCache::setContentScale(float scale)
{
    const float set = scale > 1 ? 2.0f : 1.0f;
    if (set == m_setScale) return 0;
    m_setScale = set;
    // Pictures only the cache holds go (and leave m_fromFiles as they do).
    m_textures.clear();
    m_unreadable.clear();
    int moved = 0;
    const std::vector<Texture*> held(m_fromFiles.begin(), m_fromFiles.end());
    for (Texture* texture : held) moved += moveToSet(*texture) ? 1 : 0;
    return moved;
}

bool TextureCache::moveToSet(Texture& texture)
{
    bool moved = false;
    for (const Found& found : findPicture(texture.m_name)) {
        if (found.path == texture.path()) break;
        Ptr<Texture> other = readPicture(found, texture.m_name);
        if (!other) continue;
        // Holders keep rectangles in design units: only a picture of the same design size can stand in.
        const Size was = texture.contentSize(), now = other->contentSize();
        if (std::abs(was.width - now.width) <= 1 && std::abs(was.height - now.height) <= 1) {
            texture.takePicture(*other);
            moved = true;
        }
        break;
    }
    // Asked for again, the picture is this texture, shared as before.
    m_textures.emplace(texture.path(), Ptr<Texture>(&texture));
    return moved;
}

bool TextureCache::fallBackToPlainSet(Texture& texture)
{
    for (const Found& found : findPicture(texture.m_name)) {
        if (found.scale != 1) continue;
        Ptr<Texture> plain = readPicture(found, texture.m_name);
        const Size was = texture.contentSize();
        if (!plain || std::abs(was.width - plain->contentSize().width) > 1 ||
            std::abs(was.height - plain->contentSize().height) > 1 || plain->image().empty())
            return false;
        texture.takePicture(*plain);
        return true;
    }
    return false;
}

Texture* TextureCache::liveTexture(const std::string& path) const
{
    if (FileUtils::hasCurrent() && FileUtils::current().relativeToWritable(path)) return nullptr;
    std::string stamp;
    for (Texture* texture : m_fromFiles) {
        if (texture->m_path != path) continue;
        if (stamp.empty()) stamp = fileStamp(path);
        if (texture->m_stamp == stamp) return texture;
    }
    return nullptr;
}

Ptr<Texture> TextureCache::addImage(const std::string& name)
{
    if (name.empty()) return nullptr;
    const std::vector<Found> found = findPicture(name);
    for (const Found& candidate : found) {
        if (auto it = m_textures.find(candidate.path); it != m_textures.end()) return it->second;
        // The screen before may still hold it (the cache was emptied since): one copy serves both.
        if (Texture* live = liveTexture(candidate.path)) {
            Ptr<Texture> texture(live);
            m_textures.emplace(candidate.path, texture);
            return texture;
        }
        if (Ptr<Texture> texture = readPicture(candidate, name)) {
            texture->m_cache = this;
            m_fromFiles.insert(texture.get());
            m_textures.emplace(candidate.path, texture);
            return texture;
        }
    }
    // Reported once per name, even after the cache is emptied: the game asks for some pictures
    // every frame.
    if (traceMissing(name) && found.empty()) log("missing picture %s", name.c_str());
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

TextureCache::~TextureCache()
{
    // Textures held elsewhere outlive the cache; they no longer follow a set.
    for (Texture* texture : m_fromFiles) texture->m_cache = nullptr;
    m_fromFiles.clear();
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

void TextureCache::forgetUnheldPictures()
{
    const FileUtils* files = FileUtils::hasCurrent() ? &FileUtils::current() : nullptr;
    std::erase_if(m_textures, [&](const auto& entry) {
        const Texture& texture = *entry.second;
        return texture.refCount() == 1 && texture.m_cache == this &&
               !(files && files->relativeToWritable(texture.path()));
    });
}

namespace {
TextureCache* g_current = nullptr;
}

TextureCache& TextureCache::current() { return installedService(g_current, "TextureCache"); }

void TextureCache::setCurrent(TextureCache* cache) { g_current = cache; }

bool TextureCache::hasCurrent() { return g_current != nullptr; }

}  // namespace engine
