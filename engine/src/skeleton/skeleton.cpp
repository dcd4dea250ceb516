/*
 * Loads a skeleton with its atlas, plays its animations and draws the result slot by slot. Binding
 * creates the pose and the animation state, then works out for each drawable attachment which part
 * of which page it shows and how that part lies on its bone. Updates and animation changes only
 * mark the pose as dirty; it is recomputed when a bone is queried or the node is drawn. A node
 * whose data could not be loaded has neither pose nor state, and its methods then do nothing or
 * return an empty result.
 */
#include "engine/skeleton.h"

#include "engine/files.h"
#include "engine/log.h"
#include "engine/trace.h"
#include "skeleton_clipper.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_set>

namespace engine {

namespace {

// A skeleton or atlas file that cannot be found is reported once per name, like missing pictures:
// a screen may build the same character many times.
void reportMissing(const std::string& name)
{
    if (traceMissing(name))
        log("skeleton file \"%s\" not found", name.c_str());
}

// Keeps the slash, so that a file name can be appended directly: "a/b.atlas" gives "a/", and a
// bare name gives an empty string.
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
    // A clone is changed, because the cache may hand the same texture to other users.
    Image image = texture.image().clone();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            uint8_t* p = image.pixel(x, y);
            // Zero alpha cannot be divided by, and full alpha leaves the colour as it is.
            unsigned a = p[3];
            if (a == 0 || a == 255)
                continue;
            // Half of alpha is added for rounding. At alpha 128 a file value of 100 was loaded as
            // 50, and (50 * 255 + 64) / 128 gives 100 again. The limit stops a colour larger than
            // its alpha from wrapping around.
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
        // A page that failed to load still takes its place as null, since regions refer to pages
        // by index.
        pages.push_back(std::move(texture));
    }
    return pages;
}

// Problems a file's reader left out are logged once per file name, like missing files.
bool firstReport(const std::string& name)
{
    static std::mutex mutex;
    static std::unordered_set<std::string> reported;
    // The set is shared by all skeletons and lives as long as the program; the lock lets several
    // threads report.
    std::lock_guard lock(mutex);
    return reported.insert(name).second;
}

// The atlas name of a sequence's picture: the path followed by the zero-padded frame number.
std::string sequencePath(const SkeletonAttachment& a, int frame)
{
    std::string number = std::to_string(a.sequence.start + frame);
    // With path "run_", start 1 and 3 digits, frame 4 becomes "run_005". A number that is already
    // longer is not cut.
    if (int(number.size()) < a.sequence.digits)
        number.insert(0, size_t(a.sequence.digits) - number.size(), '0');
    return a.path + number;
}

// Our pictures hold premultiplied colour, so each slot blend is written for premultiplied sources.
BlendFunc blendOf(SlotBlend blend)
{
    switch (blend) {
    case SlotBlend::Additive:
        return {BlendFactor::One, BlendFactor::One};
    // The result is source * target + target * (1 - alpha), so a fully transparent pixel leaves
    // the target unchanged.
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
        // With w = 10, the page point (3, 2) inside the region lands at u = 8, v = 3.
        turn = {0, 1, -1, 0, w, 0};
        break; // u = w - qy, v = qx
    case 180:
        turn = {-1, 0, 0, -1, w, h};
        break; // u = w - qx, v = h - qy
    case 270:
        turn = {0, -1, 1, 0, 0, h};
        break; // u = qy, v = h - qx
    // Any other angle is treated as not turned.
    default:
        break;
    }
    // The right-hand factor acts first: the region's corner is moved to the origin, and only then
    // is it turned.
    return turn * AffineTransform::translation(-float(r.x), -float(r.y));
}

} // namespace

SkeletonAnimation::SkeletonAnimation() : m_clipper(std::make_unique<SkeletonClipper>()) {}

// Defined here, where SkeletonClipper is a complete type, as unique_ptr needs for deleting it.
SkeletonAnimation::~SkeletonAnimation() = default;

// Returns a node even when loading fails, so callers need no null check. Without readable skeleton
// data the node stays unbound; without a readable atlas it still animates and answers bone queries
// but draws nothing.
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

    // Stays null when the atlas is missing or unreadable, which is how draw knows that there is
    // nothing to show.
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

// Takes data that is already parsed, so several nodes can share it. The pages must be in the order
// of the atlas's own pages, because regions index into them.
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

// Needs non-null data, and m_name must be set beforehand because the state's log name and the
// reports use it.
void SkeletonAnimation::bind(std::shared_ptr<const SkeletonData> data,
                             std::shared_ptr<const SkeletonAtlas> atlas,
                             std::vector<Ptr<Texture>> pages)
{
    m_data = std::move(data);
    m_atlas = std::move(atlas);
    m_pose = std::make_unique<SkeletonPose>(m_data);
    m_state = std::make_unique<AnimationState>(m_data);
    m_state->setLogName(m_name);
    // One entry for each picture, found by attachment index plus sequence frame, so the count has
    // to cover the frames of sequences too. An entry without a texture means that nothing is
    // drawn.
    m_bindings.assign(size_t(m_data->regionAttachmentCount()), Binding{});
    m_poseDirty = true;
    const bool twoColor = std::any_of(m_data->slots().begin(), m_data->slots().end(),
                                      [](const SlotData& s) { return s.twoColor; });
    // firstReport comes last in the condition, so a name is marked as reported only when there is
    // something to log.
    if ((!m_data->warnings().empty() || twoColor) && firstReport(m_name)) {
        for (const std::string& warning : m_data->warnings())
            log("skeleton \"%s\": %s", m_name.c_str(), warning.c_str());
        if (twoColor)
            log("skeleton \"%s\": two-colour tinted slots are drawn with their light colour",
                m_name.c_str());
    }
    m_pages = std::move(pages);
    if (!m_atlas)
        return;
    bindPictures(true);
}

// Runs at binding and again from draw when a page's version has changed; the second case passes
// false so that unmatched attachments are not logged again.
void SkeletonAnimation::bindPictures(bool report)
{
    // The versions run parallel to m_pages, and draw compares them by index. A null page gets 0 as
    // a placeholder and is skipped there.
    m_pageVersions.clear();
    for (const Ptr<Texture>& page : m_pages) m_pageVersions.push_back(page ? page->version() : 0);
    const std::vector<Ptr<Texture>>& pages = m_pages;
    int unmatched = 0;
    std::string firstUnmatched;
    // Goes through every skin and not just the one in use, so that setSkin needs no new binding.
    for (const SkeletonSkin& skin : m_data->skins())
        for (const auto& slot : skin.slots)
            for (const auto& [key, attachment] : slot) {
                if (!attachment.drawn() || attachment.index < 0)
                    continue;
                // The frames of a sequence take consecutive bindings, starting at the attachment's
                // index.
                if (attachment.sequence.count > 0)
                    for (int frame = 0; frame < attachment.sequence.count; ++frame)
                        bindPicture(attachment, frame, sequencePath(attachment, frame), pages, unmatched,
                                    firstUnmatched);
                else
                    bindPicture(attachment, 0, attachment.path, pages, unmatched, firstUnmatched);
            }
    if (unmatched > 0 && report)
        log("skeleton \"%s\": %d attachment(s) have no atlas region (first: \"%s\"); they are not "
            "shown",
            m_name.c_str(), unmatched, firstUnmatched.c_str());
}

// Fills the binding of one picture, with everything that does not depend on the pose computed in
// advance. For a mesh that is a texture position per vertex, for a region a single transform from
// page pixels to the bone.
void SkeletonAnimation::bindPicture(const SkeletonAttachment& attachment, int frame, const std::string& path,
                                    const std::vector<Ptr<Texture>>& pages, int& unmatched,
                                    std::string& firstUnmatched)
{
    const SkeletonAtlas::Region* region = m_atlas->findRegion(path);
    if (!region) {
        // Only the first missing path is kept, as an example for the summary in the log.
        if (unmatched++ == 0)
            firstUnmatched = path;
        return;
    }
    // A page without a picture leaves the binding empty but is not counted as unmatched, since the
    // atlas does know the region.
    if (size_t(region->page) >= pages.size() || !pages[size_t(region->page)])
        return;
    // The original size is a divisor further down, so empty regions must stop here.
    if (region->width <= 0 || region->height <= 0 || region->originalWidth <= 0 ||
        region->originalHeight <= 0)
        return;
    Binding& b = m_bindings[size_t(attachment.index + frame)];
    b.texture = pages[size_t(region->page)];
    // A page picture of another size than the atlas declares (a page scaled down for smaller
    // screens) holds the same regions scaled.
    const SkeletonAtlas::Page& page = m_atlas->pages()[size_t(region->page)];
    // If the atlas declares a width of 1024 and the picture has 512, sx is 0.5 and a region at x =
    // 200 is read from 100. An undeclared size counts as unscaled.
    const float sx = page.width > 0 ? float(b.texture->width()) / float(page.width) : 1;
    const float sy = page.height > 0 ? float(b.texture->height()) / float(page.height) : 1;
    const AffineTransform declaredToPicture = AffineTransform::scaling(sx, sy);
    b.source = {float(region->x) * sx, float(region->y) * sy, float(region->pageWidth()) * sx,
                float(region->pageHeight()) * sy};
    // Upright pixels of the kept part -> the original picture, y up from its bottom left.
    AffineTransform toOriginal{1, 0, 0, -1, region->offsetX, region->offsetY + float(region->height)};
    if (attachment.kind == AttachmentKind::Mesh) {
        // Mesh coordinates run 0..1 over the original picture, v down from its top: through the
        // original's pixels (y up) to the page.
        const AffineTransform uvToOriginal{region->originalWidth, 0, 0, -region->originalHeight, 0,
                                           region->originalHeight};
        // Read from right to left: mesh coordinates to original pixels, back to the declared page,
        // then to the real picture. The inverse exists because the inner product consists only of
        // turns, a flip and shifts.
        const AffineTransform uvToPage =
            declaredToPicture * (toOriginal * pageToUpright(*region)).inverse() * uvToOriginal;
        b.texels.resize(attachment.uvs.size());
        // The coordinates lie in x, y pairs, hence the step of two.
        for (size_t i = 0; i + 1 < attachment.uvs.size(); i += 2) {
            Vec2 p = uvToPage.apply({attachment.uvs[i], attachment.uvs[i + 1]});
            b.texels[i] = p.x;
            b.texels[i + 1] = p.y;
        }
        return;
    }
    // The original picture fills the attachment's rectangle, centred on its origin.
    float w = attachment.width * attachment.scaleX, h = attachment.height * attachment.scaleY;
    // An attachment 200 wide with scaleX 0.5 has w = 100. For an original 50 pixels wide, x = 0
    // then maps to -50 and x = 50 to 50.
    AffineTransform toRect{w / region->originalWidth,  0, 0, h / region->originalHeight, -0.5f * w,
                           -0.5f * h};
    float radians = degreesToRadians(attachment.rotation);
    float c = std::cos(radians), s = std::sin(radians);
    AffineTransform toBone{c, s, -s, c, attachment.x, attachment.y};
    // The chain from right to left: real picture, declared page, upright part, original picture,
    // attachment rectangle, bone. Only the bone's world transform and the node's own remain to be
    // applied when drawing.
    b.pageToBone = toBone * toRect * toOriginal * pageToUpright(*region) * declaredToPicture.inverse();
}

TrackEntry* SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop)
{
    if (!m_state)
        return nullptr;
    // Marked here as well as in update, so that a bone query right after this call already sees
    // the new animation.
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
    // Stored in the node too, so getTimeScale returns the value even when there is no state to
    // pass it to.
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
    // Set only on success; after an unknown skin name the pose is still valid.
    m_poseDirty = true;
    return true;
}

void SkeletonAnimation::refreshPose()
{
    if (!m_pose || !m_poseDirty)
        return;
    // Starting from the setup pose keeps values of an earlier animation from lingering where the
    // present one sets nothing. The world transforms come last, since they have to reflect what
    // the animations wrote.
    m_pose->setToSetupPose();
    // The state needs no check of its own, as bind creates it together with the pose.
    m_state->apply(*m_pose);
    m_pose->updateWorldTransform();
    m_poseDirty = false;
}

// The node owns the returned pose, which is null when no skeleton was bound. Later changes mark it
// as dirty again, so call this anew and do not hold on to the pointer.
const SkeletonPose* SkeletonAnimation::pose()
{
    refreshPose();
    return m_pose.get();
}

// The position is in the node's own coordinates, before the node's transform is applied.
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
    // The angle of the bone's transformed x axis, in degrees from -180 to 180: an axis pointing
    // along y, with a = 0 and b = 1, gives 90.
    return std::atan2(b->world.b, b->world.a) * 180.0f / kPi;
}

void SkeletonAnimation::update(float dt)
{
    if (!m_state)
        return;
    m_state->update(dt);
    // Set without asking whether time moved, so the next draw or query recomputes the pose even at
    // a time scale of zero.
    m_poseDirty = true;
}

void SkeletonAnimation::draw(Renderer& renderer, const AffineTransform& nodeToTarget)
{
    if (!m_pose || m_opacity == 0 || !m_atlas)
        return;
    // A page moved to another picture set has another pixel size: the regions are found anew.
    for (size_t page = 0; page < m_pages.size(); ++page)
        if (m_pages[page] && m_pages[page]->version() != m_pageVersions[page]) {
            bindPictures(false);
            // One changed page is enough, because bindPictures goes through all of them and
            // records their versions again.
            break;
        }
    refreshPose();
    const auto& slots = m_pose->slots();
    SkeletonClipper& clipper = *m_clipper;
    int clipEnd = -1;
    // The values are slot indices in drawing order, from back to front; the same index is valid
    // for the data's slots.
    for (int i : m_pose->drawOrder()) {
        const SkeletonAttachment* attachment = slots[size_t(i)].attachment;
        if (attachment && attachment->kind == AttachmentKind::Clipping) {
            // One clipping polygon at a time; a second one inside the first is ignored.
            if (!clipper.active()) {
                m_world.resize(size_t(attachment->vertexCount) * 2);
                m_pose->computeWorldVertices(i, *attachment, m_world.data());
                for (size_t k = 0; k + 1 < m_world.size(); k += 2) {
                    // The polygon is taken to target coordinates because the triangles it cuts are
                    // in target coordinates as well.
                    Vec2 p = nodeToTarget.apply({m_world[k], m_world[k + 1]});
                    m_world[k] = p.x;
                    m_world[k + 1] = p.y;
                }
                clipper.begin(m_world.data(), attachment->vertexCount);
                clipEnd = attachment->endSlot;
            }
        } else if (attachment && attachment->drawn()) {
            drawAttachment(renderer, nodeToTarget, i, *attachment);
        }
        // Checked after drawing, so the end slot itself is still clipped, and for slots without an
        // attachment too, as the clip would otherwise run on.
        if (clipper.active() && i == clipEnd)
            clipper.end();
    }
    // Closes a clip whose end slot did not come up after it in the drawing order. The clipper is
    // kept between frames, so an open clip would carry into the next draw.
    clipper.end();
}

// Draws one slot's attachment, using m_world and m_target as scratch buffers that are reused from
// call to call. An unclipped region is drawn as a whole image; meshes and clipped regions go
// through triangles.
void SkeletonAnimation::drawAttachment(Renderer& renderer, const AffineTransform& nodeToTarget, int i,
                                       const SkeletonAttachment& attachment)
{
    const SkeletonPose::Slot& slot = m_pose->slots()[size_t(i)];
    int frame = 0;
    // A negative slot index means that no frame was chosen and the setup frame applies. The clamp
    // keeps the binding lookup inside the sequence: index 7 of 5 frames shows frame 4.
    if (attachment.sequence.count > 0)
        frame = std::clamp(slot.sequenceIndex >= 0 ? slot.sequenceIndex : attachment.sequence.setupIndex, 0,
                           attachment.sequence.count - 1);
    const Binding& binding = m_bindings[size_t(attachment.index + frame)];
    if (!binding.texture)
        return;
    auto channel = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    const Color4F& tint = slot.color;
    const Color4F& own = attachment.color;
    // Node opacity, slot colour and attachment colour multiply: opacity 128 with a slot alpha of
    // 0.5 gives about 0.25, or 64 as a byte. The colour channels are multiplied by this alpha too,
    // since the blends expect premultiplied colour.
    const float alpha = std::clamp(m_opacity / 255.0f * tint.a * own.a, 0.0f, 1.0f);
    const Color4B modulate{channel(m_color.r / 255.0f * tint.r * own.r * alpha),
                           channel(m_color.g / 255.0f * tint.g * own.g * alpha),
                           channel(m_color.b / 255.0f * tint.b * own.b * alpha), channel(alpha)};
    const BlendFunc blend = blendOf(m_data->slots()[size_t(i)].blend);
    // A fully transparent draw changes nothing under these blends; skipping it saves the raster.
    if (modulate == Color4B{0, 0, 0, 0} && blend.dst != BlendFactor::Zero)
        return;
    const AffineTransform& boneToNode = m_pose->bones()[size_t(m_data->slots()[size_t(i)].bone)].world;
    const Image& image = binding.texture->image();
    SkeletonClipper& clipper = *m_clipper;

    // Two triangles that share the diagonal between corners 0 and 2, with the corners listed
    // around the rectangle.
    static constexpr uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};
    const float* texels = nullptr;
    const uint16_t* indices = nullptr;
    int vertexCount = 0, indexCount = 0;
    if (attachment.kind == AttachmentKind::Region) {
        const AffineTransform pageToTarget = nodeToTarget * boneToNode * binding.pageToBone;
        // A whole rectangle needs just one transform. A clip can cut it into another shape, so it
        // then has to take the triangle path below.
        if (!clipper.active()) {
            renderer.drawImage(image, binding.source, pageToTarget, modulate, blend);
            return;
        }
        const Rect& r = binding.source;
        const float corners[8] = {r.getMinX(), r.getMinY(), r.getMaxX(), r.getMinY(),
                                  r.getMaxX(), r.getMaxY(), r.getMinX(), r.getMaxY()};
        // In this branch m_world holds page pixels, which serve as texture coordinates, and not
        // positions in the world.
        m_world.assign(corners, corners + 8);
        m_target.resize(8);
        for (int k = 0; k < 4; ++k) {
            Vec2 p = pageToTarget.apply({corners[2 * k], corners[2 * k + 1]});
            m_target[size_t(2 * k)] = p.x;
            m_target[size_t(2 * k + 1)] = p.y;
        }
        texels = m_world.data();
        indices = kQuad;
        vertexCount = 4;
        indexCount = 6;
    } else {
        vertexCount = attachment.vertexCount;
        // An unequal count would make the triangles read past the end of the texture coordinates,
        // so such a mesh is skipped.
        if (binding.texels.size() != size_t(vertexCount) * 2)
            return;
        m_world.resize(size_t(vertexCount) * 2);
        m_target.resize(size_t(vertexCount) * 2);
        m_pose->computeWorldVertices(i, attachment, m_world.data());
        // The computed vertices already include the bones, so unlike a region a mesh needs only
        // the node's transform.
        const AffineTransform& m = nodeToTarget;
        for (size_t k = 0; k < m_world.size(); k += 2) {
            const float x = m_world[k], y = m_world[k + 1];
            m_target[k] = m.a * x + m.c * y + m.tx;
            m_target[k + 1] = m.b * x + m.d * y + m.ty;
        }
        texels = binding.texels.data();
        indices = attachment.triangles.data();
        indexCount = int(attachment.triangles.size());
    }
    if (clipper.active()) {
        // The clipped mesh is left in the clipper's own arrays, with its own vertex count and
        // indices, so it is drawn before the next attachment is clipped.
        clipper.clip(m_target.data(), texels, vertexCount, indices, indexCount);
        renderer.drawTriangles(image, binding.source, clipper.positions.data(), clipper.texels.data(),
                               int(clipper.positions.size() / 2), clipper.indices.data(),
                               int(clipper.indices.size()), modulate, blend);
        return;
    }
    renderer.drawTriangles(image, binding.source, m_target.data(), texels, vertexCount, indices, indexCount,
                           modulate, blend);
}

} // namespace engine
