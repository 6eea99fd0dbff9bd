#pragma once

#include "platform/core/Ref.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"

#include <string>

namespace vx {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// A string drawn in a font at a pixel size and style, placed in the rectangle by alignment.
// Lines break at '\n' only.
class Text final : public Graphic {
public:
    const std::string& text() const { return text_; }
    void setText(std::string s) { text_ = std::move(s); }
    Font* font() const { return font_.get(); }
    const Ref<Font>& fontRef() const { return font_; }
    void setFont(Ref<Font> f) { font_ = std::move(f); }

    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;

    // The widest line's advances at the size and style; 0 without a font.
    float preferredWidth() const;
    // Line count times the font's line height times the spacing; 0 without a font.
    float preferredHeight() const;

private:
    std::string text_;
    Ref<Font> font_;
};

} // namespace vx
