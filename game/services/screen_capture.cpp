#include "services/screen_capture.h"

#include "app/globals.h"
#include "services/host_bridge.h"

#include "engine/files.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/render_texture.h"

#include <cmath>
#include <utility>

namespace {

// Hides the nodes for the time of one drawing and gives each back the visibility it had, so a node
// that was already invisible (a picture the screen never shows) stays invisible afterwards.
class HiddenWhileDrawing {
public:
    explicit HiddenWhileDrawing(const std::vector<engine::Node*>& nodes)
    {
        m_saved.reserve(nodes.size());
        for (engine::Node* node : nodes) {
            if (!node) continue;
            m_saved.emplace_back(node, node->isVisible());
            node->setVisible(false);
        }
    }
    ~HiddenWhileDrawing()
    {
        // In reverse, so a node listed twice ends with its first saved state.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) it->first->setVisible(it->second);
    }
    HiddenWhileDrawing(const HiddenWhileDrawing&) = delete;
    HiddenWhileDrawing& operator=(const HiddenWhileDrawing&) = delete;

private:
    std::vector<std::pair<engine::Node*, bool>> m_saved;
};

int pixels(float units) { return int(std::lround(units)); }

// As shown: the layer drawn with its own squash and offset, alpha kept.
bool captureAsShown(engine::Node* layer, const std::vector<engine::Node*>& hidden)
{
    const engine::Size size = captureSize(CaptureForm::AsShown);
    engine::Ptr<engine::RenderTexture> canvas = engine::RenderTexture::create(pixels(size.width), pixels(size.height));
    canvas->setCapture(true);
    canvas->setPosition(size.width / 2, size.height / 2);
    {
        HiddenWhileDrawing hide(hidden);
        canvas->begin();
        layer->visit();
        canvas->end();
    }
    const engine::Image picture = canvas->newImage();
    const std::string path = engine::FileUtils::current().getWritablePath() + kSharePictureName;
    return picture.saveToFile(path, true);
}

// Full frame: the layer at scale 1 and raised into the frame, on the taller canvas, no alpha.
bool captureFullFrame(engine::Node* layer, const std::vector<engine::Node*>& hidden)
{
    const engine::Size size = captureSize(CaptureForm::FullFrame);
    engine::Ptr<engine::RenderTexture> canvas = engine::RenderTexture::create(pixels(size.width), pixels(size.height));
    canvas->setCapture(true);
    canvas->setPosition(My_ScreenSize.width / 2, My_ScreenSize.height / 2);

    const float scaleX = layer->getScaleX();
    const float scaleY = layer->getScaleY();
    layer->setScale(1.0f, 1.0f);
    {
        HiddenWhileDrawing hide(hidden);
        layer->setPositionY(layer->getPositionY() + kFullFrameRaise);
        canvas->begin();
        layer->visit();
        canvas->end();
        layer->setPositionY(layer->getPositionY() - kFullFrameRaise);
        layer->setScale(scaleX, scaleY);
    }
    return canvas->saveToFile(kSharePictureName, false);
}

}  // namespace

engine::Size captureSize(CaptureForm form)
{
    if (form == CaptureForm::AsShown) return {768 * POSX(), 1024 * POSY()};
    const float w = My_ScreenSize.width;
    const float h = My_ScreenSize.height;
    if (h > w) return {w, h + kFullFrameExtra};
    if (w > h) return {w + kFullFrameExtra, h};
    return {w, h};
}

bool captureAndShare(engine::Node* layer, const std::vector<engine::Node*>& hidden, CaptureForm form)
{
    if (!layer) {
        engine::log("share: no layer to capture; nothing shared");
        return false;
    }
    const bool written = form == CaptureForm::AsShown ? captureAsShown(layer, hidden)
                                                      : captureFullFrame(layer, hidden);
    if (!written) {
        engine::log("share: \"%s\" could not be written; nothing shared", kSharePictureName);
        return false;
    }
    demoClass::Open_Share_Sheet();
    return true;
}
