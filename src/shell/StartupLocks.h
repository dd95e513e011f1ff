#pragma once

#include "platform/InstanceLock.h"

#include <QString>

namespace kivora {

class Dialogs;

enum class StartLockOutcome { Acquired, RunningInThisSession, RunningElsewhere };

// The two locks of a running copy: the session lock against a second start by the same
// user, start.sys in the program folder against a copy in another session.
struct InstanceLocks {
    FileLock session;
    FileLock start;
};

// Takes both locks, showing the warning or the error box when another copy runs.
StartLockOutcome acquireInstanceLocks(InstanceLocks& locks, const QString& sessionLockFile,
                                      const QString& startLockFile, Dialogs& dialogs);

// Text of the error box shown when a copy in another session holds start.sys.
QString runningElsewhereMessage();

} // namespace kivora
