#include "engine/skeleton.h"

#include "engine/files.h"
#include "engine/log.h"
#include "engine/trace.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

namespace engine {

namespace {

// A skeleton or atlas file that cannot be found is reported once per name, like missing pictures:
// a screen may build the same character many times.
void reportMissing(const std::string& name)
{
    if (traceMissing(name))
        log("skeleton file \"%s\" not found", name.c_str());
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The bytes of a resource by name, or nullopt (reported) when it is missing or unreadable.
std::optional<std::string> readResource(const std::string& name)
{
    FileUtils& files = FileUtils::current();
    std::string path = files.fullPathForFilename(name);
    if (path.empty()) {
        reportMissing(name);
        return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> bytes = files.readFile(path);
    if (!bytes) {
        traceMissing(name); // readFile has logged why
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

// Pages of atlases marked premultiplied already hold premultiplied colour in the file, which the
// picture loader premultiplies a second time; dividing by alpha once gives the file's colour back.
Ptr<Texture> undoDoublePremultiply(const Texture& texture)
{
    Image image = texture.image().clone();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            uint8_t* p = image.pixel(x, y);
            unsigned a = p[3];
            if (a == 0 || a == 255)
                continue;
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::min(255u, (p[c] * 255u + a / 2) / a));
        }
    return Texture::create(std::move(image), texture.path());
}

// The atlas pages' pictures, looked up beside the atlas first, then on the search path.
std::vector<Ptr<Texture>> loadPages(const SkeletonAtlas& atlas, const std::string& atlasFile)
{
    FileUtils& files = FileUtils::current();
    const std::string folder = folderOf(atlasFile);
    std::vector<Ptr<Texture>> pages;
    for (const SkeletonAtlas::Page& page : atlas.pages()) {
        std::string name = folder + page.name;
        if (folder.empty() || files.fullPathForFilename(name).empty())
            name = page.name;
        Ptr<Texture> texture = TextureCache::current().addImage(name);
        if (texture && page.premultipliedAlpha)
            texture = undoDoublePremultiply(*texture);
        pages.push_back(std::move(texture));
    }
    return pages;
}

// Our pictures hold premultiplied colour, so each slot blend is written for premultiplied sources.
BlendFunc blendOf(SlotBlend blend)
{
    switch (blend) {
    case SlotBlend::Additive:
        return {BlendFactor::One, BlendFactor::One};
    case SlotBlend::Multiply:
        return {BlendFactor::DstColor, BlendFactor::OneMinusSrcAlpha};
    case SlotBlend::Screen:
        return {BlendFactor::One, BlendFactor::OneMinusSrcColor};
    case SlotBlend::Normal:
        break;
    }
    return BlendFunc::premultipliedAlpha();
}

// Page pixels (x right, y down) to the upright picture (u right, v down, in pixels of the kept
// part), for each of the quarter turns a packer may have stored the region with.
AffineTransform pageToUpright(const SkeletonAtlas::Region& r)
{
    const float w = float(r.width), h = float(r.height);
    AffineTransform turn;
    switch (r.degrees) {
    case 90:
        turn = {0, 1, -1, 0, w, 0};
        break; // u = w - qy, v = qx
    case 180:
        turn = {-1, 0, 0, -1, w, h};
        break; // u = w - qx, v = h - qy
    case 270:
        turn = {0, -1, 1, 0, 0, h};
        break; // u = qy, v = h - qx
    default:
        break;
    }
    return turn * AffineTransform::translation(-float(r.x), -float(r.y));
}

} // namespace

Ptr<SkeletonAnimation> SkeletonAnimation::create(const std::string& jsonFile,
                                                 const std::string& atlasFile, float scale)
{
    Ptr<SkeletonAnimation> node(new SkeletonAnimation());
    node->m_name = jsonFile;
    node->scheduleUpdate();

    std::optional<std::string> json = readResource(jsonFile);
    if (!json)
        return node;
    std::string error;
    std::optional<SkeletonData> data = SkeletonData::parse(*json, scale, &error);
    if (!data) {
        if (traceMissing(jsonFile))
            log("skeleton \"%s\" is unreadable (%s): nothing is shown", jsonFile.c_str(),
                error.c_str());
        return node;
    }

    std::shared_ptr<const SkeletonAtlas> atlas;
    std::vector<Ptr<Texture>> pages;
    if (std::optional<std::string> text = readResource(atlasFile)) {
        if (std::optional<SkeletonAtlas> parsed = SkeletonAtlas::parse(*text, &error)) {
            atlas = std::make_shared<const SkeletonAtlas>(std::move(*parsed));
            pages = loadPages(*atlas, atlasFile);
        } else if (traceMissing(atlasFile)) {
            log("atlas \"%s\" is unreadable (%s): the skeleton plays but shows nothing",
                atlasFile.c_str(), error.c_str());
        }
    }
    node->bind(std::make_shared<const SkeletonData>(std::move(*data)), std::move(atlas),
               std::move(pages));
    return node;
}

Ptr<SkeletonAnimation> SkeletonAnimation::createWithData(std::shared_ptr<const SkeletonData> data,
                                                         std::shared_ptr<const SkeletonAtlas> atlas,
                                                         std::vector<Ptr<Texture>> pages,
                                                         std::string name)
{
    Ptr<SkeletonAnimation> node(new SkeletonAnimation());
    node->m_name = std::move(name);
    node->scheduleUpdate();
    if (data)
        node->bind(std::move(data), std::move(atlas), std::move(pages));
    return node;
}

void SkeletonAnimation::bind(std::shared_ptr<const SkeletonData> data,
                             std::shared_ptr<const SkeletonAtlas> atlas,
                             std::vector<Ptr<Texture>> pages)
{
    m_data = std::move(data);
    m_atlas = std::move(atlas);
    m_pose = std::make_unique<SkeletonPose>(m_data);
    m_state = std::make_unique<AnimationState>(m_data);
    m_state->setLogName(m_name);
    m_bindings.assign(size_t(m_data->regionAttachmentCount()), Binding{});
    m_poseDirty = true;
    if (!m_atlas)
        return;

    int unmatched = 0;
    const std::string* firstUnmatched = nullptr;
    for (const SkeletonSkin& skin : m_data->skins())
        for (const auto& slot : skin.slots)
            for (const auto& [key, attachment] : slot) {
                const SkeletonAtlas::Region* region = m_atlas->findRegion(attachment.path);
                if (!region) {
                    if (unmatched++ == 0)
                        firstUnmatched = &attachment.path;
                    continue;
                }
                if (size_t(region->page) >= pages.size() || !pages[size_t(region->page)])
                    continue;
                if (region->width <= 0 || region->height <= 0 || region->originalWidth <= 0 ||
                    region->originalHeight <= 0)
                    continue;
                Binding& b = m_bindings[size_t(attachment.index)];
                b.texture = pages[size_t(region->page)];
                b.source = {float(region->x), float(region->y), float(region->pageWidth()),
                            float(region->pageHeight())};
                // Upright pixels of the kept part -> the original picture, y up from its bottom
                // left.
                AffineTransform toOriginal{
                    1, 0, 0, -1, region->offsetX, region->offsetY + float(region->height)};
                // The original picture fills the attachment's rectangle, centred on its origin.
                float w = attachment.width * attachment.scaleX,
                      h = attachment.height * attachment.scaleY;
                AffineTransform toRect{w / region->originalWidth,  0,         0,
                                       h / region->originalHeight, -0.5f * w, -0.5f * h};
                float radians = degreesToRadians(attachment.rotation);
                float c = std::cos(radians), s = std::sin(radians);
                AffineTransform toBone{c, s, -s, c, attachment.x, attachment.y};
                b.pageToBone = toBone * toRect * toOriginal * pageToUpright(*region);
            }
    if (unmatched > 0)
        log("skeleton \"%s\": %d attachment(s) have no atlas region (first: \"%s\"); they are not "
            "shown",
            m_name.c_str(), unmatched, firstUnmatched->c_str());
}

TrackEntry* SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop)
{
    if (!m_state)
        return nullptr;
    m_poseDirty = true;
    return m_state->setAnimation(track, name, loop);
}

TrackEntry* SkeletonAnimation::addAnimation(int track, const std::string& name, bool loop,
                                            float delay)
{
    if (!m_state)
        return nullptr;
    m_poseDirty = true;
    return m_state->addAnimation(track, name, loop, delay);
}

TrackEntry* SkeletonAnimation::getCurrent(int track) const
{
    return m_state ? m_state->getCurrent(track) : nullptr;
}

void SkeletonAnimation::clearTrack(int track)
{
    if (!m_state)
        return;
    m_state->clearTrack(track);
    m_poseDirty = true;
}

void SkeletonAnimation::clearTracks()
{
    if (!m_state)
        return;
    m_state->clearTracks();
    m_poseDirty = true;
}

void SkeletonAnimation::setTimeScale(float scale)
{
    m_timeScale = scale;
    if (m_state)
        m_state->setTimeScale(scale);
}

float SkeletonAnimation::getTimeScale() const
{
    return m_timeScale;
}

bool SkeletonAnimation::setSkin(const std::string& name)
{
    if (!m_pose)
        return false;
    if (!m_pose->setSkin(name)) {
        log("skeleton \"%s\": no skin \"%s\", ignored", m_name.c_str(), name.c_str());
        return false;
    }
    m_poseDirty = true;
    return true;
}

void SkeletonAnimation::refreshPose()
{
    if (!m_pose || !m_poseDirty)
        return;
    m_pose->setToSetupPose();
    m_state->apply(*m_pose);
    m_pose->updateWorldTransform();
    m_poseDirty = false;
}

const SkeletonPose* SkeletonAnimation::pose()
{
    refreshPose();
    return m_pose.get();
}

std::optional<Vec2> SkeletonAnimation::bonePosition(const std::string& bone)
{
    refreshPose();
    const SkeletonPose::Bone* b = m_pose ? m_pose->findBone(bone) : nullptr;
    if (!b)
        return std::nullopt;
    return Vec2{b->world.tx, b->world.ty};
}

std::optional<float> SkeletonAnimation::boneRotation(const std::string& bone)
{
    refreshPose();
    const SkeletonPose::Bone* b = m_pose ? m_pose->findBone(bone) : nullptr;
    if (!b)
        return std::nullopt;
    return std::atan2(b->world.b, b->world.a) * 180.0f / kPi;
}

void SkeletonAnimation::update(float dt)
{
    if (!m_state)
        return;
    m_state->update(dt);
    m_poseDirty = true;
}

void SkeletonAnimation::draw(Renderer& renderer, const AffineTransform& nodeToTarget)
{
    if (!m_pose || m_opacity == 0 || !m_atlas)
        return;
    refreshPose();
    const auto& slotData = m_data->slots();
    const auto& slots = m_pose->slots();
    const auto& bones = m_pose->bones();
    const float tintR = m_color.r / 255.0f, tintG = m_color.g / 255.0f, tintB = m_color.b / 255.0f;
    const float opacity = m_opacity / 255.0f;
    auto channel = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };

    for (size_t i = 0; i < slots.size(); ++i) {
        const RegionAttachment* attachment = slots[i].attachment;
        if (!attachment)
            continue;
        const Binding& binding = m_bindings[size_t(attachment->index)];
        if (!binding.texture)
            continue;
        const Color4F& slot = slots[i].color;
        const Color4F& own = attachment->color;
        float alpha = std::clamp(opacity * slot.a * own.a, 0.0f, 1.0f);
        Color4B modulate{channel(tintR * slot.r * own.r * alpha),
                         channel(tintG * slot.g * own.g * alpha),
                         channel(tintB * slot.b * own.b * alpha), channel(alpha)};
        BlendFunc blend = blendOf(slotData[i].blend);
        // A fully transparent draw changes nothing under these blends; skipping it saves the
        // raster.
        if (modulate == Color4B{0, 0, 0, 0} && blend.dst != BlendFactor::Zero)
            continue;
        const AffineTransform& boneToNode = bones[size_t(slotData[i].bone)].world;
        renderer.drawImage(binding.texture->image(), binding.source,
                           nodeToTarget * boneToNode * binding.pageToBone, modulate, blend);
    }
}

} // namespace engine
