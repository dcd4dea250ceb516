// The four story pages: the forest (page 1), the tree hole (pages 2 and 3) and the fall to the
// magic mirror (page 4). Times are counted from the page's opening.
#include "menus/story_view.h"

#include "app/globals.h"
#include "effects/custom_actions.h"
#include "effects/entry_effects.h"

#include "engine/actions.h"
#include "engine/audio.h"

namespace {

engine::AudioEngine& audio() { return engine::AudioEngine::current(); }

engine::Vec2 at(float x, float y) { return {x * POSX(), y * POSY()}; }

// Sways a tree forever: a pause, then to -degrees, to +degrees and back upright, 2 s each.
void sway(engine::Node* tree, float pause, float degrees)
{
    tree->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(pause), engine::RotateTo::create(2, -degrees), engine::RotateTo::create(2, degrees),
        engine::RotateTo::create(2, 0))));
}

// Grass breathing forever: swells to 1.2 in 8 s and back.
void breathe(engine::Node* grass)
{
    const float scale = grass->getScaleX();
    grass->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::ScaleTo::create(8, 1.2f * scale), engine::ScaleTo::create(8, scale))));
}

engine::Ptr<engine::ParticleSystem> particles(const char* file, engine::Vec2 point)
{
    engine::Ptr<engine::ParticleSystem> system = engine::ParticleSystem::create(file);
    system->setPosition(point);
    system->setScale(POSS());
    return system;
}

// The idle motions of page 4's floating objects.
enum class Drift { Pulse, Skew, Rock, Spin, Hop };

struct FloatingObject {
    int picture;  // story4_obj<picture>.png
    float x, y;
    Drift drift;
};

// From the top of the hole to the bottom, around the two falling heroines.
constexpr FloatingObject kFloatingObjects[] = {
    {1, 120, 981, Drift::Pulse},   {2, 640, 900, Drift::Rock},    {3, 230, 800, Drift::Spin},
    {4, 690, 700, Drift::Skew},    {5, 110, 560, Drift::Hop},     {6, 250, 390, Drift::Rock},
    {7, 680, 130, Drift::Pulse},   {8, 140, 180, Drift::Skew},    {9, 560, -40, Drift::Spin},
    {10, 200, -210, Drift::Hop},   {11, 650, -360, Drift::Rock},  {12, 330, -520, Drift::Pulse},
    {13, 120, -690, Drift::Spin},  {14, 600, -800, Drift::Skew},  {15, 260, -950, Drift::Hop},
    {16, 160, -1160, Drift::Rock}, {17, 690, -1250, Drift::Pulse}, {18, 300, -1380, Drift::Skew},
    {19, 620, -1500, Drift::Spin}, {20, 130, -1640, Drift::Hop},  {21, 520, -1813, Drift::Rock},
};

void startDrift(engine::Node* object, Drift drift, int index)
{
    // Neighbours move at slightly different paces, so the objects never move in step.
    const float pace = 0.8f + 0.1f * float(index % 5);
    const float scale = object->getScaleX();
    switch (drift) {
    case Drift::Pulse:
        object->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::ScaleTo::create(pace, 1.15f * scale), engine::ScaleTo::create(pace, scale))));
        break;
    case Drift::Skew:
        object->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::SkewTo::create(1.2f * pace, 12, 0), engine::SkewTo::create(1.2f * pace, -12, 0))));
        break;
    case Drift::Rock:
        object->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::RotateTo::create(pace, 15), engine::RotateTo::create(pace, -15))));
        break;
    case Drift::Spin:
        object->runAction(engine::RepeatForever::create(engine::RotateBy::create(6 * pace, 360)));
        object->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::MoveBy::create(3 * pace, at(40, 25)), engine::MoveBy::create(3 * pace, at(-40, -25)))));
        break;
    case Drift::Hop:
        object->runAction(
            engine::RepeatForever::create(engine::JumpBy::create(1.2f * pace, engine::Vec2{0, 0}, 25 * POSY(), 1)));
        break;
    }
}

}  // namespace

void Story_View::Story_1()
{
    // Evening sky and its particles
    engine::Sprite* sky = addPicture(this, "SV_sky.png", at(384, 512));
    sky->setScale(POSX(), POSY());
    if (isIphone5) {
        sky->setScaleY(1.3f * POSY());
        setScaleY(0.8f);
    }
    addChild(particles("SkyParticle.plist", at(384, 700)));
    addChild(particles("Green_leafParticle.plist", at(384, 900)));

    // Two trees swaying
    engine::Sprite* backTree = addPicture(this, "SV_B-tree.png", at(426, 321));
    backTree->setAnchorPoint({1, 0.1f});
    sway(backTree, 2, 1.5f);
    engine::Sprite* sideTree = addPicture(this, "SV_A_tree1.png", at(7, 137));
    sideTree->setAnchorPoint({0, 0.2f});
    sway(sideTree, 4, 1);

    // Leaf bursts, quiet until the heroine jumps out of the bush
    const engine::Vec2 burstPoints[2] = {at(86, 355), at(281, 266)};
    for (int i = 0; i < 2; ++i) {
        engine::Ptr<engine::ParticleSystem> burst = particles("Fireman_Levelscreen_leafparticle.plist", burstPoints[i]);
        burst->stopSystem();
        m_leafBursts[i] = burst;
        addChild(burst);
    }

    // The heroine rises from behind the bush at 2 s and lands with a little bob
    Character girl = addCharacter(this, "girl front character", at(208, -555), 0);
    girl.main->setScale(0.97f * POSX(), (isIphone5 ? 0.77f : 0.97f) * POSY());
    girl.setTimeScale(0.8f);
    girl.setAnimation(0, kIdle, true);
    girl.main->runAction(engine::Sequence::create(engine::DelayTime::create(2), engine::MoveTo::create(0.6f, at(235, 25)),
                                                  engine::JumpBy::create(0.5f, engine::Vec2{0, 0}, -50 * POSY(), 1)));
    scheduleOnce(&Story_View::start_particle, 2);
    m_gesturing.push_back(girl);

    // The bush in front, shaking as she comes out
    engine::Sprite* bush = addPicture(this, "SV_1 front.png", at(173, 130));
    bush->setAnchorPoint({0.5f, 0.2f});
    bush->runAction(engine::Repeat::create(
        engine::Sequence::create(engine::RotateTo::create(0.2f, 5), engine::RotateTo::create(0.2f, 0)), 7));

    // Her random gestures: every 3 s, the first after 1 s
    schedule(&Story_View::Char_Anim_random, 3.0f, engine::kRepeatForever, 1.0f);

    // The white rabbit hops past from the right at 7 s
    const float rabbitY = 121.0f - float(I5_Height);
    Character rabbit = addCharacter(this, "rabbit", at(1000, rabbitY), 0);
    if (isIphone5) rabbit.main->setScaleY(0.85f * POSY());
    rabbit.setAnimation(0, kIdle, true);
    rabbit.main->runAction(engine::Sequence::create(
        engine::DelayTime::create(7), engine::JumpTo::create(1.0f, at(615, rabbitY), 100 * POSY(), 1),
        SoundAction::create("RABBIT JUMP.mp3", 0.55f), engine::JumpTo::create(1.0f, at(215, rabbitY), 100 * POSY(), 1),
        SoundAction::create("RABBIT JUMP.mp3", 0.55f), engine::JumpTo::create(1.5f, at(-300, rabbitY), 100 * POSY(), 1),
        SoundAction::create("RABBIT JUMP.mp3", 0.55f)));

    // Narration, then the next page: 21 s in all
    runAction(engine::Sequence::create(engine::DelayTime::create(0.5f), SoundAction::create("Story_1.mp3", 20),
                                       engine::DelayTime::create(0.5f),
                                       engine::CallFunc::create([this] { ReplaceScene(); })));
}

void Story_View::Story_2()
{
    const int page = m_state.page;

    // One container for the whole picture, so page 3 can zoom into the hole
    engine::Ptr<engine::Layer> container = engine::Layer::create();
    if (isIphone5) container->setScaleY(0.8f);
    m_container = container;
    addChild(container, 0);

    // Forest clearing and its sky
    engine::Sprite* background = addPicture(container, "Story2_bgipad.png", at(384, 512));
    background->setScale(POSX(), (isIphone5 ? 1.3f : 1.0f) * POSY());
    container->addChild(particles("SkyParticle.plist", at(384, 700)));
    addPicture(container, "story2_back.png", at(440, 507));

    // Trees swaying
    engine::Sprite* smallTree = addPicture(container, "story2_samlltree6.png", at(652, 390), 2);
    smallTree->setAnchorPoint({0.55f, 0});
    sway(smallTree, 5, 1);
    engine::Sprite* bigTree = addPicture(container, "story2_C-tree.png", at(459, 366), 2);
    bigTree->setAnchorPoint({1, 0.1f});
    sway(bigTree, 2, 1);
    engine::Sprite* sideTree = addPicture(container, "story_A-tree.png", at(85, 172), 2);
    sideTree->setAnchorPoint({0, 0.1f});
    sway(sideTree, 3, 1);
    engine::Sprite* farTree = addPicture(container, "story2_samlltree6.png", at(522, 393), 2);
    farTree->setScale(0.8f * POSS());
    farTree->setFlippedX(true);
    sway(farTree, 2, 1);

    // Foreground and falling leaves
    addPicture(container, "Story2_front12.png", at(384, 512), 10);
    addPicture(container, "Story2_front.png", at(384, 512), 12);
    container->addChild(particles("Green_leafParticle.plist", at(384, 900)), 2);

    // Grass breathing at both sides
    engine::Sprite* rightGrass = addPicture(container, "story2_sidegrass1.png", at(755, 124), 18);
    rightGrass->setAnchorPoint({0.5f, 0.2f});
    breathe(rightGrass);
    breathe(addPicture(container, "story2_sidegrass2.png", at(0, 188), 16));

    if (page == 2) {
        // The tree hole, its front rim drawn over whatever sinks into it
        addPicture(container, "story2_hole123.png", at(288, 298), 11);
        addPicture(container, "story2_hole.png", at(288, 298), 13);

        // The rabbit runs to the hole at 10 s and vanishes into it
        Character rabbit = addCharacter(container, "rabbit", at(204, 146), 17);
        rabbit.main->setScale(-0.3f * POSS(), 0.3f * POSS());
        rabbit.setAnimation(0, kIdle, true);
        rabbit.main->runAction(engine::Sequence::create(
            engine::DelayTime::create(10),
            engine::Spawn::create(engine::MoveTo::create(2, at(136, 173)), engine::ScaleTo::create(2, -0.13f * POSS(), 0.13f * POSS())),
            ZorderChange::create(11), engine::MoveTo::create(10, at(136, -164))));

        // The heroine looking for it, with random gestures every 4 s, the first after 3 s
        Character girl = addCharacter(container, "character standing", at(587, -50), 15);
        girl.main->setScale(0.97f * POSS());
        girl.setTimeScale(0.8f);
        girl.setAnimation(0, "Left", true);
        m_gesturing.push_back(girl);
        schedule(&Story_View::Char_Anim_random, 4.0f, engine::kRepeatForever, 3.0f);
    } else {
        // The hole, and the heroine bending over it; at 13 s the view zooms into the hole
        addPicture(container, "story3_hole.png", at(361, 364), 13);
        Character girl = addCharacter(container, "band view", at(590, 137), 17);
        girl.setTimeScale(0.8f);
        girl.setAnimation(0, kIdle, true);
        container->runAction(engine::Sequence::create(
            engine::DelayTime::create(13),
            engine::Spawn::create(engine::ScaleTo::create(1, 1.4f), engine::MoveTo::create(1, at(120, 0)))));
    }

    // Narration, then the panel drops away and the next page comes: 15 s on page 2, 17 s on page 3
    audio().unloadEffect("Story_1.mp3");
    if (page == 3) audio().unloadEffect("Story_2.mp3");
    const char* voice = page == 2 ? "Story_2.mp3" : "Story_3.mp3";
    const float voiceSeconds = page == 2 ? 14.0f : 16.0f;
    runAction(engine::Sequence::create(engine::DelayTime::create(0.5f), SoundAction::create(voice, voiceSeconds),
                                       engine::DelayTime::create(0.5f), engine::CallFunc::create([this] {
                                           EntryEffects::EntryAction(m_panel, 0.5f, 0, ExitToBottom);
                                           ReplaceScene();
                                       })));
}

void Story_View::Story_4()
{
    // One tall layer holding the whole fall, scrolled up past the heroine
    engine::Ptr<engine::Layer> scroll = engine::Layer::create();
    if (isIphone5) {
        scroll->setScaleY(0.8f);
        scroll->setPositionY(100);
    }
    m_scroll = scroll;
    addChild(scroll, 0);

    // The walls of the hole
    engine::Sprite* upper = addPicture(scroll, "stor4_bg1.png", at(384, 0));
    upper->setScale(POSX(), POSY());
    engine::Sprite* lower = addPicture(scroll, "stor4_bg2.png", at(384, -2048));
    lower->setScale(POSX(), POSY());

    // The heroine floating down
    Character floating = addCharacter(scroll, "Girl_Up", at(429, 577), 0);
    floating.setTimeScale(0.3f);
    floating.setAnimation(0, kIdle, true);

    // The surprises floating with her, each with its own idle motion
    int index = 0;
    for (const FloatingObject& object : kFloatingObjects) {
        const std::string file = "story4_obj" + std::to_string(object.picture) + ".png";
        startDrift(addPicture(scroll, file.c_str(), at(object.x, object.y)), object.drift, index++);
    }

    // A basket of hopping eggs
    addPicture(scroll, "story4_basketback.png", at(597, 343));
    engine::Sprite* eggs[2] = {addPicture(scroll, "story4_egg1.png", at(572, 378)),
                               addPicture(scroll, "story4_egg2.png", at(622, 383))};
    for (engine::Sprite* egg : eggs)
        egg->runAction(engine::RepeatForever::create(engine::JumpBy::create(1, engine::Vec2{0, 0}, 20 * POSY(), 1)));
    addPicture(scroll, "story4_basketfront.png", at(597, 343));

    // The heroine again, further down
    Character falling = addCharacter(scroll, "Girl_3", at(498, -1119), 0);
    falling.setAnimation(0, kIdle, true);

    // The magic mirror showing the level screen
    const engine::Vec2 mirrorPoint = at(219, -2449);
    addPicture(scroll, "story4_frameshadow.png", mirrorPoint);
    engine::Sprite* levelView = addPicture(scroll, "Level_Bgipad.png", mirrorPoint);
    levelView->setScale(0.45f * POSX(), 0.6f * POSY());
    m_mirror = addPicture(scroll, "LevelImg01.png", mirrorPoint);
    addPicture(scroll, "story4_frame.png", mirrorPoint);

    // At the bottom, the heroine standing before it
    Character standing = addCharacter(scroll, "character standing", at(536, -3043), 0);
    standing.setTimeScale(0.8f);
    standing.setAnimation(0, kIdle, true);

    // The mirror flashes the five levels, forever
    m_mirror->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(2), ImageChange::create("LevelImg02.png"), engine::DelayTime::create(2),
        ImageChange::create("LevelImg03.png"), engine::DelayTime::create(3), ImageChange::create("LevelImg04.png"),
        engine::DelayTime::create(4), ImageChange::create("LevelImg05.png"), engine::DelayTime::create(5),
        ImageChange::create("LevelImg01.png"))));

    // After 3 s the fall scrolls by until the mirror and the standing heroine are in view
    scroll->runAction(engine::Sequence::create(engine::DelayTime::create(3),
                                               engine::MoveTo::create(29.14f, engine::Vec2{0, (3000 - 12.0f * float(I5_Height)) * POSY()})));

    // Narration in three parts; then the page waits for the child
    for (const char* voice : {"Story_1.mp3", "Story_2.mp3", "Story_3.mp3"}) audio().unloadEffect(voice);
    runAction(engine::Sequence::create(engine::DelayTime::create(0.5f), SoundAction::create("Story_4_1.mp3", 12)));
    scheduleOnce(&Story_View::story4_sound1, kStory4Sound1At);
}
