/*
 * Provides menu items that run a callback, and the menu layer that places and holds them. Whoever
 * delivers input sets an item's selected state and calls activate(); the picture to show is not
 * stored but chosen at each draw from the enabled and selected state. A menu puts its origin in
 * the middle of the design area, and the align methods lay out children symmetrically around it.
 */
#include "engine/menu.h"

#include "engine/director.h"

namespace engine {

// ---- MenuItem ----

MenuItem::MenuItem()
{
    m_anchor = {0.5f, 0.5f};
}

void MenuItem::activate()
{
    // A disabled item, or one without a callback, ignores the call.
    if (!m_enabled || !m_callback)
        return;
    // The callback may remove the item or replace its callback; keep both alive for the call.
    Ptr<Node> keep(this);
    MenuCallback callback = m_callback;
    callback(this);
}

// ---- MenuItemImage ----

MenuItemImage::MenuItemImage() = default;

Ptr<MenuItemImage> MenuItemImage::create(const std::string& normal, const std::string& selected,
                                         MenuCallback callback)
{
    return create(normal, selected, std::string(), std::move(callback));
}

Ptr<MenuItemImage> MenuItemImage::create(const std::string& normal, const std::string& selected,
                                         const std::string& disabled, MenuCallback callback)
{
    Ptr<MenuItemImage> item(new MenuItemImage());
    item->setNormalImage(normal);
    // An empty name means that this picture is left unset, and shownImage then falls back to the
    // normal one.
    if (!selected.empty())
        item->setSelectedImage(selected);
    if (!disabled.empty())
        item->setDisabledImage(disabled);
    item->setCallback(std::move(callback));
    return item;
}

Ptr<MenuItemImage> MenuItemImage::create(Ptr<Sprite> normal, Ptr<Sprite> selected,
                                         MenuCallback callback)
{
    Ptr<MenuItemImage> item(new MenuItemImage());
    item->setNormalImage(std::move(normal));
    item->setSelectedImage(std::move(selected));
    item->setCallback(std::move(callback));
    return item;
}

void MenuItemImage::setNormalImage(const std::string& pictureName)
{
    setNormalImage(Sprite::create(pictureName));
}
void MenuItemImage::setSelectedImage(const std::string& pictureName)
{
    setSelectedImage(Sprite::create(pictureName));
}
void MenuItemImage::setDisabledImage(const std::string& pictureName)
{
    setDisabledImage(Sprite::create(pictureName));
}

void MenuItemImage::setNormalImage(Ptr<Sprite> sprite)
{
    m_normal = std::move(sprite);
    // The item takes its size from the normal picture alone; a selected or disabled picture of
    // another size does not change it. A null sprite gives a size of zero.
    setContentSize(m_normal ? m_normal->getContentSize() : Size{});
}
void MenuItemImage::setSelectedImage(Ptr<Sprite> sprite)
{
    m_selectedImage = std::move(sprite);
}
void MenuItemImage::setDisabledImage(Ptr<Sprite> sprite)
{
    m_disabled = std::move(sprite);
}

Sprite* MenuItemImage::shownImage() const
{
    // A picture without a texture counts as missing, so the item still shows its normal picture.
    // The result is null when that is not set either.
    if (!isEnabled() && m_disabled && m_disabled->getTexture())
        return m_disabled.get();
    if (isEnabled() && isSelected() && m_selectedImage && m_selectedImage->getTexture())
        return m_selectedImage.get();
    return m_normal.get();
}

std::string MenuItemImage::pictureName() const
{
    return m_normal ? m_normal->pictureName() : std::string();
}

void MenuItemImage::draw(Renderer& renderer, const AffineTransform& nodeToTarget)
{
    // The pictures are not children (the runner sees one node per button): the shown one is drawn
    // in the item's own content space with the item's look.
    Sprite* image = shownImage();
    if (!image)
        return;
    // Copied at each draw, so a change of the item's opacity or colour reaches whichever picture
    // is shown next.
    image->setOpacity(m_opacity);
    image->setColor(m_color);
    // Calling draw() and not visit() leaves out the sprite's own position, scale and visibility;
    // the item's transform is used as it is.
    image->draw(renderer, nodeToTarget);
}

// ---- Menu ----

Menu::Menu()
{
    m_contentSize = {kDesignWidth, kDesignHeight};
    m_anchor = {0.5f, 0.5f};
    m_ignoreAnchorForPosition = true;
    // With the anchor ignored, this puts the menu's bottom-left corner at the design centre, so a
    // child at (0, 0) sits in the middle of the screen.
    m_position = {kDesignWidth / 2, kDesignHeight / 2};
    setTouchEnabled(true);
}

Ptr<Menu> Menu::create()
{
    return Ptr<Menu>(new Menu());
}

Ptr<Menu> Menu::create(std::initializer_list<Ptr<MenuItem>> items)
{
    return createWithArray(std::vector<Ptr<MenuItem>>(items));
}

Ptr<Menu> Menu::createWithArray(const std::vector<Ptr<MenuItem>>& items)
{
    Ptr<Menu> menu = create();
    for (const auto& item : items)
        if (item)
            menu->addChild(item);
    return menu;
}

void Menu::alignItemsHorizontally(float padding)
{
    // Starts one padding short because the loop adds one for each child. Widths 40 and 60 with
    // padding 10 give -10 + 50 + 70 = 110.
    float width = -padding;
    for (const auto& child : getChildren())
        width += child->getContentSize().width * child->getScaleX() + padding;
    float x = -width / 2;
    for (const auto& child : getChildren()) {
        float w = child->getContentSize().width * child->getScaleX();
        // x is the left edge and the item's default anchor is its centre, hence the half width. In
        // the example x starts at -55, so the items go to -35 and 25 and the row ends at 55.
        child->setPosition(x + w / 2, 0);
        x += w + padding;
    }
}

void Menu::alignItemsVertically(float padding)
{
    float height = -padding;
    for (const auto& child : getChildren())
        height += child->getContentSize().height * child->getScaleY() + padding;
    // The first child goes on top, as y is up. Heights 40 and 60 with padding 10 start at 55 and
    // give the centres 35 and -25.
    float y = height / 2;
    for (const auto& child : getChildren()) {
        float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(0, y - h / 2);
        y -= h + padding;
    }
}

void Menu::setOpacity(uint8_t opacity)
{
    Layer::setOpacity(opacity);
    // Reaches the children present now; an item added later keeps its own opacity.
    for (const auto& child : getChildren())
        child->setOpacity(opacity);
}

} // namespace engine
