#include "store/files/TableFile.h"

#include "store/files/Zsubrtn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kivora {

QStringList splitLines(QStringView text, bool* endsWithLineBreak) {
    QStringList lines;
    const bool endsWithBreak =
        forEachLine(text, [&lines](QStringView line) { lines.append(line.toString()); });
    if (endsWithLineBreak)
        *endsWithLineBreak = endsWithBreak;
    return lines;
}

namespace {

std::optional<Failure> damageOf(const QString& path, TextDamage damage) {
    switch (damage) {
    case TextDamage::None:
        return std::nullopt;
    case TextDamage::InvalidBytes:
        return fail(Cause::UndecodableText, path);
    case TextDamage::Utf16WithoutMark:
        return fail(Cause::UnknownEncoding, path, QStringLiteral("UTF-16 (バイト順マークなし)"));
    }
    return std::nullopt;
}

} // namespace

DecodedFile readDecodedFile(const QString& path) {
    DecodedFile result;
    QFile file(path);
    if (!file.exists())
        return result;
    result.exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        result.failure = fail(Cause::ReadFailed, path, file.errorString());
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.failure = fail(Cause::ReadFailed, path, file.errorString());
        return result;
    }
    result.decoded = decodeFileBytes(bytes);
    std::optional<Failure> damage = damageOf(path, result.decoded.damage);
    if (result.decoded.damage == TextDamage::Utf16WithoutMark)
        result.failure = std::move(damage);
    else
        result.damage = std::move(damage);
    return result;
}

TableText readTableFile(const QString& path) {
    const DecodedFile file = readDecodedFile(path);
    TableText table;
    table.exists = file.exists;
    table.failure = file.failure;
    table.damage = file.damage;
    if (!file.exists || file.failure)
        return table;
    table.encoding = file.decoded.encoding;
    table.lines = splitLines(file.decoded.text, &table.endsWithLineBreak);
    return table;
}

TextEncoding peekFileEncoding(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TextEncoding::Cp932;
    return encodingOfMark(file.read(3));
}

QStringList readTableLines(const QString& path) {
    return readTableFile(path).lines;
}

Status saveBytes(const QString& path, const QByteArray& bytes) {
    const bool existed = QFileInfo::exists(path);
    auto failed = [&](Cause cause, const QString& detail) {
        Failure failure = fail(cause, path, detail);
        failure.originalKept = existed;
        return failure;
    };
    QSaveFile file(path);
    // Unbuffered: a write that stops short (disk full) shows in its count, where the
    // buffered flush would take it for a whole one and commit a cut table.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QFileInfo folder(QFileInfo(path).absolutePath());
        if (folder.isDir() && !folder.isWritable())
            return failed(Cause::FolderRefusesNewFiles, file.errorString());
        return failed(Cause::WriteFailed, file.errorString());
    }
    if (file.write(bytes) != bytes.size()) {
        const QString detail = file.errorString();
        file.cancelWriting();
        return failed(Cause::WriteFailed, detail);
    }
    if (!file.commit())
        return failed(Cause::WriteFailed, file.errorString());
    return {};
}

QString joinLinesCrLf(const QStringList& lines) {
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString& line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString normalizeToCrLf(QStringView text) {
    bool endsWithBreak = false;
    const QStringList lines = splitLines(text, &endsWithBreak);
    QString out = lines.join(QStringLiteral("\r\n"));
    if (endsWithBreak && !lines.isEmpty())
        out += QStringLiteral("\r\n");
    return out;
}

namespace {

// Why the file at path may not be replaced when no copy of it is made: it cannot be read,
// or it holds bytes that reading replaces, whose original would be gone for good.
std::optional<Failure> unsafeToReplaceWithoutCopy(const QString& path) {
    const DecodedFile current = readDecodedFile(path);
    if (current.failure && current.failure->cause == Cause::ReadFailed)
        return current.failure;
    if (current.failure || current.damage)
        return fail(Cause::UnsafeOverwrite, path);
    return std::nullopt;
}

Status saveText(const QString& path, const QString& text, const SaveOptions& options) {
    if (options.bkupSystemFolder.isEmpty()) {
        if (std::optional<Failure> unsafe = unsafeToReplaceWithoutCopy(path))
            return *std::move(unsafe);
    } else if (const Status copied = copyToSystemBackup(path, options.bkupSystemFolder); !copied) {
        Failure failure =
            fail(Cause::SafetyCopyFailed, path, QDir::toNativeSeparators(options.bkupSystemFolder));
        failure.originalKept = QFileInfo::exists(path);
        return failure;
    }
    return saveBytes(path, encodeFileText(text, options.encoding));
}

} // namespace

Status saveTableLines(const QString& path, const QStringList& lines, const SaveOptions& options) {
    return saveText(path, joinLinesCrLf(lines), options);
}

Status saveTableText(const QString& path, const QString& text, const SaveOptions& options) {
    return saveText(path, normalizeToCrLf(text), options);
}

} // namespace kivora
