/*
 * Shared operations on the two master tables, works (SekoRow) and parts (ZairyoRow). They read and
 * write the table files, turn a record into its editing form and back, clean and compare edited
 * entries, and apply an add or change. applyMasterEntry checks the required fields and, when
 * adding, the number clash; sortMasterRecords then re-sorts by number with gridSortOrder and
 * reports where the edited record landed. The cancel mark and date helpers and the cycle choices
 * support the editing screens. Each template is explicitly instantiated at the end for exactly
 * those two record types.
 */
#include "store/records/Masters.h"

#include "store/files/StorableText.h"
#include "store/records/GridSort.h"

namespace kivora {

QString cancelMark() {
    return QStringLiteral("取消");
}

// parseCancelDate uses the same format, so the two round-trip. Text in any other form parses to an
// invalid QDate.
QString formatCancelDate(QDate date) {
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

QDate parseCancelDate(const QString& text) {
    return QDate::fromString(text, QStringLiteral("yyyy/MM/dd"));
}

// Label and day-count text pairs, built once on first call. Years count as 365 days, so "3年" is
// 1095.
const QVector<CycleChoice>& cycleChoices() {
    static const QVector<CycleChoice> choices{
        {u"なし", u"0"},   {u"半年", u"180"}, {u"1年", u"365"},   {u"3年", u"1095"},
        {u"5年", u"1825"}, {u"7年", u"2555"}, {u"10年", u"3650"},
    };
    return choices;
}

template <MasterRecord Record> QVector<Record> masterRecordsFromLines(const QStringList& lines) {
    QVector<Record> records;
    records.reserve(lines.size());
    for (const QString& line : lines)
        records.append(Record::fromLine(line));
    return records;
}

// Unlike readCustomerHistory, every line, blank ones included, becomes a record. On failure the
// records read so far are dropped.
template <MasterRecord Record> Result<TableRead<Record>> readMasterTable(const QString& path) {
    TableRead<Record> table;
    TableReadInfo info =
        readTableLinesWithSources(path, [&table](QStringView line, const SourceLine& source) {
            table.records.append(Record::fromLine(line));
            table.records.last().source = source;
        });
    if (info.failure)
        return *std::move(info.failure);
    table.exists = info.exists;
    table.encoding = info.encoding;
    table.damage = std::move(info.damage);
    return table;
}

namespace {

template <MasterRecord Record> void clearCancelFields(Record& record) {
    record.Torikesi.clear();
    record.TorikesiDate.clear();
    record.TorikesiRiyu.clear();
}

} // namespace

template <MasterRecord Record> Record entryFromRecord(const Record& record) {
    Record entry = record;
    // The cancel fields survive only on a record marked cancelled; recordFromEntry applies the
    // same rule on the way back.
    if (!isMarkedCancelled(entry))
        clearCancelFields(entry);
    return entry;
}

template <MasterRecord Record> Record recordFromEntry(Record entry) {
    if (!isMarkedCancelled(entry))
        clearCancelFields(entry);
    return entry;
}

template <MasterRecord Record> Record cleanedEntry(Record entry) {
    // The entry fields and the cancel reason are cleaned; Torikesi and TorikesiDate are not.
    for (QString Record::*field : entryFields<Record>())
        entry.*field = cleanFieldText(entry.*field);
    entry.TorikesiRiyu = cleanFieldText(entry.TorikesiRiyu);
    // An empty cycle is stored as "0", the value of the "なし" choice.
    if constexpr (HasCycle<Record>)
        if (entry.Cycle.isEmpty())
            entry.Cycle = QStringLiteral("0");
    return entry;
}

// The entry fields in entryFields order, then the cancel reason.
template <MasterRecord Record> QStringList typedTexts(const Record& entry) {
    QStringList texts;
    for (QString Record::*field : entryFields<Record>())
        texts.append(entry.*field);
    texts.append(entry.TorikesiRiyu);
    return texts;
}

template <MasterRecord Record>
bool entryDiffersFromRecord(const Record& entry, const Record& record) {
    for (QString Record::*field : entryFields<Record>())
        if (entry.*field != record.*field)
            return true;
    // The cancel date and reason count only while cancelled, so leftovers in an uncancelled entry
    // are not a change.
    const bool cancelled = isMarkedCancelled(entry);
    if (cancelled != isMarkedCancelled(record))
        return true;
    return cancelled &&
           (entry.TorikesiDate != record.TorikesiDate || entry.TorikesiRiyu != record.TorikesiRiyu);
}

template <MasterRecord Record>
int findMasterNumber(const QVector<Record>& records, const QString& number) {
    // Linear search for the first exact match, not the grid's case-insensitive comparison; -1 when
    // absent.
    for (int i = 0; i < records.size(); ++i)
        if (records[i].SNo == number)
            return i;
    return -1;
}

// Returns the new position of the record that was at index `tracked`, or -1 when `tracked` matches
// none (such as -1). For example, numbers ["B","a","C"] with tracked 0 give order [1,0,2] and
// return 1. The records are moved out of the input, which is then replaced.
template <MasterRecord Record> int sortMasterRecords(QVector<Record>& records, int tracked) {
    QStringList numbers;
    numbers.reserve(records.size());
    for (const Record& record : records)
        numbers.append(record.SNo);
    const QVector<int> order = gridSortOrder(numbers);
    QVector<Record> sorted;
    sorted.reserve(records.size());
    int trackedPosition = -1;
    for (int position = 0; position < order.size(); ++position) {
        if (order[position] == tracked)
            trackedPosition = position;
        sorted.append(std::move(records[order[position]]));
    }
    records = std::move(sorted);
    return trackedPosition;
}

namespace {

template <MasterRecord Record> MasterEdit<Record> refusedEdit(Refusal refusal) {
    MasterEdit<Record> edit;
    edit.refusal = std::move(refusal);
    return edit;
}

} // namespace

template <MasterRecord Record>
MasterEdit<Record> applyMasterEntry(const QVector<Record>& records, const Record& cleaned,
                                    int changingRow, const QString& word) {
    const bool adding = changingRow < 0;
    // Checked only in debug builds; a release build relies on the caller passing a valid row.
    Q_ASSERT(adding || changingRow < records.size());
    // Both number and name are required. A change reports MasterNameRequired even when it is the
    // number that is empty.
    if (cleaned.SNo.isEmpty() || cleaned.SName.isEmpty())
        return refusedEdit<Record>({adding ? RefusalReason::MasterNumberAndNameRequired
                                           : RefusalReason::MasterNameRequired,
                                    word});
    MasterEdit<Record> edit;
    edit.records = records;
    int edited = changingRow;
    if (adding) {
        // The number clash is checked only when adding, by exact match.
        const int existing = findMasterNumber(records, cleaned.SNo);
        if (existing >= 0)
            return refusedEdit<Record>(
                {RefusalReason::MasterNumberTaken, word, records[existing].SName});
        edit.records.append(recordFromEntry(cleaned));
        edited = int(edit.records.size()) - 1;
    } else {
        edit.records[changingRow] = recordFromEntry(cleaned);
    }
    // The caller gets the sorted table and the row where the added or changed record now sits.
    edit.position = sortMasterRecords(edit.records, edited);
    return edit;
}

template <MasterRecord Record> QStringList masterLines(const QVector<Record>& records) {
    QStringList lines;
    lines.reserve(records.size());
    for (const Record& record : records)
        lines.append(record.toLine());
    return lines;
}

template <MasterRecord Record>
Status saveMasterTable(const QString& path, const QVector<Record>& records,
                       const QString& bkupSystemFolder, TextEncoding encoding,
                       bool originalDamaged) {
    // Unlike saveCustomerHistory, the encoding is the caller's choice rather than read from the
    // existing file.
    SaveOptions options;
    options.bkupSystemFolder = bkupSystemFolder;
    options.encoding = encoding;
    options.originalDamaged = originalDamaged;
    return saveTableRecords(path, records, options);
}

// Works are hidden by a cancel date, parts by a cancel mark: each type looks at a different field.
bool hiddenAsCancelled(const SekoRow& work) {
    return !work.TorikesiDate.isEmpty();
}

bool hiddenAsCancelled(const ZairyoRow& part) {
    return !part.Torikesi.isEmpty();
}

template <MasterRecord Record>
QVector<Record> pickerRecords(const QVector<Record>& records, bool excludeCancelled) {
    // Without exclusion, the picker gets every record in table order.
    if (!excludeCancelled)
        return records;
    QVector<Record> listed;
    listed.reserve(records.size());
    for (const Record& record : records)
        if (!hiddenAsCancelled(record))
            listed.append(record);
    return listed;
}

// The functions above exist for the two master records.
#define KIVORA_MASTER_FUNCTIONS(Record)                                                            \
    template QVector<Record> masterRecordsFromLines<Record>(const QStringList&);                   \
    template Result<TableRead<Record>> readMasterTable<Record>(const QString&);                  \
    template Record entryFromRecord<Record>(const Record&);                                        \
    template Record recordFromEntry<Record>(Record);                                               \
    template Record cleanedEntry<Record>(Record);                                                  \
    template QStringList typedTexts<Record>(const Record&);                                        \
    template bool entryDiffersFromRecord<Record>(const Record&, const Record&);                    \
    template int findMasterNumber<Record>(const QVector<Record>&, const QString&);                 \
    template int sortMasterRecords<Record>(QVector<Record>&, int);                                 \
    template MasterEdit<Record> applyMasterEntry<Record>(const QVector<Record>&, const Record&,    \
                                                         int, const QString&);                     \
    template QStringList masterLines<Record>(const QVector<Record>&);                              \
    template Status saveMasterTable<Record>(const QString&, const QVector<Record>&,                \
                                            const QString&, TextEncoding, bool);                   \
    template QVector<Record> pickerRecords<Record>(const QVector<Record>&, bool);

// These explicit instantiations are what callers in other files link against; a template added
// above needs a line in the macro to be usable there.
KIVORA_MASTER_FUNCTIONS(SekoRow)
KIVORA_MASTER_FUNCTIONS(ZairyoRow)

#undef KIVORA_MASTER_FUNCTIONS

} // namespace kivora
