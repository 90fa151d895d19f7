// How a protocol line is drawn. The run model decides it from a line's record; the protocol
// list draws it. Without Qt, so that the run model (which has none) names the same styles.
#pragma once

namespace platform {

enum class LineStyle {
  Regular,  // regular font, the window-text colour
  Bold,     // bold font, the window-text colour (headings)
  BoldRed,  // bold font, RGB 255, 0, 0 (errors)
};

}  // namespace platform
