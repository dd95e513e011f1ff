#pragma once

#include "store/base/Result.h"

#include <QString>

#include <functional>

class QIODevice;

namespace kivora::office {

// Copies a finished file into the device in pieces.
Status copyFileToDevice(const QString& sourcePath, QIODevice& device);

// Writes a file by producing it into a temporary file that the writer names, then copying
// it into the device; for libraries that write only to a named file.
Status writeViaTemporaryFile(const std::function<Status(const QString& temporaryPath)>& produce,
                             QIODevice& device);

// Writes the file at path through a temporary file beside it that is renamed into place
// only when everything was written; a failure leaves any earlier file as it was.
Status writeAtomically(const QString& path, const std::function<Status(QIODevice&)>& write);

} // namespace kivora::office
