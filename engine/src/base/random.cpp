/*
 * Draws numbers from one process-wide Mersenne Twister, seeded with 1 until seedRandom is called.
 * The helpers share its sequence, so the order of calls decides the results.
 */
#include "engine/random.h"

#include <random>

namespace engine {

namespace {
std::mt19937& source()
{
    static std::mt19937 generator(1);
    return generator;
}
}  // namespace

void seedRandom(uint32_t seed) { source().seed(seed); }

uint32_t random() { return static_cast<uint32_t>(source()()); }

// Keeps 24 bits, which a float holds exactly: the largest result is 16777215 / 16777216, below 1.
float random01() { return static_cast<float>(random() >> 8) * (1.0f / 16777216.0f); }

float randomMinus1To1() { return random01() * 2.0f - 1.0f; }

// Zero returns 0 without drawing, so the sequence stays where it was.
uint32_t randomBelow(uint32_t n) { return n == 0 ? 0 : random() % n; }

}  // namespace engine
