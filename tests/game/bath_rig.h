// A flower bath of its own for unit tests and benchmarks: the level as the running scene of a
// level rig, and the gestures the bath's checks need, in screen points.
//
//     BathRig rig(scenario::resourceFolder());
//     rig.turnPages(2);          // page 3
//     rig.paintFoam(1500);       // three bottles rubbed over the hair
//     rig.rinse();               // the shower over every drop
#pragma once

#include "level_rig.h"

#include "levels/bath/bath_layout.h"
#include "levels/bath/flower_bath.h"

#include <algorithm>
#include <string>

class BathRig : public LevelRig {
public:
    // `contentScale` above 1 draws with the pictures of the 2x set, as a dense screen does.
    explicit BathRig(const std::string& resources, float contentScale = 1) : LevelRig(resources)
    {
        director().setContentScale(contentScale);
        bath = enter<Flower_Bath>(1);
        frames(200);  // touch comes on after 3.08 s
    }
    ~BathRig() { bath = nullptr; }

    // Screen point of a layer point of the bath, and the screen centre of a node.
    engine::Vec2 screenOf(engine::Vec2 layerPoint) const { return bath->convertToWorldSpace(layerPoint); }
    static engine::Vec2 centreOf(const engine::Node* node)
    {
        const engine::Rect box = node->boundingBox();
        return node->getParent()->convertToWorldSpace(box.center());
    }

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

    Flower_Bath* bath = nullptr;
};
