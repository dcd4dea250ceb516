// Screen capture for sharing: `captureAndShare`.
//
// The share buttons of the home screen, of the settings panel in every level and of the photo
// level all send a picture of the current screen. `captureAndShare` draws the screen's layer into
// a fresh off-screen canvas with the given nodes hidden, writes it as "Image_Save.png" in the
// writable folder (replacing the picture of any earlier share) and then asks the host to share
// that file. Everything happens inside the caller's frame, so the hidden nodes never disappear
// from the screen.
//
// Two forms:
//   - `CaptureForm::AsShown` (home screen): a 768 x 1024 picture of the layer as it is shown, its
//     tall-screen squash and offset included, with alpha: transparent where nothing was drawn.
//   - `CaptureForm::FullFrame` (levels): the layer unsquashed and raised back into the frame, on a
//     768 x 1112 canvas (88 extra units on the longer side), written without alpha.
//
// The host is asked to share only when the picture was written; a failed write logs one line and
// shares nothing, so the host never sends a stale or missing picture as if it were this screen.
// Main thread only.
#pragma once

#include "engine/geometry.h"
#include "engine/node.h"

#include <vector>

enum class CaptureForm {
    AsShown,
    FullFrame,
};

// The picture every share writes and hands to the host.
inline constexpr const char* kSharePictureName = "Image_Save.png";
// Extra canvas units added to the longer side of the frame by the full-frame form.
inline constexpr int kFullFrameExtra = 88;
// How far the full-frame form raises the layer (undoing the levels' tall-screen offset).
inline constexpr float kFullFrameRaise = 100;

// The canvas size of a form in pixels, from `My_ScreenSize` and the layout factors.
engine::Size captureSize(CaptureForm form);

// Draws `layer` with `hidden` made invisible, restores every node it changed, writes the picture
// and, when the write succeeded, calls `demoClass::Open_Share_Sheet`. Returns whether the share
// was requested. Null entries of `hidden` are skipped; a null layer logs and does nothing.
bool captureAndShare(engine::Node* layer, const std::vector<engine::Node*>& hidden, CaptureForm form);
