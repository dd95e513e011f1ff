#pragma once

#include <QString>

namespace kivora::bench {

// Peak memory (VmHWM) is measured in fresh child processes: this program run again with
// --kivora_peak_child=MODE:APPFOLDER. The modes:
//   program  the real main window on the folder, then the real customer list opened from
//            its button, shown and painted (offscreen), before the peak is read; prints
//            OVERVIEW_PAINTED when the overview has painted and LIST_PAINT_MS=ms (the click
//            to the list's first paint)
//   launch   the real main window on the folder; exits once the overview has painted
//   bare     a QApplication and an empty main window, shown and painted (the least any
//            program waits for before its first window)
//   read     a QApplication and the minimal read of the files the start-up reads
//   idle     a QApplication alone
int runPeakChild(const QString& modeAndFolder, int& argc, char** argv);

// The peak in kB of a child doing `mode` on the program folder, -1 when it failed (the
// reason is on stderr).
long measurePeakKb(const QString& mode, const QString& appFolder);

// What the user waits for, each in a fresh process (cold heap, nothing loaded): the time
// from starting a child in `mode` ("launch" or "bare") to its first window painted, as
// this process sees it (ms, -1 on failure).
double launchToPaintMs(const QString& mode, const QString& appFolder);
// The time from the click on the customer list's button to the list's first paint, in a
// fresh "program" child (ms, -1 on failure).
double customerListPaintMs(const QString& appFolder);

} // namespace kivora::bench
