#pragma once

#include "store/base/Result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kivora {

// One file write of a group that is applied all or nothing.
struct PlannedWrite {
    QString path;
    std::function<Status()> write;
};

// Runs the writes in order; when one fails, the files written before it get their previous
// bytes back (those that cannot are added to notRestored) and the failure is returned.
Status writeAllOrNone(const QList<PlannedWrite>& writes, QStringList& notRestored);

} // namespace kivora
