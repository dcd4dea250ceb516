#include "levels/photo/view_6_camara.h"

#include "app/screen.h"
#include "app/screen_registry.h"
#include "effects/custom_actions.h"
#include "effects/particle_setup.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/random.h"
#include "engine/texture.h"
#include "engine/transition.h"
#include "levels/photo/photo_layout.h"

#include <string>

using namespace photo;

namespace {

constexpr const char* kOpeningLine = "IT'S TIME TO TAKE NICE PICTURE.mp3";
constexpr float kOpeningDelay = 0.5f;
constexpr float kOpeningLength = 2.8f;
constexpr const char* kBackgroundPraise[] = {"LOVELY BACKGROUND .mp3", "SUPERB BACKGROUND .mp3",
                                             "I LOVE THIS 1 .mp3"};
constexpr const char* kFinalLine = "HAD A GREAT TIME .mp3";

// The background pictures of the three sets, and the second set's decorations.
constexpr const char* kBackgroundPictures[] = {"view_6_fist_part_IPAD.png",
                                               "view_6_second_IPAD.png", "view_6_third_IPAD.png"};
struct Decoration {
    const char* picture;
    engine::Vec2 at;
};
constexpr Decoration kSecondSetExtras[] = {
    {"view_6_second_5.png", {119.52f, 181.54f}}, {"view_6_second_4.png", {23.67f, 135.73f}},
    {"view_6_second_5.png", {37.61f, 133.57f}},  {"view_6_second_2.png", {22.69f, 27.88f}},
    {"view_6_second_1.png", {704.46f, 151.72f}}, {"view_6_second_3.png", {742.39f, 36.74f}},
};
constexpr engine::Vec2 kSkyParticlePoint{512, 800};
constexpr engine::Vec2 kCharacterPoint{11, 44};

// Companions by 1 prince, 2 rabbit, 3 fairy.
struct Companion {
    const char* json;
    const char* atlas;
    float skeletonScale;
    engine::Vec2 at;
};
constexpr Companion kCompanions[] = {
    {"view_6_prince_1.json", "view_6_prince_1.atlas", 1.0f, {183, 32}},
    {"rabbit1.json", "rabbit1.atlas", 0.3f, {211.37f, 94.66f}},
    {"fairy.json", "fairy.atlas", 0.8f, {211.37f, 94.66f}},
};

// Background chooser, 4 tall-screen units up.
constexpr float kChooserLift = 4 * 44;
constexpr engine::Vec2 kChooserPanelPoint{395.08f, 460.13f + kChooserLift};
constexpr engine::Vec2 kChooserClosePoint{637.57f, 680.79f + kChooserLift};
constexpr float kChooserThumbnailX[] = {193.43f, 393.43f, 593.43f};
constexpr float kChooserThumbnailY = 446.08f + kChooserLift;

// Effects panel: the bar is centred on its row of six icons, with the same margin at both ends,
// and stops short of the effects button that opens it.
constexpr engine::Vec2 kEffectsPanelPicturePoint{381.94f, 160.58f};
constexpr float kEffectIconFirstX = 169.44f;
constexpr float kEffectIconStep = 85;
constexpr float kEffectIconY = 161.66f;

// Flash.
constexpr engine::Vec2 kFlashScale{1.5f, 3};

const ScreenRegistration kRegistration(ScreenId::Photo, &view_6_camara::scene);

} // namespace

engine::Ptr<view_6_camara> view_6_camara::create() { return app::createScreen(new view_6_camara()); }

engine::Ptr<engine::Scene> view_6_camara::scene() { return app::sceneWith<view_6_camara>(); }

bool view_6_camara::init()
{
    if (!Layer::init())
        return false;

    // Nothing reacts while the scene comes in
    setKeypadEnabled(false);
    setTouchEnabled(false);
    scheduleOnce(&view_6_camara::TouchEnable, kTouchOnDelay);

    // Settings panel and completion sparkles
    engine::Ptr<SettingPanel> panel = SettingPanel::create();
    m_settingPanel = panel;
    addChild(std::move(panel), 5);
    m_settingPanel->setSettingPanel(true, false, 1);
    engine::Ptr<ParticleSetup> particles = ParticleSetup::create();
    m_particles = particles;
    addChild(std::move(particles), 100000);

    // The camera flash, once as the scene opens
    for (engine::Sprite*& flash : m_flashes) {
        flash = addSprite(*this, "camera-flash-ipad.png", kCentreBurst, 60);
        flash->setScale(kFlashScale.x * POSX(), kFlashScale.y * POSY());
        flash->runAction(engine::Sequence::create(engine::Blink::create(0.1f, 1),
                                                  engine::FadeTo::create(0.2f, 0)));
    }

    // The princess and the background layer
    CreateCharacter();
    engine::Ptr<engine::Layer> backgroundLayer = engine::Layer::create();
    m_backgroundLayer = backgroundLayer;
    addChild(std::move(backgroundLayer), 0);
    m_state = PhotoState{};

    // Background picture of the chosen set, with its extras
    if (choise_fream < 1 || choise_fream > 3)
        choise_fream = 1;
    m_backgroundPicture =
        addSprite(*m_backgroundLayer, kBackgroundPictures[choise_fream - 1], {384, 512});
    m_backgroundPicture->setScale(POSX(), POSY());
    m_character.layer->setPosition(design(kCharacterPoint));
    if (choise_fream == 1) {
        engine::Ptr<engine::ParticleSystem> sky =
            engine::ParticleSystem::create("SkyParticle.plist");
        sky->setPosition(design(kSkyParticlePoint));
        sky->setScale(POSX(), POSY());
        m_backgroundLayer->addChild(std::move(sky));
    } else if (choise_fream == 2) {
        for (const Decoration& extra : kSecondSetExtras)
            addSprite(*m_backgroundLayer, extra.picture, extra.at);
    }

    // Effects panel layer, button layer and the four buttons
    engine::Ptr<engine::Layer> effectsPanel = engine::Layer::create();
    m_effectsPanel = effectsPanel;
    addChild(std::move(effectsPanel), 5);
    engine::Ptr<engine::Layer> buttonLayer = engine::Layer::create();
    m_buttonLayer = buttonLayer;
    addChild(std::move(buttonLayer), 6);
    m_backgroundButton = addSprite(*m_buttonLayer, "view_6_btn_3.png", kBackgroundButtonPoint, 6);
    m_companionButton = addSprite(*m_buttonLayer, "view_6_btn_2.png", kCompanionButtonPoint, 6);
    m_effectsButton = addSprite(*m_buttonLayer, "view_6_btn_1.png", kEffectsButtonPoint, 6);
    m_cameraButton = addSprite(*m_buttonLayer, "view_6_btn_4.png", kCameraButtonPoint, 6);

    // The three companions, hidden at scale 0 and idling
    for (size_t i = 0; i < m_companions.size(); ++i) {
        const Companion& c = kCompanions[i];
        engine::Ptr<engine::SkeletonAnimation> companion =
            engine::SkeletonAnimation::create(c.json, c.atlas, c.skeletonScale);
        companion->setPosition(design(c.at));
        companion->setScale(0);
        companion->setTimeScale(1);
        companion->setAnimation(0, "Idle", true);
        m_companions[i] = companion;
        addChild(std::move(companion), 3);
    }

    // The six effects, placed where their files say and not emitting yet
    for (int k = 1; k <= kPhotoEffectCount; ++k) {
        engine::Ptr<engine::ParticleSystem> effect =
            engine::ParticleSystem::create(numbered("Part_%d.plist", k));
        effect->setPosition(design(effect->config().sourcePosition));
        effect->setScale(POSX(), POSY());
        effect->stopSystem();
        m_effects[k - 1] = effect;
        addChild(std::move(effect), 2);
    }

    // Voice: the opening prompt, or praise for the background just chosen
    if (bgchoise == 0) {
        engine::Ptr<SoundAction> line = SoundAction::create(kOpeningLine, kOpeningLength);
        m_openingLine = line;
        runAction(engine::Sequence::create(engine::DelayTime::create(kOpeningDelay), line));
    } else {
        tool_com12[1] = true;
        m_particles->ResetParticle(false, design(kCentreBurst), 0.1f);
        sayLine(kBackgroundPraise[engine::random() % 3]);
    }

    // Companion animation, completion check, background chooser and effects panel
    scheduleOnce(&view_6_camara::rand_animation, kAnimationDelay);
    scheduleUpdate();
    choise_bg();
    particl_panel_come();
    m_effectsPanel->setPosition(design(kEffectsPanelClosed));

    // Tall-screen layout
    applyTallScreenLayout(*this, *m_backgroundPicture);

    scheduleOnce(&view_6_camara::KeyPadEnable, kKeyBackDelay);
    return true;
}

void view_6_camara::CreateCharacter()
{
    m_character = buildDressedCharacter(*this, kPhotoPlacement);
}

void view_6_camara::choise_bg()
{
    engine::Ptr<engine::Layer> chooser = engine::Layer::create();
    m_backgroundChooser = chooser;
    addChild(std::move(chooser), 10);

    // Dimming backdrop, panel and close button
    addSprite(*m_backgroundChooser, kBackdrop, {384, 512 + kChooserLift})
        ->setScale(kBackdropScale * POSS());
    addSprite(*m_backgroundChooser, "view_6_panel_fist.png", kChooserPanelPoint);
    m_backgroundClose = addSprite(*m_backgroundChooser, kCloseButton, kChooserClosePoint);

    // The three sets' thumbnails, each in its frame
    for (int i = 0; i < 3; ++i) {
        engine::Sprite* thumbnail =
            addSprite(*m_backgroundChooser, numbered("view_6_%d.png", i + 1),
                      {kChooserThumbnailX[i], kChooserThumbnailY});
        const engine::Size size = thumbnail->getContentSize();
        engine::Ptr<engine::Sprite> frame = engine::Sprite::create("view_6_frame_fist.png");
        frame->setPosition(size.width / 2, size.height / 2);
        thumbnail->addChild(std::move(frame));
        m_backgroundThumbnails[i] = thumbnail;
    }

    m_backgroundChooser->setScale(0);
}

void view_6_camara::particl_panel_come()
{
    addSprite(*m_effectsPanel, "view_6_panel.png", kEffectsPanelPicturePoint);
    for (int k = 1; k <= kPhotoEffectCount; ++k) {
        const float x = kEffectIconFirstX + kEffectIconStep * float(kPhotoEffectCount - k);
        m_effectIcons[k - 1] =
            addSprite(*m_effectsPanel, numbered("view_6_part_%d.png", k), {x, kEffectIconY});
    }
}

void view_6_camara::update(float)
{
    if (!(tool_com12[1] && tool_com12[2] && tool_com12[3] && tool_com12[4]) || viewCom12)
        return;
    // The last level: the open settings panel is the way on
    m_settingPanel->OpenSettingPanel();
    viewCom12 = true;
    m_particles->ResetParticle(true, design(kCentreBurst), 0);
    scheduleOnce(&view_6_camara::last_vocal, kFinalLineDelay);
    unscheduleUpdate();
}

void view_6_camara::keyBackClicked()
{
    // Background chooser open: close it
    if (m_state.backgroundOpen) {
        m_backgroundChooser->stopAllActions();
        m_backgroundChooser->runAction(
            engine::EaseBackOut::create(engine::ScaleTo::create(0.1f, 0)));
        enableSettingMenu(true);
        setKeypadEnabled(false);
        scheduleOnce(&view_6_camara::KeyPadEnable, 0.5f);
        m_state.backgroundOpen = false;
        return;
    }

    // Companion chooser open: closing it counts as choosing
    if (m_state.companionOpen) {
        m_companionChooser->stopAllActions();
        m_companionChooser->runAction(engine::ScaleTo::create(0.1f, 0));
        enableSettingMenu(true);
        tool_com12[2] = true;
        m_state.companionOpen = false;
        setKeypadEnabled(false);
        scheduleOnce(&view_6_camara::KeyPadEnable, 0.5f);
        return;
    }

    // Photo open: close it, which counts for the photo task
    if (m_state.photoOpen) {
        closePhoto();
        setKeypadEnabled(false);
        scheduleOnce(&view_6_camara::KeyPadEnable, 0.5f);
        return;
    }

    // Leave for the level screen
    leaveScreenFor(*this, ScreenId::LevelScreen, 1.0f);
}

void view_6_camara::onEnter()
{
    engine::Layer::onEnter();
    // A new background builds the scene again; once the old scene has gone (a plain replacement
    // ends it before this one enters) its pictures leave the cache, which would otherwise keep the
    // pictures of every background tried in one visit (they are read again if chosen again).
    engine::TextureCache::current().removeUnusedTextures();
}

void view_6_camara::redirectView(float)
{
    // The whole scene is built again with the set just chosen, at once; the new scene speaks next,
    // so this one's line ends here
    stopVoice();
    engine::Ptr<engine::Scene> next = scene();
    if (next)
        engine::Director::current().replaceScene(std::move(next));
}

void view_6_camara::rand_animation(float)
{
    const bool bit = engine::random() % 2 == 1;
    for (engine::SkeletonAnimation* companion : m_companions) {
        companion->setAnimation(0, bit ? "Idle_EB" : "Up", false);
        companion->addAnimation(0, "Idle", true);
    }
}

void view_6_camara::last_vocal(float)
{
    sayLine(kFinalLine);
}

void view_6_camara::TouchEnable(float)
{
    setTouchEnabled(true);
}

void view_6_camara::KeyPadEnable(float)
{
    setKeypadEnabled(true);
}

void view_6_camara::stopVoice()
{
    // The opening prompt plays through its own step; it is a voice line of the level all the same
    if (m_openingLine && m_openingLine->getID() != 0)
        audio().stopEffect(m_openingLine->getID());
    if (m_state.voiceId != 0)
        audio().stopEffect(m_state.voiceId);
    m_state.voiceId = 0;
}

void view_6_camara::sayLine(const char* line)
{
    stopVoice();
    m_state.voiceId = audio().playEffect(line);
}

void view_6_camara::pauseTouch(float seconds)
{
    setTouchEnabled(false);
    scheduleOnce(&view_6_camara::TouchEnable, seconds);
}

void view_6_camara::enableSettingMenu(bool enabled)
{
    if (engine::Menu* menu = m_settingPanel->getMenu())
        menu->setEnabled(enabled);
}

std::vector<engine::Node*> view_6_camara::shareHiddenNodes()
{
    return {m_backgroundButton, m_companionButton, m_effectsButton, m_cameraButton, m_effectsPanel};
}

nlohmann::json view_6_camara::dumpState() const
{
    return {
        {"backgroundOpen", m_state.backgroundOpen},
        {"companionOpen", m_state.companionOpen},
        {"effectsOpen", m_state.effectsOpen},
        {"photoOpen", m_state.photoOpen},
        {"effectOn", m_state.effectOn},
        {"companion", m_state.companion},
        {"photos", m_state.photos},
        {"photoSaved", m_state.photoSaved},
        {"shares", m_state.shares},
        {"photoSize", m_photoSprite ? nlohmann::json{m_photoSprite->getContentSize().width,
                                                     m_photoSprite->getContentSize().height}
                                    : nlohmann::json()},
        {"voiceId", m_state.voiceId},
        {"touchPoint", {m_state.touchPoint.x, m_state.touchPoint.y}},
        {"choise_fream", choise_fream},
        {"bgchoise", bgchoise},
        {"tasks", {tool_com12[1], tool_com12[2], tool_com12[3], tool_com12[4]}},
        {"viewCom12", viewCom12},
        {"touchEnabled", isTouchEnabled()},
        {"keyBackEnabled", isKeypadEnabled()},
        {"character", m_character.describe()},
        {"settingPanel", m_settingPanel ? m_settingPanel->dumpState() : nlohmann::json()},
    };
}
