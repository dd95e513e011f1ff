#pragma once

#include <QString>
#include <QStringList>

namespace kivora::bench {

// The least work any program must do before it can use a table file: read its bytes,
// decode them as code page 932 with one call of the converter the program uses, and cut
// the text into lines. Every read baseline is this function, never the program's reader.
QStringList minimalReadLines(const QString& path);

// minimalReadLines of each file; returns the number of lines read.
qsizetype minimalReadFiles(const QStringList& paths);

} // namespace kivora::bench
