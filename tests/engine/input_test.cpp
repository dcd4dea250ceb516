// Touch and back-key delivery: layers in drawing order, switching touch on and off, menus that
// claim touches, menu layout and opacity.
#include "engine/image.h"
#include "engine/menu.h"
#include "engine/texture.h"
#include "scene_fixture.h"

#include <gtest/gtest.h>

using namespace engine;
using scene_test::RecordingLayer;

namespace {

using Events = std::vector<std::string>;

// A button of a plain picture of the given size.
Ptr<MenuItemImage> button(float w, float h, std::vector<std::string>* taps, const std::string& name)
{
    auto picture = [&](const char* file) {
        return Sprite::createWithTexture(
            Texture::create(Image(int(w), int(h)), std::string("pictures/") + file));
    };
    return MenuItemImage::create(picture("button.png"), picture("button_on.png"),
                                 [taps, name](Node*) { taps->push_back(name); });
}

class InputTest : public scene_test::DirectorTest {
protected:
    InputTest()
    {
        scene = Scene::create();
        screen = makeNode<RecordingLayer>();
        screen->setTouchEnabled(true);
        scene->addChild(screen);
        director.runWithScene(scene);
    }

    // One event, then one frame. Points are given in design units; the surface is the frame.
    void down(int id, Vec2 p)
    {
        director.touchBegan(id, toSurface(p));
        frames(1);
    }
    void move(int id, Vec2 p)
    {
        director.touchMoved(id, toSurface(p));
        frames(1);
    }
    void up(int id, Vec2 p)
    {
        director.touchEnded(id, toSurface(p));
        frames(1);
    }
    void tap(int id, Vec2 p)
    {
        down(id, p);
        up(id, p);
    }
    Vec2 toSurface(Vec2 p) const { return director.convertToUI(p); }

    Ptr<Scene> scene;
    Ptr<RecordingLayer> screen;
};

TEST_F(InputTest, EveryTouchEnabledLayerGetsTouchesInDrawingOrder)
{
    Ptr<RecordingLayer> front = makeNode<RecordingLayer>(), back = makeNode<RecordingLayer>(),
                        off = makeNode<RecordingLayer>();
    front->label = "front ";
    back->label = "back ";
    front->setTouchEnabled(true);
    back->setTouchEnabled(true);
    screen->addChild(front, 5);
    screen->addChild(back, -1);
    screen->addChild(off);
    screen->label = "screen ";

    director.setSurfaceSize(384, 512); // half the frame's pixels: locations arrive in pixels
    director.touchBegan(1, {96, 128});
    frames(1);
    Events all;
    for (auto* layer : {back.get(), screen.get(), front.get()})
        for (auto& e : layer->events)
            all.push_back(e);
    EXPECT_EQ(all, (Events{"back began 1", "screen began 1", "front began 1"}));
    EXPECT_TRUE(off->events.empty());
    ASSERT_EQ(screen->locations.size(), 1u);
    EXPECT_NEAR(screen->locations[0].x, 192, 1e-3);
    EXPECT_NEAR(screen->locations[0].y, 768, 1e-3);

    // The back key goes to every layer that enabled it.
    back->setKeypadEnabled(true);
    front->setKeypadEnabled(true);
    director.backKeyPressed();
    frames(1);
    EXPECT_EQ(back->events.back(), "back back");
    EXPECT_EQ(front->events.back(), "front back");
    EXPECT_EQ(screen->events.size(), 1u);
}

// Switches another layer's touch off as soon as a touch begins.
class SwitchingLayer : public RecordingLayer {
public:
    void ccTouchesBegan(const std::vector<Touch*>& touches) override
    {
        RecordingLayer::ccTouchesBegan(touches);
        other->setTouchEnabled(false);
    }
    Layer* other = nullptr;
};

TEST_F(InputTest, TouchSwitchedOffStopsAtOnceAndOnAgainFollowsTheFinger)
{
    Ptr<SwitchingLayer> first = makeNode<SwitchingLayer>();
    first->setTouchEnabled(true);
    first->other = screen.get();
    scene->addChild(first, -1); // drawn before the screen

    down(1, {100, 100});
    EXPECT_EQ(first->events, (Events{"began 1"}));
    EXPECT_TRUE(screen->events.empty()); // switched off within the same dispatch

    move(1, {110, 100});
    screen->setTouchEnabled(true);
    move(1, {120, 100});
    up(1, {130, 100});
    EXPECT_EQ(screen->events, (Events{"moved 1", "ended 1"}));
    ASSERT_EQ(screen->locations.size(), 2u);
    EXPECT_NEAR(screen->locations[1].x, 130, 1e-3);
}

TEST_F(InputTest, CancelArrivesAsAnEndAndStrayEventsAreIgnored)
{
    down(3, {50, 60});
    move(3, {70, 80});
    director.touchCancelled(3);
    frames(1);
    EXPECT_EQ(screen->events, (Events{"began 3", "moved 3", "ended 3"}));
    EXPECT_NEAR(screen->locations.back().x, 70, 1e-3); // at its last location

    // A move, end or cancel of a finger that is not down reaches nobody.
    move(4, {1, 1});
    up(4, {1, 1});
    director.touchCancelled(9);
    frames(1);
    EXPECT_EQ(screen->events.size(), 3u);

    // Two fingers at once.
    down(1, {10, 10});
    down(2, {20, 20});
    up(1, {10, 10});
    up(2, {20, 20});
    EXPECT_EQ(screen->events.size(), 7u);
    EXPECT_EQ(screen->events.back(), "ended 2");
}

TEST_F(InputTest, MenusClaimTouchesOnTheirItems)
{
    Events taps;
    Ptr<MenuItemImage> play = button(100, 50, &taps, "play");
    play->setPosition(0, 100);
    Ptr<Menu> menu = Menu::create({play});
    screen->addChild(menu, 1);
    EXPECT_EQ(menu->getPosition(), (Vec2{384, 512}));
    EXPECT_EQ(play->pictureName(), "button.png");
    const Vec2 onPlay{384 + 40, 512 + 100 + 20};

    // Pressed: selected; released inside: fires. The layer hears nothing of it.
    down(1, onPlay);
    EXPECT_TRUE(play->isSelected());
    up(1, onPlay);
    EXPECT_FALSE(play->isSelected());
    EXPECT_EQ(taps, (Events{"play"}));
    EXPECT_TRUE(screen->events.empty());

    // Dragged off before release: no tap, and the claimed touch still never reaches the layer.
    down(1, onPlay);
    move(1, {10, 10});
    EXPECT_FALSE(play->isSelected());
    move(1, onPlay);
    EXPECT_TRUE(play->isSelected());
    move(1, {10, 10});
    up(1, {10, 10});
    EXPECT_EQ(taps.size(), 1u);
    EXPECT_TRUE(screen->events.empty());

    // A cancel never fires.
    down(2, onPlay);
    director.touchCancelled(2);
    frames(1);
    EXPECT_EQ(taps.size(), 1u);

    // A touch beside the item goes to the layer.
    tap(1, {384 + 60, 512 + 100});
    EXPECT_EQ(screen->events, (Events{"began 1", "ended 1"}));

    // A finger that goes down again without its up (the host lost it) lets go of the item it
    // pressed: the button does not stay shown pressed, and the new touch is a fresh one.
    down(3, onPlay);
    EXPECT_TRUE(play->isSelected());
    down(3, {10, 10});
    EXPECT_FALSE(play->isSelected());
    up(3, {10, 10});
    EXPECT_EQ(taps.size(), 1u);
    EXPECT_EQ(screen->events, (Events{"began 1", "ended 1", "began 3", "ended 3"}));
}

TEST_F(InputTest, DisabledOrHiddenItemsDoNotClaim)
{
    Events taps;
    Ptr<MenuItemImage> item = button(100, 100, &taps, "item");
    Ptr<Menu> menu = Menu::create({item});
    Ptr<Node> holder = Node::create();
    holder->addChild(menu);
    screen->addChild(holder);
    const Vec2 centre{384, 512};

    struct Case {
        const char* name;
        std::function<void(bool)> set;
    } cases[] = {
        {"item disabled", [&](bool on) { item->setEnabled(on); }},
        {"menu disabled", [&](bool on) { menu->setEnabled(on); }},
        {"menu touch off", [&](bool on) { menu->setTouchEnabled(on); }},
        {"item hidden", [&](bool on) { item->setVisible(on); }},
        {"ancestor hidden", [&](bool on) { holder->setVisible(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen->events.clear();
        c.set(false);
        tap(1, centre);
        EXPECT_TRUE(taps.empty());
        EXPECT_EQ(screen->events.size(), 2u);
        c.set(true);
    }
    // Opacity 0 still claims (invisible only by look).
    item->setOpacity(0);
    screen->events.clear();
    tap(1, centre);
    EXPECT_EQ(taps, (Events{"item"}));
    EXPECT_TRUE(screen->events.empty());
}

TEST_F(InputTest, TheItemDrawnOnTopWins)
{
    Events taps;
    Ptr<MenuItemImage> under = button(100, 100, &taps, "under"),
                       over = button(100, 100, &taps, "over");
    Ptr<Menu> lower = Menu::create({under});
    Ptr<Menu> upper = Menu::create({over});
    over->setPosition(50, 0);
    screen->addChild(upper, 2);
    screen->addChild(lower, 1);

    tap(1, {384 + 20, 512}); // both
    tap(1, {384 - 40, 512}); // only the lower one
    EXPECT_EQ(taps, (Events{"over", "under"}));

    // Within one menu, z decides too.
    taps.clear();
    Ptr<MenuItemImage> top = button(100, 100, &taps, "top");
    lower->addChild(top, -1);
    tap(1, {384 - 40, 512 - 40});
    top->setZOrder(5);
    tap(1, {384 - 40, 512 - 40});
    EXPECT_EQ(taps, (Events{"under", "top"}));
}

TEST_F(InputTest, ItemRemovedWhilePressedDoesNotFire)
{
    Events taps;
    Ptr<MenuItemImage> item = button(100, 100, &taps, "item");
    Ptr<Menu> menu = Menu::create({item});
    screen->addChild(menu);
    down(1, {384, 512});
    item->removeFromParent();
    up(1, {384, 512});
    EXPECT_TRUE(taps.empty());
    EXPECT_TRUE(screen->events.empty());
}

TEST_F(InputTest, MenuCallbackMayReplaceTheScene)
{
    Events taps;
    Ptr<Menu> menu = Menu::create({button(100, 100, &taps, "go")});
    screen->addChild(menu);
    MenuItem* item = static_cast<MenuItem*>(menu->getChildren()[0].get());
    item->setCallback([&](Node*) {
        director.replaceScene(Scene::create());
        menu->removeFromParent();
        taps.push_back("gone");
    });
    tap(1, {384, 512});
    EXPECT_EQ(taps, (Events{"gone"}));
    EXPECT_NE(director.getRunningScene(), scene.get());
}

TEST(MenuLayout, AlignsItemsAroundTheOriginWithPadding)
{
    Events taps;
    Ptr<MenuItemImage> a = button(100, 20, &taps, "a"), b = button(50, 40, &taps, "b"),
                       c = button(30, 60, &taps, "c");
    c->setScale(2);
    Ptr<Menu> menu = Menu::create({a, b, c});

    menu->alignItemsHorizontally(10); // widths 100 + 50 + 60, two gaps: 230 wide
    EXPECT_FLOAT_EQ(a->getPositionX(), -115 + 50);
    EXPECT_FLOAT_EQ(b->getPositionX(), -115 + 110 + 25);
    EXPECT_FLOAT_EQ(c->getPositionX(), 115 - 30);
    EXPECT_FLOAT_EQ(a->getPositionY(), 0);
    EXPECT_FLOAT_EQ(a->getBoundingBox().getMaxX() + 10, b->getBoundingBox().getMinX());

    menu->alignItemsVertically(5); // heights 20 + 40 + 120, two gaps: 190 high, first on top
    EXPECT_FLOAT_EQ(a->getPositionY(), 95 - 10);
    EXPECT_FLOAT_EQ(b->getPositionY(), 95 - 25 - 20);
    EXPECT_FLOAT_EQ(c->getPositionY(), -95 + 60);
    EXPECT_FLOAT_EQ(b->getPositionX(), 0);

    // Items sit on the menu's position; the menu passes its opacity on.
    menu->setPosition(100, 200);
    Vec2 world = c->convertToWorldSpace({15, 30});
    EXPECT_NEAR(world.x, 100, 1e-3);
    EXPECT_NEAR(world.y, 200 - 35, 1e-3);
    menu->setOpacity(150);
    EXPECT_EQ(a->getOpacity(), 150);
    EXPECT_EQ(c->getOpacity(), 150);
}

} // namespace
