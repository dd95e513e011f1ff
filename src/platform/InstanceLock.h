#pragma once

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
    void release();
    bool isLocked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The session lock: a file named "Ruraroroz" in the user's runtime folder.
QString sessionLockPath();
// The installation lock: start.sys in the program folder.
QString startLockPath(const QString& appFolder);

} // namespace kivora
