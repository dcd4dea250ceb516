// Three custom interval actions, so that a sound, a change of picture or a change of drawing order
// can stand as one step inside an engine sequence:
//
//     node->runAction(Sequence::create(DelayTime::create(0.5f),
//                                      SoundAction::create("story 1.mp3", 20),
//                                      ZorderChange::create(5), nullptr));
//
// `SoundAction` plays its sound once when the sequence reaches it and stops that sound when the
// action ends, finished or stopped early (its node's actions stopped, or its node removed), so a
// voice line never outlasts its step. `ImageChange` changes the sprite's picture when its duration
// has passed, through a separate action on the sprite that goes on even if the sequence is stopped.
// `ZorderChange` sets the node's z-order when reached and takes no time.
//
// Each is made by a static `create` that runs `init`; the sequence it is put into owns it.
#pragma once

#include "engine/action.h"

#include <string>

class SoundAction : public engine::ActionInterval {
public:
    // The sound effect `fileName`, played once; the step lasts `duration` seconds.
    static engine::Ptr<SoundAction> create(const std::string& fileName, float duration);

    void startWithTarget(engine::Node* target) override;
    void stop() override;
    engine::Ptr<engine::FiniteTimeAction> reverse() const override;
    virtual const std::string& getFileName() const { return m_fileName; }
    // The audio engine's id of the sound started, 0 until started.
    virtual unsigned getID() const { return m_id; }
    virtual bool init(const std::string& fileName, float duration);
    engine::Ptr<engine::Action> clone() const override;

protected:
    SoundAction() = default;

private:
    std::string m_fileName;
    unsigned m_id = 0;
};

class ImageChange : public engine::ActionInterval {
public:
    // The target sprite shows the picture `fileName` from `duration` seconds after the step starts.
    static engine::Ptr<ImageChange> create(const std::string& fileName, float duration);
    // The same with no wait.
    static engine::Ptr<ImageChange> create(const std::string& fileName);

    void startWithTarget(engine::Node* target) override;
    void stop() override;
    virtual const std::string& getFileName() const { return m_fileName; }
    virtual bool init(const std::string& fileName, float duration);
    virtual bool init(const std::string& fileName);
    engine::Ptr<engine::Action> clone() const override;

    // Seconds the one-frame animation shows its frame.
    static constexpr float kFrameDelay = 0.1f;

protected:
    ImageChange() = default;

private:
    std::string m_fileName;
};

class ZorderChange : public engine::ActionInterval {
public:
    // Sets the target's z-order to `zOrder` when reached; takes no time.
    static engine::Ptr<ZorderChange> create(unsigned zOrder);

    void startWithTarget(engine::Node* target) override;
    // The stored z-order (the name is the one the game's code uses).
    virtual unsigned getFileName() const { return m_zOrder; }
    virtual bool init(unsigned zOrder);
    engine::Ptr<engine::Action> clone() const override;

protected:
    ZorderChange() = default;

private:
    unsigned m_zOrder = 0;
};
