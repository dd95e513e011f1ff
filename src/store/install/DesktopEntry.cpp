#include "store/install/DesktopEntry.h"

#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace kivora {

QString escapedDesktopString(const QString& value) {
    QString out;
    out.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value[i];
        if (ch == u'\\')
            out += QStringLiteral("\\\\");
        else if (ch == u'\n')
            out += QStringLiteral("\\n");
        else if (ch == u'\t')
            out += QStringLiteral("\\t");
        else if (ch == u'\r')
            out += QStringLiteral("\\r");
        else if (ch == u' ' && i == 0)
            out += QStringLiteral("\\s");
        else
            out += ch;
    }
    return out;
}

QString quotedExecValue(const QString& program) {
    QString quoted = QStringLiteral("\"");
    for (const QChar ch : program) {
        if (ch == u'"' || ch == u'`' || ch == u'$' || ch == u'\\')
            quoted += u'\\';
        if (ch == u'%')
            quoted += u'%';
        quoted += ch;
    }
    quoted += u'"';
    // The string escapes are undone before the quoting, so every backslash of the quoted
    // form is written twice.
    return escapedDesktopString(quoted);
}

QString execValue(const QString& program) {
    // GLib checks that the program exists before it expands "%%", so a path holding "%"
    // is handed to env, which it does find; the path itself still reaches env as written.
    if (program.contains(u'%'))
        return QStringLiteral("env ") + quotedExecValue(program);
    return quotedExecValue(program);
}

QString desktopEntryText(const LauncherSpec& spec) {
    const QString folder = QFileInfo(spec.program).absolutePath();
    const QStringList lines{
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Version=1.0"),
        QStringLiteral("Name=") + escapedDesktopString(spec.name),
        QStringLiteral("Comment=") + escapedDesktopString(spec.comment),
        QStringLiteral("Exec=") + execValue(spec.program),
        QStringLiteral("Path=") + escapedDesktopString(folder),
        QStringLiteral("Icon=") + escapedDesktopString(spec.icon),
        QStringLiteral("Terminal=false"),
        QStringLiteral("Categories=Office;"),
    };
    return lines.join(u'\n') + u'\n';
}

QString desktopFileName(const QString& name) {
    return name + QStringLiteral(".desktop");
}

Status writeDesktopEntry(const QString& folder, const LauncherSpec& spec) {
    if (!QDir().mkpath(folder))
        return fail(Cause::FolderNotCreatable, folder);
    const QString path = joinPath(folder, desktopFileName(spec.name));
    if (Status saved = saveBytes(path, desktopEntryText(spec).toUtf8()); !saved)
        return saved;
    const auto mode = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::WriteOwner |
                      QFileDevice::WriteUser | QFileDevice::ExeOwner | QFileDevice::ExeUser |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::ExeOther;
    if (!QFile::setPermissions(path, mode))
        return fail(Cause::WriteFailed, path);
    return {};
}

} // namespace kivora
