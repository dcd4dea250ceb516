// Frame animations: an `Animation` is a list of pictures shown one after another, each for the
// same time; `Animate` plays one on a sprite by changing its picture (`Sprite::setTexture`, which
// also sets the content size to the picture's).
//
// Frames are textures, optionally a rectangle of one, or picture names looked up through the
// texture cache when the frame is added. A missing picture gives a frame that shows nothing (the
// sprite's content size becomes 0 x 0 while it is shown), like a sprite made from it.
// With `restoreOriginalFrame` the sprite gets back the picture it had when the animation started
// once the animation ends or is stopped; otherwise it keeps the last frame shown.
//
//     auto flame = Animation::create();
//     for (int i = 1; i <= 12; ++i) flame->addSpriteFrameWithFile("fb_candelburn" +
//     std::to_string(i) + ".png"); flame->setDelayPerUnit(0.2f);
//     candle->runAction(RepeatForever::create(Animate::create(flame)));
#pragma once

#include "engine/action.h"
#include "engine/geometry.h"
#include "engine/texture.h"

#include <string>
#include <vector>

namespace engine {

class Sprite;

struct AnimationFrame {
    Ptr<Texture> texture; // nullptr: the frame shows nothing
    Rect rect;            // picture pixels from the top left; used when hasRect
    bool hasRect = false;
};

class Animation : public Ref {
public:
    static Ptr<Animation> create();
    static Ptr<Animation> create(std::vector<Ptr<Texture>> frames, float delayPerUnit,
                                 unsigned loops = 1);
    static Ptr<Animation> createWithPictures(const std::vector<std::string>& pictureNames,
                                             float delayPerUnit, unsigned loops = 1);

    void addSpriteFrame(Ptr<Texture> texture);
    void addSpriteFrame(Ptr<Texture> texture, const Rect& rect);
    // A picture by file name, through the texture cache.
    void addSpriteFrameWithFile(const std::string& pictureName);
    void addSpriteFrameWithFileName(const std::string& pictureName)
    {
        addSpriteFrameWithFile(pictureName);
    }

    // Seconds each frame is shown (negative counts as 0).
    void setDelayPerUnit(float seconds);
    float getDelayPerUnit() const { return m_delayPerUnit; }
    // How many times the frames play in one run of Animate (at least once is usual; 0 plays none).
    void setLoops(unsigned loops) { m_loops = loops; }
    unsigned getLoops() const { return m_loops; }
    void setRestoreOriginalFrame(bool restore) { m_restoreOriginalFrame = restore; }
    bool getRestoreOriginalFrame() const { return m_restoreOriginalFrame; }
    // Frames x delay x loops, in seconds.
    float getDuration() const;
    const std::vector<AnimationFrame>& getFrames() const { return m_frames; }

    Ptr<Animation> clone() const;

private:
    Animation() = default;
    std::vector<AnimationFrame> m_frames;
    float m_delayPerUnit = 0;
    unsigned m_loops = 1;
    bool m_restoreOriginalFrame = false;
};

// Plays an animation on the sprite it runs on; on any other node it only takes its time.
class Animate : public ActionInterval {
public:
    static Ptr<Animate> create(Ptr<Animation> animation);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    Ptr<Action> clone() const override;
    // The frames in reverse order.
    Ptr<FiniteTimeAction> reverse() const override;
    Animation* getAnimation() const { return m_animation.get(); }

protected:
    explicit Animate(Ptr<Animation> animation);
    void showFrame(size_t index);

    Ptr<Animation> m_animation;
    Sprite* m_sprite = nullptr;
    size_t m_shownFrame = 0;
    bool m_anyFrameShown = false;
    unsigned m_shownLoop = 0;
    Ptr<Texture> m_originalTexture;
    Rect m_originalRect;
};

} // namespace engine
