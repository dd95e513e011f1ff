#pragma once

#include <QString>

namespace kivora {

// Folder of the running program, ending with "/".
QString applicationFolder();
// KivoraSetup under the user's configuration folder, ending with "/".
QString setupFolder();
QString documentsFolder();
QString desktopFolder();

} // namespace kivora
