/*
 * Flushes a file, or a folder's entries, to disk with fsync, reporting failure as the system's
 * error text and success as an empty string; installSystemDiskSync registers one instance for the
 * whole program.
 */
#include "platform/SystemDiskSync.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kivora {

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString SystemDiskSync::syncFile(int handle) const {
    if (::fsync(handle) != 0)
        return systemError(errno);
    return {};
}

QString SystemDiskSync::syncFolder(const QString& folder) const {
    const QByteArray path = QFile::encodeName(folder);
    const int handle = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return systemError(errno);
    const int synced = ::fsync(handle);
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    ::close(handle);
    // Some file systems cannot sync a folder handle; their entries are written with the data.
    if (synced != 0 && error != EINVAL && error != EROFS)
        return systemError(error);
    return {};
}

void installSystemDiskSync() {
    // Static, so the pointer handed to setDiskSync stays valid for the whole run.
    static const SystemDiskSync system;
    setDiskSync(&system);
}

} // namespace kivora
