// One level of the game in process, for unit tests and benchmarks: an engine context of its own
// over the build's generated resources and a fresh writable folder, the globals at their first
// values on a 768 x 1024 screen, and touches given in screen points.
//
//     LevelRig rig(MOONPETAL_RESOURCES);
//     Spa_View* spa = rig.enter<Spa_View>(2);
//     rig.frames(60);
//     rig.down(spot), rig.up(spot);
#pragma once

#include "app/globals.h"

#include "engine/context.h"
#include "engine/director.h"
#include "engine/scene.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

class LevelRig {
public:
    explicit LevelRig(const std::string& resources)
    {
        // A folder per rig, so rigs of one process and of parallel processes never share saves.
        m_data = std::filesystem::temp_directory_path() /
                 ("moonpetal-level-rig-" + std::to_string(::getpid()) + "-" + std::to_string(++counter()));
        engine::ContextSettings settings;
        settings.resourcePaths.push_back(resources);
        settings.writablePath = m_data.string();
        m_context = std::make_unique<engine::Context>(std::move(settings));
        resetGlobalsToInitial();
        My_ScreenSize = engine::Size{768, 1024};
        isIphone5 = true;
        I5_Height = 44;
    }
    ~LevelRig()
    {
        scene = nullptr;
        m_context.reset();
        resetGlobalsToInitial();
        std::error_code ec;
        std::filesystem::remove_all(m_data, ec);
    }
    LevelRig(const LevelRig&) = delete;
    LevelRig& operator=(const LevelRig&) = delete;

    // Builds the level's scene as the router does and makes it the running scene.
    template <class Level>
    Level* enter(int whichLevel)
    {
        Which_Level = whichLevel;
        scene = Level::scene();
        auto* level = dynamic_cast<Level*>(scene->getChildren().front().get());
        director().runWithScene(scene);
        return level;
    }

    engine::Director& director() { return m_context->director(); }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) director().runFrame(engine::kFixedFrameStep);
    }

    // Touches in screen points (the surface is the design frame's size), each followed by a frame.
    void down(engine::Vec2 screen) { director().touchBegan(1, pixels(screen)), frames(1); }
    void move(engine::Vec2 screen) { director().touchMoved(1, pixels(screen)), frames(1); }
    void up(engine::Vec2 screen) { director().touchEnded(1, pixels(screen)), frames(1); }

    static engine::Vec2 pixels(engine::Vec2 screen) { return {screen.x, engine::kDesignHeight - screen.y}; }

    engine::Ptr<engine::Scene> scene;

private:
    static int& counter()
    {
        static int runs = 0;
        return runs;
    }

    std::filesystem::path m_data;
    std::unique_ptr<engine::Context> m_context;
};
