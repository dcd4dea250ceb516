// Menus of image buttons.
//
// A `Menu` is a layer-like node (content size 768 x 1024, anchor (0.5, 0.5), its position names its
// origin) created at the centre of the frame (384, 512), so an item at (0, 0) sits on the menu's
// position. Its children are menu items. Menus take touches before any layer: a touch that begins
// inside an enabled, visible item (the item and all its ancestors visible) of an enabled menu is
// claimed; the item shows its selected image while the finger is on it and its callback fires on
// release if the finger is still on it. A claimed touch reaches no layer. Where items overlap, the
// one drawn on top takes the touch. A menu passes its opacity on to its items.
#pragma once

#include "engine/layer.h"
#include "engine/sprite.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace engine {

class MenuItem;

// Called with the item that was tapped.
using MenuCallback = std::function<void(Node* sender)>;

class MenuItem : public Node {
public:
    void setCallback(MenuCallback callback) { m_callback = std::move(callback); }
    // A disabled item ignores touches and shows its disabled image if it has one.
    virtual void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    bool isSelected() const { return m_selected; }

    // Pressed / released feedback and the tap itself (the menu calls these).
    virtual void selected() { m_selected = true; }
    virtual void unselected() { m_selected = false; }
    virtual void activate();

    // The item's box in its parent's (the menu's) space: its bounding box.
    Rect rect() const { return boundingBox(); }

protected:
    MenuItem();

private:
    MenuCallback m_callback;
    bool m_enabled = true;
    bool m_selected = false;
};

// A button drawn by one of three pictures: normal, selected (while pressed) and disabled. Missing
// selected or disabled pictures fall back to the normal one. The item's content size is its normal
// picture's size; its picture (for the runner) is the normal picture's file name.
class MenuItemImage : public MenuItem {
public:
    static Ptr<MenuItemImage> create(const std::string& normal, const std::string& selected,
                                     MenuCallback callback = {});
    static Ptr<MenuItemImage> create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, MenuCallback callback = {});
    // From sprites already made (pictures drawn in memory); `selected` may be null.
    static Ptr<MenuItemImage> create(Ptr<Sprite> normal, Ptr<Sprite> selected,
                                     MenuCallback callback = {});
    // The callback is a member function of `target`, called with the item.
    template <class T>
    static Ptr<MenuItemImage> create(const std::string& normal, const std::string& selected,
                                     T* target, void (T::*callback)(Node*))
    {
        return create(normal, selected,
                      [target, callback](Node* sender) { (target->*callback)(sender); });
    }

    // New pictures by file name (through the texture cache) or as sprites; the normal one sets the
    // content size anew.
    void setNormalImage(const std::string& pictureName);
    void setSelectedImage(const std::string& pictureName);
    void setDisabledImage(const std::string& pictureName);
    void setNormalImage(Ptr<Sprite> sprite);
    void setSelectedImage(Ptr<Sprite> sprite);
    void setDisabledImage(Ptr<Sprite> sprite);
    Sprite* getNormalImage() const { return m_normal.get(); }
    Sprite* getSelectedImage() const { return m_selectedImage.get(); }
    Sprite* getDisabledImage() const { return m_disabled.get(); }

    void draw(Renderer& renderer, const AffineTransform& nodeToTarget) override;
    std::string pictureName() const override;

protected:
    MenuItemImage();

private:
    // The picture shown now, given the enabled and selected state.
    Sprite* shownImage() const;

    Ptr<Sprite> m_normal, m_selectedImage, m_disabled;
};

class Menu : public Layer {
public:
    static Ptr<Menu> create();
    static Ptr<Menu> create(std::initializer_list<Ptr<MenuItem>> items);
    static Ptr<Menu> createWithArray(const std::vector<Ptr<MenuItem>>& items);

    // A disabled menu (or one with touch off) takes no touches; its items still draw.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    // Lays the items out in a row (column) centred on the menu's origin, `padding` units between
    // neighbouring items' edges (edges of their scaled sizes). Items keep their order.
    void alignItemsHorizontally(float padding = 5);
    void alignItemsVertically(float padding = 5);

    // Passes the opacity on to every item.
    void setOpacity(uint8_t opacity) override;

protected:
    Menu();

private:
    bool m_enabled = true;
};

} // namespace engine
