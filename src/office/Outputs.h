#pragma once

#include "store/base/Result.h"
#include "store/documents/Labels.h"
#include "store/documents/LedgerDocument.h"
#include "store/queries/OutputRequest.h"

#include <QString>
#include <QStringList>
#include <QVector>

class QIODevice;

namespace kivora {

// Every output is written to a temporary file beside the target and renamed into place,
// so a failed or interrupted write never leaves half a file under the user's name. The
// device forms write the whole file into an open device (a test hands one that fails).

// Rows are the cells of a result grid in its column order: index 0 is grid column 1.

// A workbook holds the list on one sheet under its title and header rows: a longer list
// is refused (nothing is written) with this many rows the most.
constexpr qsizetype kMaxWorkbookRows = 1048576 - 4;
// The most characters a sheet cell holds; a longer text is cut and ends with kCutCellMark.
constexpr qsizetype kMaxCellCharacters = 32767;
inline const QString kCutCellMark = QStringLiteral("…（以下省略）");

// What a workbook writer had to change to fit the sheet.
struct WorkbookNotes {
    qsizetype cutCells = 0; // texts cut to kMaxCellCharacters
};
// The note for the user about what was changed; empty when nothing was.
QString workbookNotesText(const WorkbookNotes& notes);
// The message for a list that does not fit a sheet; empty when it fits.
QString workbookRowsRefusal(qsizetype rows);

// Follow-up list (26 data columns; extra trailing columns are ignored).
Status writeFollowUpWorkbook(const QVector<QStringList>& rows, const OutputRequest& request,
                             const QString& sekoWord, const QString& zairyoWord,
                             WorkbookNotes* notes = nullptr);
Status writeFollowUpCsv(const QVector<QStringList>& rows, const QString& path);

// Schedule query list (grid columns 1-9: code, date, content, name, address, staff,
// postal code, TEL1, TEL2).
Status writeScheduleWorkbook(const QVector<QStringList>& rows, const OutputRequest& request,
                             WorkbookNotes* notes = nullptr);
Status writeScheduleCsv(const QVector<QStringList>& rows, const QString& path);

// Mailing labels, three across; request.Path and request.PrintBorders are used.
Status writeLabelDocument(const QVector<MailingLabel>& labels, const OutputRequest& request);

// A customer's ledger.
Status writeLedgerDocument(const LedgerDocument& document, const QString& path);

// ---- The same outputs into an open device -------------------------------------------

// The CSV texts: fields joined by "," and every line ended by CR LF; code page 932, or
// UTF-8 with a byte-order mark when a text holds a character code page 932 lacks.
QByteArray followUpCsvBytes(const QVector<QStringList>& rows);
QByteArray scheduleCsvBytes(const QVector<QStringList>& rows);

Status writeFollowUpWorkbook(const QVector<QStringList>& rows, const OutputRequest& request,
                             const QString& sekoWord, const QString& zairyoWord, QIODevice& device,
                             WorkbookNotes* notes = nullptr);
Status writeScheduleWorkbook(const QVector<QStringList>& rows, const OutputRequest& request,
                             QIODevice& device, WorkbookNotes* notes = nullptr);
Status writeLabelDocument(const QVector<MailingLabel>& labels, bool printBorders,
                          QIODevice& device);
Status writeLedgerDocument(const LedgerDocument& document, QIODevice& device);

} // namespace kivora
