/*
 * Helpers that list windows use around an output: asking for the target through the output dialog,
 * reporting what was written, and refusing a list too long for a worksheet. askForOutput fills
 * only the title, base name, kind and label flag of a fresh request; the dialog supplies the path
 * and options.
 */
#include "QueryOutputs.h"

#include "OutputUnit.h"
#include "office/Outputs.h"
#include "store/app/AppContext.h"
#include "store/base/Dialogs.h"
#include "store/base/Launcher.h"

#include <QDir>
#include <QFileInfo>

namespace kivora {

std::optional<OutputRequest> askForOutput(AppContext& context, QWidget* parent,
                                          const OutputAsk& ask, QVector<MailingLabel> labels) {
    OutputRequest request;
    request.Title = ask.title;
    request.BaseName = ask.baseName;
    request.Kind = ask.kind;
    request.BuildLabels = ask.buildLabels;
    // The labels move into the dialog, which writes them itself on OK when buildLabels is 1.
    TOutPutForm dialog(context, std::move(request), std::move(labels), parent);
    return dialog.ask();
}

void reportWritten(AppContext& context, const Status& written, const QString& path,
                   const QString& successText, bool openAfterwards, const QString& note) {
    if (!written) {
        context.report(written.failure());
        return;
    }
    QString message = successText + QDir::toNativeSeparators(path);
    if (!note.isEmpty())
        message += QStringLiteral("\r\n\r\n") + note;
    context.services.dialogs.message(message);
    // Opening is skipped when the file is not there, even after a reported success.
    if (openAfterwards && QFileInfo::exists(path))
        context.services.launcher.openDocument(path);
}

bool fitsWorkbook(AppContext& context, qsizetype rows) {
    const QString refusal = workbookRowsRefusal(rows);
    // An empty refusal text means the rows fit.
    if (refusal.isEmpty())
        return true;
    context.services.dialogs.message(refusal);
    return false;
}

} // namespace kivora
