// The pictures already on screen when the content scale moves to another picture set.
//
// The texture cache looks pictures up in the set of the current content scale (texture.h), but a
// sprite made earlier keeps the texture it was given, so a screen that was open while the page
// stepped its scale over 1 would go on showing its 1x pictures until the next screen. The page's
// scale changes therefore swap the pictures on screen for the same names of the new set: the
// same design size, so nothing moves, only the pixels per unit change. A picture that is no
// resource (a saved photo, a picture made in memory), or whose other form is missing or of
// another design size, stays as it is.
#pragma once

namespace engine {
class Node;
}

namespace web {

// Swaps the pictures of the sprites and menu items under `root` that are not of the cache's
// current set; returns how many were swapped.
int swapPicturesToSet(engine::Node& root);

// The resource pictures under `root`: how many are of the current set, how many of the other.
struct PictureSetCount {
    int current = 0;
    int other = 0;
};
PictureSetCount countPictureSets(engine::Node& root);

}  // namespace web
