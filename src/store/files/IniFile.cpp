/*
 * Reads and edits an INI file while keeping, where it can, the exact bytes of every line it does
 * not change. reload reads the text through readTableFile. For files not in UTF-16 it also splits
 * the raw bytes into lines, kept index for index beside the text lines. replaceLine and insertLine
 * keep the two lists aligned, emptying the raw entry of a changed line. save writes the raw bytes
 * plus re-encoded changed lines when the lists match; otherwise saveTableLines writes the text
 * lines in the encoding they were read in.
 */
#include "store/files/IniFile.h"

#include "store/files/TableFile.h"

#include <QFile>

namespace kivora {

namespace {

bool isSectionHeader(const QString& trimmed) {
    return trimmed.startsWith(u'[') && trimmed.endsWith(u']');
}

QString sectionName(const QString& trimmed) {
    return trimmed.mid(1, trimmed.size() - 2).trimmed();
}

// The lines of bytes with their line ends (CR LF, CR or LF), split as the text reader
// splits: an empty last line is not a line. CR and LF never occur inside a character of
// code page 932 or UTF-8.
QList<QByteArray> splitRawLines(const QByteArray& bytes) {
    // e.g. "a\r\nb\rc\nd" gives "a\r\n", "b\r", "c\n" and "d"; a trailing break adds no empty
    // line, and no line is ever empty.
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        if (end < n)
            end += bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n' ? 2 : 1;
        lines.append(bytes.mid(start, end - start));
        start = end;
    }
    return lines;
}

QByteArray byteOrderMarkOf(const QByteArray& bytes) {
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.left(3) : QByteArray();
}

bool endsWithLineBreak(const QByteArray& line) {
    return line.endsWith('\n') || line.endsWith('\r');
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {
    reload();
}

void IniFile::reload() {
    const TableText table = readTableFile(path_);
    lines_ = table.lines;
    encoding_ = table.encoding;
    failure_ = table.failure;
    rawLines_.clear();
    byteOrderMark_.clear();
    if (!table.exists || table.failure || encoding_ == TextEncoding::Utf16LeBom ||
        encoding_ == TextEncoding::Utf16BeBom)
        return;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    byteOrderMark_ = byteOrderMarkOf(bytes);
    // Lines are split after the mark, so the first raw line lines up with the first text line.
    QList<QByteArray> raw = splitRawLines(bytes.mid(byteOrderMark_.size()));
    // When the byte split does not give one line per text line, the raw lines are dropped. The
    // mark goes with them, since only encodedFile writes it, and save then rewrites the whole file
    // from the text.
    if (raw.size() == lines_.size())
        rawLines_ = std::move(raw);
    else
        byteOrderMark_.clear();
}

void IniFile::replaceLine(int index, const QString& line) {
    lines_[index] = line;
    // An empty raw entry marks the line as changed, so encodedFile encodes its text anew.
    if (!rawLines_.isEmpty())
        rawLines_[index].clear();
}

void IniFile::insertLine(int index, const QString& line) {
    lines_.insert(index, line);
    // When the file had no lines, the raw list starts here so it stays as long as the text list
    // and the new file is saved through encodedFile.
    if (!rawLines_.isEmpty() || lines_.size() == 1)
        rawLines_.insert(index, QByteArray());
}

Result<QByteArray> IniFile::encodedFile() const {
    QByteArray bytes = byteOrderMark_;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QByteArray& raw = rawLines_[i];
        if (!raw.isEmpty()) {
            bytes += raw;
            // Only the file's last line can lack a break; it gets CR LF because lines may now
            // follow it.
            if (!endsWithLineBreak(raw))
                bytes += "\r\n";
            continue;
        }
        // Changed lines stay in code page 932 when the file was read that way, and are refused as
        // Unencodable (the line as detail) when the code page cannot hold them; otherwise they go
        // out as UTF-8.
        if (encoding_ == TextEncoding::Cp932) {
            bool ok = false;
            const QByteArray line = toCp932(lines_[i], &ok);
            if (!ok)
                return fail(Cause::Unencodable, path_, lines_[i]);
            bytes += line;
        } else {
            bytes += lines_[i].toUtf8();
        }
        bytes += "\r\n";
    }
    return bytes;
}

// Only the first section with that name is searched, because the next header ends the search.
// insertAt follows the section's last line that is neither blank nor a ";" comment. e.g. lines
// "[A]", "x=1", "", "[B]" give sectionLine 0 and insertAt 2 for a missing key of A, placing it
// before the blank line.
IniFile::Position IniFile::find(const QString& section, const QString& key) const {
    Position position;
    bool inSection = false;
    for (int i = 0; i < lines_.size(); ++i) {
        const QString trimmed = lines_[i].trimmed();
        if (isSectionHeader(trimmed)) {
            if (inSection)
                break; // the section ended without the key
            if (sectionName(trimmed).compare(section, Qt::CaseInsensitive) == 0) {
                inSection = true;
                position.sectionLine = i;
                position.insertAt = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!trimmed.isEmpty() && !trimmed.startsWith(u';'))
            position.insertAt = i + 1;
        const qsizetype equals = trimmed.indexOf(u'=');
        // equals > 0 skips lines that start with "="; the first matching key wins over later
        // duplicates.
        if (equals > 0 && trimmed.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            position.keyLine = i;
            return position;
        }
    }
    return position;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& fallback) const {
    const Position position = find(section, key);
    if (position.keyLine < 0)
        return fallback;
    // Blanks around the value are not part of it, as blanks around the key are not.
    const QString& line = lines_[position.keyLine];
    // The value is everything after the first "=", e.g. "path = C:\a=b " reads as "C:\a=b".
    return line.mid(line.indexOf(u'=') + 1).trimmed();
}

int IniFile::readInteger(const QString& section, const QString& key, int fallback) const {
    bool ok = false;
    // Empty or non-decimal text such as "0x10" or "12a" fails toInt and yields the fallback.
    const int value = readString(section, key, QString()).toInt(&ok, 10);
    return ok ? value : fallback;
}

void IniFile::setString(const QString& section, const QString& key, const QString& value) {
    const Position position = find(section, key);
    // The key line is written as "key=value" without blanks, even if the replaced line had them.
    const QString keyLine = key + u'=' + value;
    if (position.keyLine >= 0) {
        replaceLine(position.keyLine, keyLine);
    } else if (position.sectionLine >= 0) {
        insertLine(position.insertAt, keyLine);
    } else {
        // A blank line separates the new section from a non-blank last line.
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
            insertLine(int(lines_.size()), QString());
        insertLine(int(lines_.size()), u'[' + section + u']');
        insertLine(int(lines_.size()), keyLine);
    }
}

Status IniFile::save() const {
    // A file that exists but could not be read is never overwritten with the few keys known here.
    if (failure_)
        return *failure_;
    // With no lines at all, saving goes through saveTableLines as well.
    if (rawLines_.size() == lines_.size() && !lines_.isEmpty()) {
        const Result<QByteArray> bytes = encodedFile();
        if (!bytes)
            return bytes.failure();
        return saveBytes(path_, *bytes);
    }
    SaveOptions options;
    options.encoding = encoding_;
    return saveTableLines(path_, lines_, options);
}

Status IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    setString(section, key, value);
    return save();
}

} // namespace kivora
