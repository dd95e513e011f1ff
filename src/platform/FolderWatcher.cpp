/*
 * Watches a single folder, naming the changed files through inotify on Linux and otherwise falling
 * back to QFileSystemWatcher, which only says that the folder changed. watch sets up one of the
 * two. With inotify, a socket notifier on the non-blocking descriptor calls readEvents, which
 * drains every queued event. It then emits folderChanged when events were lost or the folder
 * itself went away, and otherwise emits filesChanged with the distinct names in the order they
 * first arrived.
 */
#include "FolderWatcher.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QSet>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace kivora {

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent) {}

FolderWatcher::~FolderWatcher() {
#ifdef Q_OS_LINUX
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

bool FolderWatcher::watch(const QString& folder) {
#ifdef Q_OS_LINUX
    // Non-blocking, so readEvents can read until the queue is empty without hanging.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) {
        const uint32_t mask = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                              IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
        if (inotify_add_watch(fd_, QFile::encodeName(folder).constData(), mask) >= 0) {
            notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
            connect(notifier_, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
            return true;
        }
        ::close(fd_);
        // Reset so that namesFiles reports false and the destructor does not close the descriptor
        // twice.
        fd_ = -1;
    }
#endif
    // Without names: any change of the folder asks for a look at all of it.
    fallback_ = new QFileSystemWatcher(this);
    connect(fallback_, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::folderChanged);
    return fallback_->addPath(folder);
}

void FolderWatcher::readEvents() {
#ifdef Q_OS_LINUX
    alignas(inotify_event) char buffer[16384];
    QStringList names;
    QSet<QString> seen;
    bool lost = false;
    for (;;) {
        const ssize_t length = ::read(fd_, buffer, sizeof buffer);
        if (length <= 0)
            break; // EAGAIN: everything read
        // Each record is a fixed header followed by len bytes of name, so at advances past both.
        for (ssize_t at = 0; at < length;) {
            inotify_event event;
            // Copied out rather than cast, since records after the first need not be aligned.
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            at += ssize_t(sizeof(inotify_event) + event.len);
            // Overflow, or the folder being deleted, moved or unwatched, leaves the names
            // incomplete, so the whole batch ends in folderChanged instead.
            if (event.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                lost = true;
                continue;
            }
            if (event.len == 0 || (event.mask & IN_ISDIR))
                continue;
            // strnlen stops at the first NUL because the kernel pads names to len bytes.
            const QString file =
                QFile::decodeName(QByteArray(name, qsizetype(strnlen(name, event.len))));
            if (!seen.contains(file)) {
                seen.insert(file);
                names.append(file);
            }
        }
    }
    if (lost)
        emit folderChanged();
    else if (!names.isEmpty())
        emit filesChanged(names);
#endif
}

} // namespace kivora
