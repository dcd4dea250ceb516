// Particle recipes from outside: XML or binary property lists, with their embedded pictures
// (base64, gzip or zlib), run for a few frames and drawn. The nesting check is held against what
// libplist builds: a file let through never nests deeper than the bound.
#include "engine/files.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/particle_config.h"
#include "engine/particles.h"
#include "engine/property_list.h"
#include "engine/renderer.h"
#include "engine/texture.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

namespace {

// The deepest nesting of arrays and dictionaries in a parsed tree, walked without recursion.
int treeDepth(plist_t root)
{
    int deepest = 0;
    std::vector<std::pair<plist_t, int>> stack = {{root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        const plist_type type = plist_get_node_type(node);
        if (type == PLIST_ARRAY) {
            deepest = std::max(deepest, depth + 1);
            for (uint32_t i = 0; i < plist_array_get_size(node); ++i) stack.push_back({plist_array_get_item(node, i), depth + 1});
        } else if (type == PLIST_DICT) {
            deepest = std::max(deepest, depth + 1);
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                std::free(key);
                if (!value) break;
                stack.push_back({value, depth + 1});
            }
            std::free(it);
        }
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::setLogEnabled(false);
    // The services a context would install: a texture named by the file is looked up through them.
    static engine::FileUtils files;
    static engine::TextureCache cache;
    engine::FileUtils::setCurrent(&files);
    engine::TextureCache::setCurrent(&cache);
    const std::span<const uint8_t> bytes(data, size);

    std::string error;
    if (engine::PlistRoot root = engine::readPropertyList(bytes, error))
        if (treeDepth(root.get()) > engine::kMaxPlistNesting) std::abort();

    std::optional<engine::EmitterConfig> config = engine::parseEmitterConfig(bytes, "fuzz.plist");
    if (!config) return 0;
    engine::Ptr<engine::Texture> texture;
    if (!config->textureImageData.empty())
        if (std::optional<engine::Image> image = engine::Image::loadPngFromMemory(config->textureImageData))
            if (size_t(image->width()) * size_t(image->height()) <= (size_t(1) << 20))
                texture = engine::Texture::create(std::move(*image), "fuzz.plist#picture");
    config->textureImageData.clear();
    config->totalParticles = std::min(config->totalParticles, 200u);
    engine::Ptr<engine::ParticleSystem> system = engine::ParticleSystem::createWithConfig(*config, texture);
    engine::Image canvas(64, 64);
    engine::Renderer renderer(canvas);
    for (int frame = 0; frame < 8; ++frame) {
        system->update(1.0f / 60);
        system->visit(renderer, engine::AffineTransform::translation(32, 32));
    }
    cache.removeAllTextures();
    return 0;
}
