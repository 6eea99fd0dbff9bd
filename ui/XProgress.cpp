/*
 * Drives an image's fill and keeps a percentage text in step with it. setProgress either writes
 * the fill at once or records a start and an end, which onUpdate blends frame by frame. Both ways
 * end in updateLabel, which reads the fill back from the image.
 */
#include "ui/XProgress.h"

#include "platform/assets/Registry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <string>

namespace vx {

VX_COMPONENT(XProgress) {
    t.field("progressbar", &XProgress::progressbar);
    t.field("title", &XProgress::title);
}

void XProgress::init() {
    if (_initialized) return;
    _initialized = true;
    if (!progressbar)
        if (Transform* fore = transform().find("fore"))
            progressbar = fore->gameObject().getComponent<Image>();
    if (!title)
        if (Transform* t = transform().find("title")) title = t->gameObject().getComponent<Text>();
}

float XProgress::getProgress() {
    init();
    Image* bar = progressbar.get();
    return bar ? bar->fillAmount() : 0.0f;
}

void XProgress::setProgress(float progress, bool animated) {
    init();
    Image* bar = progressbar.get();
    if (!bar) return;
    if (!animated) {
        // Stops a running animation, which would otherwise overwrite this value on the next frame.
        _isAnimating = false;
        bar->setFillAmount(progress);
        updateLabel();
        return;
    }
    // Starting from the current fill lets a call made mid-animation carry on without a jump.
    _startProgress = bar->fillAmount();
    _endProgress = progress;
    _time = 0;
    _isAnimating = true;
}

void XProgress::onUpdate() {
    Image* bar = progressbar.get();
    if (!_isAnimating || !bar) return;
    // The cap yields exactly 1, which the equality test below relies on. From 0.2 to 0.8, a time
    // of 0.5 gives 0.5.
    _time = std::min(_time + engine().time().deltaTime(), 1.0f);
    bar->setFillAmount(_startProgress + (_endProgress - _startProgress) * _time);
    updateLabel();
    if (_time == 1.0f) _isAnimating = false;
}

void XProgress::updateLabel() {
    Text* label = title.get();
    Image* bar = progressbar.get();
    if (!label || !bar) return;
    // Truncated, so a bar short of full never reads 100%.
    label->setText(std::to_string(static_cast<int>(bar->fillAmount() * 100)) + "%");
}

} // namespace vx
