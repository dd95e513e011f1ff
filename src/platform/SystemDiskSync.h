#pragma once

#include "store/base/DiskSync.h"

namespace kivora {

// fsync of files and folders.
class SystemDiskSync final : public DiskSync {
public:
    QString syncFile(int handle) const override;
    QString syncFolder(const QString& folder) const override;
};

// Installs the system's disk sync for the whole program (see setDiskSync).
void installSystemDiskSync();

} // namespace kivora
