#include "QueryOutputs.h"

#include "OutputUnit.h"
#include "store/app/AppContext.h"
#include "store/base/Dialogs.h"
#include "store/base/Launcher.h"

#include <QDir>
#include <QFileInfo>

namespace kivora {

bool askForOutput(AppContext& context, QWidget* parent, const OutputAsk& ask,
                  QVector<MailingLabel> labels) {
    OutputRequest& request = context.state.OutputRequest;
    request.Title = ask.title;
    request.BaseName = ask.baseName;
    request.Kind = ask.kind;
    request.BuildLabels = ask.buildLabels;
    request.Accepted = 0;
    {
        TOutPutForm dialog(context, request, std::move(labels), parent);
        dialog.exec();
    }
    return request.Accepted == 1;
}

void reportWritten(AppContext& context, const Status& written, const QString& path,
                   const QString& successText, bool openAfterwards) {
    if (!written) {
        context.report(written.failure());
        return;
    }
    context.services.dialogs.message(successText + QDir::toNativeSeparators(path));
    if (openAfterwards && QFileInfo::exists(path))
        context.services.launcher.openDocument(path);
}

} // namespace kivora
