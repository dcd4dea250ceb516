#include "engine/transition.h"

#include "engine/director.h"
#include "engine/renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

TransitionScene::TransitionScene(float duration, Ptr<Scene> in)
    : m_in(std::move(in)), m_duration(duration)
{
}

float TransitionScene::progress() const
{
    if (m_duration <= 0)
        return 1;
    return std::clamp(m_elapsed / m_duration, 0.0f, 1.0f);
}

void TransitionScene::begin(Ptr<Scene> out)
{
    m_out = std::move(out);
    m_elapsed = 0;
    // Both scenes hang below the transition so that its own transform applies to them; they are
    // not its children, so the tree below the transition shows neither.
    if (m_out)
        m_out->m_parent = this;
    if (m_in)
        m_in->m_parent = this;
}

void TransitionScene::advance(float dt)
{
    m_elapsed += dt;
}

// A small allowance so that 60 steps of 1/60 s end a one-second transition.
bool TransitionScene::isFinished() const
{
    return m_elapsed + 1e-4f >= m_duration;
}

void TransitionScene::finish()
{
    if (m_out)
        m_out->m_parent = nullptr;
    if (m_in)
        m_in->m_parent = nullptr;
}

Ptr<Scene> TransitionScene::takeInScene()
{
    finish();
    m_out = nullptr;
    return std::move(m_in);
}

void TransitionScene::visit(Renderer& renderer, const AffineTransform& parentToTarget)
{
    if (!m_visible)
        return;
    drawScenes(renderer, parentToTarget * nodeToParentTransform());
}

Ptr<RoundFade> RoundFade::create(float duration, Ptr<Scene> scene)
{
    if (!scene)
        return nullptr;
    return Ptr<RoundFade>(new RoundFade(duration, std::move(scene)));
}

void RoundFade::drawScenes(Renderer& renderer, const AffineTransform& toTarget)
{
    if (getOutScene())
        getOutScene()->visit(renderer, toTarget);
    Scene* in = getInScene();
    if (!in)
        return;
    float p = progress();
    if (p >= 1) {
        in->visit(renderer, toTarget);
        return;
    }
    // The circle grows from the frame's centre to the farthest corner of the target.
    Vec2 centre = toTarget.apply({kDesignWidth / 2, kDesignHeight / 2});
    const float width = float(renderer.targetWidth()), height = float(renderer.targetHeight());
    float farthest = 0;
    for (Vec2 corner : {Vec2{0, 0}, Vec2{width, 0}, Vec2{0, height}, Vec2{width, height}})
        farthest = std::max(farthest, centre.distance(corner));
    if (p <= 0)
        return;
    renderer.setCircleClip(std::make_pair(centre, p * farthest));
    in->visit(renderer, toTarget);
    renderer.setCircleClip(std::nullopt);
}

} // namespace engine
