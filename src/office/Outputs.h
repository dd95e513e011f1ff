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

// Follow-up list (26 data columns; extra trailing columns are ignored).
Status writeFollowUpWorkbook(const QVector<QStringList>& rows, const OutputRequest& request,
                             const QString& sekoWord, const QString& zairyoWord);
Status writeFollowUpCsv(const QVector<QStringList>& rows, const QString& path);

// Schedule query list (grid columns 1-9: code, date, content, name, address, staff,
// postal code, TEL1, TEL2).
Status writeScheduleWorkbook(const QVector<QStringList>& rows, const OutputRequest& request);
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
                             const QString& sekoWord, const QString& zairyoWord, QIODevice& device);
Status writeScheduleWorkbook(const QVector<QStringList>& rows, const OutputRequest& request,
                             QIODevice& device);
Status writeLabelDocument(const QVector<MailingLabel>& labels, bool printBorders,
                          QIODevice& device);
Status writeLedgerDocument(const LedgerDocument& document, QIODevice& device);

} // namespace kivora
