/*
 * Shared routines for the store: 1-based field search and extraction over delimited text,
 * character filtering, copying and deleting the plain files of a folder, error-log lines, loading
 * a table file as one text, and path helpers. GetField walks the text through FindFrom, one
 * delimiter at a time. The folder routines return a Status, which the capitalised wrappers turn
 * into the codes 0, -1 and -2.
 */
#include "store/files/Zsubrtn.h"

#include "store/base/Clock.h"
#include "store/base/Dialogs.h"
#include "store/files/Encoding.h"
#include "store/files/TableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

namespace kivora {

// start is 1-based and converted for indexOf, and the found index is converted back: FindFrom(1,
// "a,b", ",") finds index 1 and returns 2. A start past the last character or an empty delimiter
// gives 0.
int FindFrom(int start, QStringView text, QStringView delimiter) {
    if (start < 1 || start > text.size() || delimiter.isEmpty())
        return 0;
    const qsizetype index = text.indexOf(delimiter, start - 1);
    return index < 0 ? 0 : int(index) + 1;
}

QString GetField(QStringView text, QStringView delimiter, int first, int last) {
    if (last < first)
        last = first;
    const int n = int(text.size());
    const int d = int(delimiter.size());
    // A first field of 0 or less is never met by k, so the range starts at the text's start.
    // Otherwise n + 1 stays when the loop ends before field first, which makes end < start and the
    // result empty.
    int start = first <= 0 ? 1 : n + 1;
    int end = 0;
    int pos = 1;
    // Trace of GetField("a,b,c", ",", 2, 3): field 1 ends at 2 and pos moves to 3. Field 2 starts
    // at 3, its delimiter is at 4 and pos becomes 5. Field 3 finds no delimiter, so end is 5 and
    // the result is "b,c".
    for (int k = 1; k <= last;) {
        if (k == first)
            start = pos;
        const int p = FindFrom(pos, text, delimiter);
        if (p > 0) {
            if (k == last)
                end = p - 1;
            pos = p + d;
            ++k;
        } else {
            // With no delimiter left, the range runs to the text's end, also when last is beyond
            // the field count: fields 2..5 of "a,b" give "b".
            end = n;
            break;
        }
    }
    if (end < start)
        return {};
    return text.mid(start - 1, end - start + 1).toString();
}

QString StripCsvChars(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c != u',' && c != u'\'' && c != u'"' && c != u'\\')
            out.append(c);
    }
    return out;
}

bool IsAllDigits(QStringView text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

namespace {
QStringList plainFilesOf(const QDir& dir) {
    QStringList names = dir.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    // Names accepted by isCopyTemporaryName are left out of both copy and delete; symbolic links
    // are not listed at all.
    names.removeIf([](const QString& name) { return isCopyTemporaryName(name); });
    return names;
}
} // namespace

Status copyAllFiles(const QString& sourceFolder, const QString& destinationFolder) {
    QDir source(sourceFolder);
    QDir destination(destinationFolder);
    if (!source.exists())
        return fail(Cause::NotFound, sourceFolder);
    if (!destination.exists())
        return fail(Cause::NotFound, destinationFolder);
    for (const QString& name : plainFilesOf(source)) {
        // Each copy defers the folder sync. The destination's entries are synced once after the
        // loop, which is reached only when every copy succeeded.
        const Status copied = copyFileReplacing(source.filePath(name), destination.filePath(name),
                                                FileKind::Data, FolderSync::Later);
        if (!copied)
            return copied;
    }
    return syncFolderEntries(destination.absolutePath());
}

int CopyAllFiles(const QString& sourceFolder, const QString& destinationFolder) {
    const Status status = copyAllFiles(sourceFolder, destinationFolder);
    if (status.ok())
        return 0;
    return status.cause() == Cause::NotFound ? -1 : -2;
}

Status deleteAllFiles(const QString& folder) {
    QDir dir(folder);
    if (!dir.exists())
        return fail(Cause::NotFound, folder);
    for (const QString& name : plainFilesOf(dir)) {
        QFile file(dir.filePath(name));
        if (!file.remove())
            return fail(Cause::RemoveFailed, file.fileName(), file.errorString());
    }
    return {};
}

int DeleteAllFiles(const QString& folder) {
    const Status status = deleteAllFiles(folder);
    if (status.ok())
        return 0;
    return status.cause() == Cause::NotFound ? -1 : -2;
}

QString errorLogLine(const Clock& clock, const QString& message) {
    const QDateTime now = clock.now();
    // Date and time come from one reading of the clock, so they cannot straddle a second; "HH" is
    // the 24-hour clock.
    return now.toString(QStringLiteral("yyyy/MM/dd")) + u' ' +
           now.toString(QStringLiteral("HH:mm:ss")) + u' ' + message + QStringLiteral("\r\n");
}

Status appendToErrorLog(const QString& path, const QString& text) {
    // The whole log is read only to learn its encoding; a read failure is returned before anything
    // is written.
    const DecodedFile current = readDecodedFile(path);
    if (current.failure)
        return *current.failure;
    const TextEncoding encoding = current.decoded.encoding;
    QByteArray bytes;
    switch (encoding) {
    case TextEncoding::Utf8Bom:
    case TextEncoding::Utf8NoBom:
        bytes = text.toUtf8();
        break;
    case TextEncoding::Utf16LeBom:
    case TextEncoding::Utf16BeBom: {
        QStringEncoder encoder(encoding == TextEncoding::Utf16LeBom ? QStringConverter::Utf16LE
                                                                    : QStringConverter::Utf16BE);
        bytes = encoder.encode(text);
        break;
    }
    case TextEncoding::Cp932:
        bytes = toCp932(withCodePointsOutsideCp932(text));
        break;
    }
    QFile log(path);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail(Cause::WriteFailed, path, log.errorString());
    // What the log held stays; a line cut short by a full disk is taken off again.
    const qint64 held = log.size();
    if (log.write(bytes) != bytes.size()) {
        const QString reason = log.errorString();
        // The reason is saved before resize, which can replace the error string. Resizing back to
        // held drops any partly written line.
        log.resize(held);
        return fail(Cause::WriteFailed, path, reason);
    }
    return {};
}

void ReportError(Dialogs& dialogs, const Clock& clock, QString& errorLogText,
                 const QString& message) {
    dialogs.error(message);
    errorLogText += errorLogLine(clock, message);
}

void WaitWithMessages(Clock& clock, int milliseconds) {
    clock.pause(milliseconds);
}

Result<QString> LoadWholeText(const QString& filePath) {
    TableText table = readTableFile(filePath);
    if (table.failure)
        return *std::move(table.failure);
    // Lines are joined with CR LF, and one more is added only when the file ended with a line
    // break and has lines, so an empty file stays empty.
    QString text = table.lines.join(QStringLiteral("\r\n"));
    if (table.endsWithLineBreak && !table.lines.isEmpty())
        text += QStringLiteral("\r\n");
    return text;
}

QString findFileIgnoringCase(const QString& folder, const QString& name) {
    // The exact spelling is tried first, so the usual case needs no listing. Otherwise the first
    // listed file, hidden ones included, that matches without regard to case is taken.
    const QString exact = joinPath(folder, name);
    if (QFileInfo(exact).isFile())
        return exact;
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

QString withTrailingSlash(const QString& folder) {
    // At most one slash is added. An empty folder stays empty rather than becoming "/".
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

} // namespace kivora
