/*
 * Treats any read-only mount as optical, so a read-only medium that is not a disc also counts.
 */
#include "StorageDriveInfo.h"

#include <QStorageInfo>

namespace kivora {

bool StorageDriveInfo::isOpticalDrive(const QString& path) const {
    if (path.isEmpty())
        return false;
    const QStorageInfo storage(path);
    if (!storage.isValid())
        return false;
    const QByteArray type = storage.fileSystemType().toLower();
    return storage.isReadOnly() || type == "iso9660" || type == "udf";
}

} // namespace kivora
