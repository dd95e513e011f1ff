/*
 * Turns the answers of the output dialog into file paths: extensions follow the output kind, texts
 * become parts of file names within the byte limit, and the default path joins folder, base name
 * and a time stamp.
 */
#include "store/queries/OutputRequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace kivora {

QString outputExtension(const QString& kind) {
    if (kind == u"xls")
        return QStringLiteral(".xlsx");
    if (kind == u"doc")
        return QStringLiteral(".docx");
    if (kind == u"csv")
        return QStringLiteral(".csv");
    return {};
}

// Empty paths and unknown kinds come back unchanged. For kind "xls", "list" becomes "list.xlsx",
// "list.XLS" becomes "list.xlsx", and "list.xlsx" stays as it is.
QString pathForKind(const QString& chosenPath, const QString& kind) {
    const QString extension = outputExtension(kind);
    if (chosenPath.isEmpty() || extension.isEmpty())
        return chosenPath;
    if (chosenPath.endsWith(extension, Qt::CaseInsensitive))
        return chosenPath;
    // ".xls" and ".doc" are the old binary formats: the file gets the extension of what
    // is actually written.
    const QString oldExtension = extension.chopped(1);
    // For "csv" the chopped extension would be ".cs", so without this test "data.cs" would become
    // "data.csv" rather than "data.cs.csv".
    if (kind != u"csv" && chosenPath.endsWith(oldExtension, Qt::CaseInsensitive))
        return chosenPath.chopped(oldExtension.size()) + extension;
    return chosenPath + extension;
}

namespace {

// Refuses control characters, DEL and the characters Windows refuses in names.
bool refusedInFileName(char32_t c) {
    if (c < 0x20 || c == 0x7f)
        return true;
    switch (c) {
    case U'/':
    case U'\\':
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|':
        return true;
    default:
        return false;
    }
}

} // namespace

qsizetype fileNameBytes(const QString& name) {
    return QFile::encodeName(name).size();
}

// Each character's bytes are counted on their own, and the text is cut before the first character
// that would pass maxBytes, so no character is split. In UTF-8 with maxBytes 7, "日本語" gives "日本":
// 3 + 3 bytes, and the third character would make 9. Dots and blanks stripped afterwards were
// counted as well, so stripping only shortens the result.
QString fileNameSafe(const QString& text, qsizetype maxBytes) {
    QString safe;
    safe.reserve(text.size());
    qsizetype bytes = 0;
    for (const char32_t c : QStringView(text).toUcs4()) {
        const QString character =
            refusedInFileName(c) ? QStringLiteral("_") : QString::fromUcs4(&c, 1);
        bytes += fileNameBytes(character);
        if (bytes > maxBytes)
            break;
        safe += character;
    }
    // Leading dots would hide the file; trailing dots and blanks are dropped by Windows.
    while (!safe.isEmpty() && (safe.front() == u'.' || safe.front().isSpace()))
        safe.remove(0, 1);
    while (!safe.isEmpty() && (safe.back() == u'.' || safe.back().isSpace()))
        safe.chop(1);
    return safe;
}

QString fittedFileName(const QString& prefix, const QString& text, const QString& suffix) {
    // When prefix and suffix alone pass the limit, the negative room becomes 0 and the text is
    // left out.
    const qsizetype room = kMaxFileNameBytes - fileNameBytes(prefix) - fileNameBytes(suffix);
    return prefix + fileNameSafe(text, std::max<qsizetype>(room, 0)) + suffix;
}

QString defaultOutputPath(const QString& documentsFolder, const QString& baseName,
                          const QString& kind, const QDateTime& now) {
    QString folder = documentsFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder +
           fittedFileName({}, baseName,
                          now.toString(QStringLiteral("yyyyMMddHHmmss")) + outputExtension(kind));
}

Status ensureFolder(const QString& folder) {
    // An empty folder is refused as not found; a folder that already exists succeeds without being
    // touched.
    if (folder.isEmpty())
        return fail(Cause::NotFound, folder);
    if (QFileInfo(folder).isDir())
        return {};
    if (!QDir().mkpath(folder))
        return fail(Cause::FolderNotCreatable, folder);
    return {};
}

} // namespace kivora
