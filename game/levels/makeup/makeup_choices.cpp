// The makeup level's taps on choices: what each category's choice changes on the character and
// in the makeover globals, the right panel's comings and goings, praise and bursts.
#include "levels/makeup/makeup_view.h"

#include "levels/makeup/makeup_layout.h"

#include "app/globals.h"
#include "effects/entry_effects.h"

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/random.h"
#include "engine/texture.h"

using namespace engine;
using namespace makeup;

namespace {

AudioEngine& audio() { return AudioEngine::current(); }

}  // namespace

// Plays a spoken line once per flag. A set flag means return; otherwise the flag is set and the
// line takes over voice_id. The voice still held there is stopped first, because its id is about
// to be overwritten and could not be stopped afterwards.
void Makeup_view::playFirstTimeLine(bool& flag, const char* line)
{
    if (flag) return;
    flag = true;
    audio().stopEffect(m_state.voice_id);
    m_state.voice_id = audio().playEffect(line);
}

// Handles a tap by category code. Lenses, liner, brows, tattoos, hair and jewellery go straight
// onto their sprite through texchar_change, while codes 5 and 13 store a colour that brush strokes
// bring out later. applyChoice switches on current_category and not on code, so the two must agree
// when this is called. Codes not listed change nothing.
void Makeup_view::choose(int code, int choice)
{
    MakeupState& s = m_state;
    switch (code) {
    case 1:
        s.chosen_lens = choice;
        texchar_change(m_eyeballs, choice);
        break;
    case 2:
        s.chosen_eyeliner = choice;
        playFirstTimeLine(s.first_time.eyeliner, "TIME TO APPLY THE EYE LINER .mp3");
        texchar_change(m_eyeliner, choice);
        break;
    case 3:
        s.chosen_brows = choice;
        playFirstTimeLine(s.first_time.brows, "MY EYE BROWS LOOKS MUCH BETTER NOW .mp3");
        texchar_change(m_eyebrows, choice);
        break;
    case 5:
        // Applied by the next stroke of the applicator
        s.chosen_eye_shadow = choice;
        // moveDrag passes this value to rander_texture when a stroke first reaches a check point,
        // so tapping several colours in a row redraws no cover.
        s.eye_shadow_colour = choice;
        break;
    case 6:
        s.chosen_eye_shadow_tattoo = choice;
        playFirstTimeLine(s.first_time.eye_shadow_tattoo, "TIME TO DO A WONDERFUL HAIR STYLE .mp3");
        texchar_change(m_eyeShadowTattoo, choice);
        break;
    case 13:
        // A new blush shows only where it is rubbed in
        s.chosen_blush = choice;
        audio().playEffect(kTap);
        s.blush_colour = choice;
        // beginDrag accepts the cleaner pad only at opacity 255, so this makes the blush cleaner
        // usable. On page 5 rander_texture then covers the cheeks again, and the check points are
        // reset with it so that the new colour must be rubbed over both cheeks before it counts as
        // done.
        m_stations[5].pad->setOpacity(255);
        rander_texture(choice);
        unmarkPoints(m_blushPoints);
        break;
    case 14:
        s.chosen_blush_tattoo = choice;
        playFirstTimeLine(s.first_time.blush_tattoo, "PERFECT SHADE .mp3");
        texchar_change(m_blushTattoo, choice);
        break;
    case 17:
        s.chosen_hair = choice;
        playFirstTimeLine(s.first_time.hair, "THIS LOOKS GOOD ON MY HAIR .mp3");
        texchar_change(m_hair, choice);
        break;
    case 18:
        s.chosen_hair_band = choice;
        texchar_change(m_hairBand, choice);
        break;
    case 19:
        s.chosen_jewellery = choice;
        playFirstTimeLine(s.first_time.ear_rings, "LOVE THE EAR RINGS .mp3");
        texchar_change(m_earRings, choice);
        break;
    case 20:
        // Necklaces and ear rings share chosen_jewellery, so it holds whichever of the two was
        // tapped last.
        s.chosen_jewellery = choice;
        playFirstTimeLine(s.first_time.necklace, "IT'S A PRETTY NECKLESS .mp3");
        texchar_change(m_necklace, choice);
        break;
    default:
        break;
    }
}

void Makeup_view::texchar_change(Sprite* sprite, int i)
{
    // The picture is swapped before the cache is purged: until then the sprite still uses the old
    // texture, and the purge would leave it in place.
    applyChoice(sprite, i);
    // The pictures taken off leave the cache: a child trying every choice in one visit would
    // otherwise keep every picture tried (they are read again if chosen again).
    TextureCache::current().removeUnusedTextures();
}

// Puts choice i of the current category on the sprite, or takes it off when i equals
// last_applied_choice. Tapping 3 three times puts picture 3 on, takes it off while resetting the
// memory to 0, then puts it on again.
void Makeup_view::applyChoice(Sprite* sprite, int i)
{
    MakeupState& s = m_state;
    const int code = s.current_category;

    // The same choice twice in a row takes it off again
    if (i == s.last_applied_choice) {
        // Removal takes two forms: lenses, liner, brows, hair and false lashes go back to a
        // default picture, while tattoos, the hair band and jewellery are hidden. The apply
        // branches of the hidden kinds therefore have to call setVisible(true).
        switch (code) {
        case 1: sprite->setTexture("main_lense.png"); eye_boll_char_make_up = 0; break;
        case 2: sprite->setTexture("main_char_eye_lashes_0png.png"); eye_liner_char_make_up = 0; break;
        case 3: sprite->setTexture("main_eye-brows.png"); eye_broew_char_make_up = 0; break;
        case 6: sprite->setVisible(false); eye_tatoo_shadow_char_make_up = 0; break;
        case 14: sprite->setVisible(false); manageBlushesTattoo = 0; break;
        // Picture 10 stands for hair with no style chosen; the same one is put under a hair band
        // while hair_chosen is 0.
        case 17: sprite->setTexture("main_char_hair_10.png"); HairFlag = 10; break;
        case 18: sprite->setVisible(false); HairBandFlag = 0; break;
        case 19: sprite->setVisible(false); EaringFlag = 0; break;
        case 20: sprite->setVisible(false); NecklessFlag = 0; break;
        // Code 50 colours the false lashes, and choise_eye_lesh (5, 6 or 7) selects the set of
        // pictures. Taking a colour off leaves the lashes on in colour 1, so the global goes back
        // to 1 and not to 0.
        case 50:
            manageEyeLances = 1;
            if (choise_eye_lesh == 5) sprite->setTexture("choise_fist_eye_lesh_1.png");
            if (choise_eye_lesh == 6) sprite->setTexture("choise_second_eye_lehs_1.png");
            if (choise_eye_lesh == 7) sprite->setTexture("choise_third_eye_lesh_1.png");
            break;
        default: return;
        }
        s.last_applied_choice = 0;
        audio().playEffect(kTap);
        return;
    }

    switch (code) {
    case 1:
        s.marks.lens = true;
        Open_LevelComplete2();
        placeBurst(tool_complet_partical(), {374, 521});
        // This makes a second burst of the same kind, so two are stacked at one spot and the
        // particle sound is started twice.
        placeBurst(complition_paritlc_2(), {374, 521});
        eye_boll_char_make_up = i;
        sprite->setTexture(format("main_char_eye_boll_%d.png", i));
        break;
    case 2:
        s.marks.eyeliner = true;
        // On the way through choose, playFirstTimeLine has already set this flag, so the test
        // passes from the first eyeliner on.
        if (s.first_time.eyeliner) Open_LevelComplete2();
        placeBurst(tool_complet_partical(), {370, 520});
        placeBurst(complition_paritlc_2(), {370, 520});
        eye_liner_char_make_up = i;
        sprite->setTexture(format("main_char_eye_lashes_%d.png", i));
        break;
    case 3:
        s.marks.brows = true;
        placeBurst(tool_complet_partical(), {382, 606});
        placeBurst(complition_paritlc_2(), {382, 606});
        if (s.first_time.brows) Open_LevelComplete2();
        eye_broew_char_make_up = i;
        sprite->setTexture(format("main_char_eye_brow_%d.png", i));
        break;
    case 6:
        s.marks.eye_shadow_tattoo = true;
        if (s.first_time.eye_shadow_tattoo) Open_LevelComplete2();
        placeBurst(tool_complet_partical(), {369, 526});
        placeBurst(complition_paritlc_2(), {369, 526});
        sprite->setVisible(true);
        eye_tatoo_shadow_char_make_up = i;
        sprite->setTexture(format("main_char_eye_tetoo_shadow_%d.png", i));
        break;
    case 14:
        s.marks.blush_tattoo = true;
        placeBurst(tool_complet_partical(), {414.96f, 577.92f});
        if (s.first_time.blush_tattoo) Open_LevelComplete2();
        sprite->setVisible(true);
        manageBlushesTattoo = i;
        sprite->setTexture(format("char_tatoo_blushe_%d.png", i));
        break;
    case 17:
        s.marks.hair = true;
        // A marker, not the picture number: the hair band case only asks whether this is 0.
        s.hair_chosen = 10;
        placeBurst(tool_complet_partical(), {374, 854.06f});
        if (s.first_time.hair) Open_LevelComplete2();
        sprite->setPosition(366, 452);
        HairFlag = i;
        sprite->setTexture(format("main_char_hair_%d.png", i));
        break;
    case 18:
        // A hair band needs hair under it
        if (s.hair_chosen == 0) {
            m_hair->setTexture("main_char_hair_10.png");
            m_hair->setPosition(366, 452);
        }
        s.marks.hair_band = true;
        placeBurst(tool_complet_partical(), {278.26f, 898.43f});
        Open_LevelComplete2();
        sprite->setVisible(true);
        HairBandFlag = i;
        sprite->setTexture(format("char_hair_bend_%d.png", i));
        break;
    case 19:
        placeBurst(tool_complet_partical(), {279, 518});
        placeBurst(complition_paritlc_2(), {497, 525});
        if (s.first_time.ear_rings) Open_LevelComplete2();
        sprite->setVisible(true);
        EaringFlag = i;
        sprite->setTexture(format("main_char_eye_ring_%d.png", i));
        break;
    case 20:
        s.marks.necklace = true;
        placeBurst(tool_complet_partical(), {386, 316.41f});
        if (s.first_time.necklace) Open_LevelComplete2();
        sprite->setVisible(true);
        NecklessFlag = i;
        sprite->setTexture(format("main_char_neckles_%d.png", i));
        break;
    case 50:
        Open_LevelComplete2();
        placeBurst(tool_complet_partical(), {396.05f, 673.66f});
        manageEyeLances = i;
        if (choise_eye_lesh == 5) sprite->setTexture(format("choise_fist_eye_lesh_%d.png", i));
        if (choise_eye_lesh == 6) sprite->setTexture(format("choise_second_eye_lehs_%d.png", i));
        if (choise_eye_lesh == 7) sprite->setTexture(format("choise_third_eye_lesh_%d.png", i));
        break;
    default:
        return;
    }
    // Reached only after a choice was put on, as the default branch returns earlier. The same
    // number again is now read as a wish to take it off.
    s.last_applied_choice = i;
}

// Closes the panels of the other categories and forgets the last choice. That memory is one number
// shared by the categories, so without the reset choice 3 of the brows, tapped after choice 3 of
// the eyeliner, would be taken for a repeat and removed.
void Makeup_view::value_reset(int category)
{
    for (int code = 0; code < int(m_state.panel_open.size()); ++code)
        if (code != category) m_state.panel_open[code] = 0;
    m_state.last_applied_choice = 0;
}

void Makeup_view::right_side_panel_come()
{
    // Touches are off while the panel comes in; TouchEnable is scheduled for half a second later.
    setTouchEnabled(false);
    scheduleOnce(&Makeup_view::TouchEnable, 0.5f);
    // Back to its own place first, so an entry cut short never leaves the panel off screen
    m_rightPanel->stopAllActions();
    m_rightPanel->setPosition(kRightPanelAt);
    // Undoes the scale of 0 that next_prv_btn_hide leaves on the panel.
    m_rightPanel->setScale(1);
    EntryEffects::EntryAction(m_rightPanel, 0.2f, 0.1f, EnterFromRight);
}

void Makeup_view::next_prv_btn_manage()
{
    const std::pair<Sprite*, Vec2> buttons[] = {{m_rightPrevious, kRightPreviousAt}, {m_rightNext, kRightNextAt}};
    for (const auto& [button, at] : buttons) {
        // Stopping the old entry and restoring place and scale gives the new entry a known start,
        // even if the button was caught halfway.
        button->stopAllActions();
        button->setPosition(at);
        button->setVisible(true);
        button->setScale(1);
        EntryEffects::EntryAction(button, 0.2f, 0.1f, EnterFromRight);
    }
    m_rightPrevious->setOpacity(150);
    m_rightNext->setOpacity(255);
}

void Makeup_view::next_prv_btn_hide()
{
    for (Sprite* node : {m_rightPrevious, m_rightNext, m_rightPanel}) {
        // Actions stop first, because a scaling still in progress would enlarge the node again
        // after it was set to 0.
        node->stopAllActions();
        node->setScale(0);
    }
}

void Makeup_view::all_right_side_tool_hide()
{
    for (Category& category : m_categories) {
        for (Sprite* choice : category.choices) {
            choice->stopAllActions();
            choice->setScale(0);
        }
    }
}

void Makeup_view::right_side_penle_img_scaleing(Sprite* sprite) { sprite->runAction(ScaleTo::create(0.1f, kChoiceScale)); }

void Makeup_view::right_side_penle_img_scale(Sprite* sprite) { sprite->runAction(ScaleTo::create(0.1f, 0)); }

// Flattens the pages to zero height, then unfolds the given one to full size in 0.3 seconds. Their
// width stays at 1, so a page opens vertically. m_pages is counted from 1, as the loop shows.
void Makeup_view::selected_effect_stop_action(Node* page)
{
    for (int i = 1; i <= kPageCount; ++i) {
        m_pages[i]->stopAllActions();
        m_pages[i]->setScale(1, 0);
    }
    page->runAction(ScaleTo::create(0.3f, 1));
}

void Makeup_view::Open_LevelComplete2()
{
    // While the lock is set further calls do nothing, so quick choices do not start praise on top
    // of praise. Manage_sound is scheduled two seconds after a call that got through.
    if (m_state.appreciation_lock) return;
    m_state.appreciation_lock = true;
    audio().stopEffect(m_state.voice_id);
    static const char* const kPraise[10] = {"AMAZING .mp3", "BEAUTIFUL .mp3", "genius.mp3", "COOL .mp3",
                                            "I LOVE THAT COLOR .mp3", "LOVE THEM .mp3", "NICE .mp3", "WOW .mp3",
                                            nullptr, "STUNNING .mp3"};
    // A draw of 8 hits the null entry: no line is played and voice_id becomes 0, but the lock and
    // the timer go ahead as usual.
    const char* line = kPraise[engine::random() % 10];
    m_state.voice_id = line ? audio().playEffect(line) : 0;
    scheduleOnce(&Makeup_view::Manage_sound, 2.0f);
}

// Starts the sound and adds one burst above the scene. The scene owns the burst and drops it once
// it has played, so the returned pointer is for immediate use, such as placing it, and must not be
// kept.
ParticleSystem* Makeup_view::tool_complet_partical()
{
    audio().playEffect("particle 1.mp3");
    Ptr<ParticleSystem> burst = ParticleSystem::create("toolComplete.plist");
    burst->setScale(1);
    // Bursts pile up with every choice; each leaves once it has played
    burst->setAutoRemoveOnFinish(true);
    addChild(burst, 200);
    return burst;
}

ParticleSystem* Makeup_view::complition_paritlc_2() { return tool_complet_partical(); }

void Makeup_view::placeBurst(ParticleSystem* burst, Vec2 at)
{
    if (burst) burst->setPosition(at);
}
