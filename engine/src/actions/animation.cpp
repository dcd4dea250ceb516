/*
 * Plays a list of textures on a sprite, frame by frame. `Animation` holds the frames, the delay
 * and the loop count, and `Animate` is the action that turns progress into a frame index and
 * changes the sprite only when that frame or the loop changes. `Animate` takes its duration from
 * the animation when it is constructed but reads the frames and loops at each update, so the
 * animation should be set up fully beforehand. A start looks up the sprite and saves its picture,
 * and `stop` can put that picture back.
 */
#include "engine/animation.h"

#include "engine/sprite.h"

#include <algorithm>
#include <cmath>

namespace engine {

// --- Animation ---------------------------------------------------------------------------------

Ptr<Animation> Animation::create()
{
    return Ptr<Animation>(new Animation());
}

Ptr<Animation> Animation::create(std::vector<Ptr<Texture>> frames, float delayPerUnit,
                                 unsigned loops)
{
    Ptr<Animation> animation = create();
    // The vector was passed by value, so its textures can be moved out without affecting the
    // caller's list.
    for (auto& frame : frames)
        animation->addSpriteFrame(std::move(frame));
    animation->setDelayPerUnit(delayPerUnit);
    animation->setLoops(loops);
    return animation;
}

Ptr<Animation> Animation::createWithPictures(const std::vector<std::string>& pictureNames,
                                             float delayPerUnit, unsigned loops)
{
    Ptr<Animation> animation = create();
    for (const auto& name : pictureNames)
        animation->addSpriteFrameWithFile(name);
    animation->setDelayPerUnit(delayPerUnit);
    animation->setLoops(loops);
    return animation;
}

void Animation::addSpriteFrame(Ptr<Texture> texture)
{
    // The false flag marks the rectangle as unset, so `showFrame` ignores it; an empty `Rect`
    // alone could not be told from one that was given.
    m_frames.push_back(AnimationFrame{std::move(texture), Rect{}, false});
}

void Animation::addSpriteFrame(Ptr<Texture> texture, const Rect& rect)
{
    m_frames.push_back(AnimationFrame{std::move(texture), rect, true});
}

void Animation::addSpriteFrameWithFile(const std::string& pictureName)
{
    // A missing picture is logged by the cache and kept as an empty frame, so the timing of the
    // animation is the same with or without it.
    addSpriteFrame(TextureCache::current().addImage(pictureName));
}

void Animation::setDelayPerUnit(float seconds)
{
    // Negative, NaN and infinite delays become 0, which keeps the duration finite and not
    // negative.
    m_delayPerUnit = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f;
}

float Animation::getDuration() const
{
    // Four frames at 0.1 seconds with 2 loops last 0.8 seconds; no frames or 0 loops give 0.
    return static_cast<float>(static_cast<double>(m_delayPerUnit) * m_frames.size() * m_loops);
}

Ptr<Animation> Animation::clone() const
{
    Ptr<Animation> copy = create();
    // The copy gets its own frame list, but the entries refer to the same textures.
    copy->m_frames = m_frames;
    copy->m_delayPerUnit = m_delayPerUnit;
    copy->m_loops = m_loops;
    copy->m_restoreOriginalFrame = m_restoreOriginalFrame;
    return copy;
}

// --- Animate -----------------------------------------------------------------------------------

Animate::Animate(Ptr<Animation> animation)
    : ActionInterval(animation ? animation->getDuration() : 0.0f),
      m_animation(animation ? std::move(animation) : Animation::create())
{
}

// A null animation is accepted: the constructor puts an empty one in its place, so the other
// methods use `m_animation` without a check.
Ptr<Animate> Animate::create(Ptr<Animation> animation)
{
    return Ptr<Animate>(new Animate(std::move(animation)));
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Null for a target that is not a `Sprite`; the updates then do nothing.
    m_sprite = dynamic_cast<Sprite*>(target);
    // Makes the first update show its frame even when that is frame 0 of loop 0, which equals the
    // reset values below.
    m_anyFrameShown = false;
    m_shownFrame = 0;
    m_shownLoop = 0;
    // The reference keeps the original texture alive while the sprite shows the frames.
    m_originalTexture = m_sprite ? Ptr<Texture>(m_sprite->getTexture()) : nullptr;
    m_originalRect = m_sprite ? m_sprite->getTextureRect() : Rect{};
}

void Animate::update(float t)
{
    const auto& frames = m_animation->getFrames();
    unsigned loops = m_animation->getLoops();
    if (!m_sprite || frames.empty() || loops == 0)
        return;
    // Frame k of the whole run is shown from k x delay on; the small bias keeps a frame boundary
    // reached by a sum of frame steps from rounding down to the frame before.
    double units = static_cast<double>(frames.size()) * loops;
    // The clamp holds the first or last frame when a curve overshoots. With 4 frames and 2 loops
    // there are 8 units, so t = 0.625 gives 5.0001, which is unit 5: frame 1 of the second loop.
    double position = std::clamp(static_cast<double>(t), 0.0, 1.0) * units + 1e-4;
    // At t = 1 the floor is 8, one past the last unit; without the cap the run would end on frame
    // 0 instead of the last frame.
    auto unit = static_cast<uint64_t>(std::min(std::floor(position), units - 1));
    size_t index = static_cast<size_t>(unit % frames.size());
    auto loop = static_cast<unsigned>(unit / frames.size());
    // The loop counts too, so a one-frame animation sets its texture again at each new loop.
    if (m_anyFrameShown && index == m_shownFrame && loop == m_shownLoop)
        return;
    m_shownLoop = loop;
    showFrame(index);
}

void Animate::showFrame(size_t index)
{
    const AnimationFrame& frame = m_animation->getFrames()[index];
    m_sprite->setTexture(frame.texture);
    // The rectangle refers to the texture just set, so it comes second, and an empty frame has
    // nothing to cut from.
    if (frame.texture && frame.hasRect)
        m_sprite->setTextureRect(frame.rect);
    m_shownFrame = index;
    m_anyFrameShown = true;
}

void Animate::stop()
{
    // If no update showed a frame, the sprite was not changed here and is left alone.
    if (m_sprite && m_anyFrameShown && m_animation->getRestoreOriginalFrame()) {
        m_sprite->setTexture(m_originalTexture);
        if (m_originalTexture)
            m_sprite->setTextureRect(m_originalRect);
    }
    // Forgetting the sprite makes later updates and a second stop leave it untouched.
    m_sprite = nullptr;
    m_originalTexture = nullptr;
    ActionInterval::stop();
}

Ptr<Action> Animate::clone() const
{
    // Copies the animation as well, so later changes to one do not reach the other.
    return create(m_animation->clone());
}

Ptr<FiniteTimeAction> Animate::reverse() const
{
    // Works on a copy, because the loop below moves the textures out of its entries.
    std::vector<AnimationFrame> frames = m_animation->getFrames();
    std::reverse(frames.begin(), frames.end());
    Ptr<Animation> reversed = Animation::create();
    for (auto& frame : frames) {
        if (frame.hasRect)
            reversed->addSpriteFrame(std::move(frame.texture), frame.rect);
        else
            reversed->addSpriteFrame(std::move(frame.texture));
    }
    reversed->setDelayPerUnit(m_animation->getDelayPerUnit());
    reversed->setLoops(m_animation->getLoops());
    reversed->setRestoreOriginalFrame(m_animation->getRestoreOriginalFrame());
    return create(reversed);
}

} // namespace engine
