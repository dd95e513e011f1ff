#pragma once

#include <QString>

namespace kivora {

// What the system knows about the drive of a folder. The platform layer asks the
// operating system; tests script it.
class DriveInfo {
public:
    virtual ~DriveInfo() = default;
    // True for a CD/DVD drive or another medium that cannot be written.
    virtual bool isOpticalDrive(const QString& path) const = 0;
};

} // namespace kivora
