// Scenes: the root of what the director shows.
//
// A scene is a plain node of the design frame's size (768 x 1024) with anchor (0.5, 0.5) whose
// position names its bottom-left corner, so scaling or rotating it happens about the frame's centre
// while position (0, 0) leaves it in place. A game screen is a layer placed alone in a scene.
#pragma once

#include "engine/node.h"

#include <string>

namespace engine {

class Scene : public Node {
public:
    static Ptr<Scene> create();

    // The class name of the scene's screen layer: its first child (in the order added) that is a
    // layer of a game class (not a plain Layer, LayerColor or Menu); the scene's own class when
    // there is none. This is what the trace calls the scene.
    std::string screenClassName() const;

protected:
    Scene();
};

} // namespace engine
