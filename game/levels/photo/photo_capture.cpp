// Taking the photo: the flash, the picture drawn from the scene's content without any control,
// saved as "popup_save.png" and shown framed in a popup; the popup's close and share buttons.
#include "effects/entry_effects.h"
#include "effects/particle_setup.h"
#include "engine/actions.h"
#include "engine/files.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/render_texture.h"
#include "engine/texture.h"
#include "levels/photo/photo_layout.h"
#include "levels/photo/view_6_camara.h"
#include "services/screen_capture.h"

#include <optional>
#include <string>

using namespace photo;

namespace {

constexpr const char* kCameraClick = "camera click.mp3";
// By a draw of 0 to 6.
constexpr const char* kPhotoPraise[] = {"THAT'S A LOVELY MEMORY .mp3",
                                        "TAKE A WONDERFUL PICTURE .mp3",
                                        "GOOD JOB .mp3",
                                        "KEEP IT UP.mp3",
                                        "PERFECT PICTURE .mp3",
                                        "WHAT A CLICK .mp3",
                                        "AWESOME PICTURE .mp3"};

// The popup, three tall-screen units up.
constexpr float kPopupLift = 3 * 44;
constexpr engine::Vec2 kPopupFramePoint{384, 512 + kPopupLift};
constexpr engine::Vec2 kPhotoPoint{395.08f, 502.06f + kPopupLift};
constexpr engine::Vec2 kPhotoScale{0.72f, 0.75f};
constexpr engine::Vec2 kPopupClosePoint{704.46f, 924.37f + kPopupLift};
constexpr engine::Vec2 kPopupSharePoint{384, 115 + kPopupLift};
constexpr int kPhotoWidth = 768;
constexpr int kPhotoHeight = 1024;

// The photo as it was written, read from the file itself and kept in the texture cache under its
// path; null when the file cannot be read back. Reading the file (rather than asking the cache by
// name) also works when the writable folder is given as a relative path.
engine::Ptr<engine::Texture> readPhotoFile()
{
    const std::string path =
        engine::FileUtils::current().getWritablePath() + view_6_camara::kPhotoFile;
    std::optional<engine::Image> image = engine::Image::loadPng(path);
    if (!image || image->empty())
        return nullptr;
    return engine::TextureCache::current().addImage(std::move(*image), path);
}

} // namespace

void view_6_camara::photo_set_work()
{
    // A fresh cache, so the photo file below is read anew and not an older photo under its name
    engine::TextureCache::current().removeAllTextures();

    // The earlier photo goes
    if (m_photoPopup)
        removeChild(m_photoPopup);
    m_photoPopup = nullptr;
    m_photoSprite = m_photoClose = m_photoShare = nullptr;

    // Flash
    for (engine::Sprite* flash : m_flashes) {
        flash->stopAllActions();
        flash->setOpacity(255);
        flash->runAction(engine::Sequence::create(engine::Blink::create(0.1f, 1),
                                                  engine::FadeTo::create(0.2f, 0)));
    }

    // The popup grows in
    engine::Ptr<engine::Layer> popup = engine::Layer::create();
    m_photoPopup = popup;
    addChild(std::move(popup), 50);
    m_photoPopup->setScale(0);
    m_photoPopup->runAction(
        engine::EaseElasticInOut::create(engine::ScaleTo::create(0.3f, POSS())));

    // Canvas, backdrop and frame
    engine::Ptr<engine::RenderTexture> canvas =
        engine::RenderTexture::create(kPhotoWidth, kPhotoHeight);
    canvas->setPosition(design(kCentreBurst));
    canvas->setCapture(true);
    engine::RenderTexture* drawing = canvas;
    m_photoPopup->addChild(std::move(canvas));
    addSprite(*m_photoPopup, kBackdrop, kPopupFramePoint)->setScale(kBackdropScale * POSS());
    addSprite(*m_photoPopup, "view_6_frame.png", kPopupFramePoint);

    // The photo: background, companions, the princess and the effects; never a control or a panel
    drawing->begin();
    m_backgroundLayer->visit();
    m_companions[2]->visit(); // fairy
    m_companions[1]->visit(); // rabbit
    m_companions[0]->visit(); // prince
    m_character.layer->visit();
    for (engine::ParticleSystem* effect : m_effects)
        effect->visit();
    drawing->end();

    // Saved with alpha; shown from the file, or from the picture itself when the file failed
    m_state.photoSaved = drawing->saveToFile(kPhotoFile, true);
    engine::Ptr<engine::Texture> photo = m_state.photoSaved ? readPhotoFile() : nullptr;
    if (!photo) {
        engine::log("photo: \"%s\" could not be %s; the popup shows the picture just taken",
                    kPhotoFile, m_state.photoSaved ? "read back" : "written");
        photo = engine::Texture::create(drawing->newImage());
    }
    engine::Ptr<engine::Sprite> sprite = engine::Sprite::createWithTexture(std::move(photo));
    m_photoSprite = sprite;
    m_photoSprite->setPosition(design(kPhotoPoint));
    m_photoSprite->setScale(kPhotoScale.x * POSX(), kPhotoScale.y * POSY());
    m_photoPopup->addChild(std::move(sprite));
    audio().playEffect(kCameraClick);
    ++m_state.photos;

    // Frame decoration, close and share buttons; the canvas is no longer needed
    addSprite(*m_photoPopup, "view_6_fream_dill_1.png", kPhotoPoint);
    m_photoClose = addSprite(*m_photoPopup, kCloseButton, kPopupClosePoint);
    m_photoShare = addSprite(*m_photoPopup, "view_6_four_part_mail-button.png", kPopupSharePoint);
    m_photoPopup->removeChild(drawing);

    // Sparkles and, one time in two, praise
    m_particles->ResetParticle(false, design({384, 512 + kPopupLift}), 0.1f);
    if (engine::random() % 2 == 1)
        sayLine(kPhotoPraise[engine::random() % 7]);
}

bool view_6_camara::tapPhotoPopup(engine::Vec2 world)
{
    if (hits(m_photoClose, world)) {
        audio().playEffect(kClick);
        EntryEffects::EntryAction(m_photoClose, 0.2f, 0, Jelly);
        closePhoto();
        return true;
    }
    if (hits(m_photoShare, world)) {
        audio().playEffect(kClick);
        EntryEffects::EntryAction(m_photoShare, 0.2f, 0, Jelly);
        sharePhoto();
        return true;
    }
    return false;
}

void view_6_camara::closePhoto()
{
    // The popup shrinks away and stays until the next photo; closing it is the photo task
    m_state.photoOpen = false;
    m_photoPopup->stopAllActions();
    m_photoPopup->runAction(engine::EaseElasticInOut::create(engine::ScaleTo::create(0.3f, 0)));
    // Run by the level, not the popup, which the call removes
    runAction(engine::Sequence::create(engine::DelayTime::create(0.35f),
                                       engine::CallFunc::create(this, &view_6_camara::dropPhotoPopup)));
    tool_com12[4] = true;
    enableSettingMenu(true);
}

void view_6_camara::dropPhotoPopup()
{
    // Shrunk away, the popup goes with its photo (a whole-screen picture) rather than waiting,
    // unseen, for the next photo
    if (!m_photoPopup || m_state.photoOpen)
        return;
    removeChild(m_photoPopup);
    m_photoPopup = nullptr;
    m_photoSprite = m_photoClose = m_photoShare = nullptr;
}

void view_6_camara::sharePhoto()
{
    // The screen with the framed photo, none of the controls
    const std::vector<engine::Node*> hidden = {m_photoClose,       m_settingPanel->getMenu(),
                                               m_backgroundButton, m_companionButton,
                                               m_effectsButton,    m_cameraButton,
                                               m_photoShare,       m_effectsPanel};
    if (captureAndShare(this, hidden, CaptureForm::FullFrame))
        ++m_state.shares;
}
