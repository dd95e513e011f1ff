#include "InstanceLock.h"

#include "store/files/Zsubrtn.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
    return lock(path, access).ok();
}

Status FileLock::lock(const QString& path, Access access) {
    release();
    const int fd = openLockFile(QFile::encodeName(path), access);
    if (fd < 0)
        return fail(Cause::LockFailed, path, QString::fromLocal8Bit(std::strerror(errno)));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return fail(Cause::LockHeld, path);
        return fail(Cause::LockFailed, path, QString::fromLocal8Bit(std::strerror(error)));
    }
    fd_ = fd;
    return {};
}

void FileLock::release() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

namespace {

// The process id in a line of /proc/locks that holds a whole-file lock on the file of
// device and inode ("1: FLOCK  ADVISORY  WRITE 4711 fe:00:1234 0 EOF"); waiting requests
// ("1: -> FLOCK …") and other files give nothing.
std::optional<qint64> holderInLocksLine(const QByteArray& line, dev_t device, ino_t inode) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 6 || fields[1] != "FLOCK")
        return std::nullopt;
    const QList<QByteArray> file = fields[5].split(':');
    if (file.size() != 3)
        return std::nullopt;
    bool okMajor = false, okMinor = false, okInode = false;
    const uint fileMajor = file[0].toUInt(&okMajor, 16);
    const uint fileMinor = file[1].toUInt(&okMinor, 16);
    const qulonglong fileInode = file[2].toULongLong(&okInode);
    if (!okMajor || !okMinor || !okInode || fileMajor != major(device) ||
        fileMinor != minor(device) || fileInode != inode)
        return std::nullopt;
    bool okPid = false;
    const qint64 pid = fields[4].toLongLong(&okPid);
    return okPid ? std::optional<qint64>(pid) : std::nullopt;
}

} // namespace

QString lockHolderName(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    // The file reports a size of 0: read until its end, not up to its size.
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const std::optional<qint64> pid = holderInLocksLine(line, info.st_dev, info.st_ino);
        if (!pid)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(*pid));
        if (comm.open(QIODevice::ReadOnly))
            return QString::fromLocal8Bit(comm.readAll().trimmed());
    }
    return {};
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
