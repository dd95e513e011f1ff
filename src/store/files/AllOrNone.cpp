/*
 * Writes a group of files so that either every write stays or the earlier ones are undone. Each
 * file's existence and bytes are captured just before its own write; when a capture or write
 * fails, captured files are restored newest first.
 */
#include "store/files/AllOrNone.h"

#include "store/files/TableFile.h"

#include <QFile>
#include <algorithm>

namespace kivora {

namespace {

// A file as it was before the group, to be put back when a later write fails.
struct FileBefore {
    QString path;
    bool existed = false;
    QByteArray bytes;
};

Result<FileBefore> fileBefore(const QString& path) {
    FileBefore before{path, QFile::exists(path), {}};
    if (!before.existed)
        return before;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Cause::ReadFailed, path, file.errorString());
    before.bytes = file.readAll();
    return before;
}

bool putBack(const FileBefore& before) {
    // A file that did not exist is deleted; one already gone counts as restored.
    if (!before.existed)
        return !QFile::exists(before.path) || QFile::remove(before.path);
    return saveBytes(before.path, before.bytes).ok();
}

} // namespace

Status writeAllOrNone(const QList<PlannedWrite>& writes, QStringList& notRestored) {
    QList<FileBefore> written;
    for (const PlannedWrite& planned : writes) {
        Result<FileBefore> before = fileBefore(planned.path);
        // An unreadable previous file stops the group before it is written.
        Status status = before ? planned.write() : Status(before.failure());
        if (!status) {
            std::for_each(written.crbegin(), written.crend(), [&](const FileBefore& file) {
                if (!putBack(file))
                    notRestored.append(file.path);
            });
            return status;
        }
        written.append(std::move(before).value());
    }
    return {};
}

} // namespace kivora
