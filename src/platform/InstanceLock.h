#pragma once

#include "store/base/Result.h"

#include <QString>

namespace kivora {

// An advisory whole-file lock held for the life of the object. The kernel releases it
// when the process ends, so a killed copy never blocks the next start.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Who may open the lock file that tryLock creates.
    enum class Access {
        Owner,    // the user who created it (the umask decides the rest)
        AllUsers, // read and write for every user, whatever the umask
    };
    // Creates the file empty when missing, then tries the exclusive lock without waiting.
    bool tryLock(const QString& path, Access access = Access::Owner);
    // The same, with the reason of a refusal: Cause::LockHeld when another process holds
    // the lock, Cause::LockFailed with the system's words when the file cannot be opened
    // or locked.
    Status lock(const QString& path, Access access = Access::Owner);
    void release();
    bool isLocked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The short name of the process that holds the lock on path (as the system lists running
// programs, such as "Kivora"); empty when no holder can be found.
QString lockHolderName(const QString& path);

// The session lock: a file named "Ruraroroz" in the user's runtime folder.
QString sessionLockPath();
// The installation lock: start.sys in the program folder.
QString startLockPath(const QString& appFolder);

} // namespace kivora
