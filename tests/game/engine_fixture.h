// A fresh engine for game unit tests: an engine context with a temporary resource folder and
// writable folder, a running scene to put nodes in, the fixed frame step, and every trace event
// kept for inspection. The globals of the game are reset and the design frame fixed as launch
// would, so the layout factors are 1 unless a test changes `My_ScreenSize`.
#pragma once

#include "app/globals.h"

#include "engine/audio.h"
#include "engine/context.h"
#include "engine/director.h"
#include "engine/image.h"
#include "engine/scene.h"
#include "engine/trace.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace game_test {

class RecordingSink : public engine::TraceSink {
public:
    void event(std::string_view ev, const nlohmann::json& fields) override
    {
        nlohmann::json e = fields;
        e["ev"] = std::string(ev);
        e["f"] = engine::Director::hasCurrent() ? engine::Director::current().getFrameCount() : 0;
        events.push_back(std::move(e));
    }
    // The events of one kind whose fields include every field of `subset`.
    std::vector<nlohmann::json> where(std::string_view ev, const nlohmann::json& subset = nlohmann::json::object()) const
    {
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& e : events) {
            if (e["ev"] != ev) continue;
            bool match = true;
            for (auto it = subset.begin(); it != subset.end(); ++it) match = match && e.contains(it.key()) && e[it.key()] == it.value();
            if (match) found.push_back(e);
        }
        return found;
    }
    std::vector<nlohmann::json> events;
};

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::mt19937_64 rng(std::random_device{}());
        m_root = std::filesystem::temp_directory_path() / ("moonpetal-game-" + std::to_string(rng()));
        std::filesystem::create_directories(m_root / "res");
        engine::ContextSettings settings;
        settings.resourcePaths.push_back((m_root / "res").string());
        settings.writablePath = (m_root / "data").string();
        m_context = std::make_unique<engine::Context>(std::move(settings));
        engine::setTraceSink(&sink);
        resetGlobalsToInitial();
        My_ScreenSize = engine::Size{768, 1024};
        scene = engine::Scene::create();
        director().runWithScene(scene);
    }

    void TearDown() override
    {
        scene = nullptr;
        m_context.reset();
        engine::setTraceSink(nullptr);
        resetGlobalsToInitial();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    engine::Director& director() { return engine::Director::current(); }

    // Runs round(seconds x 60) frames.
    void run(double seconds)
    {
        const long frames = std::lround(seconds * 60);
        for (long i = 0; i < frames; ++i) director().runFrame(engine::kFixedFrameStep);
    }

    // Writes a small opaque picture of that size into the resource folder.
    void writePicture(const std::string& name, int width, int height)
    {
        engine::Image image(width, height);
        image.fill(200, 100, 50, 255);
        ASSERT_TRUE(image.saveToFile((m_root / "res" / name).string()));
    }

    RecordingSink sink;
    engine::Ptr<engine::Scene> scene;

private:
    std::filesystem::path m_root;
    std::unique_ptr<engine::Context> m_context;
};

// Two frames of slack, as the engine's timing allows.
constexpr double kSlack = 2.0 / 60.0;

}  // namespace game_test
