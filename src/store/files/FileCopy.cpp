#include "store/files/FileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace kivora {

namespace {

QFileDevice::Permissions permissionsOf(FileKind kind) {
    QFileDevice::Permissions read = QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                    QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (kind == FileKind::Program)
        read |= QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup |
                QFileDevice::ExeOther;
    return read;
}

Failure copyFailure(const QString& target, const QString& detail) {
    return fail(Cause::CopyFailed, target, detail);
}

// Streams source into the open temporary file.
Status copyBytes(QFile& from, QFile& to) {
    constexpr qint64 chunk = 1 << 20;
    while (!from.atEnd()) {
        const QByteArray bytes = from.read(chunk);
        if (bytes.isEmpty() && from.error() != QFileDevice::NoError)
            return copyFailure(to.fileName(), from.errorString());
        if (to.write(bytes) != bytes.size())
            return copyFailure(to.fileName(), to.errorString());
    }
    if (!to.flush())
        return copyFailure(to.fileName(), to.errorString());
    return {};
}

} // namespace

Status copyFileReplacing(const QString& source, const QString& target, FileKind kind) {
    return copyFileReplacing(source, target, permissionsOf(kind));
}

Status copyFileReplacing(const QString& source, const QString& target,
                         QFileDevice::Permissions mode) {
    QFile from(source);
    if (!QFileInfo(source).isFile())
        return fail(Cause::NotFound, source);
    if (!from.open(QIODevice::ReadOnly))
        return fail(Cause::ReadFailed, source, from.errorString());

    const QFileInfo targetInfo(target);
    QTemporaryFile temporary(targetInfo.absolutePath() + QStringLiteral("/.") +
                             targetInfo.fileName() + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        return copyFailure(target, temporary.errorString());
    if (Status copied = copyBytes(from, temporary); !copied)
        return copied;
    if (!temporary.setPermissions(mode))
        return copyFailure(target, temporary.errorString());
    temporary.close();

    // std::filesystem::rename replaces an existing target in one step; a running program
    // keeps its old file open and is not disturbed.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporary.fileName()).toStdString(),
                            QFile::encodeName(target).toStdString(), error);
    if (error)
        return copyFailure(target, QString::fromLocal8Bit(error.message()));
    temporary.setAutoRemove(false);
    return {};
}

} // namespace kivora
