#include "levels/dressup/dress_up_view.h"

#include "app/globals.h"
#include "app/screen.h"
#include "app/screen_registry.h"
#include "effects/custom_actions.h"
#include "effects/particle_setup.h"

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/transition.h"

namespace {

constexpr const char* kIntroLine = "IT'S TIME TO DRESS UP NOW.mp3";
constexpr const char* kFinalLine = "I AM LOOKING PRETTY AND GORGEOUS THANKS FOR ALL THE HELP .mp3";

// Left column: the five slots of a group, top to bottom, and the two group buttons.
constexpr float kCategoryButtonX = 58;
constexpr float kCategorySlotY[5] = {863, 737, 607, 483, 358};
constexpr engine::Vec2 kPanelPoint{75, 590};
constexpr engine::Vec2 kPreviousPoint{49, 966};
constexpr engine::Vec2 kNextPoint{45, 227};

// Side panels: built off screen to the right, slid in by 500 units when shown.
constexpr engine::Vec2 kSideBackgroundPoint{699, 574};
constexpr engine::Vec2 kForwardPoint{705, 224};
constexpr engine::Vec2 kBackPoint{708, 944};
constexpr float kThumbnailX = 706;
constexpr engine::Vec2 kParkedOffset{505, -20};
constexpr engine::Vec2 kFirstSlideIn{-500, -20};
// The columns are built 24 units higher than they are laid out once a category is chosen.
constexpr float kBuildLift = 24;

constexpr uint8_t kUsable = 255;
constexpr uint8_t kNotYet = 150;

engine::Vec2 design(engine::Vec2 p) { return {p.x * POSX(), p.y * POSY()}; }

engine::Sprite* addSprite(engine::Node& parent, const std::string& picture, engine::Vec2 at, int z = 0)
{
    engine::Ptr<engine::Sprite> sprite = engine::Sprite::create(picture);
    sprite->setPosition(design(at));
    sprite->setScale(POSS());
    engine::Sprite* raw = sprite;
    parent.addChild(std::move(sprite), z);
    return raw;
}

// A soft shadow under a button, carried by the button so it scales, turns and hides with it.
void addShadow(engine::Sprite& button)
{
    engine::Ptr<engine::Sprite> shadow = engine::Sprite::create("shadow-next.png");
    const engine::Size size = button.getContentSize();
    shadow->setPosition(size.width / 2, size.height / 2);
    button.addChild(std::move(shadow), -1);
}

const ScreenRegistration kRegistration(ScreenId::DressUp, &Dress_up_view::scene);

}  // namespace

engine::Ptr<Dress_up_view> Dress_up_view::create() { return app::createScreen(new Dress_up_view()); }

engine::Ptr<engine::Scene> Dress_up_view::scene() { return app::sceneWith<Dress_up_view>(); }

bool Dress_up_view::init()
{
    if (!Layer::init()) return false;

    // The opening voice line
    engine::Ptr<engine::Action> intro = engine::Sequence::create(engine::DelayTime::create(kIntroDelay),
                                                                 SoundAction::create(kIntroLine, kIntroLength));
    intro->setTag(kIntroActionTag);
    runAction(std::move(intro));

    // Completion bursts and the settings panel
    engine::Ptr<ParticleSetup> particles = ParticleSetup::create();
    m_particles = particles;
    addChild(std::move(particles), 100);
    engine::Ptr<SettingPanel> panel = SettingPanel::create();
    m_settingPanel = panel;
    addChild(std::move(panel), 100);
    m_settingPanel->setSettingPanel(true, true, 1);

    // Nothing reacts while the scene comes in
    setTouchEnabled(false);
    setKeypadEnabled(false);
    scheduleOnce(&Dress_up_view::TouchEnable, kTouchOnDelay);

    // Background, wardrobe panels and the princess
    m_background = addSprite(*this, "Phase5_dressup_ipad.png", {384, 512});
    m_background->setScale(POSX(), POSY());
    CreateBottomPannel();
    CreateSidePannel();
    CreateCharacter();

    // The hair category is open: its button swings and its panel slides in
    startSwing(m_categoryButtons[0]);
    m_state.currentCategory = wardrobe::kHair;
    m_sidePanels[0].layer->runAction(
        engine::EaseSineOut::create(engine::MoveBy::create(0.5f, design(kFirstSlideIn))));

    scheduleUpdate();

    // Tall-screen layout
    applyTallScreenLayout(*this, *m_background);

    scheduleOnce(&Dress_up_view::KeyPadEnable, kKeyBackDelay);
    return true;
}

void Dress_up_view::CreateBottomPannel()
{
    engine::Ptr<engine::Layer> left = engine::Layer::create();
    m_leftPanel = left;
    addChild(std::move(left), 2);

    // Panel and the ten category buttons; the second group waits at scale 0 in the same slots
    m_panel = addSprite(*m_leftPanel, "panel.png", kPanelPoint);
    for (int k = 1; k <= kWardrobeCategoryCount; ++k) {
        const float y = kCategorySlotY[(k - 1) % 5];
        engine::Sprite* button = addSprite(*m_leftPanel, formatPicture("Phase5_dressup_pannnelBtn_%d.png", k),
                                           {kCategoryButtonX, y});
        addShadow(*button);
        if (k > 5) button->setScale(0);
        m_categoryButtons[k - 1] = button;
    }

    // Group buttons: previous brings back buttons 1 to 5, next shows 6 to 10
    m_previous = addSprite(*m_leftPanel, "previous.png", kPreviousPoint);
    addShadow(*m_previous);
    m_previous->setOpacity(kNotYet);
    m_next = addSprite(*m_leftPanel, "next.png", kNextPoint);
    addShadow(*m_next);
    m_next->setOpacity(kUsable);

    // The done picture is never shown; it stays parked out of sight
    m_done = addSprite(*m_leftPanel, "Done.png", {10000, 10000});
    m_done->setVisible(false);
}

void Dress_up_view::CreateSidePannel()
{
    for (int code = 1; code <= kWardrobeCategoryCount; ++code) {
        const WardrobeCategory& category = wardrobeCategory(code);
        SidePanel& side = m_sidePanels[code - 1];
        engine::Ptr<engine::Layer> layer = engine::Layer::create();
        side.layer = layer;
        addChild(std::move(layer), 4);

        // Background and the two scroll buttons
        side.background = addSprite(*side.layer, "Phase5_sidepanelBg.png", kSideBackgroundPoint);
        side.forward = addSprite(*side.layer, "Phase5_Bottombutton.png", kForwardPoint);
        side.forward->setOpacity(kUsable);
        side.back = addSprite(*side.layer, "Phase5_Topbutton.png", kBackPoint);
        side.back->setOpacity(kNotYet);

        // Thumbnails: the first page at the design scale, the others waiting at scale 0
        for (int i = 0; i < category.count; ++i) {
            const float y = category.top + kBuildLift - static_cast<float>(i % category.pageSize) * category.spacing;
            engine::Sprite* thumbnail = addSprite(*side.layer, thumbnailPicture(code, i + 1), {kThumbnailX, y});
            if (i >= category.pageSize) thumbnail->setScale(0);
            side.thumbnails.push_back(thumbnail);
        }
        m_state.pages[code - 1] = {category.pageSize, category.count, category.spacing, category.pageSize};

        // Parked off screen until the category is chosen
        side.layer->setPosition(design(kParkedOffset));
    }
}

void Dress_up_view::CreateCharacter()
{
    // The flying copies, one per category in the order the wardrobe is drawn, wait parked
    static constexpr int kCopyOrder[kWardrobeCategoryCount] = {
        wardrobe::kLeggings, wardrobe::kSkirt, wardrobe::kTop, wardrobe::kSandals, wardrobe::kDress,
        wardrobe::kNecklace, wardrobe::kHair, wardrobe::kHairBand, wardrobe::kEarRings, wardrobe::kWand};
    auto makeFlyingCopies = [this] {
        for (int code : kCopyOrder) {
            engine::Sprite* copy = addSprite(*this, wornPicture(code, 1), {10000, 10000}, 100);
            copy->setVisible(false);
            m_flyingCopies[code - 1] = copy;
        }
    };
    m_character = buildDressedCharacter(*this, kDressUpPlacement, makeFlyingCopies);
    m_state.eyeRest = m_character.eyeballs->getPosition();

    // What the top and the skirt show while a dress hides them: their item, or the starting piece
    m_state.topPicture = TopFlag != 0 ? TopFlag : wardrobeCategory(wardrobe::kTop).baseValue;
    m_state.skirtPicture = SkirtFlag != 0 ? SkirtFlag : wardrobeCategory(wardrobe::kSkirt).baseValue;
}

void Dress_up_view::resetPanels()
{
    const int code = m_state.currentCategory;
    const WardrobeCategory& category = wardrobeCategory(code);
    SidePanel& side = currentPanel();
    m_state.pages[code - 1] = {category.pageSize, category.count, category.spacing, category.pageSize};
    side.forward->setOpacity(kUsable);
    side.back->setOpacity(kNotYet);
    for (int i = 0; i < category.count; ++i) {
        engine::Sprite* thumbnail = side.thumbnails[i];
        thumbnail->stopAllActions();
        thumbnail->setRotation(0);
        thumbnail->setPosition(design({kThumbnailX, category.top - static_cast<float>(i % category.pageSize) * category.spacing}));
        thumbnail->setScale(i < category.pageSize ? POSS() : 0.0f);
    }
}

void Dress_up_view::update(float)
{
    for (bool mark : m_state.marks)
        if (!mark) return;

    // Every category has a new item: celebrate once
    m_state.completed = true;
    if (engine::Node* next = m_settingPanel ? m_settingPanel->getNextButton() : nullptr) {
        next->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::ScaleTo::create(0.5f, 1.2f), engine::ScaleTo::create(0.5f, 1.0f))));
    }
    viewCom12 = true;
    m_particles->ResetParticle(true, {384, 512}, 0);
    scheduleOnce(&Dress_up_view::last_vocal, 0.2f);
    unscheduleUpdate();
}

void Dress_up_view::keyBackClicked()
{
    leaveScreenFor(*this, ScreenId::LevelScreen, 1.0f);
}

void Dress_up_view::last_vocal(float)
{
    stopVoice();
    m_state.voiceId = engine::AudioEngine::current().playEffect(kFinalLine);
}

void Dress_up_view::stopVoice()
{
    // The opening line is spoken by an action of its own; stopping that action cuts its sound
    stopActionByTag(kIntroActionTag);
    if (m_state.voiceId != 0) engine::AudioEngine::current().stopEffect(m_state.voiceId);
}

void Dress_up_view::TouchEnable(float) { setTouchEnabled(true); }

void Dress_up_view::KeyPadEnable(float) { setKeypadEnabled(true); }

void Dress_up_view::hide_penal()
{
    m_panel->setVisible(false);
    m_next->setVisible(false);
    m_previous->setVisible(false);
    for (engine::Sprite* button : m_categoryButtons) button->setVisible(false);
}

void Dress_up_view::show_panle()
{
    m_panel->setVisible(true);
    m_next->setVisible(true);
    m_previous->setVisible(true);
    for (engine::Sprite* button : m_categoryButtons) button->setVisible(true);
}

std::vector<engine::Node*> Dress_up_view::shareHiddenNodes()
{
    std::vector<engine::Node*> nodes;
    for (const SidePanel& side : m_sidePanels) nodes.push_back(side.layer);
    nodes.push_back(m_next);
    nodes.push_back(m_previous);
    nodes.push_back(m_done);
    return nodes;
}

nlohmann::json Dress_up_view::dumpState() const
{
    nlohmann::json pages = nlohmann::json::array();
    for (const WardrobePage& page : m_state.pages)
        pages.push_back({{"pageSize", page.pageSize}, {"count", page.count}, {"spacing", page.spacing},
                         {"pageEnd", page.pageEnd}});
    return {
        {"currentCategory", m_state.currentCategory},
        {"currentCategoryName", wardrobeCategory(m_state.currentCategory).name},
        {"group", m_state.group},
        {"marks", m_state.marks},
        {"completed", m_state.completed},
        {"pages", pages},
        {"praiseLocked", m_state.praiseLocked},
        {"voiceId", m_state.voiceId},
        {"flyingCategory", m_state.flyingCategory},
        {"panelChanges", m_state.panelChanges},
        {"topPicture", m_state.topPicture},
        {"skirtPicture", m_state.skirtPicture},
        {"eyeRest", {m_state.eyeRest.x, m_state.eyeRest.y}},
        {"touchPoint", {m_state.touchPoint.x, m_state.touchPoint.y}},
        {"touchEnabled", isTouchEnabled()},
        {"keyBackEnabled", isKeypadEnabled()},
        {"character", m_character.describe()},
        {"settingPanel", m_settingPanel ? m_settingPanel->dumpState() : nlohmann::json()},
    };
}
