#pragma once

// Independent readers of what the office layer writes: openpyxl for workbooks,
// python-docx for documents, iconv for code page 932, LibreOffice for "does a real office
// program open it". Each answers in JSON or plain text for the test to check.

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace kivora::testing {

struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
ProcessResult runProgram(const QString& program, const QStringList& arguments,
                         const QByteArray& input = {}, int timeoutMs = 120000);

// The Debian interpreter, which has python3-openpyxl and python3-docx.
QString python();

// Sheet names, D2, the block of rows from 4 with every value and its type, header fills,
// the borders of the cells, the auto-filter range, frozen panes, selection and widths.
QJsonObject readWorkbook(const QString& path);
// Margins, the table's cells, widths, fonts, borders and shading, header and footer.
QJsonObject readDocument(const QString& path);
// The file converted from code page 932 by iconv; empty with ok false when iconv refuses.
QString iconvFromCp932(const QString& path, bool* ok);
// The text of each file as LibreOffice renders it to PDF (one conversion run), without
// white space.
QStringList pdfTexts(const QStringList& paths, const QString& workFolder);

} // namespace kivora::testing
