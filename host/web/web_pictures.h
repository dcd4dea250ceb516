// How many of the pictures on screen are of the picture set in use: the page's `display` dump
// reports it, to show that a step of the content scale reached the pictures already on screen
// (the texture cache moves every picture held to the new set, texture.h). A picture that is no
// resource (a saved photo, a picture made in memory) is not counted.
#pragma once

namespace engine {
class Node;
}

namespace web {

// The resource pictures under `root`: how many are of the current set, how many of the other.
struct PictureSetCount {
    int current = 0;
    int other = 0;
};
PictureSetCount countPictureSets(engine::Node& root);

}  // namespace web
