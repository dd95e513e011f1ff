#include "store/queries/OutputRequest.h"

#include <QDir>
#include <QFileInfo>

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

QString pathForKind(const QString& chosenPath, const QString& kind) {
    const QString extension = outputExtension(kind);
    if (chosenPath.isEmpty() || extension.isEmpty())
        return chosenPath;
    if (chosenPath.endsWith(extension, Qt::CaseInsensitive))
        return chosenPath;
    // ".xls" and ".doc" are the old binary formats: the file gets the extension of what
    // is actually written.
    const QString oldExtension = extension.chopped(1);
    if (kind != u"csv" && chosenPath.endsWith(oldExtension, Qt::CaseInsensitive))
        return chosenPath.chopped(oldExtension.size()) + extension;
    return chosenPath + extension;
}

namespace {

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

QString fileNameSafe(const QString& text, int maxLength) {
    QString safe;
    safe.reserve(text.size());
    int characters = 0;
    for (const char32_t c : QStringView(text).toUcs4()) {
        if (characters == maxLength)
            break;
        if (refusedInFileName(c))
            safe += u'_';
        else
            safe += QString::fromUcs4(&c, 1);
        ++characters;
    }
    // Leading dots would hide the file; trailing dots and blanks are dropped by Windows.
    while (!safe.isEmpty() && (safe.front() == u'.' || safe.front().isSpace()))
        safe.remove(0, 1);
    while (!safe.isEmpty() && (safe.back() == u'.' || safe.back().isSpace()))
        safe.chop(1);
    return safe;
}

QString defaultOutputPath(const QString& documentsFolder, const QString& baseName,
                          const QString& kind, const QDateTime& now) {
    QString folder = documentsFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + fileNameSafe(baseName) + now.toString(QStringLiteral("yyyyMMddHHmmss")) +
           outputExtension(kind);
}

Status ensureFolder(const QString& folder) {
    if (folder.isEmpty())
        return fail(Cause::NotFound, folder);
    if (QFileInfo(folder).isDir())
        return {};
    if (!QDir().mkpath(folder))
        return fail(Cause::FolderNotCreatable, folder);
    return {};
}

} // namespace kivora
