// The makeup level's scene: the character rebuilt from the makeover globals, the bottom pages and
// the right panel; the taps on pages, tools and choices; completion and leaving.
#include "levels/makeup/makeup_view.h"

#include "levels/makeup/makeup_layout.h"

#include "app/globals.h"
#include "app/screen.h"
#include "app/screen_registry.h"
#include "effects/entry_effects.h"

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/transition.h"

using namespace engine;
using namespace makeup;

namespace {

AudioEngine& audio() { return AudioEngine::current(); }

// A node folded to x scale 0 counts as absent, so folding a picture away also stops it taking
// taps. Visibility and opacity are not looked at, so callers that dim a button to disable it must
// test its opacity themselves. The box is in the node's parent space, and a null node is a plain
// miss.
bool hits(const Node* node, Vec2 p) { return node && node->getScaleX() != 0 && node->boundingBox().containsPoint(p); }

// Constructed during static initialisation, so the screen's factory is handed over before any code
// asks for the makeup screen by its id.
const ScreenRegistration kRegistration(ScreenId::Makeup, &Makeup_view::scene);

}  // namespace

Ptr<Makeup_view> Makeup_view::create() { return app::createScreen(new Makeup_view()); }

Ptr<Scene> Makeup_view::scene() { return app::sceneWith<Makeup_view>(); }

// Builds the scene in dependency order: the character comes before the stretch of m_background,
// and the pages come before the tools placed on them. Input starts switched off and is given back
// by timers, the voice line at 1.5 s, touch at 2 s and the back key at 3 s.
bool Makeup_view::init()
{
    if (!Layer::init()) return false;

    // Level state; nothing answers until the opening is over
    Which_Level = 3;
    m_state = MakeupState{};
    setTouchEnabled(false);
    setKeypadEnabled(false);
    scheduleOnce(&Makeup_view::TouchEnable, 2.0f);
    scheduleOnce(&Makeup_view::starting_vocal, 1.5f);

    // The settings panel with its next arrow, and the completion burst
    Ptr<SettingPanel> panel = SettingPanel::create();
    panel->setSettingPanel(true, true, 1);
    m_settingPanel = panel;
    addChild(panel, 100);
    Ptr<ParticleSetup> burst = ParticleSetup::create();
    m_burst = burst;
    addChild(burst, 100);

    // Check points of the painted areas, and the lips and lash indicators
    buildCheckPoints();
    // Both indicators hang on the level itself and not on m_character, so they do not shrink with
    // the character on the jewellery page. Their z of 30 puts them above the whole character,
    // which sits at 1.
    m_lipsIndicator = addSprite(this, "Lips-_Indication.png", {372, 377}, 30);
    m_lipsIndicator->setScale(0.75f);
    m_lipsIndicator->setVisible(false);
    m_lashIndicator = addSprite(this, "Eye-Lash_Indication.png", {374, 534}, 30);
    m_lashIndicator->setScale(0.8f);
    m_lashIndicator->setVisible(false);

    // The character, rebuilt from the makeover globals, with its covers and brushes
    buildCharacter();
    buildPaintLayers();
    readBackSavedPictures();

    // The bottom panel and its pages, and the right panel with every category's choices
    buildBottomPanel();
    buildRightPanel();

    // Tall-screen layout: the layer squashed and lowered, the background stretched and raised
    setScaleY(getScaleY() * 0.8f);
    setPositionY(getPositionY() - 100);
    m_background->setScaleY(1.6f);
    m_background->setPositionY(m_background->getPositionY() + 100);

    // From here update polls the marks each frame until the level is complete or left.
    scheduleUpdate();
    scheduleOnce(&Makeup_view::KeyPadEnable, 3.0f);
    return true;
}

// The parent keeps the sprite alive; the returned raw pointer is only borrowed and is good for as
// long as the sprite stays in the tree.
Sprite* Makeup_view::addSprite(Node* parent, const std::string& picture, Vec2 at, int z)
{
    Ptr<Sprite> sprite = Sprite::create(picture);
    sprite->setPosition(at);
    parent->addChild(sprite, z);
    return sprite;
}

// Every part hangs on one layer, so a single scale action resizes the whole character. A global of
// 0 means nothing was chosen: the part then shows its bare picture, or is created with some valid
// picture and hidden. Either way the sprite exists, so later code can change its texture or show
// it without a null check.
void Makeup_view::buildCharacter()
{
    Ptr<Layer> character = Layer::create();
    m_character = character;
    addChild(character, 1);
    Layer* c = m_character;

    // Background, whites of the eyes, and the hidden bases the covers are drawn from
    m_background = addSprite(c, "make_up_bg.png", {384, 612}, 0);
    // The x scale set here stays; init sets the y scale and position again once the layer has been
    // squashed.
    m_background->setScale(1.3f, 1.6f);
    m_whites = addSprite(c, "main_white.png", {373, 530}, 30);
    m_eyeShadowBase = addSprite(c, "ghjvhjg.png", {375, 535}, 10);
    m_eyeShadowBase->setVisible(false);
    m_lipBase = addSprite(c, "lips_dummy.png", {375, 376}, 20);
    m_lipBase->setVisible(false);

    // Eyes
    m_eyeballs = addSprite(c, eye_boll_char_make_up > 0 ? format("main_char_eye_boll_%d.png", eye_boll_char_make_up)
                                                          : std::string("main_lense.png"),
                           m_eyeCentre, 30);

    // Blush colour (shown once a blush has been drawn) and blush tattoo
    m_blushColour = addSprite(c, "char_simple_blushe_1.png", {378.05f, 420.94f}, 14);
    // The picture starts as colour 1 whatever was drawn before; the global only decides whether it
    // shows.
    m_blushColour->setVisible(blashes_draw != 0);
    m_blushTattoo = addSprite(c, format("char_tatoo_blushe_%d.png", manageBlushesTattoo > 0 ? manageBlushesTattoo : 1),
                              {375.05f, 425.94f}, 30);
    m_blushTattoo->setVisible(manageBlushesTattoo > 0);

    // Body, cheek shade and hair
    m_body = addSprite(c, "main_char_body.png", {369.03f, 308.11f}, 0);
    m_cheekShade = addSprite(c, "dummy_char_bhalse.png", {374, 448}, 11);
    // Only styles 1 to 9 have a numbered picture here. Any other value, such as 0 or 10, falls
    // back to the plain hair.
    const bool hairStyle = HairFlag >= 1 && HairFlag <= 9;
    m_hair = addSprite(c, hairStyle ? format("main_char_hair_%d.png", HairFlag) : std::string("main_char_hair.png"),
                       {366, 452}, 90);

    // Eye-shadow tattoo, eyeliner, false lashes and their drop target, eyebrows
    m_eyeShadowTattoo = addSprite(
        c, format("main_char_eye_tetoo_shadow_%d.png", eye_tatoo_shadow_char_make_up > 0 ? eye_tatoo_shadow_char_make_up : 4),
        {368, 561}, 30);
    m_eyeShadowTattoo->setVisible(eye_tatoo_shadow_char_make_up > 0);
    m_eyeliner = addSprite(c, eye_liner_char_make_up > 0 ? format("main_char_eye_lashes_%d.png", eye_liner_char_make_up)
                                                         : std::string("main_char_eye_lashes_0png.png"),
                           {374, 535}, 55);
    m_falseLashes = addSprite(c, "main_eye-lashes-canvas-changed11(new).png", {372, 550}, 58);
    // Two globals pick the picture: choise_eye_lesh gives the kind and manageEyeLances the colour,
    // with colour 1 standing in when none is set. Kind 6 with colour 3 loads
    // choise_second_eye_lehs_3.png. A kind other than 5, 6 or 7 keeps the canvas picture the
    // sprite was created with.
    const int lashColour = manageEyeLances > 0 ? manageEyeLances : 1;
    if (choise_eye_lesh == 5) m_falseLashes->setTexture(format("choise_fist_eye_lesh_%d.png", lashColour));
    if (choise_eye_lesh == 6) m_falseLashes->setTexture(format("choise_second_eye_lehs_%d.png", lashColour));
    if (choise_eye_lesh == 7) m_falseLashes->setTexture(format("choise_third_eye_lesh_%d.png", lashColour));
    m_lashTarget = addSprite(c, "main_eye-lashes-canvas-changed11(new).png", {372, 548}, 0);
    m_lashTarget->setVisible(false);
    m_eyebrows = addSprite(c, eye_broew_char_make_up > 0 ? format("main_char_eye_brow_%d.png", eye_broew_char_make_up)
                                                         : std::string("main_eye-brows.png"),
                           {374, 584}, 50);

    // The two lip colour layers
    m_lipColourA = addSprite(c, "main_lips.png", {367, 385}, 30);
    // Only the lower layer, at z 30, depends on the saved flag; the second one, at z 49, stays
    // visible from here.
    m_lipColourA->setVisible(lip_stick_draw != 0);
    m_lipColourB = addSprite(c, "main_lips.png", {367, 385}, 49);

    // Hair band, necklace and ear rings
    m_hairBand = addSprite(c, format("char_hair_bend_%d.png", HairBandFlag > 0 ? HairBandFlag : 1), {365, 762}, 100);
    m_hairBand->setVisible(HairBandFlag > 0);
    m_necklace = addSprite(c, format("main_char_neckles_%d.png", NecklessFlag > 0 ? NecklessFlag : 1), {372, 75}, 80);
    m_necklace->setVisible(NecklessFlag > 0);
    m_earRings = addSprite(c, format("main_char_eye_ring_%d.png", EaringFlag > 0 ? EaringFlag : 1), {371, 368}, 100);
    m_earRings->setVisible(EaringFlag > 0);

    // Eye-shadow colour and its placeholder
    m_eyeShadowColour = addSprite(c, "dummyShadow.png", {375.05f, 560.82f}, 19);
    m_eyeShadowPlaceholder = addSprite(c, "dummyShadow.png", {392.05f, 675.82f}, 15);
}

// The anchor is at the bottom centre, so a page grows and shrinks from the lower edge. Pages other
// than the first start at scale 0, but their children keep their own scale, so a tap test on a
// child does not notice that its page is folded; callers compare page numbers instead. Slot 0 of
// m_pages stays null because pages count from 1.
Layer* Makeup_view::makePage(int page)
{
    Ptr<Layer> layer = Layer::create();
    layer->setAnchorPoint({0.5f, 0});
    layer->setScale(page == 1 ? 1.0f : 0.0f);
    m_pages[page] = layer;
    addChild(layer, 15);
    return layer;
}

// Every station has the same layout, whatever its page. The page owns the three sprites and the
// returned struct only points at them; the caller files it in m_stations under the page number.
Makeup_view::CleanerStation Makeup_view::addCleanerStation(Layer* page)
{
    CleanerStation station;
    station.bottle = addSprite(page, "clener_bottle.png", {182, 107}, 0);
    station.shadow = addSprite(page, "clener_shadow1.png", {237.31f, 173.55f}, 0);
    station.pad = addSprite(page, "clener_1.png", {213.32f, 92.72f}, 12);
    station.pad->setOpacity(150);
    return station;
}

void Makeup_view::buildBottomPanel()
{
    // Panel and page buttons
    m_mainPanel = addSprite(this, "main_panel.png", {385.03f, 70.78f}, 10);
    m_previousButton = addSprite(this, "Makeup_Previous.png", {43, 96}, 50);
    // Opacity doubles as the enabled flag: tapPageButtons accepts a button only at 255, so 150
    // both dims this one and blocks going back from page 1.
    m_previousButton->setOpacity(150);
    m_nextButton = addSprite(this, "Makeup_next.png", {717, 96}, 50);

    // Eleven pages, the first one shown
    for (int page = 1; page <= kPageCount; ++page) makePage(page);

    // Tools that open a category of the right panel
    for (const CategoryInfo& info : kCategoryInfo) {
        // The category code is the index into m_categories, so codes in the table must stay within
        // 1 to 22. The page layer must already exist, since it becomes the tool's parent.
        m_categories[info.code].tool = addSprite(m_pages[info.page], info.tool, info.toolAt, 15);
    }

    // Page 2: cleaner, eye-shadow compact with its applicator, eye-shadow tattoo compact
    m_stations[2] = addCleanerStation(m_pages[2]);
    m_shadowCompactBase = addSprite(m_pages[2], "four_item_penle_shadow_A3.png", {385.03f, 110}, 10);
    m_shadowApplicator = addSprite(m_pages[2], "four_item_penle_second_B1.png", {386, 110}, 20);
    m_tattooCompactBase = addSprite(m_pages[2], "four_item_penle_shadow_A3.png", {574, 110}, 10);
    m_tattooStar = addSprite(m_pages[2], "four_item_penle_A1.png", {574, 110}, 20);

    // Page 3: lash remover and three dishes of false lashes, kinds 5, 6 and 7
    m_stations[3] = addCleanerStation(m_pages[3]);
    // Index k stands for lash kind 5 + k in all three arrays, so the dishes cannot be reordered
    // alone. The lash rests 8 above its dish: the first dish at y 68.73 puts it at 76.73.
    const Vec2 dishes[3] = {{337.15f, 68.73f}, {474.83f, 67.86f}, {605.58f, 71.75f}};
    const char* lashItems[3] = {"eye_lashes_item_3_2.png", "eye_lashes_item_3_1.png", "eye_lashes_item_3_3.png"};
    for (int k = 0; k < 3; ++k) {
        addSprite(m_pages[3], "makeup_view_dise_shadow_5.png", dishes[k] + Vec2{0, -18}, 5);
        addSprite(m_pages[3], "makeup_view_dise_4.png", dishes[k], 10);
        m_dishPoints[k] = dishes[k] + Vec2{0, 8};
        m_dishLashes[k] = addSprite(m_pages[3], lashItems[k], m_dishPoints[k], 20);
        // The copy for dragging waits hidden at the same point as the resting lash and above it,
        // at z 30 against 20.
        m_dragLashes[k] = addSprite(m_pages[3], format("choise_eye_lesh_%d.png", 5 + k), m_dishPoints[k], 30);
        m_dragLashes[k]->setVisible(false);
    }

    // Page 4: eight lash colours
    for (int k = 1; k <= 8; ++k) {
        // The colours stand 51 apart, from x 225.18 for the first to 582.18 for the eighth. Array
        // index k - 1 holds colour k.
        m_lashColours[k - 1] =
            addSprite(m_pages[4], format("Eye_leshes_panle_img_%d.png", k), {225.18f + 51 * (k - 1), 145.67f}, 15);
    }

    // Page 5: cleaner, blush and blush-tattoo brushes over their compacts
    m_stations[5] = addCleanerStation(m_pages[5]);
    addSprite(m_pages[5], "simple_blush_down_1.png", {387.08f, 97.69f}, 10);
    addSprite(m_pages[5], "tetoo_blush_down_1.png", {558.68f, 95.74f}, 10);

    // Pages 6 and 7: cleaners and the two ranges of eight lipsticks
    for (int range = 0; range < 2; ++range) {
        // Range 0 fills page 6 with the simple lipsticks and range 1 fills page 7 with the tattoo
        // ones. Each lipstick and its shadow are stored at the same index, j - 1, so one index
        // finds both.
        const int page = 6 + range;
        m_stations[page] = addCleanerStation(m_pages[page]);
        for (int j = 1; j <= 8; ++j) {
            const Vec2 at{285.18f + 51 * (j - 1), 130.67f};
            Sprite* shadow = addSprite(m_pages[page], "simmple_lip_stick_shadow.png", at + Vec2{0, -52}, 10);
            Sprite* lipstick = addSprite(
                m_pages[page], format(range == 0 ? "simmple_lip_stick_%d.png" : "tatoo_lip_stick_%d.png", j), at, 15);
            (range == 0 ? m_simpleLipShadows : m_tattooLipShadows)[j - 1] = shadow;
            (range == 0 ? m_simpleLipsticks : m_tattooLipsticks)[j - 1] = lipstick;
        }
    }
}

// Everything here starts at scale 0, which keeps it both unseen and out of reach of hits until
// openCategory unfolds a category.
void Makeup_view::buildRightPanel()
{
    Ptr<Layer> right = Layer::create();
    m_rightLayer = right;
    addChild(right, 15);

    // Panel picture and the group buttons, all folded away until a category opens
    m_rightPanel = addSprite(m_rightLayer, "right_side_panel.png", kRightPanelAt, 3);
    m_rightPanel->setScale(0);
    m_rightPrevious = addSprite(m_rightLayer, "previous_right_btn.png", kRightPreviousAt, 50);
    m_rightPrevious->setScale(0);
    m_rightNext = addSprite(m_rightLayer, "next_right_btn.png", kRightNextAt, 50);
    m_rightNext->setScale(0);

    // Every category's choices, in two groups of at most five slots
    for (const CategoryInfo& info : kCategoryInfo) {
        for (int i = 1; i <= info.count; ++i) {
            // The slot repeats every five choices: choice 6 gets (6 - 1) % 5 = 0, the same place
            // as choice 1. Only one group of one category may therefore be unfolded at a time.
            // Choices are pushed in order, so choice i sits at index i - 1.
            Sprite* choice = addSprite(m_rightLayer, format(info.choices, i), {kSlotX, kSlotY[(i - 1) % 5]}, 10);
            choice->setScale(0);
            m_categories[info.code].choices.push_back(choice);
        }
    }
}

void Makeup_view::TouchEnable(float) { setTouchEnabled(true); }

void Makeup_view::KeyPadEnable(float) { setKeypadEnabled(true); }

// Stops the last voice line before starting this one and keeps the new id, so that two lines do
// not talk over each other.
void Makeup_view::starting_vocal(float)
{
    audio().stopEffect(m_state.voice_id);
    m_state.voice_id = audio().playEffect("TIME TO DO THE MAKE UP NOW.mp3");
}

void Makeup_view::Manage_sound(float) { m_state.appreciation_lock = false; }

// ---- taps ---------------------------------------------------------------------------------------

void Makeup_view::ccTouchesBegan(const std::vector<Touch*>& touches)
{
    // Only the first touch of the list is used. The handlers below are tried in order and the
    // first to claim the point ends the search, so a press that picks up a dragged tool does not
    // also count as a tap on a tool or choice.
    if (touches.empty()) return;
    // Converting to the layer's own space undoes its squash and shift. The same point is then
    // tested against pictures inside the pages and the right layer without further conversion, so
    // moving those layers would part the pictures from their tap areas.
    m_touchPoint = convertToNodeSpace(touches.front()->getLocation());
    const Vec2 p = m_touchPoint;
    // A tool picked up just before touch went off for the panel's entry never heard its release
    if (m_state.drag != MakeupDrag::None) endDrag();
    if (tapPageButtons(p)) return;
    if (tapRightGroupButtons(p)) return;
    if (beginDrag(p)) return;
    if (tapTools(p)) return;
    tapChoices(p);
}

void Makeup_view::ccTouchesMoved(const std::vector<Touch*>& touches)
{
    if (touches.empty()) return;
    // The old point is kept before it is overwritten, because moveDrag needs both ends of the
    // step. The eyes follow the finger whether or not a tool is held.
    const Vec2 previous = m_touchPoint;
    m_touchPoint = convertToNodeSpace(touches.front()->getLocation());
    DoEyeRotation(m_touchPoint);
    if (m_state.drag != MakeupDrag::None) moveDrag(m_touchPoint, previous);
}

// The held tool is released even when the touch list is empty; the last known point then stands.
void Makeup_view::ccTouchesEnded(const std::vector<Touch*>& touches)
{
    if (!touches.empty()) m_touchPoint = convertToNodeSpace(touches.front()->getLocation());
    StopEyeRotation();
    if (m_state.drag != MakeupDrag::None) endDrag();
}

bool Makeup_view::tapPageButtons(Vec2 p)
{
    // A button answers only when it is not still pulsing and is at full opacity. The first test
    // swallows quick double taps, the second keeps a dimmed button dead.
    const bool next = hits(m_nextButton, p) && m_nextButton->numberOfRunningActions() == 0 && m_nextButton->getOpacity() == 255;
    const bool previous = !next && hits(m_previousButton, p) && m_previousButton->numberOfRunningActions() == 0 &&
                          m_previousButton->getOpacity() == 255;
    if (!next && !previous) return false;

    Sprite* button = next ? m_nextButton : m_previousButton;
    EntryEffects::EntryAction(button, 0.2f, 0, PressPulse);
    audio().playEffect(kTap);
    m_state.eye_shadow_colour = 1;
    m_state.blush_colour = 1;
    // There is no clamp here. The page stays within 1 to kLastToolPage only because the branches
    // below dim the button that would step outside, so the opacities must match the page after
    // each turn.
    m_state.current_page += next ? 1 : -1;
    next_prv_btn_hide();
    all_right_side_tool_hide();
    // Clearing the flags makes tapRightGroupButtons and tapChoices refuse taps until a tool is
    // opened again, even though current_category still holds the old code.
    m_state.panel_open.fill(0);
    selected_effect_stop_action(m_pages[m_state.current_page]);

    if (next && m_state.current_page == kLastToolPage) {
        // The jewellery page shows the whole character; there is no page after it
        m_character->runAction(ScaleTo::create(0.5f, 0.9f));
        m_nextButton->setOpacity(150);
        m_previousButton->setOpacity(255);
    } else if (!next && m_state.current_page == 1) {
        m_previousButton->setOpacity(150);
        m_nextButton->setOpacity(255);
    } else {
        // Going back from the jewellery page restores the full size. On the other pages the
        // character is already at 1.0, so the action changes nothing; the branch for page 1 can
        // skip it because page 2 is passed first.
        if (!next) m_character->runAction(ScaleTo::create(0.5f, 1.0f));
        m_previousButton->setOpacity(255);
        m_nextButton->setOpacity(255);
    }
    return true;
}

bool Makeup_view::tapRightGroupButtons(Vec2 p)
{
    const int code = m_state.current_category;
    // Code 0 means no category yet, and the lash colours use 50. Both must be turned away before
    // they are used as an index into arrays of 23.
    if (code <= 0 || code > 22 || m_categories[code].choices.empty()) return false;
    if (m_state.panel_open[code] == 0) return false;
    std::vector<Sprite*>& choices = m_categories[code].choices;
    const bool next = hits(m_rightNext, p) && m_rightNext->numberOfRunningActions() == 0 && m_rightNext->getOpacity() == 255;
    const bool previous = !next && hits(m_rightPrevious, p) && m_rightPrevious->numberOfRunningActions() == 0 &&
                          m_rightPrevious->getOpacity() == 255;
    if (!next && !previous) return false;

    Sprite* button = next ? m_rightNext : m_rightPrevious;
    EntryEffects::EntryAction(button, 0.2f, 0, PressPulse);
    audio().playEffect(kTap);
    // The other group of the same slots: choices 6 and up, or 1 to 5
    for (size_t i = 0; i < choices.size(); ++i) {
        // The comparison picks the group to unfold and folds the other. With eight choices, next
        // unfolds indices 5 to 7 and folds 0 to 4; previous does the reverse. Both must happen
        // together because the groups share slots.
        if ((i >= 5) == next) right_side_penle_img_scaleing(choices[i]);
        else right_side_penle_img_scale(choices[i]);
    }
    // One button of the pair is always dimmed after a tap, so the group on show cannot be asked
    // for again.
    m_rightNext->setOpacity(next ? 150 : 255);
    m_rightPrevious->setOpacity(next ? 255 : 150);
    return true;
}

bool Makeup_view::tapTools(Vec2 p)
{
    for (const CategoryInfo& info : kCategoryInfo) {
        // Tools on folded pages still have a box that could be hit, so the page number is what
        // rules them out.
        if (info.page != m_state.current_page) continue;
        Sprite* tool = m_categories[info.code].tool;
        if (!hits(tool, p) || tool->numberOfRunningActions() != 0) continue;
        openCategory(info.code);
        return true;
    }
    // Page 4: the lash colours recolour the false lashes directly
    if (m_state.current_page == 4) {
        for (int k = 1; k <= 8; ++k) {
            if (!hits(m_lashColours[k - 1], p)) continue;
            // Code 50 lies outside the panel's 1 to 22, so the right-panel handlers ignore it. It
            // must be set before texchar_change, which works on the current category.
            m_state.current_category = 50;
            m_state.chosen_lash_colour = k;
            EntryEffects::EntryAction(m_lashColours[k - 1], 0.2f, 0, PressPulse);
            texchar_change(m_falseLashes, k);
            return true;
        }
    }
    return false;
}

// The first tap on a tool opens its panel and shows at most its first five choices. While the
// panel is open, another tap only makes the category current and pulses the tool, so the group on
// show and the last applied choice are left alone.
void Makeup_view::openCategory(int code)
{
    audio().playEffect(kTap);
    m_state.current_category = code;
    Category& category = m_categories[code];
    if (m_state.panel_open[code] == 0) {
        // The reset spares only this category's flag, leaving a single panel marked open. The old
        // choices are folded before the new ones unfold, because all categories use the same
        // slots.
        value_reset(code);
        m_state.panel_open[code] = 1;
        next_prv_btn_manage();
        all_right_side_tool_hide();
        for (size_t i = 0; i < category.choices.size() && i < 5; ++i) right_side_penle_img_scaleing(category.choices[i]);
        right_side_panel_come();
    }
    EntryEffects::EntryAction(category.tool, 0.2f, 0, PressPulse);
    // These two tools lie on a separate compact picture, which has to pulse along with them.
    if (code == 5) EntryEffects::EntryAction(m_shadowCompactBase, 0.2f, 0, PressPulse);
    if (code == 6) EntryEffects::EntryAction(m_tattooCompactBase, 0.2f, 0, PressPulse);
}

bool Makeup_view::tapChoices(Vec2 p)
{
    const int code = m_state.current_category;
    if (code <= 0 || code > 22) return false;
    // Only the categories of the page shown take choices
    bool onPage = false;
    for (const CategoryInfo& info : kCategoryInfo)
        if (info.code == code && info.page == m_state.current_page) onPage = true;
    if (!onPage || m_state.panel_open[code] == 0) return false;

    std::vector<Sprite*>& choices = m_categories[code].choices;
    for (size_t i = 0; i < choices.size(); ++i) {
        Sprite* choice = choices[i];
        // Only a choice at rest and fully unfolded can be tapped. As two choices can share a slot,
        // the scale tells the one on show from the folded one; the 0.01 leaves room for float
        // rounding at the end of a scaling action.
        if (choice->numberOfRunningActions() != 0 || choice->getScaleX() < kChoiceScale - 0.01f) continue;
        if (!hits(choice, p)) continue;
        const float squeeze = code == 17 ? 0.7f : 0.9f;
        // The squeeze ends at exactly kChoiceScale, otherwise the scale test above would reject
        // the next tap. While it runs, 0.2 s in all, the choice does not answer.
        choice->runAction(Sequence::create(ScaleTo::create(0.1f, squeeze), ScaleTo::create(0.1f, kChoiceScale)));
        // Choices are numbered from 1 while the vector counts from 0.
        choose(code, int(i) + 1);
        return true;
    }
    return false;
}

void Makeup_view::DoEyeRotation(Vec2 touch)
{
    // Touches on the bottom panel leave the eyes where they are.
    if (m_mainPanel->boundingBox().containsPoint(touch)) return;
    // The eyes move by 0.005 of the finger's distance from kEyeLookOrigin: a touch 300 to the
    // right and 400 above shifts them by 1.5 and 2. The offset is taken from the fixed centre each
    // time, so it does not add up over a drag.
    m_eyeballs->setPosition(m_eyeCentre + (touch - kEyeLookOrigin) * 0.005f);
}

void Makeup_view::StopEyeRotation() { m_eyeballs->setPosition(m_eyeCentre); }

// ---- completion and leaving ---------------------------------------------------------------------

void Makeup_view::update(float)
{
    // All thirteen marks must be set in the same frame. The complete flag keeps the celebration
    // from running twice.
    if (m_state.complete || !m_state.marks.all()) return;
    celebrate();
}

void Makeup_view::celebrate()
{
    m_state.complete = true;
    // The panel may have no next button; the burst and the global are still set off without it.
    // The pulse repeats without end, swinging between 1.2 and 1.0 times POSS().
    if (MenuItemImage* next = m_settingPanel->getNextButton()) {
        next->runAction(RepeatForever::create(
            Sequence::create(ScaleTo::create(0.5f, 1.2f * POSS()), ScaleTo::create(0.5f, 1.0f * POSS()))));
    }
    // A global, so the result outlives this scene, unlike m_state.complete.
    viewCom12 = true;
    m_burst->ResetParticle(true, {384, 512}, 0);
    unscheduleUpdate();
}

void Makeup_view::keyBackClicked()
{
    // Not while the settings row is on its way
    if (MenuItemImage* share = m_settingPanel->getShareButton())
        if (share->numberOfRunningActions() != 0) return;
    // The drag is ended while the scene is still whole, then the screen changes. This path does
    // not itself call save_image; the paint is saved through leavingByPanel.
    putBackHeldTool();
    leaveToLevelScreen();
}

void Makeup_view::putBackHeldTool()
{
    if (m_state.drag != MakeupDrag::None) endDrag();
}

void Makeup_view::leaveToLevelScreen()
{
    // Stops the polling first, so the celebration cannot start once the change of screen is under
    // way.
    unscheduleUpdate();
    leaveScreenFor(*this, ScreenId::LevelScreen, 1.0f);
}

std::vector<Node*> Makeup_view::shareHiddenNodes()
{
    return {m_nextButton, m_previousButton, m_rightLayer, m_rightPanel, m_rightPrevious, m_rightNext};
}

// Reads the character and the settings panel directly, so it may be called only after init has
// built them.
nlohmann::json Makeup_view::dumpState() const
{
    const MakeupState& s = m_state;
    // Indexed by the numeric value of MakeupDrag, so the names must keep the enum's order and a
    // new tool needs its name at the same position.
    static const char* const kDragNames[] = {"none", "simple_lipstick", "tattoo_lipstick", "false_lashes",
                                             "lash_remover", "blush", "blush_cleaner", "simple_lip_cleaner",
                                             "tattoo_lip_cleaner", "eye_shadow_brush", "eye_shadow_cleaner"};
    auto marked = [](const std::vector<Sprite*>& points) {
        int n = 0;
        // A check point is marked by setting its x scale to 0, so the count adds 1 for each point
        // folded that way.
        for (const Sprite* point : points) n += point->getScaleX() == 0;
        return n;
    };
    std::vector<int> open;
    // Starts at 1 because entry 0 is not a category.
    for (int code = 1; code < int(s.panel_open.size()); ++code)
        if (s.panel_open[code]) open.push_back(code);
    return {
        {"current_page", s.current_page},
        {"current_category", s.current_category},
        {"last_applied_choice", s.last_applied_choice},
        {"panels_open", open},
        {"chosen",
         {{"lens", s.chosen_lens}, {"eyeliner", s.chosen_eyeliner}, {"brows", s.chosen_brows},
          {"eye_shadow", s.chosen_eye_shadow}, {"eye_shadow_tattoo", s.chosen_eye_shadow_tattoo},
          {"hair", s.chosen_hair}, {"hair_band", s.chosen_hair_band}, {"jewellery", s.chosen_jewellery},
          {"blush", s.chosen_blush}, {"blush_tattoo", s.chosen_blush_tattoo}, {"lash_colour", s.chosen_lash_colour}}},
        {"eye_shadow_colour", s.eye_shadow_colour},
        {"blush_colour", s.blush_colour},
        {"simple_lipstick_colour", s.simple_lipstick_colour},
        {"tattoo_lipstick_colour", s.tattoo_lipstick_colour},
        {"hair_chosen", s.hair_chosen},
        {"marks",
         {{"lens", s.marks.lens}, {"eyeliner", s.marks.eyeliner}, {"brows", s.marks.brows},
          {"eye_shadow_tattoo", s.marks.eye_shadow_tattoo}, {"hair", s.marks.hair},
          {"necklace", s.marks.necklace}, {"blush_tattoo", s.marks.blush_tattoo},
          {"hair_band", s.marks.hair_band}, {"false_lashes", s.marks.false_lashes},
          {"simple_lipstick", s.marks.simple_lipstick}, {"tattoo_lipstick", s.marks.tattoo_lipstick},
          {"blush", s.marks.blush}, {"eye_shadow", s.marks.eye_shadow}}},
        {"first_time",
         {{"eyeliner", s.first_time.eyeliner}, {"brows", s.first_time.brows},
          {"eye_shadow_tattoo", s.first_time.eye_shadow_tattoo}, {"blush_tattoo", s.first_time.blush_tattoo},
          {"hair", s.first_time.hair}, {"ear_rings", s.first_time.ear_rings}, {"necklace", s.first_time.necklace}}},
        {"appreciation_lock", s.appreciation_lock},
        {"voice_id", s.voice_id},
        {"complete", s.complete},
        {"drag", kDragNames[int(s.drag)]},
        {"simple_lipstick_touched", s.simple_lipstick_touched},
        {"tattoo_lipstick_touched", s.tattoo_lipstick_touched},
        {"praised",
         {{"simple_lips", s.simple_lips_praised}, {"tattoo_lips", s.tattoo_lips_praised},
          {"blush", s.blush_praised}, {"eye_shadow", s.eye_shadow_praised}}},
        {"first_blush_drawn", s.first_blush_drawn},
        {"eye_shadow_removal_done", s.eye_shadow_removal_done},
        {"eye_shadow_stroke_started", s.eye_shadow_stroke_started},
        {"lip_points_marked", marked(m_lipPoints)},
        {"blush_points_marked", marked(m_blushPoints)},
        {"eye_shadow_points_marked", marked(m_eyeShadowPoints)},
        {"character_scale", m_character->getScaleX()},
        {"touchEnabled", isTouchEnabled()},
        {"keyBackEnabled", isKeypadEnabled()},
        {"settingPanel", m_settingPanel->dumpState()},
    };
}
