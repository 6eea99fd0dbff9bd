/*
 * Registers the text component and its enum names, and computes the size a string would take at
 * its current font settings. Both measurements treat '\n' as the line separator and recompute from
 * the fields on each call, so no cached size can go stale.
 */
#include "platform/ui/Text.h"

#include "platform/assets/Registry.h"

#include <algorithm>
#include <string_view>

namespace vx {

VX_ENUM(FontStyle, {{"Normal", FontStyle::Normal},
                    {"Bold", FontStyle::Bold},
                    {"Italic", FontStyle::Italic},
                    {"BoldAndItalic", FontStyle::BoldAndItalic}})
VX_ENUM(TextAnchor, {{"UpperLeft", TextAnchor::UpperLeft},
                     {"UpperCenter", TextAnchor::UpperCenter},
                     {"UpperRight", TextAnchor::UpperRight},
                     {"MiddleLeft", TextAnchor::MiddleLeft},
                     {"MiddleCenter", TextAnchor::MiddleCenter},
                     {"MiddleRight", TextAnchor::MiddleRight},
                     {"LowerLeft", TextAnchor::LowerLeft},
                     {"LowerCenter", TextAnchor::LowerCenter},
                     {"LowerRight", TextAnchor::LowerRight}})

float Text::preferredWidth() const {
    const Font* f = font();
    if (!f) return 0.0f;
    int widest = 0;
    std::string_view rest = text_;
    // Runs once more after the last '\n', so "ab\n" measures "ab" and then an empty line. Without
    // a newline, nl is npos and substr takes everything left.
    while (true) {
        size_t nl = rest.find('\n');
        widest = std::max(widest, f->textWidth(rest.substr(0, nl), fontSize, fontStyle));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    return static_cast<float>(widest);
}

float Text::preferredHeight() const {
    const Font* f = font();
    if (!f) return 0.0f;
    // Newlines plus one, so empty text still counts as one line; "a\nb" gives 2.
    auto lines = static_cast<float>(std::count(text_.begin(), text_.end(), '\n') + 1);
    return lines * static_cast<float>(f->lineHeight(fontSize, fontStyle)) * lineSpacing;
}

VX_COMPONENT(Text) {
    t.base<Graphic>();
    t.property("text", &Text::text, &Text::setText);
    t.property("font", &Text::fontRef, &Text::setFont);
    t.field("fontSize", &Text::fontSize);
    t.field("fontStyle", &Text::fontStyle);
    t.field("alignment", &Text::alignment);
    t.field("lineSpacing", &Text::lineSpacing);
}

} // namespace vx
