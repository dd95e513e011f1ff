#pragma once

#include <QString>

namespace kivora::bench {

// Peak memory (VmHWM) is measured in fresh child processes: this program run again with
// --kivora_peak_child=MODE:APPFOLDER. The modes:
//   program  the real main window on the folder, then the real customer list opened from
//            its button, shown and painted (offscreen), before the peak is read
//   read     a QApplication and the minimal read of the files the start-up reads
//   idle     a QApplication alone
int runPeakChild(const QString& modeAndFolder, int& argc, char** argv);

// The peak in kB of a child doing `mode` on the program folder, -1 when it failed (the
// reason is on stderr).
long measurePeakKb(const QString& mode, const QString& appFolder);

} // namespace kivora::bench
