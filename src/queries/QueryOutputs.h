#pragma once

#include "store/base/Result.h"
#include "store/documents/Labels.h"
#include "store/queries/OutputRequest.h"

#include <QString>
#include <QVector>
#include <optional>

class QWidget;

namespace kivora {

struct AppContext;

// What a list output asks of the output dialog.
struct OutputAsk {
    QString title, baseName, kind;
    int buildLabels = 0;
};

// Shows the output dialog for the request and returns it answered when the user accepted
// it (with labels asked for, only when the dialog also wrote them).
std::optional<OutputRequest> askForOutput(AppContext& context, QWidget* parent,
                                          const OutputAsk& ask, QVector<MailingLabel> labels = {});

// Reports a written output: the failure with its reason, or the success text followed by
// the path and the note (what had to be changed to fit the file), and then opens the file
// when asked and it is there.
void reportWritten(AppContext& context, const Status& written, const QString& path,
                   const QString& successText, bool openAfterwards, const QString& note = {});

// Whether a list of `rows` rows fits a worksheet; says why not when it does not.
bool fitsWorkbook(AppContext& context, qsizetype rows);

} // namespace kivora
