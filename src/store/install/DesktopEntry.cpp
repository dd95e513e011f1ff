/*
 * Produces freedesktop launcher files: string values get the format's escapes, the program path is
 * quoted for Exec, and the entry text is written through a temporary file that is renamed into
 * place. writeDesktopEntry ties these together: it creates the folder, then writes the UTF-8 text
 * with mode 0755.
 */
#include "store/install/DesktopEntry.h"

#include "store/files/Zsubrtn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace kivora {

// Only a space at index 0 becomes \s; later spaces are kept. Example: " a\b" becomes "\sa\\b".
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

// Example: the path a\b$c is quoted as "a\\b\$c", and escapedDesktopString then doubles each
// backslash, giving "a\\\\b\\$c" in the file.
QString quotedExecValue(const QString& program) {
    QString quoted = QStringLiteral("\"");
    for (const QChar ch : program) {
        if (ch == u'"' || ch == u'`' || ch == u'$' || ch == u'\\')
            quoted += u'\\';
        // % introduces field codes in Exec, so a literal one is written as %%.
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
    // Every line, the last included, ends with LF.
    return lines.join(u'\n') + u'\n';
}

QString desktopFileName(const QString& name) {
    return name + QStringLiteral(".desktop");
}

Status writeFileReplacing(const QString& path, const QByteArray& bytes,
                          QFileDevice::Permissions mode) {
    const QFileInfo info(path);
    // The temporary file sits in the target's folder under a hidden name, so the rename below
    // stays within one file system.
    QTemporaryFile temporary(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                             QStringLiteral(".XXXXXX"));
    if (!temporary.open()) {
        const QFileInfo folder(info.absolutePath());
        // A folder that exists but cannot be written is reported as FolderRefusesNewFiles; any
        // other open failure is reported as WriteFailed.
        const Cause cause = folder.isDir() && !folder.isWritable() ? Cause::FolderRefusesNewFiles
                                                                   : Cause::WriteFailed;
        return fail(cause, path, temporary.errorString());
    }
    // The mode is set on the temporary, so the file has it as soon as it takes the name.
    if (temporary.write(bytes) != bytes.size() || !temporary.flush() ||
        !temporary.setPermissions(mode))
        return fail(Cause::WriteFailed, path, temporary.errorString());
    temporary.close();
    // rename(2) replaces whatever has the name, a link included, in one step.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporary.fileName()).toStdString(),
                            QFile::encodeName(path).toStdString(), error);
    if (error)
        return fail(Cause::WriteFailed, path, QString::fromLocal8Bit(error.message()));
    // Earlier returns leave auto-remove on, so the temporary is deleted with the object; once the
    // rename has succeeded, it is kept.
    temporary.setAutoRemove(false);
    return {};
}

Status writeDesktopEntry(const QString& folder, const LauncherSpec& spec) {
    if (!QDir().mkpath(folder))
        return fail(Cause::FolderNotCreatable, folder);
    // The mode is rwxr-xr-x (0755).
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::ExeOther;
    return writeFileReplacing(joinPath(folder, desktopFileName(spec.name)),
                              desktopEntryText(spec).toUtf8(), mode);
}

} // namespace kivora
