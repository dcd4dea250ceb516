// Texts from outside as labels draw them: a translated text from the table file is any bytes
// (malformed UTF-8, controls, long words, scripts without spaces), laid out in a box and drawn.
// The first byte picks the font size and alignment, as the story's pages differ in both.
#include "engine/context.h"
#include "engine/image.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/renderer.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::setLogEnabled(false);
    // An engine with no resources of its own: "Arial" is the system's compatible face.
    static engine::Context* context = [] {
        engine::ContextSettings settings;
        settings.writablePath =
            (std::filesystem::temp_directory_path() / ("moonpetal-fuzz-label-" + std::to_string(::getpid()))).string();
        return new engine::Context(std::move(settings));
    }();
    (void)context;
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const float fontSize = 8.0f + float(pick & 15) * 3.0f;
    const auto hAlignment = engine::TextHAlignment(pick >> 4 & 1 ? 1 : pick >> 5 & 1 ? 2 : 0);
    const engine::Size box = pick & 64 ? engine::Size{0, 0} : engine::Size{pick & 128 ? 40.0f : 160.0f, 60.0f};

    engine::Ptr<engine::Label> label = engine::Label::create(text, "Arial", fontSize, box, hAlignment);
    // The story shrinks a text that is too wide for its box, then draws it.
    const float width = label->getRenderedSize().width;
    if (width > 0 && box.width > 0 && fontSize * box.width / width < fontSize)
        label->setFontSize(float(int(fontSize * box.width / width)));
    engine::Image canvas(64, 48);
    engine::Renderer renderer(canvas);
    label->draw(renderer, engine::AffineTransform::translation(32, 24));
    return 0;
}
