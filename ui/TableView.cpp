/*
 * Fills a scroll view's content with a column of items supplied by callbacks. updateItems throws
 * the old items away and builds new ones, and refreshItems only hands the existing ones to the
 * update callback. Both work on _items, where the position is the item's index.
 */
#include "ui/TableView.h"

#include "platform/assets/Registry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/RectTransform.h"
#include "platform/core/Scene.h"
#include "platform/ui/ScrollRect.h"

#include <cstdlib>

namespace vx {

VX_COMPONENT(TableView) {
    t.field("_scrollview", &TableView::_scrollview);
}

void TableView::init() {
    if (_initialized) return;
    _initialized = true;
    if (!_scrollview) _scrollview = gameObject().getComponent<ScrollRect>();
}

void TableView::onStart() {
    init();
}

void TableView::setCallback(Func_onGetCount onGetCount, Func_onGetHeight onGetHeight,
                            Func_onCreateItem onCreateItem, Func_onUpdateItem onUpdateItem) {
    _onGetCount = std::move(onGetCount);
    _onGetHeight = std::move(onGetHeight);
    _onCreateItem = std::move(onCreateItem);
    _onUpdateItem = std::move(onUpdateItem);
}

void TableView::removeAllChild(Transform& content) {
    for (Transform* child : content.children())
        destroy(child->gameObject());
}

void TableView::updateItems() {
    ScrollRect* scroll = _scrollview.get();
    RectTransform* content = scroll ? scroll->content.get() : nullptr;
    // The update callback is not required here, since building never calls it.
    if (!content || !_onGetCount || !_onGetHeight || !_onCreateItem) {
        Log::error("TableView on '" + gameObject().name() +
                   "': updateItems needs a scroll view with content (after init) and the count, "
                   "height and create callbacks; nothing was changed");
        return;
    }
    // Copies, so that a callback that sets new callbacks does not pull its own away mid-call.
    const Func_onGetCount getCount = _onGetCount;
    const Func_onGetHeight getHeight = _onGetHeight;
    const Func_onCreateItem createItem = _onCreateItem;
    // A callback may destroy the content, so the loop and the final sizing ask this handle again
    // instead of using the pointer.
    Ref<RectTransform> contentRef(content);
    removeAllChild(*content);
    _items.clear();
    // Asked once per rebuild; a count of zero or less leaves the list empty and the content height
    // 0.
    const int n = getCount(*this);
    int y = 0;
    for (int idx = 0; idx < n && contentRef; ++idx) {
        GameObject* item = createItem(*this, idx);
        if (item && contentRef) {
            Transform& t = item->transform();
            t.setParent(contentRef.get(), false);
            const float z = t.localPosition().z;
            t.setLocalPosition({0, static_cast<float>(y), z});
            _items.emplace_back(&t);
        } else {
            // An empty entry keeps later items at their own index; refreshItems skips it.
            _items.emplace_back();
        }
        // Items grow downwards: heights 100, 50 and 80 place them at 0, -100 and -150 and make the
        // content 230 high. An item that was not created still takes up its height.
        y -= getHeight(*this, idx);
    }
    if (RectTransform* c = contentRef.get())
        c->setSizeWithCurrentAnchors(RectAxis::Vertical, static_cast<float>(std::abs(y)));
}

void TableView::refreshItems() {
    const Func_onUpdateItem update = _onUpdateItem;
    if (!update) return;
    // A copy, because the update callback may call updateItems and refill _items during the walk;
    // the old items are then being destroyed and are passed over.
    const std::vector<Ref<Transform>> items = _items;
    for (size_t i = 0; i < items.size(); ++i)
        if (Transform* t = items[i].get(); t && !t->gameObject().isDestroying())
            update(*this, *t, static_cast<int>(i));
}

} // namespace vx
