// Particle systems: what a property-list file gives the emitter, how particles move, where they
// live when the emitter moves, how they are drawn, and what a malformed file does.
#include "engine/files.h"
#include "engine/image.h"
#include "engine/particles.h"
#include "engine/property_list.h"
#include "engine/random.h"
#include "engine/renderer.h"
#include "engine/texture.h"
#include "plist_samples.h"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::EmitterConfig;
using engine::EmitterMode;
using engine::ParticleSystem;
using engine::PositionType;
using engine::Ptr;
using engine::Vec2;

using Keys = std::vector<std::pair<std::string, std::string>>;   // key, XML value element

// std::to_string prints a double with six decimals, so 0.5 becomes 0.500000 and 1e12 is written
// out in full. Anything finer than a millionth is rounded away, so test values have to stay
// coarser than that.
std::string real(double v) { return "<real>" + std::to_string(v) + "</real>"; }
std::string integer(long v) { return "<integer>" + std::to_string(v) + "</integer>"; }
// The value goes in without XML escaping, so callers must not pass an ampersand or an opening
// angle bracket. Base64 text contains neither.
std::string text(const std::string& v) { return "<string>" + v + "</string>"; }

// Builds a whole property list with one dictionary, writing the entries in the order of the
// vector. A key listed twice is written twice, which is why tests that change a value replace the
// entry by its index instead of adding another.
std::string plistXml(const Keys& keys)
{
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n";
    // The value is inserted as a ready-made XML element, so a test can put an array where the
    // emitter expects a number.
    for (const auto& [key, value] : keys) xml += "  <key>" + key + "</key>" + value + "\n";
    return xml + "</dict>\n</plist>\n";
}

// Copies by iterator range and not through a C string, so NUL bytes inside the text survive. The
// NUL byte test relies on this.
std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// The same property list in binary form (empty when the XML does not parse).
std::vector<uint8_t> binaryOf(const std::string& xml)
{
    // The library reports a failed parse by leaving the root null, so it has to start out null for
    // the check below to mean anything.
    plist_t root = nullptr;
    plist_from_xml(xml.data(), uint32_t(xml.size()), &root);
    if (!root) return {};
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &data, &length);
    // The binary form is already in its own buffer, so the tree can be freed before the bytes are
    // copied.
    plist_free(root);
    std::vector<uint8_t> binary(data, data + length);
    // The library allocated this buffer and hands it to the caller. It is released only after the
    // vector has taken its copy.
    std::free(data);
    return binary;
}

// A recipe with no randomness: one particle kind flying straight up at 100 units per second.
Keys straightUp()
{
    // The order matters: other tests reach maxParticles as entry 1 to erase or replace it. At 1000
    // particles per second a 1/60 second frame has about 16 due, more than the pool of 10, so the
    // pool is meant to be full after the first frame.
    return {{"emitterType", integer(0)},      {"maxParticles", integer(10)},
            {"duration", real(-1)},           {"particleLifespan", real(1)},
            {"emissionRate", real(1000)},     {"angle", real(90)},
            {"speed", real(100)},             {"startParticleSize", real(8)},
            {"finishParticleSize", real(-1)}, {"startColorAlpha", real(1)}};
}

// Standard base64 with padding, wrapped like the text editors save, so the reader under test also
// has to cope with line breaks inside the data.
std::string base64(const std::vector<uint8_t>& bytes)
{
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Only full groups of three bytes are handled here. Writing the test as i + 2 < size avoids a
    // subtraction that would wrap around for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        // The 24 bits are cut into four groups of six, the highest first: k = 3 shifts by 18, k =
        // 0 by nothing. The bytes of "Man" give "TWFu".
        for (int k = 3; k >= 0; --k) out += kAlphabet[(v >> (6 * k)) & 63];
        // A line is 76 symbols plus its newline, 77 characters in all, so the remainder 76 marks a
        // full line each time: at sizes 76, 153, 230 and so on. Since 76 is a multiple of four,
        // the check after each group cannot miss it.
        if (out.size() % 77 == 76) out += '\n';   // editors wrap their base64
    }
    // One or two bytes may be left over. One byte gives two symbols and two padding signs, so "M"
    // becomes "TQ=="; two bytes give three symbols and one sign. With nothing left over no padding
    // is added.
    if (size_t rest = bytes.size() - i) {
        uint32_t v = uint32_t(bytes[i]) << 16 | (rest > 1 ? uint32_t(bytes[i + 1]) << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Compresses in a single call, which works because the output buffer is sized for the worst case
// beforehand.
std::vector<uint8_t> gzip(const std::vector<uint8_t>& bytes)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // wrapper.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, since the bound depends on the settings chosen
    // above. With that much room one call with Z_FINISH can complete the stream.
    std::vector<uint8_t> out(deflateBound(&stream, uLong(bytes.size())) + 32);
    // zlib declares the input pointer without const, but deflate only reads through it.
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the buffer down to the bytes actually produced, so that no zero bytes trail after the
    // gzip data.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Every picture made here is opaque white, so tests tell them apart by their width alone.
std::vector<uint8_t> pngOfSize(int width, int height)
{
    engine::Image image(width, height);
    image.fill(255, 255, 255, 255);
    return image.encodePng();
}

// Gives each test its own folder as the only search path, its own file and texture services, and a
// fixed random seed. Tests write files with writeFile and then load them by the same relative name
// through ParticleSystem::create.
class ParticleTest : public ::testing::Test {
protected:
    ParticleTest()
    {
        // ParticleSystem::create takes only a file name, so the services it uses must be made
        // current before a test body runs.
        engine::FileUtils::setCurrent(&files);
        engine::TextureCache::setCurrent(&textures);
        engine::seedRandom(1);
        // The process number and the test name together keep tests apart when several test
        // processes run at the same time.
        folder = std::filesystem::temp_directory_path() /
                 ("particle_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Opening an output stream does not create folders, so the subfolder some tests write into
        // has to exist first.
        std::filesystem::create_directories(folder / "fx");
        files.setSearchPaths({folder.string()});
    }
    ~ParticleTest() override
    {
        // The current pointers refer to members of this fixture, so they are cleared before those
        // members are destroyed.
        engine::FileUtils::setCurrent(nullptr);
        engine::TextureCache::setCurrent(nullptr);
        std::error_code error;
        // The form taking an error code reports a file system failure there instead of throwing,
        // and an exception leaving a destructor would end the whole test process.
        std::filesystem::remove_all(folder, error);
    }

    // The name is relative to the test folder, and an existing file is replaced. The stream is a
    // temporary that closes at the end of the statement, so the file is complete when the function
    // returns.
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void writeFile(const std::string& name, const std::string& bytes) { writeFile(name, bytesOf(bytes)); }

    // Steps simulated time in frames of 1/60 second, so 30 frames are half a second however fast
    // the test runs. The frame counts in the tests are chosen against lifetimes and durations on
    // this scale.
    static void run(ParticleSystem& system, int frames)
    {
        for (int i = 0; i < frames; ++i) system.update(1.0f / 60);
    }

    engine::FileUtils files;
    engine::TextureCache textures;
    std::filesystem::path folder;
};

// Neighbouring keys such as angle and angleVariance carry different values, so a key read into the
// wrong field shows up. The recipe is then read a second time in binary form, to check that both
// forms lead to the same fields.
TEST_F(ParticleTest, EveryKeyOfTheFileReachesTheEmitter)
{
    Keys keys = {
        {"emitterType", integer(0)},         {"maxParticles", real(250)},
        {"duration", real(0.5)},             {"particleLifespan", real(2)},
        {"particleLifespanVariance", real(0.5)}, {"angle", real(45)},
        {"angleVariance", real(10)},         {"speed", real(120)},
        {"speedVariance", real(20)},         {"gravityx", real(3)},
        {"gravityy", real(-50)},             {"radialAcceleration", real(5)},
        {"radialAccelVariance", real(1)},    {"tangentialAcceleration", real(-7)},
        {"tangentialAccelVariance", real(2)}, {"startParticleSize", real(30)},
        {"startParticleSizeVariance", real(4)}, {"finishParticleSize", real(10)},
        {"finishParticleSizeVariance", real(2)}, {"rotationStart", real(15)},
        {"rotationStartVariance", real(5)},  {"rotationEnd", real(90)},
        {"rotationEndVariance", real(6)},    {"startColorRed", real(1)},
        {"startColorGreen", real(0.5)},      {"startColorBlue", real(0.25)},
        {"startColorAlpha", real(0.75)},     {"startColorVarianceRed", real(0.1)},
        {"startColorVarianceAlpha", real(0.2)}, {"finishColorRed", real(0)},
        {"finishColorGreen", real(0.1)},     {"finishColorBlue", real(0.2)},
        {"finishColorAlpha", real(0)},       {"finishColorVarianceBlue", real(0.3)},
        {"sourcePositionx", real(160)},      {"sourcePositiony", real(240)},
        {"sourcePositionVariancex", real(12)}, {"sourcePositionVariancey", real(6)},
        {"blendFuncSource", integer(770)},   {"blendFuncDestination", integer(1)},
        {"positionType", integer(2)},        {"textureFileName", text("spark.png")},
        // Radial keys are read even in gravity mode.
        {"maxRadius", real(100)},            {"maxRadiusVariance", real(10)},
        {"minRadius", real(5)},              {"minRadiusVariance", real(1)},
        {"rotatePerSecond", real(180)},      {"rotatePerSecondVariance", real(30)},
    };
    auto config = engine::parseEmitterConfig(bytesOf(plistXml(keys)), "full.plist");
    // Stops the test on a failed parse, since the next line dereferences the result.
    ASSERT_TRUE(config);
    const EmitterConfig& c = *config;
    EXPECT_EQ(c.mode, EmitterMode::Gravity);
    EXPECT_EQ(c.totalParticles, 250u);
    EXPECT_FLOAT_EQ(c.duration, 0.5f);
    EXPECT_FLOAT_EQ(c.life.value, 2);
    EXPECT_FLOAT_EQ(c.life.variance, 0.5f);
    EXPECT_FLOAT_EQ(c.emissionRate, 125);   // absent: maxParticles / particleLifespan
    EXPECT_FLOAT_EQ(c.angle.value, 45);
    EXPECT_FLOAT_EQ(c.angle.variance, 10);
    EXPECT_FLOAT_EQ(c.speed.value, 120);
    EXPECT_FLOAT_EQ(c.speed.variance, 20);
    EXPECT_EQ(c.gravity, Vec2(3, -50));
    EXPECT_FLOAT_EQ(c.radialAccel.value, 5);
    EXPECT_FLOAT_EQ(c.radialAccel.variance, 1);
    EXPECT_FLOAT_EQ(c.tangentialAccel.value, -7);
    EXPECT_FLOAT_EQ(c.tangentialAccel.variance, 2);
    EXPECT_FLOAT_EQ(c.startSize.value, 30);
    EXPECT_FLOAT_EQ(c.startSize.variance, 4);
    EXPECT_FLOAT_EQ(c.endSize.value, 10);
    EXPECT_FLOAT_EQ(c.endSize.variance, 2);
    EXPECT_FLOAT_EQ(c.startSpin.value, 15);
    EXPECT_FLOAT_EQ(c.startSpin.variance, 5);
    EXPECT_FLOAT_EQ(c.endSpin.value, 90);
    EXPECT_FLOAT_EQ(c.endSpin.variance, 6);
    EXPECT_FLOAT_EQ(c.startColor.r, 1);
    EXPECT_FLOAT_EQ(c.startColor.g, 0.5f);
    EXPECT_FLOAT_EQ(c.startColor.b, 0.25f);
    EXPECT_FLOAT_EQ(c.startColor.a, 0.75f);
    EXPECT_FLOAT_EQ(c.startColorVariance.r, 0.1f);
    // The keys above give variance for red and alpha only, so green checks that an absent key
    // leaves zero.
    EXPECT_FLOAT_EQ(c.startColorVariance.g, 0);
    EXPECT_FLOAT_EQ(c.startColorVariance.a, 0.2f);
    EXPECT_FLOAT_EQ(c.endColor.g, 0.1f);
    EXPECT_FLOAT_EQ(c.endColor.a, 0);
    EXPECT_FLOAT_EQ(c.endColorVariance.b, 0.3f);
    EXPECT_EQ(c.sourcePosition, Vec2(160, 240));
    EXPECT_EQ(c.positionVariance, Vec2(12, 6));
    EXPECT_EQ(c.blend, engine::BlendFunc::fromGl(770, 1));
    EXPECT_EQ(c.positionType, PositionType::Grouped);
    EXPECT_EQ(c.textureFileName, "spark.png");
    // maxRadius is where a radial particle starts and minRadius where it ends, hence the change of
    // names between file and config.
    EXPECT_FLOAT_EQ(c.startRadius.value, 100);
    EXPECT_FLOAT_EQ(c.startRadius.variance, 10);
    EXPECT_FLOAT_EQ(c.endRadius.value, 5);
    EXPECT_FLOAT_EQ(c.endRadius.variance, 1);
    EXPECT_FLOAT_EQ(c.rotatePerSecond.value, 180);
    EXPECT_FLOAT_EQ(c.rotatePerSecond.variance, 30);
    EXPECT_TRUE(c.textureImageData.empty());

    // The same recipe as a binary property list, integers as reals and an explicit rate.
    keys.push_back({"emissionRate", integer(40)});
    // Entry 0 is emitterType. Replacing it keeps the key unique, and the real 1 must select radial
    // mode just as the integer would.
    keys[0] = {"emitterType", real(1)};
    const std::vector<uint8_t> bin = binaryOf(plistXml(keys));
    // binaryOf returns nothing for XML it cannot parse, so this separates a mistake in the sample
    // from a failure of the parser under test.
    ASSERT_FALSE(bin.empty());
    auto fromBinary = engine::parseEmitterConfig(bin, "full.bplist");
    ASSERT_TRUE(fromBinary);
    EXPECT_EQ(fromBinary->mode, EmitterMode::Radius);
    // An explicit rate takes precedence: without the added key the same recipe would give 250 / 2
    // = 125.
    EXPECT_FLOAT_EQ(fromBinary->emissionRate, 40);
    EXPECT_FLOAT_EQ(fromBinary->startRadius.value, 100);
    EXPECT_EQ(fromBinary->positionType, PositionType::Grouped);
}

// Pictures of different widths show which source was used: 6 for the embedded one and 9 for the
// file on disk.
TEST_F(ParticleTest, ThePictureComesFromBesideTheFileOrFromTheEmbeddedData)
{
    std::vector<uint8_t> png = pngOfSize(6, 3);

    // Embedded, gzip-wrapped (the usual form) and bare.
    struct Case {
        const char* name;
        std::string data;
        int width;
    } cases[] = {
        {"gzipped.plist", base64(gzip(png)), 6},
        {"bare.plist", base64(png), 6},
    };
    for (const Case& c : cases) {
        Keys keys = straightUp();
        // No such file exists in the test folder, so the texture can only come from the embedded
        // data.
        keys.push_back({"textureFileName", text("nowhere/embedded.png")});
        keys.push_back({"textureImageData", text(c.data)});
        writeFile(c.name, plistXml(keys));
        auto config = engine::parseEmitterConfig(bytesOf(plistXml(keys)), c.name);
        ASSERT_TRUE(config) << c.name;
        // Both cases must come out as the same PNG bytes, which means that base64 and, where
        // present, gzip are already undone by the parser and not at texture creation.
        EXPECT_EQ(config->textureImageData, png) << c.name;
        Ptr<ParticleSystem> system = ParticleSystem::create(c.name);
        ASSERT_NE(system->getTexture(), nullptr) << c.name;
        EXPECT_EQ(system->getTexture()->width(), c.width) << c.name;
    }

    // A file beside the property list wins over the embedded picture.
    writeFile("fx/spark.png", pngOfSize(9, 9));
    Keys keys = straightUp();
    keys.push_back({"textureFileName", text("spark.png")});
    keys.push_back({"textureImageData", text(base64(gzip(png)))});
    writeFile("fx/burst.plist", plistXml(keys));
    Ptr<ParticleSystem> beside = ParticleSystem::create("fx/burst.plist");
    ASSERT_NE(beside->getTexture(), nullptr);
    EXPECT_EQ(beside->getTexture()->width(), 9);
    EXPECT_EQ(beside->fileName(), "fx/burst.plist");

    // A picture named but nowhere to be found: the system runs and draws nothing.
    keys = straightUp();
    keys.push_back({"textureFileName", text("lost.png")});
    keys.push_back({"textureImageData", text("")});
    writeFile("lost.plist", plistXml(keys));
    Ptr<ParticleSystem> lost = ParticleSystem::create("lost.plist");
    EXPECT_EQ(lost->getTexture(), nullptr);
    // Emission must not depend on having a picture: with 1000 particles due per second, ten frames
    // are ample for some to be alive.
    run(*lost, 10);
    EXPECT_GT(lost->getParticleCount(), 0u);
    engine::Image frame(32, 32);
    engine::Renderer renderer(frame);
    lost->setPosition({16, 16});
    lost->visit(renderer, engine::AffineTransform::identity());
    EXPECT_EQ(frame.pixel(16, 16)[3], 0);
}

// Positions are compared with values worked out by hand for half of a one-second life, once for
// straight flight, once with gravity and once for the radial mode.
TEST_F(ParticleTest, ParticlesMoveAsTheirModeSays)
{
    // Gravity mode, no variance: straight up at the file's speed; emission rate limited by the pool.
    auto config = engine::parseEmitterConfig(bytesOf(plistXml(straightUp())), "up.plist");
    ASSERT_TRUE(config);
    // A pool of one makes index 0 refer to the only living particle, however many the rate would
    // allow.
    config->totalParticles = 1;
    // The null argument means no texture; motion is computed without one.
    Ptr<ParticleSystem> up = ParticleSystem::createWithConfig(*config, nullptr);
    run(*up, 30);
    ASSERT_EQ(up->getParticleCount(), 1u);
    // The tolerance of 0.5 on y is less than a third of one frame's travel, 100 / 60 = 1.67 units,
    // so a particle that gained or missed a frame would be caught.
    Vec2 p = up->particlePositions()[0];
    EXPECT_NEAR(p.x, 0, 1e-3);
    EXPECT_NEAR(p.y, 50, 0.5);   // half a second at 100 units per second
    run(*up, 33);                // the life of one second is over: the pool refills
    EXPECT_EQ(up->getParticleCount(), 1u);
    // After 63 frames, 1.05 seconds have passed, so the replacement is about three frames old and
    // at most about 5 units up. The old particle would be near 105.
    EXPECT_LT(up->particlePositions()[0].y, 6);

    // Gravity pulls down.
    config->gravity = {0, -200};
    Ptr<ParticleSystem> falling = ParticleSystem::createWithConfig(*config, nullptr);
    run(*falling, 30);
    EXPECT_LT(falling->particlePositions()[0].y, 30);

    // Radial mode: the radius goes from max to min over the life while the angle turns.
    EmitterConfig radial = *config;
    radial.mode = EmitterMode::Radius;
    radial.angle = {0, 0};
    radial.startRadius = {100, 0};
    radial.endRadius = {0, 0};
    radial.rotatePerSecond = {90, 0};
    Ptr<ParticleSystem> orbit = ParticleSystem::createWithConfig(radial, nullptr);
    run(*orbit, 30);
    // Halfway through the life the radius is halfway from 100 to 0, and 90 degrees per second have
    // turned the particle by 45 degrees from its start at angle 0.
    Vec2 q = orbit->particlePositions()[0];
    EXPECT_NEAR(std::hypot(q.x, q.y), 50, 1.5);
    EXPECT_NEAR(std::atan2(q.y, q.x) * 180 / std::numbers::pi, 45, 1.5);
}

// Runs one large update and recovers each particle's speed and angle from the place it reached.
TEST_F(ParticleTest, VarianceIsSeededAndStaysInItsRange)
{
    auto positions = [](uint32_t seed) {
        // Seeding inside the lambda makes every call start from the same random state, whatever
        // was drawn before it.
        engine::seedRandom(seed);
        EmitterConfig c;
        c.totalParticles = 200;
        // In 0.1 seconds this rate asks for 1000 particles, so the pool of 200 fills within the
        // single update. The shortest possible life, 0.5 seconds, is longer than the step, so none
        // has died by the time of the check.
        c.emissionRate = 10000;
        c.life = {1, 0.5f};
        c.speed = {100, 50};
        c.angle = {90, 30};
        Ptr<ParticleSystem> system = ParticleSystem::createWithConfig(c, nullptr);
        system->update(0.1f);
        return system->particlePositions();
    };
    std::vector<Vec2> a = positions(7), b = positions(7), c = positions(8);
    ASSERT_EQ(a.size(), 200u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    float lowest = 1e9f, highest = -1e9f;
    for (Vec2 p : a) {
        // Dividing by the whole step is only right if each particle moves for the full 0.1 seconds
        // in the update that creates it, so this also pins down that behaviour.
        float speed = std::hypot(p.x, p.y) / 0.1f;
        // Angles of 90 plus or minus 30 degrees stay far from the jump of atan2 at 180, so plain
        // comparisons are enough.
        float angle = std::atan2(p.y, p.x) * 180 / std::numbers::pi_v<float>;
        EXPECT_GE(speed, 50 - 0.5f);
        EXPECT_LE(speed, 150 + 0.5f);
        EXPECT_GE(angle, 60 - 0.1f);
        EXPECT_LE(angle, 120 + 0.1f);
        lowest = std::min(lowest, speed);
        highest = std::max(highest, speed);
    }
    EXPECT_LT(lowest, 70);   // the whole range is used, not just its middle
    EXPECT_GT(highest, 130);
}

// Follows one system through its life: emission until the duration ends, a reset, a stop, and
// removal from its parent once the last particle has died.
TEST_F(ParticleTest, DurationStopResetAndAutoRemove)
{
    auto config = engine::parseEmitterConfig(bytesOf(plistXml(straightUp())), "up.plist");
    ASSERT_TRUE(config);
    // A quarter of a second at 20 particles per second makes 5. The checks below accept 4 to 6,
    // since the duration ends between particles, and the pool of 10 does not get in the way.
    config->duration = 0.25f;
    config->emissionRate = 20;
    Ptr<engine::Node> parent = engine::Node::create();
    Ptr<ParticleSystem> burst = ParticleSystem::createWithConfig(*config, nullptr);
    parent->addChild(burst);
    EXPECT_TRUE(burst->isActive());
    // 20 frames are 0.33 seconds, safely past the duration.
    run(*burst, 20);
    EXPECT_FALSE(burst->isActive());
    uint32_t emitted = burst->getParticleCount();
    EXPECT_GE(emitted, 4u);
    EXPECT_LE(emitted, 6u);
    // This brings the total to 50 frames, 0.83 seconds, still under the one-second life. No
    // particle can have died yet, so an equal count proves that none was added.
    run(*burst, 30);
    EXPECT_EQ(burst->getParticleCount(), emitted);   // no emission after the duration

    // Reset starts over, from no particles.
    burst->resetSystem();
    EXPECT_TRUE(burst->isActive());
    EXPECT_EQ(burst->getParticleCount(), 0u);
    // Six frames are 0.1 seconds, time for about two particles and well inside the new duration.
    run(*burst, 6);
    EXPECT_GT(burst->getParticleCount(), 0u);

    // Stop lets the living particles finish; a finished system can remove itself.
    burst->stopSystem();
    burst->setAutoRemoveOnFinish(true);
    uint32_t living = burst->getParticleCount();
    // One frame after the stop the particles are still alive, so the system must neither drop them
    // nor leave its parent yet.
    run(*burst, 1);
    EXPECT_EQ(burst->getParticleCount(), living);
    EXPECT_EQ(burst->getParent(), parent.get());
    // 70 frames exceed the one-second life, so every particle is gone. The local pointer keeps the
    // system alive after its parent lets go, which is what allows the questions below.
    run(*burst, 70);
    EXPECT_TRUE(burst->isFinished());
    EXPECT_EQ(burst->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0u);

    // Endless systems stay active.
    config->duration = EmitterConfig::kDurationInfinity;
    Ptr<ParticleSystem> endless = ParticleSystem::createWithConfig(*config, nullptr);
    // Ten seconds cover many particle lives, enough to show that the infinite duration is not
    // treated as a number that runs out.
    run(*endless, 600);
    EXPECT_TRUE(endless->isActive());
}

// Gives the emitter and then its parent a push, and checks after each where the one particle
// appears to be from the emitter's point of view.
TEST_F(ParticleTest, PositionTypeDecidesWhereEmittedParticlesLive)
{
    auto config = engine::parseEmitterConfig(bytesOf(plistXml(straightUp())), "still.plist");
    ASSERT_TRUE(config);
    // With no speed of its own, the particle can only appear to move because the emitter or its
    // parent moved.
    config->speed = {0, 0};
    config->totalParticles = 1;
    config->life = {10, 0};
    struct Case {
        PositionType type;
        // Take a particle born at (100, 100). Once the emitter is at (200, 100), a particle left
        // behind is at (-100, 0) from it. Moving the parent up by 40 carries the emitter to (200,
        // 140) in the world, so a Free particle is then at (-100, -40), a Relative one moves with
        // the parent and stays at (-100, 0), and a Grouped one stays on the emitter throughout.
        Vec2 afterEmitterMove, afterParentMove;   // the particle in the emitter's space
    } cases[] = {
        {PositionType::Free, {-100, 0}, {-100, -40}},
        {PositionType::Relative, {-100, 0}, {-100, 0}},
        {PositionType::Grouped, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        config->positionType = c.type;
        Ptr<engine::Node> parent = engine::Node::create();
        Ptr<ParticleSystem> system = ParticleSystem::createWithConfig(*config, nullptr);
        parent->addChild(system);
        // The emitter is placed before the first update because the birth place is fixed at
        // emission.
        system->setPosition({100, 100});
        run(*system, 1);
        ASSERT_EQ(system->getParticleCount(), 1u);
        system->setPosition({200, 100});
        // No update runs between the moves and the readings, so the positions must be worked out
        // from the current transforms when they are asked for.
        Vec2 p = system->particlePositions()[0];
        EXPECT_NEAR(p.x, c.afterEmitterMove.x, 1e-3) << int(c.type);
        EXPECT_NEAR(p.y, c.afterEmitterMove.y, 1e-3) << int(c.type);
        parent->setPosition({0, 40});
        p = system->particlePositions()[0];
        EXPECT_NEAR(p.x, c.afterParentMove.x, 1e-3) << int(c.type);
        EXPECT_NEAR(p.y, c.afterParentMove.y, 1e-3) << int(c.type);
    }
}

// Compares single pixels with blend results worked out by hand, then checks the size of the quad
// at two scales.
TEST_F(ParticleTest, DrawsScaledQuadsWithTheFileBlendFunction)
{
    // One white 8-unit particle sitting on the emitter, over a mid-grey frame.
    EmitterConfig c;
    c.totalParticles = 1;
    c.emissionRate = 1000;
    c.life = {10, 0};
    c.startSize = {8, 0};
    c.startColor = {1, 1, 1, 0.5f};
    // Equal start and end colours keep the particle at half opacity for its whole life, so the
    // expected pixel values do not depend on its age.
    c.endColor = c.startColor;
    engine::Image white(4, 4);
    white.fill(255, 255, 255, 255);
    auto draw = [&](engine::BlendFunc blend, float scale) {
        c.blend = blend;
        // Each call passes a clone, so the white picture remains available for the next one.
        Ptr<ParticleSystem> system = ParticleSystem::createWithConfig(c, engine::Texture::create(white.clone()));
        system->setPosition({32, 32});
        system->setScale(scale);
        system->update(1.0f / 60);
        engine::Image frame(64, 64);
        engine::Renderer renderer(frame);
        renderer.clear({100, 100, 100, 255});
        system->visit(renderer, engine::AffineTransform::identity());
        return frame;
    };
    // The file's additive blend (src alpha, one) brightens; the normal one mixes toward white.
    engine::Image additive = draw(engine::BlendFunc::fromGl(770, 1), 1);
    engine::Image normal = draw(engine::BlendFunc::fromGl(770, 771), 1);
    // Half of white is added on top of the grey: 100 + 255 * 0.5 is about 228. The normal blend
    // also takes half of the grey away, giving 50 + 127.5, about 177.
    EXPECT_NEAR(additive.pixel(32, 32)[0], 100 + 128, 3);
    EXPECT_NEAR(normal.pixel(32, 32)[0], (100 + 255) / 2, 3);
    // An 8-unit quad reaches 4 units from its centre, so a pixel 6 away keeps the clear colour.
    EXPECT_EQ(additive.pixel(32 + 6, 32)[0], 100);   // outside the 8-unit quad
    // Scale applies to the whole system: at 2 the quad covers 16 units.
    engine::Image scaled = draw(engine::BlendFunc::fromGl(770, 1), 2);
    // At scale 2 the quad reaches 8 units, so the pixel 6 away is now covered and brightened to
    // about 228, while the one 10 away is still bare.
    EXPECT_GT(scaled.pixel(32 + 6, 32)[0], 200);
    EXPECT_EQ(scaled.pixel(32 + 10, 32)[0], 100);
}

// Renders the same particle by both drawing paths and compares every channel of every pixel.
TEST_F(ParticleTest, DrawnAheadSpritesMatchResampledQuads)
{
    // Frames drawn through the sprite copies and through per-particle resampling (a clip circle
    // larger than the frame forces the latter) agree, for round and unround pictures, turns and
    // both common blends. Particles sit on whole pixels so that rounding positions costs nothing.
    engine::Image dot(16, 16), bar(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Pixel centres are mapped to the range -1 to 1, so the dot is centred between pixels
            // 7 and 8.
            float dx = (x + 0.5f) / 8 - 1, dy = (y + 0.5f) / 8 - 1;
            // Alpha falls in a straight line from the centre to zero at the edge. In the corners
            // the distance reaches about 1.33, and without the clamp the negative result would not
            // fit an unsigned byte.
            uint8_t a = uint8_t(std::lround(std::fmax(0.0f, 1 - std::sqrt(dx * dx + dy * dy)) * 255));
            uint8_t* p = dot.pixel(x, y);
            p[0] = p[1] = p[2] = p[3] = a;
            uint8_t* q = bar.pixel(x, y);
            // Rows 6 to 10 are opaque and the others empty, so the bar looks different once it is
            // turned, unlike the dot.
            q[3] = std::abs(y - 8) < 3 ? 255 : 0;
            q[0] = q[3];
            // Green rises from 0 on the left to 240 on the right, which exposes a copy that is
            // mirrored or turned by half a circle. Scaling by alpha keeps it zero in the empty
            // rows.
            q[1] = uint8_t(x * 16 * q[3] / 255);
        }
    struct Case {
        const engine::Image* picture;
        float spin, size;
        engine::BlendFunc blend;
    } cases[] = {
        {&dot, 0, 20, engine::BlendFunc::fromGl(770, 1)},
        {&dot, 33, 13, engine::BlendFunc::fromGl(770, 771)},
        {&bar, 0, 24, engine::BlendFunc::fromGl(770, 771)},
        {&bar, 45, 24, engine::BlendFunc::fromGl(770, 1)},
        {&bar, -90, 10, engine::BlendFunc::fromGl(1, 771)},
    };
    for (const Case& c : cases) {
        EmitterConfig config;
        config.totalParticles = 1;
        config.emissionRate = 1000;
        config.life = {10, 0};
        config.startSize = {c.size, 0};
        // Equal start and end spin hold the particle at one fixed angle, so the angle in the case
        // is the one drawn.
        config.startSpin = config.endSpin = {c.spin, 0};
        // The three colour channels are tinted differently, so channels swapped on one of the two
        // paths would show.
        config.startColor = config.endColor = {1, 0.5f, 0.25f, 0.8f};
        config.blend = c.blend;
        Ptr<ParticleSystem> system =
            ParticleSystem::createWithConfig(config, engine::Texture::create(c.picture->clone()));
        system->setPosition({20, 20});
        system->update(1.0f / 60);
        engine::Image fast(40, 40), slow(40, 40);
        for (engine::Image* frame : {&fast, &slow}) {
            engine::Renderer renderer(*frame);
            renderer.clear({30, 60, 90, 255});
            // The circle has a radius of 10000 around the middle of a 40-pixel frame, so it cuts
            // nothing away and only changes which path draws.
            if (frame == &slow) renderer.setCircleClip(std::make_pair(Vec2{20, 20}, 1e4f));
            system->visit(renderer, engine::AffineTransform::identity());
        }
        int worst = 0, changed = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                for (int k = 0; k < 4; ++k) {
                    worst = std::max(worst, std::abs(int(fast.pixel(x, y)[k]) - int(slow.pixel(x, y)[k])));
                    // Counts the channels that differ from the clear colour. Without this, two
                    // frames in which nothing was drawn would agree perfectly and pass.
                    changed += slow.pixel(x, y)[k] != (k == 0 ? 30 : k == 1 ? 60 : k == 2 ? 90 : 255);
                }
        EXPECT_GT(changed, 20) << c.spin << " " << c.size;
        EXPECT_LE(worst, 10) << c.spin << " " << c.size;   // a misplaced or misturned copy is off by 100s
    }
}

// Covers files refused as a whole, which must still give a usable but inactive system, then files
// that load although single values or the picture in them are bad.
TEST_F(ParticleTest, MalformedFilesGiveAnEmptySystemAndNoCrash)
{
    std::string good = plistXml(straightUp());
    Keys noParticles = straightUp();
    // Entry 1 is maxParticles, the key without which the parser refuses the file.
    noParticles.erase(noParticles.begin() + 1);
    Keys wrongCount = straightUp();
    wrongCount[1] = {"maxParticles", text("lots")};
    Keys hugeCount = straightUp();
    // This count is far beyond a 32-bit integer, yet the file must load, with the count held to
    // the emitter's limit by the check at the end of the loop.
    hugeCount[1] = {"maxParticles", real(1e12)};
    struct Case {
        const char* name;
        std::string bytes;
        bool parses;
    } cases[] = {
        {"empty.plist", "", false},
        {"truncated.plist", good.substr(0, good.size() / 2), false},
        {"garbage.plist", "\x01\x02 this is not a property list", false},
        {"array.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><real>1</real></array></plist>",
         false},
        {"binary_cut.plist", std::string("bplist00\xd1\x01\x02", 11), false},
        {"no_particles.plist", plistXml(noParticles), false},
        {"wrong_count.plist", plistXml(wrongCount), false},
        {"huge_count.plist", plistXml(hugeCount), true},
    };
    for (const Case& c : cases) {
        writeFile(c.name, c.bytes);
        // The parser reports failure by an empty result, while create below always has to return
        // an object, so that callers need no null check.
        EXPECT_EQ(engine::parseEmitterConfig(bytesOf(c.bytes), c.name).has_value(), c.parses) << c.name;
        Ptr<ParticleSystem> system = ParticleSystem::create(c.name);
        ASSERT_NE(system, nullptr) << c.name;
        run(*system, 5);
        if (!c.parses) {
            EXPECT_FALSE(system->isActive()) << c.name;
            EXPECT_EQ(system->getParticleCount(), 0u) << c.name;
            // A reset restarts a normal system, but here there is no recipe to restart, so it must
            // remain empty.
            system->resetSystem();
            run(*system, 5);
            EXPECT_EQ(system->getParticleCount(), 0u) << c.name;
        }
        EXPECT_LE(system->getTotalParticles(), EmitterConfig::kMaxTotalParticles) << c.name;
    }
    Ptr<ParticleSystem> missing = ParticleSystem::create("no such file.plist");
    EXPECT_FALSE(missing->isActive());

    // Single keys of the wrong type take their defaults; the rest of the file still counts.
    Keys wrongTypes = straightUp();
    // An array in the place of a number counts as a wrong type, and the default of 0 is used.
    wrongTypes.push_back({"gravityy", "<array><real>1</real></array>"});
    wrongTypes.push_back({"angleVariance", text("12.5")});   // numeric text is a number
    wrongTypes.push_back({"speedVariance", text("fast")});
    // The number 7 matches no position type, and the default is Free.
    wrongTypes.push_back({"positionType", integer(7)});
    // The star is not a base64 symbol, so the picture data is dropped as a whole instead of being
    // decoded in part.
    wrongTypes.push_back({"textureImageData", text("not*base64")});
    wrongTypes.push_back({"blendFuncSource", integer(12345)});
    auto config = engine::parseEmitterConfig(bytesOf(plistXml(wrongTypes)), "types.plist");
    ASSERT_TRUE(config);
    EXPECT_FLOAT_EQ(config->speed.value, 100);
    EXPECT_FLOAT_EQ(config->gravity.y, 0);
    EXPECT_FLOAT_EQ(config->angle.variance, 12.5f);
    EXPECT_FLOAT_EQ(config->speed.variance, 0);
    EXPECT_EQ(config->positionType, PositionType::Free);
    EXPECT_TRUE(config->textureImageData.empty());

    // Embedded data that is gzip but corrupt, or not a picture, leaves the system without one.
    std::vector<uint8_t> corrupt = gzip(pngOfSize(4, 4));
    // Half of the data keeps a valid gzip header but ends in the middle of the stream, so the
    // failure only appears while unpacking.
    corrupt.resize(corrupt.size() / 2);
    // The second string decodes without trouble as base64, but the bytes it gives are not a
    // picture.
    for (const std::string& data : {base64(corrupt), base64(bytesOf("plain words"))}) {
        Keys keys = straightUp();
        keys.push_back({"textureImageData", text(data)});
        writeFile("bad_picture.plist", plistXml(keys));
        Ptr<ParticleSystem> system = ParticleSystem::create("bad_picture.plist");
        EXPECT_EQ(system->getTexture(), nullptr);
        run(*system, 3);
        engine::Image frame(8, 8);
        engine::Renderer renderer(frame);
        // Drawing with living particles and no texture has to be harmless, so the visit itself is
        // the check.
        system->visit(renderer, engine::AffineTransform::identity());
    }
}

// A string with a NUL byte inside is a corrupt value like any other: the key takes its default and
// the rest of the file counts. The library would abort when asked for such a text as a C string.
TEST_F(ParticleTest, StringsHoldingANulByteAreRefusedLikeAnyCorruptValue)
{
    // The damaged file found in the field: its picture name holds NUL bytes.
    std::ifstream in(std::string(MOONPETAL_TEST_DATA) + "/particles_nul_in_string.plist", std::ios::binary);
    // The extra brackets around the first iterator keep the compiler from reading this line as a
    // function declaration.
    const std::vector<uint8_t> found((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An absent data file would give no bytes at all, and this tells that case apart from a
    // refused file.
    ASSERT_FALSE(found.empty());
    auto fromField = engine::parseEmitterConfig(found, "SkyNight.plist");
    ASSERT_TRUE(fromField);
    EXPECT_EQ(fromField->totalParticles, 30u);
    EXPECT_FLOAT_EQ(fromField->angle.value, 90);
    EXPECT_TRUE(fromField->textureFileName.empty());
    EXPECT_FALSE(fromField->namesPicture);

    // Each '~' becomes a NUL byte once the file is written, in XML or binary.
    Keys keys = straightUp();
    keys.push_back({"textureFileName", text("spark~.png")});
    keys.push_back({"angleVariance", text("12~5")});
    keys.push_back({"speedVariance", text("7.5")});
    keys.push_back({"textureImageData", text("AAAA~AAAA")});
    // XML: each bad value takes its default, the others count.
    std::string xml = plistXml(keys);
    std::replace(xml.begin(), xml.end(), '~', '\0');
    auto config = engine::parseEmitterConfig(bytesOf(xml), "nul.plist");
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->textureFileName.empty());
    EXPECT_FLOAT_EQ(config->angle.variance, 0);
    // The undamaged text value next to the bad ones is still read as a number.
    EXPECT_FLOAT_EQ(config->speed.variance, 7.5f);
    EXPECT_TRUE(config->textureImageData.empty());
    EXPECT_FLOAT_EQ(config->speed.value, 100);

    // Binary: the library would cut each such string at its NUL unseen, so the whole file is
    // refused, like a file of the wrong shape.
    std::vector<uint8_t> binary = binaryOf(plistXml(keys));
    // The same file is accepted before the swap, so the refusal that follows can only come from
    // the NUL bytes.
    EXPECT_TRUE(engine::parseEmitterConfig(binary, "tilde.plist"));
    std::replace(binary.begin(), binary.end(), uint8_t('~'), uint8_t(0));
    EXPECT_FALSE(engine::parseEmitterConfig(binary, "nul.plist"));
    writeFile("nul.plist", binary);
    EXPECT_FALSE(ParticleSystem::create("nul.plist")->isActive());
}

// Nesting is measured before the library parses (it builds and frees the tree recursively, and a
// file nested a few hundred thousand levels deep overflows the stack); a deep file is refused
// like any corrupt one, and the files of ordinary depth are read as before.
TEST_F(ParticleTest, DeeplyNestedFilesAreRefusedBeforeTheyAreParsed)
{
    using plist_samples::binaryDict;
    using plist_samples::xmlDict;
    using plist_samples::xmlNestedArrays;
    // The required count is present in each XML case, so a refusal is due to the nesting and not
    // to an absent key.
    const std::string count = "<key>maxParticles</key><integer>10</integer>";
    // The shallow cases are about 30 levels deep, the deep ones over a hundred thousand. The
    // unclosed case cuts the nested text after 7 * 200000 characters, seven being the length of
    // one opening array tag, so the depth must be caught without waiting for the closing tags.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool parses;
    } cases[] = {
        {"xml_shallow.plist", bytesOf(xmlDict(count + "<key>gravityx</key>" + xmlNestedArrays(30))), true},
        {"xml_deep.plist", bytesOf(xmlDict(count + "<key>gravityx</key>" + xmlNestedArrays(200000))), false},
        {"xml_deep_unclosed.plist", bytesOf(xmlDict(count + "<key>gravityx</key>" + xmlNestedArrays(200000).substr(0, 7 * 200000))),
         false},
        {"bin_shallow.plist", binaryDict({{"maxParticles", 10}}, "gravityx", 31), true},
        {"bin_deep.plist", binaryDict({{"maxParticles", 10}}, "gravityx", 120000), false},
    };
    for (const Case& c : cases) {
        // The depth check is tested by itself first, then through the parser and through create,
        // and all three must agree.
        EXPECT_EQ(engine::plistNestingWithin(c.bytes), c.parses) << c.name;
        auto config = engine::parseEmitterConfig(c.bytes, c.name);
        EXPECT_EQ(config.has_value(), c.parses) << c.name;
        if (config) {
            EXPECT_EQ(config->totalParticles, 10u) << c.name;
            // In the shallow files gravityx holds nested arrays instead of a number, so it takes
            // its default.
            EXPECT_FLOAT_EQ(config->gravity.x, 0) << c.name;
        }
        writeFile(c.name, c.bytes);
        Ptr<ParticleSystem> system = ParticleSystem::create(c.name);
        EXPECT_EQ(system->isActive(), c.parses) << c.name;
    }
    // Just over the bound in either form is refused; the bound itself is not.
    EXPECT_TRUE(engine::plistNestingWithin(binaryDict({}, "a", engine::kMaxPlistNesting - 1)));
    EXPECT_FALSE(engine::plistNestingWithin(binaryDict({}, "a", engine::kMaxPlistNesting)));
    EXPECT_TRUE(engine::plistNestingWithin(bytesOf(xmlDict("<key>a</key>" + xmlNestedArrays(engine::kMaxPlistNesting - 1)))));
    EXPECT_FALSE(engine::plistNestingWithin(bytesOf(xmlDict("<key>a</key>" + xmlNestedArrays(engine::kMaxPlistNesting)))));
}

}  // namespace
