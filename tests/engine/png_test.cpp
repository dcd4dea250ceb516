// PNG reading and writing, and the texture cache: round trips, every colour type, corrupt files,
// cache keys, emptying and the trace events of misses and saves.
#include "engine/files.h"
#include "engine/geometry.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "engine/trace.h"
#include "png_direct.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

using test_support::Event;
using test_support::RecordingSink;

// A fresh folder for pictures, a search path and writable folder on it, a trace sink, and a cache.
class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = test_support::freshTestFolder("moonpetal_png");
        fs::create_directories(m_dir / "res");
        m_files.setSearchPaths({(m_dir / "res").string()});
        m_files.setWritablePath((m_dir / "out").string());
        FileUtils::setCurrent(&m_files);
        TextureCache::setCurrent(&m_cache);
        setTraceSink(&m_sink);
        setLogEnabled(false);
    }
    void TearDown() override
    {
        setLogEnabled(true);
        setTraceSink(nullptr);
        TextureCache::setCurrent(nullptr);
        FileUtils::setCurrent(nullptr);
        fs::remove_all(m_dir);
    }
    std::string resource(const std::string& name) const { return (m_dir / "res" / name).string(); }
    void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    fs::path m_dir;
    FileUtils m_files;
    TextureCache m_cache;
    RecordingSink m_sink;
};

// A picture with every kind of pixel: opaque, transparent, and partly transparent premultiplied.
Image samplePicture(int w, int h)
{
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.pixel(x, y);
            uint8_t a = uint8_t((x * 37 + y * 11) % 256);
            if (y == 0) a = 255;
            if (y == 1) a = 0;
            p[3] = a;
            p[0] = uint8_t((x * 7) % (a + 1));
            p[1] = uint8_t((y * 13) % (a + 1));
            p[2] = uint8_t(((x + y) * 5) % (a + 1));
        }
    return image;
}

// Encodes raw pixels in one of libpng's own formats (palettes, grey, 16-bit ...).
std::vector<uint8_t> encodeWithLibpng(uint32_t format, int w, int h, const void* pixels, const void* colormap = nullptr,
                                      int colormapEntries = 0)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = format;
    image.colormap_entries = png_uint_32(colormapEntries);
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, pixels, 0, colormap));
    std::vector<uint8_t> bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, colormap));
    bytes.resize(size);
    return bytes;
}

// Writes raw rows with libpng's low-level writer, for layouts the simplified API cannot make
// (interlacing, a transparent colour on grey or RGB files).
std::vector<uint8_t> encodeRows(int colorType, int depth, bool interlaced, int w, int h, const std::vector<uint8_t>& raw,
                                const png_color_16* transparent = nullptr, int filters = PNG_ALL_FILTERS)
{
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (transparent) png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(transparent));
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_write_info(png, info);
    const size_t stride = raw.size() / size_t(h);
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows[size_t(y)] = const_cast<uint8_t*>(raw.data()) + size_t(y) * stride;
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// Straight colour and alpha of pixel (x, y) in a picture that holds every pair of channel value
// and alpha: along a row alpha counts up, so four neighbouring pixels mix opaque, transparent and
// partial ones, and for each alpha the rows give every channel value from 0 to 255. The rows
// past 256 are opaque.
void everyPair(int x, int y, uint8_t out[4])
{
    const int a = y >= 256 ? 255 : (x + y) % 256;
    out[0] = uint8_t(y % 256);
    out[1] = uint8_t(255 - y % 256);
    out[2] = uint8_t((y * 3 + x) % 256);
    out[3] = uint8_t(a);
}

inline uint8_t premultiplied(uint8_t c, uint8_t a) { return uint8_t((c * a + 127) / 255); }

}  // namespace

TEST_F(PictureFiles, RoundTripWithAndWithoutAlpha)
{
    const Image picture = samplePicture(37, 23);
    const std::string rgba = m_files.getWritablePath() + "with alpha.png";
    const std::string rgb = m_files.getWritablePath() + "sub/../without.png";
    ASSERT_TRUE(picture.saveToFile(rgba, true));
    fs::create_directories(m_dir / "out" / "sub");
    ASSERT_TRUE(picture.saveToFile(rgb, false));

    std::optional<Image> back = Image::loadPng(rgba);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width(), 37);
    ASSERT_EQ(back->height(), 23);
    // Premultiplying again gives back exactly the premultiplied colours that were saved.
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            for (int c = 0; c < 4; ++c) ASSERT_EQ(back->pixel(x, y)[c], picture.pixel(x, y)[c]) << x << ", " << y;

    // Without alpha: the picture as it shows over black, opaque; the file is colour type RGB.
    std::optional<Image> opaque = Image::loadPng(rgb);
    ASSERT_TRUE(opaque);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            for (int c = 0; c < 3; ++c) ASSERT_EQ(opaque->pixel(x, y)[c], picture.pixel(x, y)[c]);
            ASSERT_EQ(opaque->pixel(x, y)[3], 255);
        }
    auto bytes = m_files.readFile(rgb);
    ASSERT_TRUE(bytes && bytes->size() > 26);
    EXPECT_EQ((*bytes)[25], PNG_COLOR_TYPE_RGB);
    EXPECT_EQ((*m_files.readFile(rgba))[25], PNG_COLOR_TYPE_RGB_ALPHA);

    // Saves into the writable folder are traced with their relative names.
    auto files = m_sink.named("file");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].fields, (nlohmann::json{{"op", "write"}, {"name", "with alpha.png"}, {"width", 37}, {"height", 23}, {"alpha", true}}));
    EXPECT_EQ(files[1].fields["name"], "without.png");
    EXPECT_EQ(files[1].fields["alpha"], false);

    // A save that cannot happen reports failure and leaves no file; an empty picture is refused.
    EXPECT_FALSE(picture.saveToFile((m_dir / "no such folder" / "x.png").string()));
    EXPECT_FALSE(Image().saveToFile(m_files.getWritablePath() + "empty.png"));
    EXPECT_FALSE(fs::exists(m_dir / "out" / "empty.png"));
    EXPECT_EQ(m_sink.named("file").size(), 2u);
}

// Rows under sixteen bytes (pictures under four pixels wide) are filtered by the scalar loop
// alone, whose first pixel reads the zeros before the row; the sanitizers watch how it gets there.
TEST_F(PictureFiles, NarrowPicturesSaveAndReadBackTheSamePixels)
{
    // The file that showed it: a 1 x 1 RGBA picture read and saved again.
    std::optional<Image> found = Image::loadPng(std::string(MOONPETAL_TEST_DATA) + "/png_1x1_rgba.png");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->width(), 1);
    std::optional<Image> again = Image::loadPngFromMemory(found->encodePng(true));
    ASSERT_TRUE(again);
    EXPECT_EQ(std::memcmp(again->pixel(0, 0), found->pixel(0, 0), 4), 0);

    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 7}, {1, 5}, {2, 3}, {4, 3}, {5, 2}};
    for (auto [w, h] : sizes)
        for (bool alpha : {true, false}) {
            const Image picture = samplePicture(w, h);
            const std::vector<uint8_t> file = picture.encodePng(alpha);
            std::optional<Image> back = Image::loadPngFromMemory(file);
            std::string error;
            std::optional<Image> reference = render::decodePngWithLibpng(file, error);
            ASSERT_TRUE(back && reference) << w << " x " << h << " " << alpha << " " << error;
            ASSERT_EQ(back->width(), w);
            ASSERT_EQ(back->height(), h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 4; ++c) {
                        // Without alpha the file holds the picture over black, opaque.
                        const int expected = alpha || c < 3 ? picture.pixel(x, y)[c] : 255;
                        ASSERT_EQ(back->pixel(x, y)[c], expected) << w << " x " << h << " " << alpha << " at " << x << ", " << y;
                        ASSERT_EQ(reference->pixel(x, y)[c], expected) << w << " x " << h << " " << alpha;
                    }
        }
}

// Loading premultiplies every channel value at every alpha to round(c * a / 255), and saving with
// alpha then loading gives back each premultiplied pixel exactly; the width is not a multiple of
// four, so the last pixels of each row take the scalar path.
TEST_F(PictureFiles, EveryColourAtEveryAlphaConvertsExactly)
{
    constexpr int kW = 259, kH = 260;
    std::vector<uint8_t> straight(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) everyPair(x, y, &straight[(size_t(y) * kW + size_t(x)) * 4]);
    std::optional<Image> loaded = Image::loadPngFromMemory(encodeRows(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, kW, kH, straight));
    ASSERT_TRUE(loaded);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* s = &straight[(size_t(y) * kW + size_t(x)) * 4];
            const uint8_t* p = loaded->pixel(x, y);
            for (int c = 0; c < 3; ++c) ASSERT_EQ(p[c], premultiplied(s[c], s[3])) << x << ", " << y << " channel " << c;
            ASSERT_EQ(p[3], s[3]);
        }

    std::optional<Image> back = Image::loadPngFromMemory(loaded->encodePng(true));
    ASSERT_TRUE(back);
    ASSERT_EQ(std::memcmp(back->data(), loaded->data(), loaded->byteSize()), 0);
    // Another reader sees straight colours that give the same picture when composited.
    std::vector<uint8_t> bytes = loaded->encodePng(true);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> theirs(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, theirs.data(), 0, nullptr));
    for (size_t i = 0; i < theirs.size(); i += 4)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(premultiplied(theirs[i + size_t(c)], theirs[i + 3]), loaded->data()[i + size_t(c)]) << i / 4;
}

TEST_F(PictureFiles, EveryColourTypeReadsAsPremultipliedRgba)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> png;
        Color4B first, second;  // the two pixels of a 2 x 1 picture, premultiplied
    };
    const uint8_t grey[] = {0, 200};
    const uint8_t greyAlpha[] = {255, 255, 200, 128};
    const uint8_t rgb[] = {255, 0, 0, 10, 20, 30};
    const uint8_t rgba[] = {255, 255, 255, 0, 200, 100, 50, 128};
    const uint16_t grey16[] = {0, 65535};
    const uint16_t rgba16[] = {65535, 0, 0, 65535, 65535, 65535, 65535, 0};
    const uint8_t palette[] = {255, 0, 0, 255, 0, 0, 255, 128};  // RGBA entries: tRNS for the second
    const uint8_t indices[] = {1, 0};
    png_color_16 rgbKey{};
    rgbKey.red = 10, rgbKey.green = 20, rgbKey.blue = 30;
    png_color_16 greyKey{};
    greyKey.gray = 3;
    const Case cases[] = {
        {"grey", encodeWithLibpng(PNG_FORMAT_GRAY, 2, 1, grey), {0, 0, 0, 255}, {200, 200, 200, 255}},
        {"grey and alpha", encodeWithLibpng(PNG_FORMAT_GA, 2, 1, greyAlpha), {255, 255, 255, 255}, {100, 100, 100, 128}},
        {"rgb", encodeWithLibpng(PNG_FORMAT_RGB, 2, 1, rgb), {255, 0, 0, 255}, {10, 20, 30, 255}},
        {"rgba", encodeWithLibpng(PNG_FORMAT_RGBA, 2, 1, rgba), {0, 0, 0, 0}, {100, 50, 25, 128}},
        {"grey 16-bit", encodeWithLibpng(PNG_FORMAT_LINEAR_Y, 2, 1, grey16), {0, 0, 0, 255}, {255, 255, 255, 255}},
        {"rgba 16-bit", encodeWithLibpng(PNG_FORMAT_LINEAR_RGB_ALPHA, 2, 1, rgba16), {255, 0, 0, 255}, {0, 0, 0, 0}},
        {"palette with transparency", encodeWithLibpng(PNG_FORMAT_RGBA_COLORMAP, 2, 1, indices, palette, 2),
         {0, 0, 128, 128}, {255, 0, 0, 255}},
        {"rgb with a transparent colour", encodeRows(PNG_COLOR_TYPE_RGB, 8, false, 2, 1, {10, 20, 30, 40, 50, 60}, &rgbKey),
         {0, 0, 0, 0}, {40, 50, 60, 255}},
        {"2-bit grey with a transparent level", encodeRows(PNG_COLOR_TYPE_GRAY, 2, false, 2, 1, {0x70}, &greyKey),
         {85, 85, 85, 255}, {0, 0, 0, 0}},
        {"interlaced rgba", encodeRows(PNG_COLOR_TYPE_RGB_ALPHA, 8, true, 2, 1, {255, 255, 255, 0, 200, 100, 50, 128}),
         {0, 0, 0, 0}, {100, 50, 25, 128}},
        {"interlaced rgb", encodeRows(PNG_COLOR_TYPE_RGB, 8, true, 2, 1, {255, 0, 0, 10, 20, 30}),
         {255, 0, 0, 255}, {10, 20, 30, 255}},
    };
    for (const Case& c : cases) {
        std::optional<Image> image = Image::loadPngFromMemory(c.png);
        ASSERT_TRUE(image) << c.name;
        ASSERT_EQ(image->width(), 2) << c.name;
        for (int i = 0; i < 2; ++i) {
            const Color4B e = i ? c.second : c.first;
            const uint8_t* p = image->pixel(i, 0);
            EXPECT_NEAR(p[0], e.r, 1) << c.name << " pixel " << i;
            EXPECT_NEAR(p[1], e.g, 1) << c.name << " pixel " << i;
            EXPECT_NEAR(p[2], e.b, 1) << c.name << " pixel " << i;
            EXPECT_NEAR(p[3], e.a, 1) << c.name << " pixel " << i;
        }
    }
}

// The engine reads 8-bit RGB and RGBA files itself and leaves every other file to libpng. On the
// files it reads, every row filter at widths around the vector steps gives libpng's pixels; the
// files it declines (and one with a damaged text chunk, which libpng reads anyway) still load.
TEST_F(PictureFiles, DirectReadingGivesLibpngsPixels)
{
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    constexpr int kH = 40;
    for (int channels : {3, 4})
        for (int w : {1, 2, 3, 5, 17, 259})
            for (int f : filters) {
                // Smooth rows and noisy ones, so every predictor wins somewhere and ties occur.
                std::vector<uint8_t> raw;
                uint32_t noise = 12345;
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < w; ++x) {
                        uint8_t px[4];
                        everyPair(x, y, px);
                        if (y % 2)
                            for (uint8_t& c : px) c = uint8_t((noise = noise * 1103515245u + 12345u) >> 24);
                        raw.insert(raw.end(), px, px + channels);
                    }
                const std::vector<uint8_t> bytes =
                    encodeRows(channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, 8, false, w, kH, raw, nullptr, f);
                std::optional<Image> direct = render::decodePngDirect(bytes);
                std::string error;
                std::optional<Image> reference = render::decodePngWithLibpng(bytes, error);
                ASSERT_TRUE(direct && reference) << channels << " channels, width " << w << ", filters " << f;
                ASSERT_EQ(direct->width(), w);
                ASSERT_EQ(std::memcmp(direct->data(), reference->data(), reference->byteSize()), 0)
                    << channels << " channels, width " << w << ", filters " << f;
            }

    // The engine's own files take the direct path both ways and read the same through libpng.
    const Image picture = samplePicture(61, 30);
    for (bool alpha : {true, false}) {
        const std::vector<uint8_t> bytes = picture.encodePng(alpha);
        std::optional<Image> direct = render::decodePngDirect(bytes);
        std::string error;
        std::optional<Image> reference = render::decodePngWithLibpng(bytes, error);
        ASSERT_TRUE(direct && reference) << error;
        EXPECT_EQ(std::memcmp(direct->data(), reference->data(), reference->byteSize()), 0) << alpha;
    }

    // A text chunk with a wrong checksum after the header: declined here, read by libpng.
    std::vector<uint8_t> damagedText = picture.encodePng(true);
    const uint8_t text[] = {0, 0, 0, 4, 't', 'E', 'X', 't', 'a', 0, 'b', 'c', 1, 2, 3, 4};
    damagedText.insert(damagedText.begin() + 33, text, text + sizeof text);
    EXPECT_FALSE(render::decodePngDirect(damagedText));
    std::optional<Image> loaded = Image::loadPngFromMemory(damagedText);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(std::memcmp(loaded->data(), picture.data(), picture.byteSize()), 0);
    png_color_16 key{};
    const std::vector<uint8_t> declined[] = {
        encodeRows(PNG_COLOR_TYPE_RGB, 8, false, 2, 1, {0, 0, 0, 40, 50, 60}, &key),
        encodeRows(PNG_COLOR_TYPE_RGB_ALPHA, 8, true, 2, 1, {255, 255, 255, 0, 200, 100, 50, 128}),
        encodeWithLibpng(PNG_FORMAT_GRAY, 2, 1, "ab"),
    };
    for (const std::vector<uint8_t>& bytes : declined) {
        EXPECT_FALSE(render::decodePngDirect(bytes));
        EXPECT_TRUE(Image::loadPngFromMemory(bytes));
    }
}

TEST_F(PictureFiles, CorruptFilesGiveNoPicture)
{
    const std::vector<uint8_t> good = samplePicture(64, 48).encodePng(true);
    ASSERT_GT(good.size(), 100u);
    // IHDR data starts at byte 16 (width) and 20 (height); its CRC follows at 29.
    auto withHeader = [&](uint32_t w, uint32_t h) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[16 + i] = uint8_t(w >> (24 - 8 * i)), b[20 + i] = uint8_t(h >> (24 - 8 * i));
        uint32_t crc = uint32_t(crc32(0, b.data() + 12, 17));
        for (int i = 0; i < 4; ++i) b[29 + i] = uint8_t(crc >> (24 - 8 * i));
        return b;
    };
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"cut after the header", std::vector<uint8_t>(good.begin(), good.begin() + 33)},
        {"cut in the pixels", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))},
        {"cut before the end", std::vector<uint8_t>(good.begin(), good.end() - 12)},
        {"huge size", withHeader(100000, 100000)},
        {"size the data cannot hold", withHeader(16000, 16000)},
        {"zero width", withHeader(0, 48)},
    };
    std::vector<uint8_t> damaged = good;
    for (size_t i = 60; i < damaged.size() - 20; i += 7) damaged[i] ^= 0x5a;
    cases.push_back({"damaged pixels", damaged});
    for (auto& [name, bytes] : cases) {
        EXPECT_FALSE(Image::loadPngFromMemory(bytes)) << name;
        writeBytes(resource(std::string(name) + ".png"), bytes);
        EXPECT_FALSE(Image::loadPng(resource(std::string(name) + ".png"))) << name;
        EXPECT_FALSE(m_cache.addImage(std::string(name) + ".png")) << name;
    }
    EXPECT_FALSE(Image::loadPng(resource("not there.png")));
    // Every unreadable picture was reported once by name, however often it is asked for.
    EXPECT_FALSE(m_cache.addImage("text.png"));
    EXPECT_EQ(m_sink.named("missing").size(), cases.size());
    EXPECT_EQ(m_cache.size(), 0u);

    // A damaged picture replaced by a good one is read again.
    writeBytes(resource("text.png"), good);
    Ptr<Texture> repaired = m_cache.addImage("text.png");
    ASSERT_TRUE(repaired);
    EXPECT_EQ(repaired->width(), 64);
}

// Pictures from files hold only their bytes until their pixels are asked for, and then have
// exactly the pixels reading the file at once gives, whichever reader decodes them.
TEST_F(PictureFiles, PicturesAreDecodedWhenTheirPixelsAreFirstWanted)
{
    const uint8_t indices[] = {0, 1, 1, 0, 1, 0};
    const uint8_t palette[] = {255, 0, 0, 255, 0, 0, 255, 128};
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
        {"saved rgba.png", samplePicture(300, 200).encodePng(true)},
        {"saved rgb.png", samplePicture(300, 200).encodePng(false)},
        {"palette.png", encodeWithLibpng(PNG_FORMAT_RGBA_COLORMAP, 3, 2, indices, palette, 2)},
        {"interlaced.png", encodeRows(PNG_COLOR_TYPE_RGB_ALPHA, 8, true, 2, 1, {255, 255, 255, 0, 200, 100, 50, 128})},
    };
    for (const auto& [name, bytes] : files) {
        writeBytes(resource(name), bytes);
        const std::optional<Image> eager = Image::loadPng(resource(name));
        ASSERT_TRUE(eager) << name;
        Ptr<Texture> texture = m_cache.addImage(name);
        ASSERT_TRUE(texture) << name;
        EXPECT_FALSE(texture->decoded()) << name;
        EXPECT_EQ(texture->width(), eager->width()) << name;
        EXPECT_EQ(texture->height(), eager->height()) << name;
        EXPECT_EQ(texture->byteSize(), bytes.size()) << name << ": only the file is held";
        const Image& pixels = texture->image();
        EXPECT_TRUE(texture->decoded()) << name;
        ASSERT_EQ(pixels.byteSize(), eager->byteSize()) << name;
        EXPECT_EQ(std::memcmp(pixels.data(), eager->data(), pixels.byteSize()), 0) << name;
        EXPECT_EQ(texture->byteSize(), pixels.byteSize()) << name << ": the file is let go";
    }
    EXPECT_TRUE(m_sink.named("missing").empty());
}

// A file whose compressed pixels are damaged behind good checksums passes the first check; when
// its pixels are first wanted it shows nothing, is logged and reported missing once, and never
// brings the process down.
TEST_F(PictureFiles, PixelsDamagedBehindGoodChecksumsShowNothingWhenFirstWanted)
{
    const std::vector<uint8_t> bytes = test_support::withPixelsDamaged(samplePicture(64, 48).encodePng(true));
    ASSERT_FALSE(Image::loadPngFromMemory(bytes));
    writeBytes(resource("damaged.png"), bytes);

    Ptr<Texture> texture = m_cache.addImage("damaged.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 64);
    EXPECT_TRUE(m_sink.named("missing").empty());
    setLogEnabled(true);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(texture->image().empty());
    EXPECT_TRUE(texture->image().empty());
    const std::string logged = ::testing::internal::GetCapturedStderr();
    setLogEnabled(false);
    EXPECT_NE(logged.find("cannot read the picture " + resource("damaged.png")), std::string::npos) << logged;
    const auto missing = m_sink.named("missing");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].fields["name"], "damaged.png");
    EXPECT_EQ(texture->byteSize(), 0u);
}

// A 2x picture whose pixels turn out damaged when first drawn shows its 1x form, decoded then,
// at the same design size and without a `missing` event.
TEST_F(PictureFiles, A2xPictureWithDamagedPixelsShowsIts1xForm)
{
    fs::create_directories(m_dir / "res" / "2x");
    writeBytes(resource("2x/damaged.png"), test_support::withPixelsDamaged(samplePicture(64, 48).encodePng(true)));
    ASSERT_TRUE(samplePicture(32, 24).saveToFile(resource("damaged.png")));
    m_cache.setContentScale(2);

    Ptr<Texture> texture = m_cache.addImage("damaged.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->scale(), 2);
    const Image& image = texture->image();
    const std::optional<Image> plain = Image::loadPng(resource("damaged.png"));
    ASSERT_TRUE(plain);
    ASSERT_EQ(image.width(), 32);
    ASSERT_EQ(image.height(), 24);
    EXPECT_EQ(std::memcmp(image.data(), plain->data(), plain->byteSize()), 0);
    EXPECT_EQ(texture->scale(), 1);
    EXPECT_EQ(texture->contentSize(), Size(32, 24));
    EXPECT_EQ(texture->path(), resource("damaged.png"));
    EXPECT_TRUE(m_sink.named("missing").empty());
}

TEST_F(PictureFiles, CacheKeepsOneTexturePerPathAndEmpties)
{
    samplePicture(4, 4).saveToFile(resource("Main Screen.png"));
    Image red(2, 2);
    red.fill(255, 0, 0, 255);
    red.saveToFile(resource("photo.png"));

    Ptr<Texture> a = m_cache.addImage("Main Screen.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width(), 4);
    EXPECT_EQ(a->fileName(), "Main Screen.png");
    EXPECT_EQ(m_cache.addImage(resource("Main Screen.png")), a.get()) << "one texture per full path";
    EXPECT_EQ(m_cache.addImage("Main Screen.png"), a.get());

    // Held pictures stay through removeUnusedTextures; the others go.
    m_cache.addImage("photo.png");
    EXPECT_EQ(m_cache.size(), 2u);
    m_cache.removeUnusedTextures();
    EXPECT_EQ(m_cache.size(), 1u);
    EXPECT_EQ(m_cache.addImage("Main Screen.png"), a.get());

    // After removeAllTextures a new file under the same name is read again.
    Ptr<Texture> photo = m_cache.addImage("photo.png");
    Image blue(3, 1);
    blue.fill(0, 0, 255, 255);
    blue.saveToFile(resource("photo.png"));
    EXPECT_EQ(m_cache.addImage("photo.png"), photo.get());
    m_cache.removeAllTextures();
    EXPECT_EQ(m_cache.size(), 0u);
    Ptr<Texture> fresh = m_cache.addImage("photo.png");
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh.get(), photo.get());
    EXPECT_EQ(fresh->width(), 3);
    EXPECT_EQ(fresh->image().pixel(0, 0)[2], 255);
    EXPECT_EQ(photo->width(), 2) << "sprites keep the picture they hold";

    auto ops = m_sink.named("texture_cache");
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].fields["op"], "remove_unused");
    EXPECT_EQ(ops[1].fields["op"], "remove_all");
}

// A screen that empties the cache while the screen before still shows its pictures shares them
// (one copy for both), as long as the file is unchanged and is not one the game writes.
TEST_F(PictureFiles, APictureStillHeldIsSharedAfterTheCacheIsEmptied)
{
    samplePicture(4, 4).saveToFile(resource("shown.png"));
    const std::string saved = (m_dir / "out" / "saved.png").string();
    fs::create_directories(m_dir / "out");
    samplePicture(4, 4).saveToFile(saved);
    Ptr<Texture> shown = m_cache.addImage("shown.png"), own = m_cache.addImage(saved);
    ASSERT_TRUE(shown && own);
    m_cache.removeAllTextures();
    EXPECT_EQ(m_cache.addImage("shown.png"), shown.get());
    EXPECT_NE(m_cache.addImage(saved), own.get()) << "pictures of the writable folder are read anew";

    m_cache.removeAllTextures();
    samplePicture(5, 5).saveToFile(resource("shown.png"));
    Ptr<Texture> fresh = m_cache.addImage("shown.png");
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh.get(), shown.get()) << "a changed file is read anew";
    EXPECT_EQ(fresh->width(), 5);
}

TEST_F(PictureFiles, MissingPictureIsReportedOncePerName)
{
    EXPECT_FALSE(m_cache.addImage("nowhere.png"));
    EXPECT_FALSE(m_cache.addImage("nowhere.png"));
    m_cache.removeAllTextures();
    EXPECT_FALSE(m_cache.addImage("nowhere.png"));
    EXPECT_FALSE(m_cache.addImage("elsewhere.png"));
    EXPECT_FALSE(m_cache.addImage(""));
    auto missing = m_sink.named("missing");
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0].fields, (nlohmann::json{{"name", "nowhere.png"}}));
    EXPECT_EQ(missing[1].fields["name"], "elsewhere.png");

    // A picture that appears later is found: misses are not cached.
    samplePicture(2, 2).saveToFile(resource("nowhere.png"));
    EXPECT_TRUE(m_cache.addImage("nowhere.png"));
}
