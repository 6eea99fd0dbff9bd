#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <functional>
#include <vector>

namespace vx {

class GameObject;
class ScrollRect;
class Transform;

// A list in a scroll view's content: the caller says how many items there are, how tall each is
// and makes each one; the items stack downwards from the top of the content, which grows to
// their total height.
class TableView : public Component {
public:
    using Func_onGetCount = std::function<int(TableView& t)>;
    using Func_onGetHeight = std::function<int(TableView& t, int idx)>;
    using Func_onCreateItem = std::function<GameObject*(TableView& t, int idx)>;
    using Func_onUpdateItem = std::function<void(TableView& t, Transform& item, int idx)>;

    // The scroll view on this object when not set.
    Ref<ScrollRect> _scrollview;

    // Resolves the scroll view once (also on the first frame).
    void init();
    void setCallback(Func_onGetCount onGetCount, Func_onGetHeight onGetHeight,
                     Func_onCreateItem onCreateItem, Func_onUpdateItem onUpdateItem);
    // Removes the content's children (at the end of the frame) and builds the items again: item
    // idx at y = minus the heights before it. Needs init (or the first frame) and the count,
    // height and create callbacks; without them it logs and changes nothing.
    void updateItems();
    // Runs the update callback on every item of the last build that is still there.
    void refreshItems();
    ScrollRect* scrollView() const { return _scrollview.get(); }

    void onStart() override;

private:
    void removeAllChild(Transform& content);

    Func_onCreateItem _onCreateItem;
    Func_onUpdateItem _onUpdateItem;
    Func_onGetCount _onGetCount;
    Func_onGetHeight _onGetHeight;
    bool _initialized = false;
    // The items of the last build by index; a null slot where none was made.
    std::vector<Ref<Transform>> _items;
};

} // namespace vx
