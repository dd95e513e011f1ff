#pragma once

#include "store/base/DriveInfo.h"

namespace kivora {

// Asks the mounted file system of a path: a read-only medium or an iso9660 or udf file
// system counts as an optical drive.
class StorageDriveInfo final : public DriveInfo {
public:
    bool isOpticalDrive(const QString& path) const override;
};

} // namespace kivora
