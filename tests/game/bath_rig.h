// A flower bath of its own for unit tests and benchmarks: an engine context over the build's
// generated resources, the level as the running scene, and touches given in screen points.
//
//     BathRig rig(scenario::resourceFolder());
//     rig.turnPages(2);          // page 3
//     rig.paintFoam(1500);       // three bottles rubbed over the hair
//     rig.rinse();               // the shower over every drop
#pragma once

#include "app/globals.h"
#include "levels/bath/bath_layout.h"
#include "levels/bath/flower_bath.h"

#include "engine/context.h"
#include "engine/director.h"
#include "engine/scene.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

class BathRig {
public:
    explicit BathRig(const std::string& resources)
    {
        m_data = std::filesystem::temp_directory_path() /
                 ("moonpetal-bath-rig-" + std::to_string(::getpid()) + "-" + std::to_string(++counter()));
        engine::ContextSettings settings;
        settings.resourcePaths.push_back(resources);
        settings.writablePath = m_data.string();
        m_context = std::make_unique<engine::Context>(std::move(settings));
        resetGlobalsToInitial();
        My_ScreenSize = engine::Size{768, 1024};
        isIphone5 = true;
        I5_Height = 44;
        Which_Level = 1;
        scene = Flower_Bath::scene();
        bath = dynamic_cast<Flower_Bath*>(scene->getChildren().front().get());
        director().runWithScene(scene);
        frames(200);  // touch comes on after 3.08 s
    }
    ~BathRig()
    {
        bath = nullptr;
        scene = nullptr;
        m_context.reset();
        resetGlobalsToInitial();
        std::error_code ec;
        std::filesystem::remove_all(m_data, ec);
    }

    engine::Director& director() { return m_context->director(); }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) director().runFrame(engine::kFixedFrameStep);
    }

    // Screen point of a layer point of the bath, and the screen centre of a node.
    engine::Vec2 screenOf(engine::Vec2 layerPoint) const { return bath->convertToWorldSpace(layerPoint); }
    static engine::Vec2 centreOf(const engine::Node* node)
    {
        const engine::Rect box = node->boundingBox();
        return node->getParent()->convertToWorldSpace(box.center());
    }

    void down(engine::Vec2 screen) { director().touchBegan(1, pixels(screen)), frames(1); }
    void move(engine::Vec2 screen) { director().touchMoved(1, pixels(screen)), frames(1); }
    void up(engine::Vec2 screen) { director().touchEnded(1, pixels(screen)), frames(1); }

    void turnPages(int count)
    {
        for (int i = 0; i < count; ++i) {
            const engine::Vec2 arrow = centreOf(bath->getNextArrow());
            down(arrow);
            up(arrow);
            frames(70);
        }
    }

    // Rubs the three bottles in turn over the anchors until `blobs` foam blobs are on screen.
    void paintFoam(int blobs)
    {
        for (int bottle = 8; bottle <= 10 && bath->foamBlobsOnScreen() < blobs; ++bottle) {
            const engine::Vec2 at = centreOf(bath->getTool(bottle));
            down(at);
            const int target = std::min(blobs, bath->foamBlobsOnScreen() + bath::kFoamLayerCapacity);
            for (size_t k = 0; bath->foamBlobsOnScreen() < target; k = (k + 1) % bath::kFoamAnchors.size()) {
                const engine::Vec2 anchor = bath::kFoamAnchors[k];
                if (anchor.x > bath::kFoamMinX && anchor.x < bath::kFoamMaxX) move(screenOf(anchor));
            }
            up(screenOf({400, 500}));
            frames(70);  // the bottle's jelly ends before the next one is picked up
        }
    }

    // Takes the shower from its pick-up zone over every drop of the hair.
    void rinse()
    {
        down(centreOf(bath->getTool(11)));
        for (engine::Vec2 drop : bath::kDropHomes) move(screenOf({drop.x + 80, drop.y - 30}));
        up(screenOf({400, 500}));
        frames(2);
    }

    engine::Ptr<engine::Scene> scene;
    Flower_Bath* bath = nullptr;

private:
    static int& counter()
    {
        static int runs = 0;
        return runs;
    }
    static engine::Vec2 pixels(engine::Vec2 screen) { return {screen.x, engine::kDesignHeight - screen.y}; }

    std::filesystem::path m_data;
    std::unique_ptr<engine::Context> m_context;
};
