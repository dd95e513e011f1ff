#pragma once

#include "store/base/Result.h"

#include <QFileDevice>
#include <QString>

namespace kivora {

enum class FileKind { Data, Program };

// Copies source over target so that target is at every moment either the old file or the
// complete new one: the bytes go to a temporary file beside target, which is renamed into
// place. A program file gets rwxr-xr-x whatever the source's mode (a medium unpacked from
// a zip carries no executable bit); a data file gets rw-r--r--.
// NotFound when source is missing; CopyFailed (target untouched) otherwise.
Status copyFileReplacing(const QString& source, const QString& target, FileKind kind);

// The same copy, the target getting the given mode.
Status copyFileReplacing(const QString& source, const QString& target,
                         QFileDevice::Permissions mode);

} // namespace kivora
