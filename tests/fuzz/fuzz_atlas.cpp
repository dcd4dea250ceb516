// Skeleton atlases from outside: the text of pages and regions.
#include "engine/skeleton_atlas.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    if (auto atlas = engine::SkeletonAtlas::parse(std::string_view(reinterpret_cast<const char*>(data), size), &error))
        for (const engine::SkeletonAtlas::Page& page : atlas->pages()) (void)atlas->findRegion(page.name);
    return 0;
}
