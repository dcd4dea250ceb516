// A spa level of its own for unit tests and benchmarks: the level as the running scene of a level
// rig, and the soaping and rinsing of page 1, in screen points.
//
//     SpaRig rig(scenario::resourceFolder());
//     rig.soap(500);     // the three soaps rubbed over the face until 500 bubbles were made
//     rig.rinse(600);    // the shower over the face, at most 600 moves
#pragma once

#include "level_rig.h"

#include "levels/spa/spa_view.h"

#include <string>

class SpaRig : public LevelRig {
public:
    explicit SpaRig(const std::string& resources) : LevelRig(resources)
    {
        spa = enter<Spa_View>(2);
        frames(60);
    }
    ~SpaRig() { spa = nullptr; }
    engine::Vec2 screenOf(engine::Vec2 layerPoint) const { return spa->convertToWorldSpace(layerPoint); }

    // Each soap in turn rubbed over the face until `count` bubbles were made (at most 30 rubs).
    void soap(int count)
    {
        const engine::Vec2 bottles[3] = {{134.918f, 99.08203f}, {243.8477f, 98.60547f}, {354.9023f, 100.6953f}};
        for (int b = 0, round = 0; spa->state().bubbleCount < count && round < 30; b = (b + 1) % 3, ++round) {
            down(screenOf(bottles[b]));
            up(screenOf(bottles[b]));
            down(screenOf({240, 370}));
            for (float y = 370; y < 700 && spa->state().bubbleCount < count; y += 18)
                for (float x = 240; x < 560 && spa->state().bubbleCount < count; x += 16) move(screenOf({x, y}));
            up(screenOf({560, 700}));
        }
    }

    // The shower taken from page 1 and swept over the face, `moves` moves or until it is put back.
    void rinse(int moves)
    {
        down(screenOf({454, 97}));
        for (int i = 0; i < moves && spa->state().shower; ++i) {
            const int row = (i / 20) % 8, column = i % 20;
            move(screenOf({520 + 12.0f * float(row % 2 ? 19 - column : column), 760 + 30.0f * float(row)}));
        }
        up(screenOf({700, 900}));
    }

    Spa_View* spa = nullptr;
};
