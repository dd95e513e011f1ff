#pragma once

#include "store/base/DiskSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

namespace kivora::testing {

// Stands in for the system's disk sync while it lives: records what was synced, in order
// ("file:<name>" with the name the file gets, "folder:<path>"), and can refuse.
class DiskSyncSpy final : public DiskSync {
public:
    DiskSyncSpy() : previous_(diskSync()) { setDiskSync(this); }
    ~DiskSyncSpy() override { setDiskSync(previous_); }
    DiskSyncSpy(const DiskSyncSpy&) = delete;
    DiskSyncSpy& operator=(const DiskSyncSpy&) = delete;

    QString syncFile(int handle) const override {
        // The temporary file's name is ".<target>.<random>.kvtmp".
        QString name =
            QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(handle)))
                .fileName();
        name = name.mid(1, name.lastIndexOf(u'.', name.lastIndexOf(u'.') - 1) - 1);
        synced.append(QStringLiteral("file:") + name);
        return failFiles ? QStringLiteral("EIO") : QString();
    }
    QString syncFolder(const QString& folder) const override {
        synced.append(QStringLiteral("folder:") +
                      QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
        return failFolders ? QStringLiteral("EIO") : QString();
    }

    bool failFiles = false;
    bool failFolders = false;
    mutable QStringList synced;

private:
    const DiskSync* previous_;
};

} // namespace kivora::testing
