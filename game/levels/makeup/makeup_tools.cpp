// The dragged tools of the makeup level: lipsticks, eye-shadow applicator, blush brush, false
// lashes, their cleaners and the lash remover; the covers they rub away, the check points that
// decide when an area is done, and the pictures saved when the level is left.
#include "levels/makeup/makeup_view.h"

#include "levels/makeup/makeup_layout.h"

#include "app/globals.h"
#include "effects/entry_effects.h"

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/files.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/texture.h"

#include <cmath>
#include <cstdio>

using namespace engine;
using namespace makeup;

namespace {

// Well outside the 768 by 1024 frame, so a brush parked here overlaps no check point when
// markPoints compares bounding boxes.
constexpr Vec2 kFarAway{10000, 10000};
constexpr Vec2 kPadAt{213.32f, 92.72f};
constexpr Vec2 kApplicatorAt{386, 110};
// The check points keep their state in their scale: 0.2 means still to be rubbed, 0 means marked.
constexpr float kPointScale = 0.2f;
// This scale sets the size of the brush, and with it both the patch painted by a dab and the area
// in which markPoints finds check points.
constexpr float kBrushScale = 0.5f;

// Where each dragged tool draws, from the finger (scene units).
constexpr Vec2 kLipBrushOffset{0, 113};
// Applies to the painting brush; the applicator picture itself is drawn 150 above the finger by
// moveDrag.
constexpr Vec2 kEyeShadowBrushOffset{-50, 125};
constexpr Vec2 kBlushBrushOffset{50, 100};
// With the finger at (300, 200) the cleaner works at (300, 350), clear of the hand.
constexpr Vec2 kCleanerOffset{0, 150};

// Rubbing erases the cover's alpha under the brush's rectangle; the blush cleaner puts it back.
constexpr BlendFunc kEraseBlend{BlendFactor::Zero, BlendFactor::OneMinusDstAlpha};
// paintStroke writes alpha only. Erasing gives a × (1 − a), so an opaque cover pixel goes from 1
// to 0 whatever the brush picture holds. Restoring gives s + a × (1 − s), so an opaque brush pixel
// brings 0 back to 1, and a transparent one changes nothing.
constexpr BlendFunc kRestoreBlend{BlendFactor::One, BlendFactor::OneMinusSrcAlpha};

constexpr Vec2 kLipPoints[] = {{327, 387}, {353, 393}, {375, 390}, {395, 395}, {414, 389}, {413, 377},
                               {387, 366}, {361, 367}, {345, 372}, {346, 362}, {361, 358}, {377, 357},
                               {398, 359}, {405, 363}, {401, 370}, {374, 364}};
// Both cheeks form one list, and complet_blushes waits for the whole list, so rubbing a single
// cheek brings no praise.
constexpr Vec2 kBlushPoints[] = {
    // right cheek
    {519, 503}, {498, 479}, {514, 479}, {477, 474}, {503, 467}, {512, 452}, {502, 429}, {494, 452},
    {485, 420}, {493, 402}, {478, 424},
    // left cheek
    {222, 498}, {234, 455}, {243, 426}, {256, 404}, {271, 382}, {244, 468}, {254, 433}, {264, 412},
    {312.73f, 412}, {257, 464}, {257, 429}, {264, 388}};
// As with the cheeks, the points of both eyes must be reached before the eye shadow counts as
// done.
constexpr Vec2 kEyeShadowPoints[] = {
    {454.94f, 689.65f}, {472.88f, 700.68f}, {490.82f, 692.68f}, {508.87f, 690.74f}, {522.81f, 681.66f},
    {516.86f, 667.83f}, {505.84f, 656.8f},  {491.9f, 644.7f},   {474.93f, 639.73f}, {453.97f, 642.76f},
    {429.01f, 669.77f}, {348.18f, 679.71f}, {327.21f, 692.68f}, {291.23f, 700.68f}, {307.22f, 700.68f},
    {271.24f, 693.76f}, {265.29f, 662.64f}, {271.24f, 657.67f}, {278.26f, 650.75f}, {289.28f, 642.76f},
    {314.14f, 639.73f}, {334.13f, 640.81f}, {345.15f, 677.77f}};

AudioEngine& audio() { return AudioEngine::current(); }

// A null node or one scaled to 0 cannot be touched, which fits the way panels and pads are hidden
// here. Visibility is not looked at, so a caller that hides by setVisible has to test that itself.
bool hits(const Node* node, Vec2 p) { return node && node->getScaleX() != 0 && node->boundingBox().containsPoint(p); }

// The three false-lash pictures of kind 5, 6 or 7 in a colour; empty for no kind.
std::string lashPicture(int kind, int colour)
{
    if (kind == 5) return format("choise_fist_eye_lesh_%d.png", colour);
    if (kind == 6) return format("choise_second_eye_lehs_%d.png", colour);
    if (kind == 7) return format("choise_third_eye_lesh_%d.png", colour);
    // rander_texture takes the empty name as a sign to leave the present lashes alone.
    return {};
}

// A full-frame canvas of the character layer, shown with plain alpha blending so that the pixels
// a brush erased (alpha 0, colour kept for the blush cleaner) show nothing.
Ptr<RenderTexture> makeCover()
{
    // A canvas of 768 by 1024 centred at (384, 512) fills the frame exactly, so layers drawn into
    // it keep their places. The saved pictures use the same size and centre and line up for the
    // same reason.
    Ptr<RenderTexture> canvas = RenderTexture::create(768, 1024);
    canvas->setPosition(384, 512);
    canvas->getSprite()->setBlendFunc(BlendFunc::alphaNonPremultiplied());
    return canvas;
}

// A picture saved by an earlier visit, read past the texture cache so that it is always the file
// as it is now; nullptr (one log line) when it cannot be read.
Ptr<Sprite> loadSavedPicture(const char* name)
{
    const std::string path = FileUtils::current().getWritablePath() + name;
    std::optional<Image> image = Image::loadPng(path);
    // A missing file and an empty image end the same way: callers get nullptr and leave that area
    // without its earlier look.
    if (!image || image->empty()) {
        log("makeup: saved picture %s not readable; skipped", name);
        return nullptr;
    }
    return Sprite::createWithTexture(Texture::create(std::move(*image), path));
}

}  // namespace

// ---- building -----------------------------------------------------------------------------------

void Makeup_view::buildCheckPoints()
{
    auto add = [this](std::vector<Sprite*>& points, const auto& where, int z) {
        for (Vec2 at : where) {
            Sprite* point = addSprite(this, "close.png", at, z);
            point->setScale(kPointScale);
            // The points are not meant to be seen; only their scale and bounding box are used.
            point->setVisible(false);
            points.push_back(point);
        }
    };
    add(m_lipPoints, kLipPoints, 25);
    add(m_blushPoints, kBlushPoints, 15);
    add(m_eyeShadowPoints, kEyeShadowPoints, 15);
}

void Makeup_view::buildPaintLayers()
{
    // Covers and their temporary copies, in the character layer
    Ptr<RenderTexture> lipCover = makeCover(), lipTemp = makeCover();
    Ptr<RenderTexture> shadowCover = makeCover(), shadowTemp = makeCover(), blushCover = makeCover();
    // The local pointers keep the new canvases alive until m_character takes them as children
    // below.
    m_lipCover = lipCover;
    m_lipTemp = lipTemp;
    m_eyeShadowCover = shadowCover;
    m_eyeShadowTemp = shadowTemp;
    m_blushCover = blushCover;
    m_character->addChild(lipCover, 50);
    m_character->addChild(lipTemp, 0);
    m_character->addChild(shadowCover, 20);
    m_character->addChild(shadowTemp, 2);
    // Blush has no temporary copy because its cover is redrawn from the face layers, whereas the
    // lip and eye-shadow covers are rebuilt partly from their own old contents.
    m_character->addChild(blushCover, 15);
    m_lipTemp->setVisible(false);
    m_eyeShadowTemp->setVisible(false);

    // Brushes: drawn only into the covers, parked under everything
    auto brush = [this](BlendFunc blend) {
        Sprite* sprite = addSprite(this, "close.png", kFarAway, -1);
        sprite->setScale(kBrushScale);
        sprite->setBlendFunc(blend);
        return sprite;
    };
    m_lipBrush = brush(kEraseBlend);
    m_eyeShadowBrush = brush(kEraseBlend);
    m_blushBrush = brush(kEraseBlend);
    m_lipCleanerBrush = brush(kEraseBlend);
    m_eyeShadowCleanerBrush = brush(kEraseBlend);
    // The blush cover shows the bare face, so cleaning means putting the cover back. The lip and
    // eye-shadow cleaners erase instead, because remove_lipst and remove_eye_shadow_work first
    // move the painted look into the cover and change the picture beneath it.
    m_blushCleanerBrush = brush(kRestoreBlend);

    // The cleaner cursor, shown only while a cleaner is dragged
    m_cleanerCursor = addSprite(this, "clener_1.png", kFarAway, 5000);
    m_cleanerCursor->setScale(0);
}

void Makeup_view::readBackSavedPictures()
{
    // Blush: the earlier look under a cover of the bare face and that look
    if (blashes_draw != 0) {
        // The saved look is used twice: as a sprite at 12, below the cover at 15, and drawn into
        // the cover on top of the face. New strokes then open the cover without the earlier blush
        // vanishing.
        if (Ptr<Sprite> saved = loadSavedPicture(kBlushTempPicture)) {
            saved->setPosition(384, 512);
            m_character->addChild(saved, 12);
            m_blushCover->begin();
            m_background->visit();
            m_body->visit();
            m_cheekShade->visit();
            saved->visit();
            m_blushCover->end();
        }
    }
    // Lips
    if (lip_stick_draw != 0) {
        if (Ptr<Sprite> saved = loadSavedPicture(kLipsPicture)) {
            saved->setPosition(384, 512);
            m_character->addChild(saved, 30);
            // The base is made visible just for drawing it into the cover; the end of this method
            // hides it again whichever branches ran.
            m_lipBase->setVisible(true);
            m_lipCover->begin();
            m_lipBase->visit();
            m_lipColourB->visit();
            saved->visit();
            m_lipCover->end();
        }
    } else {
        // With no earlier lipstick there is no colour to show yet; rander_texture makes this
        // sprite visible when a lipstick is picked up.
        m_lipColourA->setVisible(false);
    }
    // Eye shadow
    if (eye_shadow_draw != 0) {
        if (Ptr<Sprite> saved = loadSavedPicture(kEyeShadowPicture)) {
            saved->setPosition(384, 512);
            m_character->addChild(saved, 15);
            m_eyeShadowBase->setVisible(true);
            m_eyeShadowCover->begin();
            m_eyeShadowBase->visit();
            m_eyeShadowColour->visit();
            saved->visit();
            m_eyeShadowCover->end();
        }
    }
    // From here on the bases reach the screen through the covers. The eye-shadow colour stays
    // hidden until the first snapshot, which turns it on.
    m_lipBase->setVisible(false);
    m_eyeShadowBase->setVisible(false);
    m_eyeShadowColour->setVisible(false);
}

// ---- snapshots and colours ----------------------------------------------------------------------

void Makeup_view::takeLipSnapshot()
{
    // The cover is redrawn as the lips look now: base, the colour shown so far, the old cover
    m_lipTemp->clear(0, 0, 0, 0);
    // The old cover has to be copied out first, because a canvas cannot be cleared and redrawn
    // from its own contents.
    m_lipTemp->begin();
    m_lipCover->visit();
    m_lipTemp->end();
    m_lipTemp->setVisible(true);
    m_lipBase->setVisible(true);
    m_lipCover->clear(0, 0, 0, 0);
    m_lipCover->begin();
    // The order runs from bottom to top. The old cover goes last, so the colour shows only through
    // the holes rubbed into it; drawn after the cover, it would colour lips that were not rubbed.
    // The result is a cover without holes that looks the same, and the picture underneath can then
    // be changed unseen.
    m_lipBase->visit();
    m_lipColourB->visit();
    m_lipTemp->visit();
    m_lipCover->end();
    m_lipTemp->setVisible(false);
    m_lipBase->setVisible(false);
}

// Works like takeLipSnapshot: the old cover goes to the temporary canvas and comes back on top of
// base, colour and placeholder. m_eyeShadowColour is left visible at the end, since it must show
// through the next holes rubbed into the cover.
void Makeup_view::takeEyeShadowSnapshot()
{
    m_eyeShadowTemp->clear(0, 0, 0, 0);
    m_eyeShadowTemp->begin();
    m_eyeShadowCover->visit();
    m_eyeShadowTemp->end();
    m_eyeShadowTemp->setVisible(true);
    m_eyeShadowBase->setVisible(true);
    m_eyeShadowColour->setVisible(true);
    m_eyeShadowCover->clear(0, 0, 0, 0);
    m_eyeShadowCover->begin();
    m_eyeShadowBase->visit();
    m_eyeShadowColour->visit();
    m_eyeShadowPlaceholder->visit();
    m_eyeShadowTemp->visit();
    m_eyeShadowCover->end();
    m_eyeShadowTemp->setVisible(false);
    m_eyeShadowBase->setVisible(false);
}

// Lays the face over the old cover, which closes the holes rubbed so far. Unlike the lip and
// eye-shadow snapshots it does not keep the painted look, so a new blush starts from bare cheeks.
void Makeup_view::drawBlushCoverBase()
{
    // Without clearing: the bare face, the body hiding the colour, and the cheek shade that sits
    // under the cover, so that the cover shows the face exactly as it looks without blush
    m_blushCover->begin();
    m_background->visit();
    m_blushColour->visit();
    m_body->visit();
    m_cheekShade->visit();
    m_blushCover->end();
    m_blushColour->setVisible(true);
}

// Changes the picture under the cover of the current page, so that c is the colour the next
// strokes bring out. Pages 6 and 7 are the lips, 2 the eye shadow, 5 the blush and 4 the false
// lashes, which have no cover. Other pages ignore the call.
void Makeup_view::rander_texture(int c)
{
    MakeupState& s = m_state;
    switch (s.current_page) {
    case 6:
    case 7: {
        const bool simple = s.current_page == 6;
        int& colour = simple ? s.simple_lipstick_colour : s.tattoo_lipstick_colour;
        // Picking up the same lipstick again needs neither a snapshot nor a new picture.
        if (c == colour) return;
        colour = c;
        (simple ? s.marks.simple_lipstick : s.marks.tattoo_lipstick) = true;
        // Must run before the pictures change: the snapshot fills the rubbed holes with the colour
        // m_lipColourB has now. Taken afterwards, strokes painted in the old colour would turn
        // into the new one.
        takeLipSnapshot();
        lip_stick_draw = c;
        const std::string picture = format(simple ? "makeulp_view_simple_lip_%d.png" : "makeup_view_tetoo_lips_%d.png", c);
        m_lipColourA->setTexture(picture);
        m_lipColourB->setTexture(picture);
        m_lipColourA->setVisible(true);
        return;
    }
    case 2:
        // A new colour gives the cleaner something to remove, so remove_eye_shadow_work has to do
        // its snapshot again.
        s.eye_shadow_removal_done = false;
        takeEyeShadowSnapshot();
        eye_shadow_draw = c;
        m_eyeShadowColour->setTexture(format("main_char_eye_simple_shadow_%d.png", c));
        return;
    case 5:
        // Here the picture may change first, since drawBlushCoverBase closes the cover over it
        // anyway.
        m_blushColour->setTexture(format("char_simple_blushe_%d.png", c));
        s.marks.blush = true;
        blashes_draw = c;
        drawBlushCoverBase();
        s.blush_colour = c;
        return;
    case 4: {
        const std::string picture = lashPicture(choise_eye_lesh, c);
        if (!picture.empty()) m_falseLashes->setTexture(picture);
        return;
    }
    default:
        return;
    }
}

// Gives the brush colour 1 the first time it is picked up, so that rubbing shows something before
// a choice is tapped. beginDrag calls this while first_blush_drawn is false.
void Makeup_view::fist_time_go_bhase_Draw()
{
    m_state.first_blush_drawn = true;
    m_blushColour->setTexture("char_simple_blushe_1.png");
    m_state.marks.blush = true;
    blashes_draw = 1;
    issave_blush = 1;
    drawBlushCoverBase();
}

// Prepares the lips for the cleaner. The present look moves into the cover and plain lips go
// beneath it, so the cleaner's erasing strokes uncover lips without colour.
void Makeup_view::remove_lipst()
{
    takeLipSnapshot();
    m_lipColourA->setTexture("main_lips.png");
    m_lipColourB->setTexture("main_lips.png");
    // The next lipstick picked, even the one used before, puts its colour back under the cover
    m_state.simple_lipstick_colour = 100;
    // 100 lies outside the 1 to 8 that beginDrag passes for lipsticks, so the test for an
    // unchanged colour in rander_texture cannot match.
    m_state.tattoo_lipstick_colour = 100;
}

void Makeup_view::remove_eye_shadow_work()
{
    // Pressing the pad twice with no new colour in between needs no second snapshot: the picture
    // beneath has already been changed.
    if (m_state.eye_shadow_removal_done) return;
    m_state.eye_shadow_removal_done = true;
    takeEyeShadowSnapshot();
    m_eyeShadowColour->setTexture("dummyShadow.png");
}

// ---- check points and completion ----------------------------------------------------------------

int Makeup_view::markPoints(std::vector<Sprite*>& points, const Sprite* brush)
{
    // Marks the points that overlap the brush's bounding box and returns how many are new. Points
    // already at scale 0 are skipped, so moving over a finished spot returns 0 and the callers do
    // no further work.
    const Rect area = brush->boundingBox();
    int marked = 0;
    for (Sprite* point : points) {
        if (point->getScaleX() == 0 || !point->boundingBox().intersectsRect(area)) continue;
        point->setScale(0);
        ++marked;
    }
    return marked;
}

void Makeup_view::unmarkPoints(std::vector<Sprite*>& points)
{
    for (Sprite* point : points) point->setScale(kPointScale);
}

// An empty list counts as fully marked.
bool Makeup_view::allMarked(const std::vector<Sprite*>& points)
{
    for (const Sprite* point : points)
        if (point->getScaleX() != 0) return false;
    return true;
}

// The two lipstick kinds share m_lipPoints but have separate praised flags, so each kind can earn
// its own praise. The points are not reset here; beginDrag does that at the next pickup.
void Makeup_view::check_lipstic_point()
{
    if (!allMarked(m_lipPoints) || m_state.simple_lips_praised) return;
    m_state.simple_lips_praised = true;
    Open_LevelComplete2();
    placeBurst(tool_complet_partical(), {373, 376});
}

void Makeup_view::second_lipstik_complitoin()
{
    if (!allMarked(m_lipPoints) || m_state.tattoo_lips_praised) return;
    m_state.tattoo_lips_praised = true;
    Open_LevelComplete2();
    placeBurst(tool_complet_partical(), {373, 376});
}

void Makeup_view::complet_blushes()
{
    if (!allMarked(m_blushPoints)) return;
    // Reset ahead of the praised test, so a finished round is followed by a fresh one whether or
    // not praise is given.
    unmarkPoints(m_blushPoints);
    if (m_state.blush_praised) return;
    m_state.blush_praised = true;
    issave_blush = 1;
    blashes_draw = m_state.blush_colour;
    Open_LevelComplete2();
    placeBurst(tool_complet_partical(), {386.11f, 563.01f});
    m_state.marks.blush = true;
}

void Makeup_view::chek_eye_leshes_complet()
{
    if (!allMarked(m_eyeShadowPoints)) return;
    // The same order as for the blush: points first, then the test that holds back repeated
    // praise.
    unmarkPoints(m_eyeShadowPoints);
    if (m_state.eye_shadow_praised) return;
    m_state.eye_shadow_praised = true;
    Open_LevelComplete2();
    placeBurst(tool_complet_partical(), {370, 523});
    m_state.marks.eye_shadow = true;
}

// ---- dragging -----------------------------------------------------------------------------------

Makeup_view::CleanerStation* Makeup_view::stationOfPage(int page)
{
    // Pages outside 1 to kPageCount and pages without a pad give nullptr, so callers test the
    // station before using it.
    if (page < 1 || page > kPageCount || !m_stations[page].pad) return nullptr;
    return &m_stations[page];
}

// The pad itself stays in view until the first move, when moveDrag scales it to 0 and shows the
// cursor in its place.
void Makeup_view::cleanerPressed(CleanerStation& station) { station.shadow->setVisible(false); }

// Puts the pad, its shadow and the cursor back at rest. It also fits a press without a move, where
// the pad was not yet hidden.
void Makeup_view::cleanerReleased(CleanerStation& station)
{
    m_cleanerCursor->setScale(0);
    station.pad->setScale(1);
    station.pad->setPosition(kPadAt);
    station.shadow->setVisible(true);
}

// Finds the tool under p on the current page, records it in s.drag and does the work that must
// precede the first stroke. A return of false means nothing was taken up. moveDrag and endDrag
// then go by s.drag.
bool Makeup_view::beginDrag(Vec2 p)
{
    MakeupState& s = m_state;
    const int page = s.current_page;
    CleanerStation* station = stationOfPage(page);
    // Full opacity is the sign that there is something to clean: moveDrag sets it once a brush has
    // reached a check point or lashes have been put on.
    const bool padTouched = station && hits(station->pad, p) && station->pad->getOpacity() == 255;

    switch (page) {
    case 2:
        // The applicator picks the colour panel up with it
        if (hits(m_shadowApplicator, p)) {
            // A tool that is still moving does not open its panel, but the drag starts all the
            // same.
            if (m_categories[5].tool->numberOfRunningActions() == 0) openCategory(5);
            s.drag = MakeupDrag::EyeShadowBrush;
            return true;
        }
        if (padTouched) {
            s.drag = MakeupDrag::EyeShadowCleaner;
            cleanerPressed(*station);
            // Has to happen on the press, before any dab, so that the erasing strokes uncover the
            // changed picture and not the colour.
            remove_eye_shadow_work();
            return true;
        }
        return false;
    case 3:
        for (int k = 0; k < 3; ++k) {
            // Lashes taken from the dish are hidden by setVisible, which hits does not look at, so
            // visibility is tested separately.
            if (!m_dishLashes[k]->isVisible() || !hits(m_dishLashes[k], p)) continue;
            audio().playEffect(kTap);
            // Dishes 0, 1 and 2 become kinds 5, 6 and 7, the numbers lashPicture expects; the
            // second dish gives 6.
            choise_eye_lesh = 5 + k;
            s.lash_kind_dragged = 5 + k;
            m_lashIndicator->setVisible(true);
            s.drag = MakeupDrag::FalseLashes;
            return true;
        }
        if (padTouched) {
            s.drag = MakeupDrag::LashRemover;
            cleanerPressed(*station);
            return true;
        }
        return false;
    case 5: {
        Sprite* blush = m_categories[13].tool;
        if (hits(blush, p)) {
            if (blush->numberOfRunningActions() == 0) openCategory(13);
            s.drag = MakeupDrag::Blush;
            // Done on the press so that the cover and a colour are in place before the brush rubs.
            if (!s.first_blush_drawn) fist_time_go_bhase_Draw();
            return true;
        }
        if (padTouched) {
            audio().playEffect(kTap);
            s.drag = MakeupDrag::BlushCleaner;
            cleanerPressed(*station);
            unmarkPoints(m_blushPoints);
            return true;
        }
        return false;
    }
    case 6:
    case 7: {
        const bool simple = page == 6;
        auto& lipsticks = simple ? m_simpleLipsticks : m_tattooLipsticks;
        auto& shadows = simple ? m_simpleLipShadows : m_tattooLipShadows;
        // Lipsticks are numbered from 1 like their pictures, while the containers start at 0. The
        // first one hit wins if two overlap.
        for (int j = 1; j <= 8; ++j) {
            Sprite* lipstick = lipsticks[j - 1];
            if (!hits(lipstick, p)) continue;
            audio().playEffect(kTap);
            (simple ? s.simple_lipstick_touched : s.tattoo_lipstick_touched) = j;
            shadows[j - 1]->setVisible(false);
            // Lifted above its neighbours for the drag; endDrag returns it to 15.
            lipstick->setZOrder(20);
            rander_texture(j);
            m_lipsIndicator->setVisible(true);
            s.drag = simple ? MakeupDrag::SimpleLipstick : MakeupDrag::TattooLipstick;
            // The points are reset at every lipstick pickup, so the lips count as done only if one
            // drag reaches them all.
            unmarkPoints(m_lipPoints);
            return true;
        }
        if (padTouched) {
            audio().playEffect(kTap);
            unmarkPoints(m_lipPoints);
            // Runs before the drag begins, as the cleaner erases the cover and needs plain lips
            // beneath it.
            remove_lipst();
            s.drag = simple ? MakeupDrag::SimpleLipCleaner : MakeupDrag::TattooLipCleaner;
            cleanerPressed(*station);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void Makeup_view::paintStroke(RenderTexture* cover, Sprite* brush, Vec2 t, Vec2 p, Vec2 offset, bool moveCursor)
{
    // One dab per unit of finger movement, all in one begin/end, so fast strokes leave no gaps
    const float d = t.distance(p);
    // Movements of one unit or less paint nothing, which also keeps d away from 0 in the division
    // below.
    if (d <= 1) return;
    cover->begin();
    const int dabs = int(std::floor(d));
    for (int i = 0; i < dabs; ++i) {
        // Dabs lie exactly one unit apart, starting at t. For d = 3.5 there are three, at 0, 1 and
        // 2 units from t, so p itself gets no dab.
        const Vec2 at = t + (p - t) * (float(i) / d) + offset;
        brush->setPosition(at);
        brush->setRotation(float(engine::random() % 360));
        // Colour writes are masked out, so an erased pixel keeps its colour and the blush cleaner
        // can bring it back by raising alpha.
        cover->setColorMask(ColorMask::alphaOnly());
        brush->visit();
        // The mask goes back to all channels at once; otherwise later draws would write alpha
        // alone.
        cover->setColorMask(ColorMask::all());
        if (moveCursor) m_cleanerCursor->setPosition(at);
    }
    cover->end();
}

// Moves the held tool and paints along the segment from t to p. The tool pictures are placed from
// t. Brush tools make the cleaner pad usable by raising its opacity, while cleaners swap the pad
// for the cursor.
void Makeup_view::moveDrag(Vec2 t, Vec2 p)
{
    MakeupState& s = m_state;
    m_settingPanel->HideSettingPanel();
    CleanerStation* station = stationOfPage(s.current_page);

    switch (s.drag) {
    case MakeupDrag::SimpleLipstick:
    case MakeupDrag::TattooLipstick: {
        const bool simple = s.drag == MakeupDrag::SimpleLipstick;
        const int touched = simple ? s.simple_lipstick_touched : s.tattoo_lipstick_touched;
        // beginDrag stored a number from 1 to 8 before setting this drag, so the index is within
        // the lipsticks.
        Sprite* lipstick = (simple ? m_simpleLipsticks : m_tattooLipsticks)[touched - 1];
        // Held with its tip, the picture's top edge, on the point it paints at
        lipstick->setPosition(t + kLipBrushOffset - Vec2{0, lipstick->getContentSize().height / 2});
        // Tested before paintStroke, so the points are compared with the place where the previous
        // stroke left the brush.
        if (markPoints(m_lipPoints, m_lipBrush) > 0) {
            m_lipsIndicator->setVisible(false);
            if (station) station->pad->setOpacity(255);
            // Tells leavingByPanel that there is lip paint still to be saved.
            issave_lipstick = 1;
            if (simple) check_lipstic_point();
            else second_lipstik_complitoin();
        }
        paintStroke(m_lipCover, m_lipBrush, t, p, kLipBrushOffset, false);
        return;
    }
    case MakeupDrag::SimpleLipCleaner:
    case MakeupDrag::TattooLipCleaner:
        m_cleanerCursor->setScale(1);
        if (station) station->pad->setScale(0);
        paintStroke(m_lipCover, m_lipCleanerBrush, t, p, kCleanerOffset, true);
        return;
    case MakeupDrag::EyeShadowBrush:
        m_shadowApplicator->setPosition(t.x, t.y + 150);
        if (markPoints(m_eyeShadowPoints, m_eyeShadowBrush) > 0) {
            // Each stroke first fixes the look so far, then shows the colour chosen last
            if (!s.eye_shadow_stroke_started) {
                s.eye_shadow_stroke_started = true;
                // Done once per drag; endDrag clears the flag. Without it each newly reached group
                // of points would rebuild the whole cover again.
                rander_texture(s.eye_shadow_colour);
            }
            issave_eye = 1;
            if (station) station->pad->setOpacity(255);
            chek_eye_leshes_complet();
        }
        paintStroke(m_eyeShadowCover, m_eyeShadowBrush, t, p, kEyeShadowBrushOffset, false);
        return;
    case MakeupDrag::EyeShadowCleaner:
        m_cleanerCursor->setScale(1);
        if (station) station->pad->setScale(0);
        paintStroke(m_eyeShadowCover, m_eyeShadowCleanerBrush, t, p, kCleanerOffset, true);
        return;
    case MakeupDrag::Blush:
        if (markPoints(m_blushPoints, m_blushBrush) > 0) {
            if (station) station->pad->setOpacity(255);
            complet_blushes();
        }
        m_categories[13].tool->setPosition(t.x, t.y + 90);
        paintStroke(m_blushCover, m_blushBrush, t, p, kBlushBrushOffset, false);
        return;
    case MakeupDrag::BlushCleaner:
        m_cleanerCursor->setScale(1);
        if (station) station->pad->setScale(0);
        // The same painting as the other cleaners, but this brush carries the restoring blend, so
        // the cover closes over the blush.
        paintStroke(m_blushCover, m_blushCleanerBrush, t, p, kCleanerOffset, true);
        return;
    case MakeupDrag::FalseLashes: {
        const int k = s.lash_kind_dragged - 5;
        // returnDraggedLash sets the kind to 0, which gives k = -5 and is rejected here.
        if (k < 0 || k > 2) return;
        Sprite* lash = m_dragLashes[k];
        lash->setVisible(true);
        lash->setPosition(t.x, t.y + 50);
        m_dishLashes[k]->setVisible(false);
        // The lashes go on as soon as the picture overlaps the target during a move, without
        // waiting for the finger to lift.
        if (!lash->boundingBox().intersectsRect(m_lashTarget->boundingBox())) return;
        // Dropped on the eyes
        if (station) station->pad->setOpacity(255);
        s.marks.false_lashes = true;
        m_settingPanel->ShowSettingPanel();
        m_lashIndicator->setVisible(false);
        placeBurst(tool_complet_partical(), {371, 521});
        // Needs lash_kind_dragged, so it comes before returnDraggedLash resets it. New lashes
        // start in colour 1.
        m_falseLashes->setTexture(lashPicture(s.lash_kind_dragged, 1));
        // The drag is finished here, so further moves of the same touch do nothing and endDrag
        // finds no lashes to return.
        s.drag = MakeupDrag::None;
        Open_LevelComplete2();
        returnDraggedLash();
        return;
    }
    case MakeupDrag::LashRemover:
        m_cleanerCursor->setScale(1);
        m_cleanerCursor->setPosition(t.x, t.y + 150);
        if (station) station->pad->setScale(0);
        // The remover paints no canvas: touching the target with the cursor takes the lashes off
        // in one go.
        if (m_cleanerCursor->boundingBox().intersectsRect(m_lashTarget->boundingBox())) {
            m_falseLashes->setTexture("main_eye-lashes-canvas-changed11(new).png");
            if (station) station->shadow->setVisible(false);
        }
        return;
    case MakeupDrag::None:
        return;
    }
}

// Puts the three lashes back without asking which was held, so it serves both a successful drop
// and a release elsewhere.
void Makeup_view::returnDraggedLash()
{
    for (int k = 0; k < 3; ++k) {
        m_dragLashes[k]->setPosition(m_dishPoints[k]);
        m_dragLashes[k]->setVisible(false);
        m_dishLashes[k]->setVisible(true);
    }
    m_state.lash_kind_dragged = 0;
}

// Returns the held tool to its place for whatever drag was active and clears s.drag. It also shows
// the setting panel that moveDrag hid.
void Makeup_view::endDrag()
{
    MakeupState& s = m_state;
    m_settingPanel->ShowSettingPanel();
    CleanerStation* station = stationOfPage(s.current_page);

    switch (s.drag) {
    case MakeupDrag::SimpleLipstick:
    case MakeupDrag::TattooLipstick: {
        const bool simple = s.drag == MakeupDrag::SimpleLipstick;
        const int j = simple ? s.simple_lipstick_touched : s.tattoo_lipstick_touched;
        Sprite* lipstick = (simple ? m_simpleLipsticks : m_tattooLipsticks)[j - 1];
        lipstick->setZOrder(15);
        // Rebuilds the row from the number: lipstick 3 goes to x = 285.18 + 51 × 2 = 387.18.
        lipstick->setPosition(285.18f + 51 * (j - 1), 130.67f);
        (simple ? m_simpleLipShadows : m_tattooLipShadows)[j - 1]->setVisible(true);
        m_lipsIndicator->setVisible(false);
        // The next drag tests the check points before its first dab, so a brush left on the lips
        // would mark points there without being rubbed over them.
        m_lipBrush->setPosition(kFarAway);
        m_lipCleanerBrush->setPosition(kFarAway);
        break;
    }
    case MakeupDrag::SimpleLipCleaner:
    case MakeupDrag::TattooLipCleaner:
    case MakeupDrag::BlushCleaner:
    case MakeupDrag::LashRemover:
        if (station) cleanerReleased(*station);
        break;
    case MakeupDrag::EyeShadowBrush:
        // The next drag will fix the look so far and pick up the colour tapped last.
        s.eye_shadow_stroke_started = false;
        m_shadowApplicator->setPosition(kApplicatorAt);
        break;
    case MakeupDrag::EyeShadowCleaner:
        m_eyeShadowCleanerBrush->setPosition(kFarAway);
        if (station) cleanerReleased(*station);
        break;
    case MakeupDrag::Blush:
        // The same place as toolAt of category 13 in kCategoryInfo; the two must be changed
        // together.
        m_categories[13].tool->setPosition(387.08f, 97.69f);
        break;
    case MakeupDrag::FalseLashes:
        m_lashIndicator->setVisible(false);
        returnDraggedLash();
        break;
    case MakeupDrag::None:
        break;
    }
    s.drag = MakeupDrag::None;
}

// ---- saved pictures -----------------------------------------------------------------------------

void Makeup_view::saveOnePicture(const char* name, const std::vector<Node*>& layers, Sprite* cutOut)
{
    // Empties the cache before another full-frame canvas is created, so that unused pictures do
    // not sit in memory beside it.
    TextureCache::current().removeAllTextures();
    Ptr<RenderTexture> canvas = RenderTexture::create(768, 1024);
    canvas->setPosition(384, 512);
    canvas->setCapture(true);
    canvas->begin();
    // The order of the list is the drawing order, bottom layer first.
    for (Node* layer : layers) layer->visit();
    if (cutOut) {
        // Clears the picture wherever the cut-out sprite is opaque
        const BlendFunc blend = cutOut->getBlendFunc();
        // What is there is multiplied by 1 − the sprite's alpha: under an opaque pixel it becomes
        // 0, under a half-transparent one it is halved. The sprite adds no colour of its own.
        cutOut->setBlendFunc({BlendFactor::Zero, BlendFactor::OneMinusSrcAlpha});
        cutOut->visit();
        // The cut-out is a sprite of the scene, so its normal blending has to come back after this
        // one draw.
        cutOut->setBlendFunc(blend);
    }
    canvas->end();
    canvas->saveToFile(name, true);
}

void Makeup_view::leavingByPanel(PanelExit exit)
{
    // Backwards the paint stays waiting: the flags keep it for a later way out.
    if (exit == PanelExit::Previous) return;
    // Once per area with new paint, lips, blush, eye shadow in this order; each run writes every
    // picture whose area has been drawn.
    struct Paint {
        int32_t drawn;
        // A reference, so clearing it below clears the global itself; drawn is a plain copy, as it
        // is only read.
        int32_t& waiting;
    };
    const Paint paints[] = {{lip_stick_draw, issave_lipstick}, {blashes_draw, issave_blush}, {eye_shadow_draw, issave_eye}};
    for (const Paint& paint : paints) {
        // Saves only if the area has a colour and its paint is still waiting. With lips and blush
        // waiting but no eye shadow, save_image runs twice.
        if (paint.drawn == 0 || paint.waiting != 1) continue;
        paint.waiting = 0;
        save_image();
    }
}

void Makeup_view::save_image()
{
    // The colour goes under the cover, so the picture shows it through the rubbed holes, just as
    // the lips look on screen.
    if (lip_stick_draw != 0) saveOnePicture(kLipsPicture, {m_lipColourB, m_lipCover});
    // The shadow's art reaches down behind the whites of the eyes, which hide that part here; the
    // dressed princess draws this picture over her eyes, so it keeps only what shows on the face
    if (eye_shadow_draw != 0) saveOnePicture(kEyeShadowPicture, {m_eyeShadowColour, m_eyeShadowCover}, m_whites);
    if (blashes_draw != 0) {
        saveOnePicture(kBlushPicture, {m_blushColour});
        // This one includes the cover and so holds the blush as rubbed; readBackSavedPictures
        // loads it on a later visit. The picture before it holds the colour layer alone.
        saveOnePicture(kBlushTempPicture, {m_blushColour, m_blushCover});
    }
}
