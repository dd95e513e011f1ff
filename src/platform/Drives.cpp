/*
 * Answers whether a path lies on optical media by asking the mount of its nearest existing folder,
 * and runs a program to completion while the event loop keeps running.
 */
#include "Drives.h"

#include "store/install/Install.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QTimer>

namespace kivora {

bool isOnOpticalDrive(const QString& path) {
    if (path.isEmpty())
        return false;
    QFileInfo existing(path);
    // Climbs to the nearest existing folder, stopping at the root, so a file not yet created still
    // finds its drive: for /media/cd/new/a.txt with only /media/cd present, /media/cd is asked.
    while (!existing.exists() && !existing.isRoot())
        existing = QFileInfo(existing.absolutePath());
    const QStorageInfo storage(existing.absoluteFilePath());
    return storage.isValid() &&
           isOpticalFileSystem(QString::fromLatin1(storage.fileSystemType()), storage.isReadOnly());
}

int runProgramAndWait(const QString& program, const QString& workingFolder) {
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted())
        return -1;
    // The window keeps painting and answering while the program runs; the check every
    // 200 ms also ends the wait should the finished signal be missed.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    });
    check.start(200);
    // Skips the loop when the program has already ended, since its finished signal may have come
    // before the connection and the loop would wait for the timer.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    process.waitForFinished(0);
    // A crash gives -1, the same as a failed start.
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

} // namespace kivora
