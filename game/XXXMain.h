#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace vx {

class Text;
class FollowCamera;
class GameObject;

// The level flow of a director without game content: every start begins at the first level,
// levels build nothing and nothing happens while playing; the result panels and the buttons
// work as in the hive game.
class XXXMain : public Component {
public:
    Ref<Transform> world;
    Ref<Text> levelLabel;
    Ref<FollowCamera> followCamera;
    int levelCount = 1;

    void onStart() override;
    void onUpdate() override;
    void onBtnClicked(GameObject* btn);
    void initLevel();
    void updateUI();

    int mode() const { return _mode; }
    void setMode(int m) { _mode = m; }
    int level() const { return _level; }

private:
    void tick();

    int _mode = 0;
    int _level = 0;
};

} // namespace vx
