#include "web/web_pictures.h"

#include "engine/files.h"
#include "engine/menu.h"
#include "engine/sprite.h"
#include "engine/texture.h"

#include <functional>
#include <string>

namespace web {

namespace {

// The resource name a texture was read as ("main_play.png"), or empty for a picture that did not
// come from a resource folder. Pictures of the 2x set live in the folder's "2x/".
std::string resourceName(const engine::Texture& texture)
{
    const std::string& path = texture.path();
    for (const std::string& folder : engine::FileUtils::current().searchPaths()) {
        if (folder.empty() || path.compare(0, folder.size(), folder) != 0) continue;
        std::string name = path.substr(folder.size());
        const std::string dense = engine::TextureCache::kDenseSetFolder;
        if (name.compare(0, dense.size(), dense) == 0) name.erase(0, dense.size());
        return name;
    }
    return {};
}

bool ofCurrentSet(const engine::Texture& texture)
{
    return texture.scale() == engine::TextureCache::current().pictureSetScale();
}

// Calls `visit` for every sprite under `root`, menu items' pictures included.
void forEachSprite(engine::Node& root, const std::function<void(engine::Sprite&)>& visit)
{
    if (auto* sprite = dynamic_cast<engine::Sprite*>(&root)) visit(*sprite);
    if (auto* item = dynamic_cast<engine::MenuItemImage*>(&root)) {
        for (engine::Sprite* picture : {item->getNormalImage(), item->getSelectedImage(), item->getDisabledImage()})
            if (picture) visit(*picture);
    }
    for (const engine::Ptr<engine::Node>& child : root.getChildren()) forEachSprite(*child, visit);
}

}  // namespace

PictureSetCount countPictureSets(engine::Node& root)
{
    PictureSetCount count;
    forEachSprite(root, [&count](engine::Sprite& sprite) {
        const engine::Texture* texture = sprite.getTexture();
        if (!texture || resourceName(*texture).empty()) return;
        (ofCurrentSet(*texture) ? count.current : count.other)++;
    });
    return count;
}

}  // namespace web
