// The wardrobe's touch mechanics: the left column's groups and category buttons, paging of the
// side panels, wearing and taking off items, the rules between categories, praise and the eyes
// that follow the finger.
#include "levels/dressup/dress_up_view.h"

#include "app/globals.h"
#include "effects/my_effect.h"
#include "effects/particle_setup.h"

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/random.h"
#include "engine/texture.h"

#include <algorithm>

namespace {

constexpr const char* kClick = "Other button.mp3";
constexpr const char* kTap = "tap button.mp3";
constexpr int kSwingTag = 0x5716;
constexpr uint8_t kUsable = 255;
constexpr uint8_t kNotYet = 150;

// Praise lines by group; a line is picked by a random number modulo the count.
constexpr const char* kDressLines[] = {"WONDEFUL DRESS .mp3", "COOL DRESS.mp3", "IT'S A STYLISH DRESS .mp3"};
constexpr const char* kFootwearLines[] = {"THEY ARE MATCHING FOOT WEAR .mp3", "LOVELY FOOT WEAR .mp3",
                                          "OH SO STYLISH .mp3", "COOL .mp3", "LOVE THEM .mp3"};
constexpr const char* kShortLines[] = {"NICE .mp3", "BEAUTIFUL .mp3", "SO DIFFERENT .mp3", "AMAZING .mp3"};
constexpr const char* kColourLines[] = {"THAT'S AMAZING .mp3", "I LOVE THAT COLOR .mp3", "THAT'S A NICE 1.mp3",
                                        "PERFECT .mp3",        "IT'S SUITS ME .mp3",     "WOW .mp3",
                                        "STUNNING .mp3",       "GREAT CHOICE .mp3"};

template <size_t N> const char* pick(const char* const (&lines)[N], uint32_t r) { return lines[r % N]; }

engine::AudioEngine& audio() { return engine::AudioEngine::current(); }

engine::Vec2 design(engine::Vec2 p) { return {p.x * POSX(), p.y * POSY()}; }

// A tap is taken only on a box that holds the point. A node shrunk to scale 0 has an empty box
// on its spot, where another group's button or page's thumbnail may stand: it takes nothing.
bool hits(const engine::Node* node, engine::Vec2 pointInParent)
{
    if (!node) return false;
    const engine::Rect box = node->boundingBox();
    return box.size.width > 0 && box.size.height > 0 && box.containsPoint(pointInParent);
}

void scaleTo(engine::Node* node, float seconds, float scale, bool easeIn)
{
    engine::Ptr<engine::ScaleTo> action = engine::ScaleTo::create(seconds, scale);
    if (easeIn)
        node->runAction(engine::EaseSineIn::create(action));
    else
        node->runAction(engine::EaseSineOut::create(action));
}

}  // namespace

// ---- Touch handlers -----------------------------------------------------------------------------

void Dress_up_view::ccTouchesBegan(const std::vector<engine::Touch*>& touches)
{
    if (touches.empty()) return;
    const engine::Vec2 world = touches.front()->getLocation();
    m_state.touchPoint = convertToNodeSpace(world);
    m_panelAtTouchDown[touches.front()->getID()] = m_state.panelChanges;
    if (tapGroupButtons(m_leftPanel->convertToNodeSpace(world))) return;
    if (tapCategoryButton(m_leftPanel->convertToNodeSpace(world))) return;
    tapScrollButtons(currentPanel().layer->convertToNodeSpace(world));
}

void Dress_up_view::ccTouchesMoved(const std::vector<engine::Touch*>& touches)
{
    if (touches.empty()) return;
    m_state.touchPoint = convertToNodeSpace(touches.front()->getLocation());
    DoEyeRotation();
}

void Dress_up_view::ccTouchesEnded(const std::vector<engine::Touch*>& touches)
{
    if (touches.empty()) return;
    const engine::Vec2 world = touches.front()->getLocation();
    m_state.touchPoint = convertToNodeSpace(world);
    StopEyeRotation();
    // A thumbnail is taken by the finger that pressed it: when another finger turned the side
    // panel meanwhile, the thumbnail under this one is not the one it pressed.
    const auto down = m_panelAtTouchDown.find(touches.front()->getID());
    const bool samePanel = down == m_panelAtTouchDown.end() || down->second == m_state.panelChanges;
    if (down != m_panelAtTouchDown.end()) m_panelAtTouchDown.erase(down);
    if (samePanel) tapThumbnail(currentPanel().layer->convertToNodeSpace(world));
}

// ---- Left column --------------------------------------------------------------------------------

bool Dress_up_view::tapGroupButtons(engine::Vec2 point)
{
    if (hits(m_next, point) && m_next->getOpacity() == kUsable) {
        showGroup(2);
        return true;
    }
    if (hits(m_previous, point) && m_previous->getOpacity() == kUsable) {
        showGroup(1);
        return true;
    }
    return false;
}

void Dress_up_view::showGroup(int group)
{
    engine::Sprite* tapped = group == 2 ? m_next : m_previous;
    audio().playEffect(kClick);
    MyEffect::ShakingJelly(tapped, 0.1f, 0.1f);
    m_next->setOpacity(group == 2 ? kNotYet : kUsable);
    m_previous->setOpacity(group == 2 ? kUsable : kNotYet);
    pauseTouch(0.5f);
    for (int k = 1; k <= kWardrobeCategoryCount; ++k) {
        const bool shown = (k > 5) == (group == 2);
        if (shown)
            scaleTo(m_categoryButtons[k - 1], 0.5f, POSS(), false);
        else
            scaleTo(m_categoryButtons[k - 1], 0.2f, 0.0f, true);
    }
    m_state.group = group;
}

bool Dress_up_view::tapCategoryButton(engine::Vec2 point)
{
    for (int k = 1; k <= kWardrobeCategoryCount; ++k) {
        if (!hits(m_categoryButtons[k - 1], point)) continue;
        // The open category's own button does nothing
        if (k == m_state.currentCategory) return true;

        audio().playEffect(kTap);
        for (engine::Sprite* button : m_categoryButtons) stopSwing(button);
        startSwing(m_categoryButtons[k - 1]);
        pauseTouch(0.6f);

        // The open panel slides out, the chosen one comes in on its first page
        currentPanel().layer->runAction(engine::EaseSineIn::create(engine::MoveBy::create(0.3f, design({500, 0}))));
        m_state.currentCategory = k;
        ++m_state.panelChanges;
        resetPanels();
        currentPanel().layer->runAction(engine::EaseSineOut::create(engine::MoveBy::create(0.5f, design({-500, 0}))));
        return true;
    }
    return false;
}

// ---- Side-panel paging --------------------------------------------------------------------------

bool Dress_up_view::tapScrollButtons(engine::Vec2 point)
{
    SidePanel& side = currentPanel();
    if (hits(side.forward, point) && side.forward->getOpacity() == kUsable) {
        turnPage(true);
        return true;
    }
    if (hits(side.back, point) && side.back->getOpacity() == kUsable) {
        turnPage(false);
        return true;
    }
    return false;
}

void Dress_up_view::turnPage(bool forward)
{
    SidePanel& side = currentPanel();
    WardrobePage& page = m_state.pages[m_state.currentCategory - 1];
    engine::Sprite* tapped = forward ? side.forward : side.back;
    audio().playEffect(kClick);
    MyEffect::ShakingJelly(tapped, 0.1f, 0.1f);
    (forward ? side.back : side.forward)->setOpacity(kUsable);
    pauseTouch(0.5f);
    ++m_state.panelChanges;

    // The thumbnails in [from, to) shrink away, those in [showFrom, showTo) come up
    auto shrink = [&](int from, int to) {
        for (int i = std::max(from, 0); i < std::min(to, page.count); ++i) scaleTo(side.thumbnails[i], 0.2f, 0.0f, true);
    };
    auto grow = [&](int from, int to) {
        for (int i = std::max(from, 0); i < std::min(to, page.count); ++i) scaleTo(side.thumbnails[i], 0.5f, POSS(), false);
    };
    if (forward) {
        shrink(page.pageEnd - page.pageSize, page.pageEnd);
        grow(page.pageEnd, page.pageEnd + page.pageSize);
        page.pageEnd += page.pageSize;
        if (page.pageEnd >= page.count) side.forward->setOpacity(kNotYet);
    } else {
        page.pageEnd -= page.pageSize;
        shrink(page.pageEnd, page.pageEnd + page.pageSize);
        grow(page.pageEnd - page.pageSize, page.pageEnd);
        if (page.pageEnd <= page.pageSize) side.back->setOpacity(kNotYet);
    }
}

// ---- Thumbnails ---------------------------------------------------------------------------------

void Dress_up_view::tapThumbnail(engine::Vec2 point)
{
    const int code = m_state.currentCategory;
    const WardrobeCategory& category = wardrobeCategory(code);
    SidePanel& side = currentPanel();
    for (int i = 0; i < category.count; ++i) {
        engine::Sprite* thumbnail = side.thumbnails[i];
        if (!hits(thumbnail, point)) continue;
        const int item = i + 1;
        // A dress counts as worn only while it shows
        const bool worn = item == *category.flag &&
                          (code != wardrobe::kDress || m_character.dress->isVisible());
        if (worn) {
            takeOff(code, thumbnail);
            return;
        }

        // A new item: its thumbnail swings and a copy flies onto the princess
        for (engine::Sprite* other : side.thumbnails) stopSwing(other);
        startSwing(thumbnail);
        pauseTouch(0.5f);
        *category.flag = item;
        flyCopy(code, item, thumbnail);
        return;
    }
}

void Dress_up_view::takeOff(int code, engine::Sprite* thumbnail)
{
    const WardrobeCategory& category = wardrobeCategory(code);
    for (engine::Sprite* other : currentPanel().thumbnails) stopSwing(other);
    audio().playEffect(kTap);
    MyEffect::ShakingJelly(thumbnail, 0.1f, 0.1f);
    pauseTouch(0.5f);

    const int tapped = *category.flag;
    if (category.baseValue == 0) {
        // Accessories, leggings and sandals simply come off
        m_character.wardrobePart(code)->setVisible(false);
        *category.flag = 0;
        return;
    }
    // Hair, dress, top and skirt go back to their starting piece; the hair copy shows the style
    // that was tapped, the others the starting piece itself
    *category.flag = category.baseValue;
    flyCopy(code, code == wardrobe::kHair ? tapped : category.baseValue, thumbnail);
}

void Dress_up_view::flyCopy(int code, int picture, engine::Sprite* from)
{
    engine::Sprite* copy = flyingCopy(code);
    engine::Sprite* part = m_character.wardrobePart(code);
    copy->stopAllActions();
    copy->setPosition(currentPanel().layer->nodeToParentTransform().apply(from->getPosition()));
    copy->setScale(0);
    copy->setVisible(true);
    copy->setTexture(wornPicture(code, picture));
    m_state.flyingCategory = code;
    copy->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::ScaleTo::create(kFlightSeconds, POSS()),
                              engine::MoveTo::create(kFlightSeconds, m_character.positionInScene(part))),
        engine::CallFunc::create(this, &Dress_up_view::itemChange)));
}

// ---- Wearing ------------------------------------------------------------------------------------

void Dress_up_view::itemChange()
{
    const int code = m_state.flyingCategory != 0 ? m_state.flyingCategory : m_state.currentCategory;
    m_state.flyingCategory = 0;
    engine::Sprite* copy = flyingCopy(code);
    copy->setScale(0);
    copy->setVisible(false);
    wearPicture(code, *wardrobeCategory(code).flag);
    applyItemRules(code);
    // The pieces taken off leave the cache: a child trying every dress in one visit would
    // otherwise keep every picture tried (they are read again if worn again).
    engine::TextureCache::current().removeUnusedTextures();
}

void Dress_up_view::wearPicture(int code, int value)
{
    if (value == 0) return;
    m_character.wardrobePart(code)->setTexture(wornPicture(code, value));
    if (code == wardrobe::kTop) m_state.topPicture = value;
    if (code == wardrobe::kSkirt) m_state.skirtPicture = value;
}

// Top and skirt come back together when a dress is taken over by separates. A flag that the
// dress cleared gets the item the part still shows, so the photo level draws what is seen here
// and tapping that thumbnail counts as the worn item.
void Dress_up_view::restoreHiddenTopOrSkirt(int code)
{
    int32_t& flag = *wardrobeCategory(code).flag;
    if (flag != 0) return;
    flag = code == wardrobe::kTop ? m_state.topPicture : m_state.skirtPicture;
    wearPicture(code, flag);
}

void Dress_up_view::applyItemRules(int code)
{
    DressedCharacter& c = m_character;
    auto burst = [this](engine::Vec2 at) { m_particles->ResetParticle(false, at, 0); };
    auto mark = [this, code] { m_state.marks[code - 1] = true; };
    auto separatesOn = [&c] {
        c.skirt->setVisible(true);
        c.top->setVisible(true);
        c.dress->setVisible(false);
        DressFlag = 0;
    };

    switch (code) {
    case wardrobe::kHair:
        if (HairFlag == 10) return;
        mark();
        burst(design({380, 915}));
        RightAppriciation();
        return;
    case wardrobe::kHairBand:
        c.hairBand->setVisible(true);
        burst(design({380, 915}));
        RightAppriciation();
        mark();
        return;
    case wardrobe::kEarRings:
    case wardrobe::kNecklace: {
        engine::Sprite* part = c.wardrobePart(code);
        burst(part->getPosition());
        part->setVisible(true);
        RightAppriciation();
        mark();
        return;
    }
    case wardrobe::kDress:
        SkirtFlag = LegisFlag = TopFlag = 0;
        c.leggings->setVisible(false);
        c.skirt->setVisible(false);
        c.top->setVisible(false);
        c.dress->setVisible(true);
        if (DressFlag == 10) return;
        mark();
        burst(c.dress->getPosition());
        RightAppriciation();
        return;
    case wardrobe::kLeggings:
        separatesOn();
        c.leggings->setVisible(true);
        restoreHiddenTopOrSkirt(wardrobe::kTop);
        restoreHiddenTopOrSkirt(wardrobe::kSkirt);
        mark();
        burst(design({390, 318}));
        RightAppriciation();
        return;
    case wardrobe::kTop:
        separatesOn();
        restoreHiddenTopOrSkirt(wardrobe::kSkirt);
        if (TopFlag == 9) return;
        mark();
        burst(c.top->getPosition() + design({0, 150}));
        RightAppriciation();
        return;
    case wardrobe::kSkirt:
        separatesOn();
        // The starting top comes back with a skirt chosen over a dress
        if (TopFlag == 0) {
            TopFlag = wardrobeCategory(wardrobe::kTop).baseValue;
            wearPicture(wardrobe::kTop, TopFlag);
        }
        if (SkirtFlag == 10) return;
        mark();
        burst(c.skirt->getPosition());
        RightAppriciation();
        return;
    case wardrobe::kSandals:
        c.sandals->setVisible(true);
        burst(design({393, 238}));
        RightAppriciation();
        mark();
        return;
    case wardrobe::kWand:
        c.wand->setVisible(true);
        burst(design({384, 580}));
        RightAppriciation();
        mark();
        return;
    default: return;
    }
}

// ---- Praise -------------------------------------------------------------------------------------

void Dress_up_view::RightAppriciation()
{
    if (m_state.praiseLocked) return;
    m_state.praiseLocked = true;
    scheduleOnce(&Dress_up_view::actionfinished, kPraiseLock);
    stopVoice();

    const uint32_t r = engine::random();
    const char* line = nullptr;
    switch (wardrobeCategory(m_state.currentCategory).praise) {
    case PraiseGroup::Dress: line = pick(kDressLines, r); break;
    case PraiseGroup::Footwear: line = pick(kFootwearLines, r); break;
    case PraiseGroup::Short: line = pick(kShortLines, r); break;
    case PraiseGroup::Colour: line = pick(kColourLines, r); break;
    }
    m_state.voiceId = audio().playEffect(line);
}

void Dress_up_view::actionfinished(float) { m_state.praiseLocked = false; }

// ---- Eyes ---------------------------------------------------------------------------------------

void Dress_up_view::DoEyeRotation()
{
    const engine::Vec2 rest = m_state.eyeRest;
    m_character.eyeballs->setPosition(rest + (m_state.touchPoint - rest) * kEyeFollow);
}

void Dress_up_view::StopEyeRotation() { m_character.eyeballs->setPosition(m_state.eyeRest); }

// ---- Small helpers ------------------------------------------------------------------------------

void Dress_up_view::pauseTouch(float seconds)
{
    setTouchEnabled(false);
    scheduleOnce(&Dress_up_view::TouchEnable, seconds);
}

void Dress_up_view::startSwing(engine::Node* node)
{
    stopSwing(node);
    engine::Ptr<engine::Action> swing = engine::RepeatForever::create(
        engine::Sequence::create(engine::RotateTo::create(0.8f, -8), engine::RotateTo::create(0.8f, 8)));
    swing->setTag(kSwingTag);
    node->runAction(std::move(swing));
}

void Dress_up_view::stopSwing(engine::Node* node)
{
    node->stopActionByTag(kSwingTag);
    node->setRotation(0);
}
