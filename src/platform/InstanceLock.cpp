#include "InstanceLock.h"

#include "store/files/Zsubrtn.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivora {

FileLock::~FileLock() {
    release();
}

namespace {

// Opens the lock file for reading, creating it when missing. A file shared by the users of
// one program folder gets its mode set after creation, since the creator's umask would
// otherwise lock every other user out of it for good.
int openLockFile(const QByteArray& native, FileLock::Access access) {
    int fd = ::open(native.constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (access == FileLock::Access::AllUsers)
            ::fchmod(fd, 0666);
        return fd;
    }
    if (errno != EEXIST)
        return -1;
    return ::open(native.constData(), O_RDONLY | O_CLOEXEC);
}

} // namespace

bool FileLock::tryLock(const QString& path, Access access) {
    release();
    const int fd = openLockFile(QFile::encodeName(path), access);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void FileLock::release() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

QString sessionLockPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return joinPath(folder, QStringLiteral("Ruraroroz"));
}

QString startLockPath(const QString& appFolder) {
    return joinPath(appFolder, QStringLiteral("start.sys"));
}

} // namespace kivora
