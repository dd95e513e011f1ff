#include "DeviceCopy.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

namespace kivora::office {

Status copyFileToDevice(const QString& sourcePath, QIODevice& device) {
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return fail(Cause::ReadFailed, sourcePath, source.errorString());
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 read = source.read(buffer.data(), buffer.size());
        if (read < 0)
            return fail(Cause::ReadFailed, sourcePath, source.errorString());
        if (read == 0)
            return {};
        qint64 done = 0;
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
    QTemporaryDir workFolder;
    if (!workFolder.isValid())
        return fail(Cause::FolderRefusesNewFiles, QString(), workFolder.errorString());
    const QString temporaryPath = workFolder.filePath(QStringLiteral("output"));
    if (Status produced = produce(temporaryPath); !produced)
        return produced;
    return copyFileToDevice(temporaryPath, device);
}

Status writeAtomically(const QString& path, const std::function<Status(QIODevice&)>& write) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(Cause::WriteFailed, path, file.errorString());
    Status written = write(file);
    if (!written) {
        file.cancelWriting();
        Failure failure = written.failure();
        if (failure.path.isEmpty())
            failure.path = path;
        return failure;
    }
    if (!file.commit())
        return fail(Cause::WriteFailed, path, file.errorString());
    return {};
}

} // namespace kivora::office
