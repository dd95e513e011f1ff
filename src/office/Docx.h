#pragma once

#include "store/base/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

class QIODevice;

namespace kivora::office {

// Page set-up in points; lines and characters per page give the document grid.
struct PageSetup {
    double top = 72, bottom = 72, left = 72, right = 72;
    int charsPerLine = 0; // 0: no character grid
    int linesPerPage = 0; // 0: no line grid
};

enum class LineStyle { None, Single, Dotted };

struct TableCell {
    QStringList paragraphs;
    bool shaded = false; // ten-percent grey, as cell and as character shading
};

// One table over the body of the document.
struct Table {
    QVector<double> columnWidths; // points
    QVector<QVector<TableCell>> rows;
    LineStyle outside = LineStyle::None;
    LineStyle inside = LineStyle::None;
    QString fontName;
    double fontSize = 10.5; // points
};

// A document of one section: optional header and footer, one table and the closing
// paragraph Word keeps after a table.
struct WordDocument {
    PageSetup page;
    // Header: its paragraphs, the alignment of the first, a rule under the first.
    QStringList headerParagraphs;
    bool headerRightAligned = false;
    bool headerRule = false;
    QString headerFontName;
    double headerFontSize = 10.5;
    // Footer: a centred page number.
    bool footerPageNumber = false;
    Table table;
};

// ---- The package every document writer puts its parts into ----------------------------

// One part: its name inside the package, with its bytes or the file that holds them.
struct PackagePart {
    QString name;
    QByteArray bytes;
    QString filePath;
};
// The content types of a document with its settings and styles, and header and footer when
// it has them.
QByteArray packageContentTypes(bool header, bool footer);
// Relationships, each an id with its "type target" text.
QByteArray packageRelationships(const QVector<std::pair<QString, QString>>& targets);
// Zips the parts into a package file at path.
Status zipPackage(const QVector<PackagePart>& parts, const QString& path);

// Writes the document as a WordprocessingML package into the device.
Status writeWordDocument(const WordDocument& document, QIODevice& device);

} // namespace kivora::office
