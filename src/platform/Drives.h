#pragma once

#include <QString>

namespace kivora {

// Whether path (or the nearest existing folder above it) lies on an optical disc.
bool isOnOpticalDrive(const QString& path);

// Starts program without a shell and without arguments in workingFolder and waits for it,
// checking every 200 ms while the window keeps processing events. Returns the exit code,
// -1 when the program could not be started or crashed.
int runProgramAndWait(const QString& program, const QString& workingFolder);

} // namespace kivora
