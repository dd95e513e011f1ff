#pragma once

#include "store/records/Records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kivora {

// One row of the ledger table: the grey label cell and the content cell. Line breaks
// inside a cell are "\r\n"; each line is one paragraph of the cell.
struct LedgerRow {
    QString label;
    QString content;
    friend bool operator==(const LedgerRow&, const LedgerRow&) = default;
};

// The content of a customer's ledger document: the page header's title and the rows of
// its one two-column table (basic data, schedules, the "対応内容" row, one row per entry).
struct LedgerDocument {
    QString headerTitle = QStringLiteral("顧客台帳");
    QVector<LedgerRow> rows;
};

// A schedule of the customer as the history editor lists it.
struct LedgerSchedule {
    QString date, content;
};

// What the ledger is made of.
struct LedgerSource {
    UserRow customer;
    QVector<LedgerSchedule> schedules; // in the order shown
    QVector<UserLogRow> entries;       // in the order shown
    QString dataFolder;                // where the entries' memo files are
    QVector<ZairyoRow> parts;          // the parts master, for part names
    QString sekoWord, zairyoWord;
};

// Builds the ledger content; reads the memo files of every entry.
LedgerDocument buildLedgerDocument(const LedgerSource& source);

// The cells, one at a time, for tests and for callers that build their own rows.
QString ledgerBasicData(const UserRow& customer);
QString ledgerSchedules(const QVector<LedgerSchedule>& schedules);
QString ledgerEntryLabel(const UserLogRow& entry);

// documentsFolder + "顧客台帳_" + the customer's name made safe for a file name + "_" +
// "yyyymmddhhnnss" + ".docx"; a long name is cut so the file name fits the file system.
QString ledgerDocumentPath(const QString& documentsFolder, const QString& customerName,
                           const QDateTime& now);

} // namespace kivora
