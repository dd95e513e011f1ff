/*
 * Setup's helpers: the install folder's name, the optical-disc test, the program names, the mode
 * given to copied files, the lists of copy steps and their copying, and the closing message that
 * lists failed copies. copyStep finds each source without regard to case and copies it with the
 * mode installedMode computes.
 */
#include "store/install/Install.h"

#include "store/files/Zsubrtn.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kivora {

QString withKivorasysFolder(const QString& folder) {
    static const QString suffix = QStringLiteral("/Kivorasys");
    QString path = folder;
    // Trailing slashes are removed, but a lone "/" stays, and the check below turns it into
    // "/Kivorasys".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // Because of the length test, "/Kivorasys" by itself does not count as installed and becomes
    // "/Kivorasys/Kivorasys".
    if (path.size() > suffix.size() && path.endsWith(suffix))
        return path;
    if (path == u"/")
        return suffix;
    return path + suffix;
}

bool isOpticalFileSystem(const QString& fileSystemType, bool readOnly) {
    const QString type = fileSystemType.toLower();
    return readOnly && (type == u"iso9660" || type == u"udf");
}

bool isProgramFileName(const QString& fileName) {
    static const QStringList programs{QStringLiteral("Kivora"), QStringLiteral("setup"),
                                      QStringLiteral("Lnkgen"), QStringLiteral("Koushin"),
                                      QStringLiteral("Mirumo")};
    return programs.contains(fileName, Qt::CaseInsensitive);
}

QFileDevice::Permissions installedMode(const QString& sourcePath, bool program) {
    // The owner, group and other bits; the "user" flags describe whoever runs this.
    const QFileDevice::Permissions modeBits =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Only the nine mode bits of the source are kept, and owner read and write are always added.
    // Example: a data file with r--r--r-- gets rw-r--r--, and a program with rw------- gets
    // rwxr-xr-x.
    QFileDevice::Permissions mode = QFileInfo(sourcePath).permissions() & modeBits;
    mode |= QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (program)
        mode |= QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                QFileDevice::ReadOther | QFileDevice::ExeOther;
    return mode;
}

QList<CopyStep> setupProgramSteps() {
    // Each program keeps the same name on the medium and when installed, and its name is prefixed
    // to a fixed progress text.
    const auto program = [](const QString& name, bool optional = false) {
        return CopyStep{name, name, name + QStringLiteral("をインストールしています。"),
                        FileKind::Program, optional};
    };
    // Only Mirumo may be missing. The manual's installed name differs from its source name in
    // letter case.
    return {
        program(QStringLiteral("Kivora")),
        program(QStringLiteral("Mirumo"), true),
        program(QStringLiteral("Lnkgen")),
        program(QStringLiteral("Koushin")),
        CopyStep{QStringLiteral("Kivora_Manual.pdf"), QStringLiteral("Kivora_manual.pdf"),
                 QStringLiteral("Kivora_Manual.pdfをインストールしています。"), FileKind::Data,
                 false},
    };
}

QList<CopyStep> postalTableSteps() {
    QList<CopyStep> steps;
    for (int n = 1; n <= 8; ++n) {
        const QString name = QStringLiteral("Zip%1.Tbl").arg(n);
        steps.append({name, name, postalTablesProgressText(), FileKind::Data, false});
    }
    return steps;
}

Status copyStep(const CopyStep& step, const QString& sourceFolder, const QString& targetFolder,
                bool* skipped) {
    // The flag is reset first, so a caller reusing it never sees a stale true.
    if (skipped)
        *skipped = false;
    const QString source = findFileIgnoringCase(sourceFolder, step.sourceName);
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        if (step.optional) {
            if (skipped)
                *skipped = true;
            return {};
        }
        return fail(Cause::NotFound, joinPath(sourceFolder, step.sourceName));
    }
    return copyFileReplacing(source, joinPath(targetFolder, step.targetName),
                             installedMode(source, step.kind == FileKind::Program));
}

QString unfinishedCopiesMessage(const QString& heading, const QList<Failure>& failures) {
    constexpr qsizetype named = 20;
    QStringList lines{heading};
    // At most the first twenty failures are named, each with its CR LF made a space so it stays on
    // one line. Example: 23 failures give 20 lines plus one count line for the other 3.
    for (const Failure& failure : failures.first(std::min(named, failures.size())))
        lines.append(QStringLiteral("・") +
                     failureMessage(failure).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    if (failures.size() > named)
        lines.append(QStringLiteral("ほか%1件").arg(failures.size() - named));
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace kivora
