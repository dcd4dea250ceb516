/*
 * Implements three sequence steps that do their work in `startWithTarget`, after the base class
 * has recorded the target. The sound step holds on to the id of what it started and ends it in
 * `stop`; the picture step hands its change to a second action on the target; the z-order step
 * acts at once with duration 0. Clones are rebuilt through `create` from the stored settings, so
 * they carry nothing over from a run in progress.
 */
#include "effects/custom_actions.h"

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/node.h"

#include <climits>

using namespace engine;

// ---- SoundAction ----

Ptr<SoundAction> SoundAction::create(const std::string& fileName, float duration)
{
    Ptr<SoundAction> action(new SoundAction());
    if (!action->init(fileName, duration)) return nullptr;
    return action;
}

bool SoundAction::init(const std::string& fileName, float duration)
{
    if (!initWithDuration(duration)) return false;
    m_fileName = fileName;
    return true;
}

void SoundAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The id is kept so that `stop` ends this one sound and leaves other effects playing.
    m_id = AudioEngine::current().playEffect(m_fileName, false);
}

void SoundAction::stop()
{
    ActionInterval::stop();
    // Ended or cut short: the sound goes with the step.
    if (m_id == 0) return;
    AudioEngine::current().stopEffect(m_id);
}

// A sound is not played backwards: the reverse is the same sound with the same length.
Ptr<FiniteTimeAction> SoundAction::reverse() const { return create(m_fileName, getDuration()); }

// The new action starts with id 0, so stopping the copy cannot silence the sound of the original.
Ptr<Action> SoundAction::clone() const { return create(m_fileName, getDuration()); }

// ---- ImageChange ----

Ptr<ImageChange> ImageChange::create(const std::string& fileName, float duration)
{
    Ptr<ImageChange> action(new ImageChange());
    if (!action->init(fileName, duration)) return nullptr;
    return action;
}

Ptr<ImageChange> ImageChange::create(const std::string& fileName)
{
    Ptr<ImageChange> action(new ImageChange());
    if (!action->init(fileName)) return nullptr;
    return action;
}

bool ImageChange::init(const std::string& fileName, float duration)
{
    if (!initWithDuration(duration)) return false;
    m_fileName = fileName;
    return true;
}

bool ImageChange::init(const std::string& fileName) { return init(fileName, 0); }

void ImageChange::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target) return;
    // A separate action of the sprite's own, so the picture still changes when the sequence
    // holding this step is stopped meanwhile.
    Ptr<Animation> picture = Animation::create();
    picture->addSpriteFrameWithFile(m_fileName);
    picture->setDelayPerUnit(kFrameDelay);
    // With restoring on, `Animate` would put the old picture back when its single frame ends, 0.1
    // s after the change.
    picture->setRestoreOriginalFrame(false);
    // The wait is repeated here because this sequence runs beside the step, not after it: with a
    // duration of 2 the picture changes 2 s after the start, just as the step itself ends.
    target->runAction(Sequence::create(DelayTime::create(getDuration()), Animate::create(picture)));
}

void ImageChange::stop() { ActionInterval::stop(); }

Ptr<Action> ImageChange::clone() const { return create(m_fileName, getDuration()); }

// ---- ZorderChange ----

Ptr<ZorderChange> ZorderChange::create(unsigned zOrder)
{
    Ptr<ZorderChange> action(new ZorderChange());
    if (!action->init(zOrder)) return nullptr;
    return action;
}

bool ZorderChange::init(unsigned zOrder)
{
    if (!initWithDuration(0)) return false;
    m_zOrder = zOrder;
    return true;
}

// A stored 3000000000 is applied as 2147483647; a plain cast would usually give -1294967296 and
// draw the node beneath its siblings.
void ZorderChange::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Node z-orders are signed: a huge unsigned value goes to the top rather than wrapping below.
    if (target) target->setZOrder(m_zOrder > unsigned(INT_MAX) ? INT_MAX : int(m_zOrder));
}

Ptr<Action> ZorderChange::clone() const { return create(m_zOrder); }
