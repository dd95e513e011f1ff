/*
 * Helpers for writing output files. copyFileToDevice streams a finished file into any device.
 * writeViaTemporaryFile lets a producer that needs a file name write into a temporary folder, and
 * then copies the result into the device. writeAtomically hands a QSaveFile to a writer and
 * commits it only on success. Where the inner step left a failure's path empty, these fill in the
 * path the user should look at.
 */
#include "DeviceCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace kivora::office {

Status copyFileToDevice(const QString& sourcePath, QIODevice& device) {
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return fail(Cause::ReadFailed, sourcePath, source.errorString());
    // A fixed 256 KiB buffer keeps memory flat, whatever the file size.
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 read = source.read(buffer.data(), buffer.size());
        if (read < 0)
            return fail(Cause::ReadFailed, sourcePath, source.errorString());
        if (read == 0)
            return {};
        qint64 done = 0;
        // A device may accept only part of a piece, so the loop writes the rest; a write of zero
        // or fewer bytes ends with an error instead of looping forever.
        while (done < read) {
            const qint64 written = device.write(buffer.constData() + done, read - done);
            if (written <= 0)
                return fail(Cause::WriteFailed, {}, device.errorString());
            done += written;
        }
    }
}

Status writeViaTemporaryFile(const std::function<Status(const QString& temporaryPath)>& produce,
                             QIODevice& device) {
    // A failure here concerns the system's temporary folder (full, say), not the target.
    QTemporaryDir workFolder;
    if (!workFolder.isValid())
        return fail(Cause::FolderRefusesNewFiles, QDir::tempPath(), workFolder.errorString());
    const QString temporaryPath = workFolder.filePath(QStringLiteral("output"));
    if (Status produced = produce(temporaryPath); !produced) {
        Failure failure = produced.failure();
        if (failure.path.isEmpty())
            failure.path = QDir::tempPath();
        return failure;
    }
    if (Status copied = copyFileToDevice(temporaryPath, device); !copied) {
        Failure failure = copied.failure();
        // A read failure here is a read of the temporary file, so it is reported against the
        // temporary folder; a write failure keeps the device's text.
        if (failure.cause == Cause::ReadFailed)
            failure.path = QDir::tempPath();
        return failure;
    }
    return {};
}

Status writeAtomically(const QString& path, const std::function<Status(QIODevice&)>& write) {
    // Only a file that was there before can be "kept as it was".
    const bool existed = QFileInfo::exists(path);
    const auto failed = [&](Failure failure) {
        if (failure.path.isEmpty())
            failure.path = path;
        failure.originalKept = existed;
        return failure;
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(fail(Cause::WriteFailed, path, file.errorString()));
    Status written = write(file);
    if (!written) {
        // Cancelling marks the save as failed, so the temporary file is discarded and the target
        // is left untouched.
        file.cancelWriting();
        return failed(written.failure());
    }
    if (!file.commit())
        return failed(fail(Cause::WriteFailed, path, file.errorString()));
    return {};
}

} // namespace kivora::office
