/*
 * Loads, edits and writes the comma-separated master tables whose shape a MasterLayout gives, and
 * builds the rows of the pickers that choose from them. Every MasterRow keeps field k in cell k
 * with an empty cell 0, from masterRowsFromLines through rowFromEntry to masterLines, which drops
 * cell 0 again. An edit runs entryFromRow, then cleanedEntry, then applyMasterEntry.
 * applyMasterEntry validates the entry, adds it or replaces a row, and re-sorts a copy of the
 * rows. saveMasterTable then writes that copy whole.
 */
#include "Masters.h"

#include "GridSort.h"
#include "Records.h"
#include "Zsubrtn.h"

namespace kivora {

const MasterLayout& sekoLayout() {
    // 11 fields with the cycle in field 5 and the cancel mark in field 9, so fields 1 to 8 are
    // edited and the cancel date and reason sit in fields 10 and 11.
    static const MasterLayout layout{11, 5, 9};
    return layout;
}

const MasterLayout& zairyoLayout() {
    // 10 fields, no cycle, and the cancel mark in field 8, so fields 1 to 7 are edited and the
    // cancel date and reason sit in fields 9 and 10.
    static const MasterLayout layout{10, 0, 8};
    return layout;
}

QString cancelMark() {
    return QStringLiteral("取消");
}

QString formatCancelDate(QDate date) {
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

QDate parseCancelDate(const QString& text) {
    return QDate::fromString(text, QStringLiteral("yyyy/MM/dd"));
}

const QVector<CycleChoice>& cycleChoices() {
    // Days are kept as text because they go straight into the cycle field; なし stores the same "0"
    // that cleanedEntry gives an empty cycle.
    static const QVector<CycleChoice> choices{
        {u"なし", u"0"},   {u"半年", u"180"}, {u"1年", u"365"},   {u"3年", u"1095"},
        {u"5年", u"1825"}, {u"7年", u"2555"}, {u"10年", u"3650"},
    };
    return choices;
}

MasterRows masterRowsFromLines(const QStringList& lines, const MasterLayout& layout) {
    MasterRows rows;
    rows.reserve(lines.size());
    for (const QString& line : lines) {
        // The line is split into exactly fieldCount fields, and the empty cell put in front makes
        // cell k hold field k.
        MasterRow row = splitFields(line, layout.fieldCount);
        row.prepend(QString());
        rows.append(std::move(row));
    }
    return rows;
}

MasterTable readMasterTable(const QString& path, const MasterLayout& layout) {
    const TableText text = readTableFile(path);
    MasterTable table;
    table.exists = text.exists;
    table.readError = readFailureDetail(text.failure);
    table.encoding = text.encoding;
    table.rows = masterRowsFromLines(text.lines, layout);
    return table;
}

MasterEntry entryFromRow(const MasterRow& row, const MasterLayout& layout) {
    MasterEntry entry;
    // value() yields an empty text for any cell a short row lacks.
    for (int field = 1; field <= layout.entryFieldCount(); ++field)
        entry.fields.append(row.value(field));
    // Only the exact mark counts. Date and reason are loaded only then, so stray text in those
    // cells of an uncancelled row is not carried into the entry.
    entry.cancelled = row.value(layout.cancelField) == cancelMark();
    if (entry.cancelled) {
        entry.cancelDate = row.value(layout.dateField());
        entry.cancelReason = row.value(layout.reasonField());
    }
    return entry;
}

MasterRow rowFromEntry(const MasterEntry& entry, const MasterLayout& layout) {
    MasterRow row;
    // Cell 0, entryFieldCount fields and the three cancel cells give cancelField + 3 cells. That
    // equals fieldCount + 1 for both layouts, because the reason field is the last field.
    row.reserve(layout.fieldCount + 1);
    row.append(QString());
    for (int field = 1; field <= layout.entryFieldCount(); ++field)
        row.append(entry.fields.value(field - 1));
    if (entry.cancelled)
        row << cancelMark() << entry.cancelDate << entry.cancelReason;
    else
        row << QString() << QString() << QString();
    return row;
}

namespace {

// A record is one line, so a line break pasted into a field becomes a space.
QString storableText(const QString& typed) {
    QString text = StripCsvChars(typed);
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

MasterEntry cleanedEntry(MasterEntry entry, const MasterLayout& layout) {
    // Resizing pads missing fields with empty text and drops extra ones, which keeps the cycle
    // index below in range.
    entry.fields.resize(layout.entryFieldCount());
    for (QString& text : entry.fields)
        text = storableText(text);
    entry.cancelReason = storableText(entry.cancelReason);
    // The cycle field number is 1-based, so for the work layout field 5 is fields[4].
    if (layout.hasCycle() && entry.fields[layout.cycleField - 1].isEmpty())
        entry.fields[layout.cycleField - 1] = QStringLiteral("0");
    return entry;
}

bool entryDiffersFromRow(const MasterEntry& entry, const MasterRow& row,
                         const MasterLayout& layout) {
    for (int field = 1; field <= layout.entryFieldCount(); ++field)
        if (entry.fields.value(field - 1) != row.value(field))
            return true;
    const bool rowCancelled = row.value(layout.cancelField) == cancelMark();
    if (entry.cancelled != rowCancelled)
        return true;
    // When both sides are uncancelled, date and reason are not compared; rowFromEntry writes those
    // cells empty in that case.
    return entry.cancelled && (entry.cancelDate != row.value(layout.dateField()) ||
                               entry.cancelReason != row.value(layout.reasonField()));
}

// Linear scan where the first match wins, so a table holding a number twice reports the earlier
// row.
int findMasterNumber(const MasterRows& rows, const QString& number) {
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].value(1) == number)
            return i;
    return -1;
}

// gridSortOrder returns old indices in their new order, and the position of tracked in that list
// is its new index. For numbers "20" and "10" with tracked 0, order is 1, 0 and the result is 1.
int sortMasterRows(MasterRows& rows, int tracked) {
    QStringList numbers;
    numbers.reserve(rows.size());
    for (const MasterRow& row : rows)
        numbers.append(row.value(1));
    const QVector<int> order = gridSortOrder(numbers);
    MasterRows sorted;
    sorted.reserve(rows.size());
    int trackedPosition = -1;
    for (int position = 0; position < order.size(); ++position) {
        if (order[position] == tracked)
            trackedPosition = position;
        // Rows are moved out of the input, which is then replaced wholesale.
        sorted.append(std::move(rows[order[position]]));
    }
    rows = std::move(sorted);
    return trackedPosition;
}

namespace {

QString requiredOnAdd(const QString& word) {
    return word + QStringLiteral("番号と") + word + QStringLiteral("名は必須項目です。");
}

QString requiredOnChange(const QString& word) {
    return word + QStringLiteral("名は必須項目です。");
}

QString alreadyRegistered(const QString& word, const QString& existingName) {
    return QStringLiteral("指定の") + word + QStringLiteral("番号は既に\r\n") + existingName +
           QStringLiteral("で登録されています。");
}

MasterEdit refusedEdit(QString message) {
    MasterEdit edit;
    edit.refusal = std::move(message);
    return edit;
}

} // namespace

// Only an add checks for a duplicate number; a change overwrites its row in place. A refusal
// returns before the rows are copied, so a refused edit carries empty rows.
MasterEdit applyMasterEntry(const MasterRows& rows, const MasterEntry& cleaned, int changingRow,
                            const MasterLayout& layout, const QString& word) {
    const bool adding = changingRow < 0;
    Q_ASSERT(adding || changingRow < rows.size());
    if (cleaned.number().isEmpty() || cleaned.name().isEmpty())
        return refusedEdit(adding ? requiredOnAdd(word) : requiredOnChange(word));
    MasterEdit edit;
    edit.rows = rows;
    int edited = changingRow;
    if (adding) {
        const int existing = findMasterNumber(rows, cleaned.number());
        if (existing >= 0)
            return refusedEdit(alreadyRegistered(word, rows[existing].value(2)));
        edit.rows.append(rowFromEntry(cleaned, layout));
        // The appended row's index is handed to the sort so that position reports where the row
        // lands.
        edited = int(edit.rows.size()) - 1;
    } else {
        edit.rows[changingRow] = rowFromEntry(cleaned, layout);
    }
    edit.position = sortMasterRows(edit.rows, edited);
    return edit;
}

QStringList masterLines(const MasterRows& rows, const MasterLayout& layout) {
    QStringList lines;
    lines.reserve(rows.size());
    for (const MasterRow& row : rows) {
        QString line;
        // Fields are joined without quoting, so a comma inside a field would split it on reading;
        // cleanedEntry strips commas before an entry reaches this point.
        for (int field = 1; field <= layout.fieldCount; ++field) {
            if (field > 1)
                line += u',';
            line += row.value(field);
        }
        lines.append(std::move(line));
    }
    return lines;
}

Status saveMasterTable(const QString& path, const MasterRows& rows, const MasterLayout& layout,
                       const QString& bkupSystemFolder, TextEncoding encoding) {
    SaveOptions options;
    options.bkupSystemFolder = bkupSystemFolder;
    options.encoding = encoding;
    // Backup folder and encoding travel in SaveOptions, and the status is whatever saveTableLines
    // returns.
    return saveTableLines(path, masterLines(rows, layout), options);
}

const PickerLayout& sekoPickerLayout() {
    // Picker column 5 shows field 10, the cancel date, which is also the field that decides
    // cancellation.
    static const PickerLayout layout{{1, 2, 3, 5, 10}, 10};
    return layout;
}

const PickerLayout& zairyoPickerLayout() {
    // Field 8 is the parts table's cancel mark.
    static const PickerLayout layout{{1, 2, 9}, 8};
    return layout;
}

QVector<QStringList> pickerRows(const QStringList& lines, const PickerLayout& layout,
                                bool excludeCancelled) {
    // Splitting up to the largest field that any column or the cancel test reads keeps every index
    // below in range; for the work picker that is 10.
    int widest = layout.cancelledWhenSet;
    for (int field : layout.sourceFields)
        widest = std::max(widest, field);
    QVector<QStringList> rows;
    rows.reserve(lines.size());
    for (const QString& line : lines) {
        const QStringList fields = splitFields(line, widest);
        // Any non-empty text in that field counts as cancelled, not only the cancel mark.
        if (excludeCancelled && !fields[layout.cancelledWhenSet - 1].isEmpty())
            continue;
        QStringList row;
        row.reserve(layout.sourceFields.size() + 1);
        row.append(QString());
        for (int field : layout.sourceFields)
            row.append(fields[field - 1]);
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace kivora
