#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace vx {

class Image;
class Text;

// A filled image as a progress bar with an optional percentage label. An animated change always
// takes one second, linear, whatever the distance.
class XProgress final : public Component {
public:
    // Scene, else the image on the child "fore".
    Ref<Image> progressbar;
    // Scene, else the text on the child "title"; may stay empty.
    Ref<Text> title;

    const char* typeName() const override { return "XProgress"; }
    void onStart() override { init(); }
    void onUpdate() override;

    // Fills in the bar and label from the children once; setProgress and getProgress call it
    // too, so a value set before the first frame is not lost.
    void init();
    // The bar's fill amount; 0 without a bar.
    float getProgress();
    // Without a bar nothing happens.
    void setProgress(float progress, bool animated);
    bool isAnimating() const { return _isAnimating; }

private:
    void updateLabel();

    float _time = 0;
    float _endProgress = 0;
    float _startProgress = 0;
    bool _isAnimating = false;
    bool _initialized = false;
};

} // namespace vx
