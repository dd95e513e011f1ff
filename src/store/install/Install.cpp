#include "store/install/Install.h"

#include "store/files/Zsubrtn.h"

#include <QDir>
#include <QFileInfo>

namespace kivora {

QString withKivorasysFolder(const QString& folder) {
    static const QString suffix = QStringLiteral("/Kivorasys");
    QString path = folder;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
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

QList<CopyStep> setupProgramSteps() {
    const auto program = [](const QString& name, bool optional = false) {
        return CopyStep{name, name, name + QStringLiteral("をインストールしています。"),
                        FileKind::Program, optional};
    };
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
    return copyFileReplacing(source, joinPath(targetFolder, step.targetName), step.kind);
}

QString unfinishedCopiesMessage(const QString& heading, const QList<Failure>& failures) {
    QStringList lines{heading};
    for (const Failure& failure : failures)
        lines.append(QStringLiteral("・") +
                     failureMessage(failure).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace kivora
