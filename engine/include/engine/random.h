// The one seeded random source of the game. Every random choice goes through it, so a run with
// the same seed and the same input repeats exactly (the scenario runner relies on this).
#pragma once

#include <cstdint>

namespace engine {

// Reseeds the source; the default seed is 1.
void seedRandom(uint32_t seed);
// A uniform 32-bit value.
uint32_t random();
// A uniform value in [0, 1).
float random01();
// A uniform value in [-1, 1), the variance factor of particle recipes.
float randomMinus1To1();
// A uniform integer in [0, n); 0 when n is 0.
uint32_t randomBelow(uint32_t n);

}  // namespace engine
