#pragma once

#include "Encoding.h"
#include "TableFile.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kivora {

// Shape of a master table: the work master (Sekou.Tbl, 11 fields with the service cycle)
// or the parts master (Zairyo.Tbl, 10 fields without it). Fields count from 1.
struct MasterLayout {
    int fieldCount;
    int cycleField;  // 0 when the table has no service cycle
    int cancelField; // the "取消" mark; the cancel date and the reason follow it

    int dateField() const { return cancelField + 1; }
    int reasonField() const { return cancelField + 2; }
    // Fields 1 .. entryFieldCount() are typed into the entry edits.
    int entryFieldCount() const { return cancelField - 1; }
    bool hasCycle() const { return cycleField > 0; }
};

const MasterLayout& sekoLayout();
const MasterLayout& zairyoLayout();

// One record as the maintenance grid holds it: cell k is field k, cell 0 is the grid's
// narrow fixed column and stays empty.
using MasterRow = QStringList;
using MasterRows = QVector<MasterRow>;

QString cancelMark();                       // "取消"
QString formatCancelDate(QDate date);       // "yyyy/mm/dd"
QDate parseCancelDate(const QString& text); // invalid when the text is not such a date

// The quick choices of the service cycle: label and stored number of days.
struct CycleChoice {
    const char16_t* label;
    const char16_t* days;
};
// なし 0, 半年 180, 1年 365, 3年 1095, 5年 1825, 7年 2555, 10年 3650.
const QVector<CycleChoice>& cycleChoices();

// The record being edited.
struct MasterEntry {
    QStringList fields; // field k at index k - 1, for k = 1 .. entryFieldCount()
    bool cancelled = false;
    QString cancelDate; // "yyyy/mm/dd"; a hand-edited row may hold other text
    QString cancelReason;

    QString number() const { return fields.value(0); }
    QString name() const { return fields.value(1); }
};

struct MasterTable {
    MasterRows rows; // records only, in file order
    TextEncoding encoding = TextEncoding::Cp932;
    bool exists = false;
    QString readError; // set when the file exists but could not be read
};

// Rows of the lines: fields 1 .. fieldCount of each line (missing ones empty, extra ones
// dropped).
MasterRows masterRowsFromLines(const QStringList& lines, const MasterLayout& layout);
MasterTable readMasterTable(const QString& path, const MasterLayout& layout);

// The row loaded for a change.
MasterEntry entryFromRow(const MasterRow& row, const MasterLayout& layout);
// Cells of the record the entry describes; the three cancel cells are empty unless cancelled.
MasterRow rowFromEntry(const MasterEntry& entry, const MasterLayout& layout);
// The entry as it is stored: typed texts without , ' " \ (line breaks made spaces) and an
// empty cycle made "0".
MasterEntry cleanedEntry(MasterEntry entry, const MasterLayout& layout);
// True when saving the entry would change the row it was loaded from.
bool entryDiffersFromRow(const MasterEntry& entry, const MasterRow& row,
                         const MasterLayout& layout);

// Position of the first record whose number equals `number` exactly (case and width
// significant); -1 when there is none.
int findMasterNumber(const MasterRows& rows, const QString& number);

// Sorts by number (the grid sort on column 1, equal keys keep their order) and returns
// the new position of the row that stood at `tracked` (-1 when tracked is -1).
int sortMasterRows(MasterRows& rows, int tracked = -1);

// Outcome of adding or changing one record.
struct MasterEdit {
    MasterRows rows;   // the whole table after the edit, sorted by number
    int position = -1; // where the edited record stands in rows
    QString refusal;   // message when the edit is refused; rows are then empty
    bool refused() const { return !refusal.isEmpty(); }
};

// Adds the cleaned entry (changingRow < 0) or replaces record changingRow with it, then
// sorts. `word` is the user's word for the table ("作業", "部品") used in refusals.
MasterEdit applyMasterEntry(const MasterRows& rows, const MasterEntry& cleaned, int changingRow,
                            const MasterLayout& layout, const QString& word);

// The table lines: fields 1 .. fieldCount of each row joined by ",".
QStringList masterLines(const MasterRows& rows, const MasterLayout& layout);

// Rewrites the whole table through the one save path: the current file is first copied into
// bkupSystemFolder, then replaced atomically.
Status saveMasterTable(const QString& path, const MasterRows& rows, const MasterLayout& layout,
                       const QString& bkupSystemFolder,
                       TextEncoding encoding = TextEncoding::Cp932);

// Columns a picker shows and the field that marks a record as cancelled.
struct PickerLayout {
    QVector<int> sourceFields; // grid column c (from 1) shows field sourceFields[c - 1]
    int cancelledWhenSet;      // a line whose field is not empty counts as cancelled
};

const PickerLayout& sekoPickerLayout();   // fields 1, 2, 3, 5, 10; cancelled by field 10
const PickerLayout& zairyoPickerLayout(); // fields 1, 2, 9; cancelled by field 8

// Picker grid rows in line order (cell 0 empty), leaving out cancelled lines when asked.
QVector<QStringList> pickerRows(const QStringList& lines, const PickerLayout& layout,
                                bool excludeCancelled);

} // namespace kivora
