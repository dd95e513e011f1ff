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

// The lean read the start-up is measured against: each file's bytes read and decoded as
// code page 932 with one call, and where each line starts noted (no string per line).
// Returns the number of lines.
qsizetype leanReadFiles(const QStringList& paths);

// The least work behind a sorted list of one column: User.Tbl read, decoded, cut into
// lines, the field `field` (0-based) of each line cut out, and the lines ordered by it with
// the grid's sort. Returns the order.
QVector<int> readAndSortColumn(const QString& path, int field);

} // namespace kivora::bench
