#pragma once

#include "store/base/Launcher.h"

namespace kivora {

// Opens files, folders and pages with the desktop's programs (xdg-open on Linux).
class DesktopLauncher final : public Launcher {
public:
    bool openDocument(const QString& path) override;
    bool exploreFolder(const QString& folder) override;
    bool openUrl(const QString& url) override;
    bool startProgram(const QString& program, const QString& workingFolder) override;
};

} // namespace kivora
