/*
 * Reads table files as decoded text or as lines, keeps where each line's bytes lie so unchanged
 * lines can be written back as they were read, and writes tables through one save path.
 * readDecodedFile loads and decodes the bytes, routing an unmarked UTF-16 file to failure and
 * replaced bytes to damage. readTableFile and readSourcedLines cut lines from that result, the
 * latter pairing each line with its SourceLine through readTableLinesWithSources. On save,
 * encodeTableLines reuses source bytes or encodes afresh, replaceTableFile makes the safety copy
 * or refuses the write, and saveBytes commits atomically through QSaveFile.
 */
#include "store/files/TableFile.h"

#include "store/files/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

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

// Maps decoding damage to a failure: invalid bytes give UndecodableText, and UTF-16 without a mark
// gives UnknownEncoding with a detail naming that form.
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
    QByteArray bytes;
    return readDecodedFile(path, bytes);
}

DecodedFile readDecodedFile(const QString& path, QByteArray& bytes) {
    DecodedFile result;
    QFile file(path);
    // A missing file is not an error: exists stays false, with no failure and empty decoded text.
    if (!file.exists())
        return result;
    result.exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        result.failure = fail(Cause::ReadFailed, path, file.errorString());
        return result;
    }
    // The caller's buffer is filled before decoding so readTableLinesWithSources can cut each
    // line's bytes out of the same data.
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.failure = fail(Cause::ReadFailed, path, file.errorString());
        return result;
    }
    result.decoded = decodeFileBytes(bytes);
    std::optional<Failure> damage = damageOf(path, result.decoded.damage);
    // Unmarked UTF-16 makes the text unusable, so it is a failure; replaced bytes still leave
    // readable text, so they are only damage.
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
    // After a failure the lines stay empty and the encoding stays Cp932.
    if (!file.exists || file.failure)
        return table;
    table.encoding = file.decoded.encoding;
    table.lines = splitLines(file.decoded.text, &table.endsWithLineBreak);
    return table;
}

namespace detail {

// Finds the next LF, then the first CR before it; a CR ends the line and a following LF is skipped
// with it. For "a\r\nb\rc\n" from 0 this gives {0,1}, {3,1}, {5,1}, and no empty line after the
// final break.
QVector<ByteLine> byteLines(const QByteArray& bytes, qsizetype start) {
    QVector<ByteLine> lines;
    const qsizetype n = bytes.size();
    const QByteArrayView view(bytes);
    while (start < n) {
        const qsizetype lf = view.indexOf('\n', start);
        const qsizetype end = lf < 0 ? n : lf;
        const qsizetype cr = view.sliced(start, end - start).indexOf('\r');
        if (cr >= 0) {
            lines.append({start, cr});
            const qsizetype at = start + cr;
            start = at + 1 < n && bytes[at + 1] == '\n' ? at + 2 : at + 1;
        } else {
            lines.append({start, end - start});
            start = end + 1;
        }
    }
    return lines;
}

qsizetype firstLineOffset(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Cp932:
    case TextEncoding::Utf8NoBom:
        return 0;
    // Lines start after the three-byte UTF-8 mark.
    case TextEncoding::Utf8Bom:
        return 3;
    case TextEncoding::Utf16LeBom:
    // In UTF-16 a CR or LF byte can be half of an unrelated code unit, so byte lines cannot be
    // cut.
    case TextEncoding::Utf16BeBom:
        return -1;
    }
    return -1;
}

} // namespace detail

SourcedLines readSourcedLines(const QString& path) {
    SourcedLines table;
    // Room for the lines at once (a line is rarely shorter than this): a large table is
    // not copied while it grows, and room never used is never touched.
    const qsizetype roughLines = QFileInfo(path).size() / kShortestUsualLine + 1;
    table.lines.reserve(roughLines);
    table.sources.reserve(roughLines);
    table.info =
        readTableLinesWithSources(path, [&table](QStringView line, const SourceLine& source) {
            table.lines.append(line.toString());
            table.sources.add(table.lines.constLast(), source);
        });
    return table;
}

TextEncoding peekFileEncoding(const QString& path) {
    QFile file(path);
    // An unreadable file falls back to Cp932, the same as an unmarked one.
    if (!file.open(QIODevice::ReadOnly))
        return TextEncoding::Cp932;
    // Three bytes are enough to tell either mark.
    return encodingOfMark(file.read(3));
}

Result<QStringList> readTableLines(const QString& path) {
    TableText table = readTableFile(path);
    // Damage is dropped here; only a failure stops the read.
    if (table.failure)
        return *table.failure;
    return std::move(table.lines);
}

Status saveBytes(const QString& path, const QByteArray& bytes) {
    const bool existed = QFileInfo::exists(path);
    // originalKept records that a file already stood at path; QSaveFile changes the target only on
    // commit.
    auto failed = [&](Cause cause, const QString& detail) {
        Failure failure = fail(cause, path, detail);
        failure.originalKept = existed;
        return failure;
    };
    QSaveFile file(path);
    // Unbuffered: a write that stops short (disk full) shows in its count, where the
    // buffered flush would take it for a whole one and commit a cut table.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // Tells a folder that exists but is not writable apart from other open errors.
        const QFileInfo folder(QFileInfo(path).absolutePath());
        if (folder.isDir() && !folder.isWritable())
            return failed(Cause::FolderRefusesNewFiles, file.errorString());
        return failed(Cause::WriteFailed, file.errorString());
    }
    if (file.write(bytes) != bytes.size()) {
        const QString detail = file.errorString();
        // The temporary file is discarded and nothing is committed, so the target keeps its old
        // content.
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
    // "a\nb\n" gives "a\r\nb\r\n" and "a\nb" gives "a\r\nb"; an empty text reports a break but has
    // no lines, and the isEmpty check keeps it empty.
    if (endsWithBreak && !lines.isEmpty())
        out += QStringLiteral("\r\n");
    return out;
}

namespace {

// Why the file at path may not be replaced when no copy of it is made: it cannot be read,
// or it holds bytes that reading replaces, whose original would be gone for good.
std::optional<Failure> unsafeToReplaceWithoutCopy(const QString& path) {
    const DecodedFile current = readDecodedFile(path);
    // A read error is passed on as it is; an unmarked UTF-16 file or replaced bytes would be lost
    // by rewriting, so they give UnsafeOverwrite. A missing file passes.
    if (current.failure && current.failure->cause == Cause::ReadFailed)
        return current.failure;
    if (current.failure || current.damage)
        return fail(Cause::UnsafeOverwrite, path);
    return std::nullopt;
}

Failure safetyCopyFailed(const QString& path, const QString& bkupSystemFolder) {
    Failure failure =
        fail(Cause::SafetyCopyFailed, path, QDir::toNativeSeparators(bkupSystemFolder));
    failure.originalKept = QFileInfo::exists(path);
    return failure;
}

// Copies a damaged original under its own name, once: the first one stays.
Status keepFirstDamagedOriginal(const QString& path, const QString& bkupSystemFolder) {
    const QString kept =
        joinPath(bkupSystemFolder, damagedOriginalName(QFileInfo(path).fileName()));
    // Nothing to copy, or a copy already kept: success without copying, so later saves never
    // replace the first damaged original.
    if (!QFileInfo::exists(path) || QFileInfo::exists(kept))
        return {};
    return copyFileReplacing(path, kept);
}

Status saveText(const QString& path, const QString& text, const SaveOptions& options) {
    return replaceTableFile(path, encodeFileText(text, options.encoding), options);
}

bool isMarked(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8Bom || encoding == TextEncoding::Utf16LeBom ||
           encoding == TextEncoding::Utf16BeBom;
}

// Encodes single lines in the encoding a file is written in.
class LineEncoder {
public:
    explicit LineEncoder(TextEncoding encoding) : encoding_(encoding) {}
    std::optional<QByteArray> encode(const QString& text) {
        switch (encoding_) {
        case TextEncoding::Cp932:
        case TextEncoding::Utf8NoBom:
            // Unmarked files are written as code page 932, so Utf8NoBom shares the Cp932 encoder;
            // its empty result makes encodeTableLines fall back to Unicode.
            return cp932_.encode(text);
        case TextEncoding::Utf8Bom:
            return text.toUtf8();
        case TextEncoding::Utf16LeBom:
        case TextEncoding::Utf16BeBom: {
            QStringEncoder encoder(encoding_ == TextEncoding::Utf16LeBom
                                       ? QStringConverter::Utf16LE
                                       : QStringConverter::Utf16BE);
            return QByteArray(encoder.encode(text));
        }
        }
        return std::nullopt;
    }
    QByteArray lineBreak() const {
        if (encoding_ == TextEncoding::Utf16LeBom)
            return QByteArray("\r\0\n\0", 4);
        if (encoding_ == TextEncoding::Utf16BeBom)
            return QByteArray("\0\r\0\n", 4);
        return QByteArrayLiteral("\r\n");
    }

private:
    TextEncoding encoding_;
    Cp932LineEncoder cp932_;
};

} // namespace

QString damagedOriginalName(const QString& fileName) {
    return fileName + QStringLiteral(".damaged");
}

QByteArray encodeTableLines(qsizetype count, const std::function<LineToWrite(qsizetype)>& lineAt,
                            TextEncoding preferred, TextEncoding* used) {
    // A file without a mark goes back as code page 932, the system's own format.
    const TextEncoding target = isMarked(preferred) ? preferred : TextEncoding::Cp932;
    LineEncoder encoder(target);
    const QByteArray lineBreak = encoder.lineBreak();
    QByteArray bytes;
    // The byte-order mark of the target encoding goes first; Cp932 has none.
    if (target == TextEncoding::Utf8Bom)
        bytes = QByteArray("\xEF\xBB\xBF", 3);
    else if (target == TextEncoding::Utf16LeBom)
        bytes = QByteArray("\xFF\xFE", 2);
    else if (target == TextEncoding::Utf16BeBom)
        bytes = QByteArray("\xFE\xFF", 2);
    for (qsizetype i = 0; i < count; ++i) {
        const LineToWrite line = lineAt(i);
        // Source bytes are reused only when they came from a file in the target encoding and still
        // read as this text. A line read from an unmarked UTF-8 file that is saved as Cp932 is
        // therefore encoded afresh.
        if (line.source.encoding() == target && line.source.holds(line.text)) {
            line.source.appendTo(bytes);
        } else if (std::optional<QByteArray> encoded = encoder.encode(line.text)) {
            bytes += *encoded;
        } else {
            // The code page cannot carry this line: the whole table goes out in Unicode.
            QStringList lines;
            lines.reserve(count);
            for (qsizetype j = 0; j < count; ++j)
                lines.append(lineAt(j).text);
            return encodeFileText(joinLinesCrLf(lines), TextEncoding::Utf8Bom, used);
        }
        // Every line, the last included, gets a line break.
        bytes += lineBreak;
    }
    // used is set to target only when every line was written in it; the fallback sets it through
    // encodeFileText.
    if (used)
        *used = target;
    return bytes;
}

Status replaceTableFile(const QString& path, const QByteArray& bytes, const SaveOptions& options) {
    // Without a backup folder, a file that cannot be read back intact is refused; with one, a
    // failed copy stops the save before anything is written.
    if (options.bkupSystemFolder.isEmpty()) {
        if (std::optional<Failure> unsafe = unsafeToReplaceWithoutCopy(path))
            return *std::move(unsafe);
    } else {
        if (const Status copied = copyToSystemBackup(path, options.bkupSystemFolder); !copied)
            return safetyCopyFailed(path, options.bkupSystemFolder);
        // Only when the original was read with damage is it also kept under the .damaged name.
        if (options.originalDamaged &&
            !keepFirstDamagedOriginal(path, options.bkupSystemFolder).ok())
            return safetyCopyFailed(path, options.bkupSystemFolder);
    }
    return saveBytes(path, bytes);
}

Status saveTableLines(const QString& path, const QStringList& lines, const LineSources& sources,
                      const SaveOptions& options) {
    const QByteArray bytes = encodeTableLines(
        lines.size(),
        [&](qsizetype i) {
            // Lines with the same text all get the source of the last line read with that text.
            return LineToWrite{lines[i], sources.find(lines[i])};
        },
        options.encoding);
    return replaceTableFile(path, bytes, options);
}

Status saveTableLines(const QString& path, const QStringList& lines, const SaveOptions& options) {
    // This overload has no sources, so the joined text is encoded whole by encodeFileText.
    return saveText(path, joinLinesCrLf(lines), options);
}

Status saveTableText(const QString& path, const QString& text, const SaveOptions& options) {
    return saveText(path, normalizeToCrLf(text), options);
}

} // namespace kivora
