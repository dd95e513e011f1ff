#pragma once

namespace kivora {

// Maps the font names the windows use (Tahoma, ＭＳ Ｐゴシック, ＭＳ ゴシック) onto the
// Japanese fonts installed on this system.
void installFontSubstitutions();

} // namespace kivora
