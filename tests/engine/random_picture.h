// The render tests' random picture: random premultiplied colours with a transparent band on the
// left and an opaque band on the right, so whole groups of samples are empty or solid.
#pragma once

#include "engine/image.h"

#include <random>

inline engine::Image randomPicture(std::mt19937& rng, int w, int h)
{
    engine::Image image(w, h);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.pixel(x, y);
            int a = x < w / 4 ? 0 : x > w / 2 ? 255 : byte(rng);
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(byte(rng) * a / 255);
            p[3] = uint8_t(a);
        }
    return image;
}
