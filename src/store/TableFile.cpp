/*
 * Reads table files as lines and writes them back with CRLF line ends. Reading goes from
 * readDecodedFile through decodeFileBytes to splitLines. splitLines accepts CR, LF or CRLF and
 * reports whether the text ended with a break, so normalizeToCrLf and LoadWholeText can restore
 * that break. Writing first joins or normalizes the text to CRLF, copies the current file into the
 * system backup folder when one is given, encodes the text and saves it through QSaveFile, with an
 * in-place write as the fallback. Failures come back as a SaveResult error with a user message
 * that names the path.
 */
#include "TableFile.h"

#include "Zsubrtn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kivora {

// Each CRLF counts as one break and each lone CR or LF as one break, so "a\r\rb" gives "a", "",
// "b". A final break adds no empty line: "a\nb\n" and "a\nb" both give "a", "b", with
// endsWithLineBreak true and false. Empty text gives no lines.
QStringList splitLines(QStringView text, bool* endsWithLineBreak) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    bool lastWasBreak = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start).toString());
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n) {
        lines.append(text.mid(start).toString());
        lastWasBreak = false;
    } else {
        // Reaching here means start == n, so non-empty text ended on a break character.
        lastWasBreak = n > 0;
    }
    if (endsWithLineBreak)
        *endsWithLineBreak = lastWasBreak || n == 0;
    return lines;
}

DecodedFile readDecodedFile(const QString& path) {
    DecodedFile result;
    QFile file(path);
    // A missing file is not an error: exists stays false, readError stays empty and no text is
    // decoded.
    if (!file.exists())
        return result;
    result.exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        result.readError = file.errorString();
        return result;
    }
    result.decoded = decodeFileBytes(file.readAll());
    return result;
}

TableText readTableFile(const QString& path) {
    const DecodedFile file = readDecodedFile(path);
    TableText table;
    table.exists = file.exists;
    table.readError = file.readError;
    // For a missing or unreadable file the lines stay empty; callers tell the cases apart by
    // exists and readError.
    if (!file.exists || !file.readError.isEmpty())
        return table;
    table.encoding = file.decoded.encoding;
    table.lines = splitLines(file.decoded.text, &table.endsWithLineBreak);
    return table;
}

TextEncoding peekFileEncoding(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TextEncoding::Cp932;
    // Only the first three bytes are decoded, just to learn the encoding; a file that cannot be
    // opened is reported as Cp932.
    return decodeFileBytes(file.read(3)).encoding;
}

QStringList readTableLines(const QString& path) {
    return readTableFile(path).lines;
}

QString saveFailureMessage(const QString& path, const QString& detail) {
    QString message =
        QStringLiteral("ファイルを保存できませんでした。\r\n") + QDir::toNativeSeparators(path) +
        QStringLiteral("\r\nディスクの空き容量とフォルダへの書き込み権限を確認してください。"
                       "元のファイルはそのまま残っています。");
    if (!detail.isEmpty())
        message += QStringLiteral("\r\n(") + detail + u')';
    return message;
}

namespace {

// Overwrites the target directly; wroteInPlace tells the caller that the file was not replaced
// through a temporary copy.
SaveResult writeInPlace(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    SaveResult result;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        result.error = saveFailureMessage(path, file.errorString());
        return result;
    }
    file.close();
    result.wroteInPlace = true;
    return result;
}

} // namespace

SaveResult saveBytes(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so any failure
    // before commit leaves the old content.
    QSaveFile file(path);
    SaveResult result;
    if (!file.open(QIODevice::WriteOnly)) {
        // A folder that refuses new files also refuses the temporary one; only try in
        // place when the target itself is writable.
        QFileInfo info(path);
        // In-place writing is tried only when the file exists and is writable but its folder is
        // not, which is the case that blocks the temporary file.
        if (info.exists() && info.isWritable() && !QFileInfo(info.absolutePath()).isWritable())
            return writeInPlace(path, bytes);
        result.error = saveFailureMessage(path, file.errorString());
        return result;
    }
    if (file.write(bytes) != bytes.size()) {
        result.error = saveFailureMessage(path, file.errorString());
        // Discards the partial temporary file so that it never replaces the target.
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.error = saveFailureMessage(path, file.errorString());
        return result;
    }
    return result;
}

// Every line gets CRLF, the last one too: ["a","b"] gives "a\r\nb\r\n" and an empty list gives an
// empty string. The reserve counts two extra characters per line.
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

// Keeps the final-break state: "a\nb" becomes "a\r\nb" and "a\rb\r" becomes "a\r\nb\r\n". Empty
// text stays empty because the break is added only when there are lines.
QString normalizeToCrLf(QStringView text) {
    bool endsWithBreak = false;
    const QStringList lines = splitLines(text, &endsWithBreak);
    QString out = lines.join(QStringLiteral("\r\n"));
    if (endsWithBreak && !lines.isEmpty())
        out += QStringLiteral("\r\n");
    return out;
}

namespace {

// The backup copy is made first, so a failed copy stops the save before the target is touched.
SaveResult saveText(const QString& path, const QString& text, const SaveOptions& options) {
    if (!options.bkupSystemFolder.isEmpty() &&
        !CopyToSystemBackup(path, options.bkupSystemFolder)) {
        SaveResult result;
        result.error = saveFailureMessage(
            path, QStringLiteral("バックアップ用の控えを作成できませんでした: ") +
                      QDir::toNativeSeparators(options.bkupSystemFolder));
        return result;
    }
    return saveBytes(path, encodeFileText(text, options.encoding));
}

} // namespace

// Always ends the file with CRLF.
SaveResult saveTableLines(const QString& path, const QStringList& lines,
                          const SaveOptions& options) {
    return saveText(path, joinLinesCrLf(lines), options);
}

// Ends the file with CRLF only when the given text ended with a break.
SaveResult saveTableText(const QString& path, const QString& text, const SaveOptions& options) {
    return saveText(path, normalizeToCrLf(text), options);
}

} // namespace kivora
