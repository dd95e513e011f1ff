#pragma once

#include "store/base/Refusal.h"
#include "store/base/Result.h"
#include "store/files/Encoding.h"
#include "store/files/TableFile.h"
#include "store/records/Records.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <concepts>
#include <optional>

namespace kivora {

// The records of the two master tables: the work master Sekou.Tbl (SekoRow, with the
// service cycle) and the parts master Zairyo.Tbl (ZairyoRow, without it).
template <typename Record>
concept MasterRecord = std::same_as<Record, SekoRow> || std::same_as<Record, ZairyoRow>;

template <typename Record>
concept HasCycle = requires(Record record) {
    record.Cycle;
};

// The fields typed into the entry edits of a master record, in the order of the edits.
template <MasterRecord Record> constexpr auto entryFields() {
    if constexpr (HasCycle<Record>)
        return std::array<QString Record::*, 8>{&Record::SNo,      &Record::SName,  &Record::Mekar,
                                                &Record::MekarNo,  &Record::Cycle,  &Record::Teika,
                                                &Record::Hanbaika, &Record::Comment};
    else
        return std::array<QString Record::*, 7>{&Record::SNo,     &Record::SName, &Record::Mekar,
                                                &Record::MekarNo, &Record::Teika, &Record::Hanbaika,
                                                &Record::Comment};
}

QString cancelMark();                       // "取消"
QString formatCancelDate(QDate date);       // "yyyy/mm/dd"
QDate parseCancelDate(const QString& text); // invalid when the text is not such a date

// Whether the record carries the cancel mark; a hand-edited mark of other text does not
// count, so the maintenance window shows such a record as not cancelled.
template <MasterRecord Record> bool isMarkedCancelled(const Record& record) {
    return record.Torikesi == cancelMark();
}

// The quick choices of the service cycle: label and stored number of days.
struct CycleChoice {
    const char16_t* label;
    const char16_t* days;
};
// なし 0, 半年 180, 1年 365, 3年 1095, 5年 1825, 7年 2555, 10年 3650.
const QVector<CycleChoice>& cycleChoices();

// The records of the lines, in order (missing fields empty, extra ones dropped).
template <MasterRecord Record> QVector<Record> masterRecordsFromLines(const QStringList& lines);
// A missing file is an empty table; one that exists but cannot be read fails
// (ReadFailed, UnknownEncoding) and must not be written over.
template <MasterRecord Record> Result<TableRead<Record>> readMasterTable(const QString& path);

// The record as it is loaded for a change: the cancel date and reason only when it
// carries the cancel mark.
template <MasterRecord Record> Record entryFromRecord(const Record& record);
// The record an entry describes: the three cancel fields empty unless it carries the mark.
template <MasterRecord Record> Record recordFromEntry(Record entry);
// The entry as it is stored: typed texts without , ' " \ (line breaks made spaces) and an
// empty cycle made "0".
template <MasterRecord Record> Record cleanedEntry(Record entry);
// The texts a user typed into the entry: the entry fields, then the cancel reason.
template <MasterRecord Record> QStringList typedTexts(const Record& entry);
// True when saving the entry would change the record it was loaded from.
template <MasterRecord Record>
bool entryDiffersFromRecord(const Record& entry, const Record& record);

// Position of the first record whose number equals `number` exactly (case and width
// significant); -1 when there is none.
template <MasterRecord Record>
int findMasterNumber(const QVector<Record>& records, const QString& number);

// Sorts by number (the grid sort, equal keys keep their order) and returns the new
// position of the record that stood at `tracked` (-1 when tracked is -1).
template <MasterRecord Record> int sortMasterRecords(QVector<Record>& records, int tracked = -1);

// Outcome of adding or changing one record.
template <MasterRecord Record> struct MasterEdit {
    QVector<Record> records; // the whole table after the edit, sorted by number
    int position = -1;       // where the edited record stands in records
    std::optional<Refusal> refusal; // why the edit is refused; records are then empty
    bool refused() const { return refusal.has_value(); }
};

// Adds the cleaned entry (changingRow < 0) or replaces record changingRow with it, then
// sorts. `word` is the user's word for the table ("作業", "部品") used in refusals.
template <MasterRecord Record>
MasterEdit<Record> applyMasterEntry(const QVector<Record>& records, const Record& cleaned,
                                    int changingRow, const QString& word);

// The table lines: every field of each record joined by ",".
template <MasterRecord Record> QStringList masterLines(const QVector<Record>& records);

// Rewrites the whole table through the one save path: the current file is first copied into
// bkupSystemFolder, then replaced atomically. Records nobody changed go back as the bytes
// they were read from; `originalDamaged` as in SaveOptions.
template <MasterRecord Record>
Status saveMasterTable(const QString& path, const QVector<Record>& records,
                       const QString& bkupSystemFolder, TextEncoding encoding = TextEncoding::Cp932,
                       bool originalDamaged = false);

// Whether a picker leaves the record out while cancelled ones are hidden: a work by its
// cancel date, a part by its cancel mark.
bool hiddenAsCancelled(const SekoRow& work);
bool hiddenAsCancelled(const ZairyoRow& part);

// Index from a number to the first record that carries it.
template <MasterRecord Record>
QHash<QString, qsizetype> indexByNumber(const QVector<Record>& records) {
    QHash<QString, qsizetype> index;
    index.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        if (!index.contains(records[i].SNo))
            index.insert(records[i].SNo, i);
    return index;
}

// The records a picker lists, in stored order, leaving out cancelled ones when asked.
template <MasterRecord Record>
QVector<Record> pickerRecords(const QVector<Record>& records, bool excludeCancelled);

} // namespace kivora
