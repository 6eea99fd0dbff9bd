/*
 * Pairs numbered tabs with their views and shows one view at a time. init fills the list once and
 * hooks each button; a click then runs through onTabClicked and updateTabs to setTabState, which
 * changes the pictures, colours and visibility. User callbacks run in the middle of this and may
 * destroy the controller, so the steps after them check a handle first.
 */
#include "ui/TabController.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <string>

namespace vx {

VX_COMPONENT(TabController) {
    t.field("tab_sprites", &TabController::tab_sprites);
    t.field("normal_color", &TabController::normal_color);
    t.field("selected_color", &TabController::selected_color);
}

namespace {
constexpr int MaxTabs = 100;
}

void TabController::init() {
    if (_initialized) return;
    // Set before the search, so a later call cannot list the tabs twice or add a second listener
    // to a button.
    _initialized = true;
    findAllTabsAndViews();
}

void TabController::onStart() {
    init();
}

void TabController::findAllTabsAndViews() {
    Transform& self = transform();
    for (int i = 0; i < MaxTabs; ++i) {
        const std::string n = std::to_string(i);
        Transform* tab = self.find("tab_" + n);
        Transform* view = self.find("view_" + n);
        // Numbering has no gaps: the first missing pair ends the bar.
        if (!tab || !view) return;
        Button* button = tab->gameObject().getComponent<Button>();
        if (!button) {
            Log::error("TabController on '" + gameObject().name() + "': 'tab_" + n +
                       "' has no Button; tabs from there on are left out");
            return;
        }
        // The loop stops at the first tab it cannot take, so the position in _infos equals the
        // number in the name, and the listener can use i as the index.
        _infos.push_back({Ref<Button>(button), Ref<Transform>(view)});
        // A handle, not this: the button may outlive the controller.
        Ref<TabController> owner(this);
        button->onClick.add([owner, i] {
            if (TabController* c = owner.get()) c->onTabClicked(i);
        });
    }
}

// The index is stored first, so both callbacks already read the new currentSelected. A click on
// the tab already selected runs everything again.
void TabController::onTabClicked(int i) {
    _currentSelected = i;
    Ref<TabController> alive(this);
    updateTabs(i);
    // A copy: the callback may replace itself (or the controller may go) while it runs.
    if (Func_onItemClicked cb = _onItemClicked; cb && alive) cb(*this, i);
}

void TabController::updateTabs(int idx) {
    // The update callback may destroy the controller; the walk stops with it.
    Ref<TabController> alive(this);
    // With three tabs and idx 1 the update callback sees 0, 1 and 2 as unselected, then 1 as
    // selected: the chosen tab is reported twice. The handle is tested before tabCount reads a
    // member.
    for (int i = 0; alive && i < tabCount(); ++i)
        setTabState(i, 0, false);
    if (alive && idx >= 0 && idx < tabCount()) setTabState(idx, 1, true);
}

void TabController::setTabState(int i, int imageIndex, bool visibled) {
    Button* tab = _infos[static_cast<size_t>(i)].tab.get();
    Transform* view = _infos[static_cast<size_t>(i)].view.get();
    if (!tab || !view) return;
    Transform& tt = tab->transform();
    if (auto* image = tab->gameObject().getComponent<Image>(); image && tab_sprites.size() == 2)
        image->setSprite(tab_sprites[static_cast<size_t>(imageIndex)]);
    view->gameObject().setActive(visibled);
    const Color c = visibled ? selected_color : normal_color;
    if (Transform* title = tt.find("title"))
        if (auto* text = title->gameObject().getComponent<Text>()) text->setColor(c);
    if (Transform* icon = tt.find("icon"))
        if (auto* image = icon->gameObject().getComponent<Image>()) image->setColor(c);
    // Must stay last: the callback may destroy the controller, and nothing here touches a member
    // after it.
    if (Func_onItemUpdate cb = _onItemUpdate) cb(*this, *tab, *view, i, visibled);
}

Button* TabController::getButton(int index) const {
    if (index < 0 || index >= tabCount()) return nullptr;
    return _infos[static_cast<size_t>(index)].tab.get();
}

Transform* TabController::getView(int index) const {
    if (index < 0 || index >= tabCount()) return nullptr;
    return _infos[static_cast<size_t>(index)].view.get();
}

} // namespace vx
