// A fresh director for each test, plus the small probe classes the scene and input tests share.
#pragma once

#include "engine/action.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/layer.h"
#include "engine/texture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace scene_test {

// The files and the texture cache a context would install, for a test of nodes that load pictures
// by name without a whole engine context.
struct PictureServices {
    PictureServices()
    {
        engine::FileUtils::setCurrent(&files);
        engine::TextureCache::setCurrent(&textures);
    }
    ~PictureServices()
    {
        engine::TextureCache::setCurrent(nullptr);
        engine::FileUtils::setCurrent(nullptr);
    }
    engine::FileUtils files;
    engine::TextureCache textures;
};

class DirectorTest : public ::testing::Test {
protected:
    DirectorTest() { engine::Director::setCurrent(&director); }
    ~DirectorTest() override
    {
        director.end();
        engine::Director::setCurrent(nullptr);
    }

    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            director.runFrame();
    }
    // Shows a fresh scene holding `layer` and returns the scene.
    engine::Ptr<engine::Scene> show(engine::Ptr<engine::Node> layer)
    {
        engine::Ptr<engine::Scene> scene = engine::Scene::create();
        scene->addChild(std::move(layer));
        director.runWithScene(scene);
        return scene;
    }

    engine::Director director;
    // What probe screens report; outlives the scenes, which the destructor ends first.
    std::vector<std::string> lifeLog;
};

// An action of a given length that counts its calls; `stop()` is what the tests watch.
class ProbeAction : public engine::Action {
public:
    explicit ProbeAction(float seconds) : m_seconds(seconds) {}

    void startWithTarget(engine::Node* target) override
    {
        Action::startWithTarget(target);
        ++starts;
        startFrame = engine::Director::current().getFrameCount();
    }
    void step(float dt) override
    {
        m_elapsed += dt;
        ++steps;
    }
    bool isDone() const override { return m_elapsed + 1e-4 >= m_seconds; }
    void stop() override
    {
        ++stops;
        Action::stop();
    }
    engine::Ptr<engine::Action> clone() const override
    {
        return engine::makeRef<ProbeAction>(m_seconds);
    }

    int starts = 0, steps = 0, stops = 0;
    uint64_t startFrame = 0;

private:
    float m_seconds;
    double m_elapsed = 0;
};

// A screen layer that records what reaches it, as "began 1", "moved 1", "ended 1", "back".
class RecordingLayer : public engine::Layer {
public:
    void ccTouchesBegan(const std::vector<engine::Touch*>& touches) override
    {
        record("began", touches);
    }
    void ccTouchesMoved(const std::vector<engine::Touch*>& touches) override
    {
        record("moved", touches);
    }
    void ccTouchesEnded(const std::vector<engine::Touch*>& touches) override
    {
        record("ended", touches);
    }
    void keyBackClicked() override { events.push_back(label + "back"); }

    std::vector<std::string> events;
    std::vector<engine::Vec2> locations;
    std::string label;

private:
    void record(const char* what, const std::vector<engine::Touch*>& touches)
    {
        for (engine::Touch* touch : touches) {
            events.push_back(label + what + " " + std::to_string(touch->getID()));
            locations.push_back(touch->getLocation());
        }
    }
};

} // namespace scene_test
