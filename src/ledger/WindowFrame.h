#pragma once

namespace kivora {

// Size.ini keeps the outer size of a window: its client area with the frame the window
// manager puts around it.
inline constexpr int kWindowFrameWidth = 16;
inline constexpr int kWindowFrameHeight = 38;

} // namespace kivora
