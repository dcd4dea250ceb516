// A skeleton bound to its atlas from outside: the text before the first '{' is the atlas, the rest
// the skeleton JSON. Each page gets a small picture (of the declared size, or smaller so that the
// regions scale), the attachments are matched to regions, and the node is played and drawn.
#include "engine/image.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/skeleton.h"
#include "engine/skeleton_atlas.h"
#include "engine/skeleton_data.h"
#include "engine/texture.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::setLogEnabled(false);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = std::min(input.find('{'), input.size());

    std::string error;
    std::optional<engine::SkeletonAtlas> atlas = engine::SkeletonAtlas::parse(input.substr(0, split), &error);
    std::optional<engine::SkeletonData> parsed = engine::SkeletonData::parse(input.substr(split), 1, &error);
    if (!atlas || !parsed) return 0;
    auto skeleton = std::make_shared<const engine::SkeletonData>(std::move(*parsed));
    auto shared = std::make_shared<const engine::SkeletonAtlas>(std::move(*atlas));

    std::vector<engine::Ptr<engine::Texture>> pages;
    for (const engine::SkeletonAtlas::Page& page : shared->pages()) {
        // Every other page is missing, as when its picture cannot be read.
        if (pages.size() % 2 == 1) {
            pages.push_back(nullptr);
            continue;
        }
        engine::Image picture(std::clamp(page.width, 1, 24), std::clamp(page.height, 1, 24));
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                uint8_t* p = picture.pixel(x, y);
                p[0] = p[3] = uint8_t(255 - 9 * x);
                p[1] = p[2] = uint8_t(std::min(7 * y, int(p[3])));
            }
        pages.push_back(engine::Texture::create(std::move(picture), page.name));
    }

    engine::Ptr<engine::SkeletonAnimation> node =
        engine::SkeletonAnimation::createWithData(skeleton, shared, std::move(pages), "fuzz");
    int track = 0;
    for (const engine::SkeletonAnimationData& animation : skeleton->animations()) {
        node->setAnimation(track, animation.name, track != 1);
        if (++track == 3) break;
    }
    engine::Image canvas(48, 48);
    engine::Renderer renderer(canvas);
    for (float dt : {0.0f, 0.1f, 0.7f}) {
        node->update(dt);
        node->draw(renderer, engine::AffineTransform::translation(24, 24));
    }
    return 0;
}
