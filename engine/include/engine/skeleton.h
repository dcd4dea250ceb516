// Skeletal animation in the scene graph: a node that loads a skeleton JSON file with its atlas,
// plays animations on tracks and draws its region attachments as textured quads and its meshes as
// textured triangles, clipped by the clipping attachments shown, in the pose's draw order.
//
//     auto girl = SkeletonAnimation::create("girl.json", "girl.atlas", 0.5f);
//     girl->setTimeScale(0.8f);
//     girl->setAnimation(0, "Idle", true);
//     girl->addAnimation(1, "Happy", false);   // after what track 1 plays now
//     layer->addChild(girl);
//
// The skeleton's origin sits at the node's position; the node's scale, rotation and flips apply
// to the whole skeleton (a negative x scale mirrors it). The node schedules its own per-frame
// update, so it animates while it is part of the running scene, like actions do. Node opacity and
// colour tint every attachment. The pose is computed when it is drawn or asked for. Two-colour
// tinted slots are drawn with their light colour (one log line per file).
//
// A missing or malformed skeleton gives an empty node (one log line): it draws nothing and
// ignores animation calls. A missing or malformed atlas leaves a skeleton that plays but draws
// nothing; a missing page picture or atlas region leaves out only the regions concerned. Pages
// marked `pma` hold premultiplied colour in the file and are not premultiplied a second time.
// Page pictures are looked up in the atlas's folder first, then on the search path. See
// animation_state.h for how tracks, queueing, delays and time scale behave.
#pragma once

#include "engine/animation_state.h"
#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/skeleton_atlas.h"
#include "engine/skeleton_data.h"
#include "engine/skeleton_pose.h"
#include "engine/texture.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class SkeletonAnimation : public Node {
public:
    // Reads the skeleton and atlas files by resource name; `scale` multiplies the skeleton's
    // lengths.
    static Ptr<SkeletonAnimation> create(const std::string& jsonFile, const std::string& atlasFile,
                                         float scale = 1);
    static Ptr<SkeletonAnimation> createWithFile(const std::string& jsonFile,
                                                 const std::string& atlasFile, float scale = 1)
    {
        return create(jsonFile, atlasFile, scale);
    }
    static Ptr<SkeletonAnimation> createWithJsonFile(const std::string& jsonFile,
                                                     const std::string& atlasFile, float scale = 1)
    {
        return create(jsonFile, atlasFile, scale);
    }
    // Shows already parsed data; `pages` are the atlas pages' textures in page order (missing
    // entries or nullptr leave those pages' regions out). `name` labels log lines.
    static Ptr<SkeletonAnimation> createWithData(std::shared_ptr<const SkeletonData> data,
                                                 std::shared_ptr<const SkeletonAtlas> atlas,
                                                 std::vector<Ptr<Texture>> pages,
                                                 std::string name = {});

    // False for an empty node (its files were missing or malformed).
    bool isLoaded() const { return m_data != nullptr; }
    const SkeletonData* data() const { return m_data.get(); }

    // Tracks (animation_state.h). Returned entries stay valid until replaced or cleared.
    TrackEntry* setAnimation(int track, const std::string& name, bool loop);
    TrackEntry* addAnimation(int track, const std::string& name, bool loop, float delay = 0);
    TrackEntry* getCurrent(int track = 0) const;
    void clearTrack(int track = 0);
    void clearTracks();
    // Playback speed of every track (1 = as authored).
    void setTimeScale(float scale);
    float getTimeScale() const;
    AnimationState* getState() { return m_state.get(); }

    // Chooses the skin looked in first (then "default"); false for an unknown name.
    bool setSkin(const std::string& name);

    // The pose as it will be drawn (computed now if needed), or nullptr for an empty node.
    const SkeletonPose* pose();
    // A bone's origin in the node's space, or nullopt for an unknown bone.
    std::optional<Vec2> bonePosition(const std::string& bone);
    // A bone's x axis direction in the node's space, degrees counter-clockwise (nullopt: unknown).
    std::optional<float> boneRotation(const std::string& bone);

    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& nodeToTarget) override;
    // The skeleton file name, so the runner can find the node.
    std::string pictureName() const override { return m_name; }

    ~SkeletonAnimation() override;

protected:
    SkeletonAnimation();

private:
    // What one picture of an attachment draws: a rectangle of a page, the map from page pixels to
    // the attachment's bone space (regions) and the page pixel of every vertex (meshes).
    struct Binding {
        Ptr<Texture> texture;
        Rect source;
        AffineTransform pageToBone;
        std::vector<float> texels;
    };

    void bindPicture(const SkeletonAttachment& attachment, int frame, const std::string& path,
                     const std::vector<Ptr<Texture>>& pages, int& unmatched,
                     std::string& firstUnmatched);
    void drawAttachment(Renderer& renderer, const AffineTransform& nodeToTarget, int slot,
                        const SkeletonAttachment& attachment);

    void bind(std::shared_ptr<const SkeletonData> data, std::shared_ptr<const SkeletonAtlas> atlas,
              std::vector<Ptr<Texture>> pages);
    // Binds every attachment's pictures to the pages as they are now; `report` logs those with no
    // region.
    void bindPictures(bool report);
    void refreshPose();

    std::string m_name;
    std::shared_ptr<const SkeletonData> m_data;
    std::shared_ptr<const SkeletonAtlas> m_atlas;
    std::unique_ptr<SkeletonPose> m_pose;
    std::unique_ptr<AnimationState> m_state;
    std::vector<Binding> m_bindings; // by SkeletonAttachment::index (+ sequence frame)
    std::vector<Ptr<Texture>> m_pages;
    std::vector<uint32_t> m_pageVersions; // each page's version when the bindings were made
    // Scratch of the draw: vertices in skeleton space and in target pixels, and the clipper.
    std::vector<float> m_world, m_target;
    std::unique_ptr<class SkeletonClipper> m_clipper;
    float m_timeScale = 1;
    bool m_poseDirty = true;
};

} // namespace engine
