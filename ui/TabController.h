#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <functional>
#include <vector>

namespace vx {

class Button;
class Sprite;
class Transform;

// A tab bar over the numbered children "tab_0", "view_0", "tab_1", "view_1", ... of its object:
// a click on a tab's button shows its view and hides the others, marks the tab with the second
// picture of tab_sprites (the others with the first) and colours its "title" text and "icon"
// image with selected_color (the others with normal_color).
class TabController : public Component {
public:
    struct ItemInfo {
        Ref<Button> tab;
        Ref<Transform> view;
    };
    using Func_onItemClicked = std::function<void(TabController& t, int idx)>;
    using Func_onItemUpdate =
        std::function<void(TabController& t, Button& tab, Transform& view, int idx, bool selected)>;

    // Exactly two entries switch the tab pictures (0 normal, 1 selected); any other count
    // leaves them alone.
    std::vector<Ref<Sprite>> tab_sprites;
    Color normal_color{1, 1, 1, 1};
    Color selected_color{31 / 255.0f, 51 / 255.0f, 75 / 255.0f, 1};

    // Collects the tabs once (also on the first frame). No tab is selected by it: the views
    // keep their active states until the first click or updateTabs.
    void init();
    void setCallback(Func_onItemClicked onItemClicked) {
        _onItemClicked = std::move(onItemClicked);
    }
    void setItemUpdateCallback(Func_onItemUpdate onItemUpdate) {
        _onItemUpdate = std::move(onItemUpdate);
    }
    // Null for an index outside the tabs (or a tab whose object is gone).
    Button* getButton(int index) const;
    Transform* getView(int index) const;
    int tabCount() const { return static_cast<int>(_infos.size()); }
    int currentSelected() const { return _currentSelected; }

    // Every tab normal in index order, then idx selected; an idx outside the tabs selects none.
    void updateTabs(int idx);

    void onStart() override;

private:
    void findAllTabsAndViews();
    void setTabState(int i, int imageIndex, bool visibled);
    void onTabClicked(int i);

    std::vector<ItemInfo> _infos;
    Func_onItemClicked _onItemClicked;
    Func_onItemUpdate _onItemUpdate;
    int _currentSelected = 0;
    bool _initialized = false;
};

} // namespace vx
