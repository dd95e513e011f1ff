/*
 * Converts between the comma-separated lines of the table files and their record types, and names
 * a customer's files. Reading splits a line into a fixed number of fields by position. Writing
 * joins the same fields in the same order, so a record read and written again keeps its field
 * layout.
 */
#include "store/records/Records.h"

#include "store/files/FieldViews.h"
#include "store/files/Zsubrtn.h"

namespace kivora {

QStringList splitFields(QStringView line, int count) {
    QStringList fields;
    fields.reserve(count);
    qsizetype start = 0;
    // Exactly count fields come back: "a,b" with count 4 gives "a", "b", "", ""; "a,b,c" with
    // count 2 gives "a", "b", and "c" is dropped.
    while (fields.size() < count) {
        const qsizetype comma = line.indexOf(u',', start);
        if (comma < 0) {
            // When the line ends in a comma, start equals its size and the last field is empty;
            // after the last field, start passes the size, so each further field is an empty
            // string.
            fields.append(start <= line.size() ? line.mid(start).toString() : QString());
            start = line.size() + 1;
            continue;
        }
        fields.append(line.mid(start, comma - start).toString());
        start = comma + 1;
    }
    // The last field a reader asks for runs to the next comma, as GetField does.
    return fields;
}

namespace {
QString join(std::initializer_list<const QString*> fields) {
    // One comma is counted for each field, one more than the joined text needs, so the reserve is
    // never too small.
    qsizetype length = qsizetype(fields.size());
    for (const QString* f : fields)
        length += f->size();
    QString out;
    out.reserve(length);
    bool first = true;
    // Fields are joined without quoting, so a field that holds a comma reads back as two fields.
    for (const QString* f : fields) {
        if (!first)
            out += u',';
        out += *f;
        first = false;
    }
    return out;
}

// The next-visit flag is "1" or "0" on nearly every line: those two share static text
// instead of taking a string each.
QString flagText(QStringView field) {
    if (field == u"1")
        return QStringLiteral("1");
    if (field == u"0")
        return QStringLiteral("0");
    return field.toString();
}

} // namespace

YoteiRow YoteiRow::fromLine(QStringView line) {
    const QStringList f = splitFields(line, 5);
    return {f[0], f[1], f[2], f[3], f[4]};
}

QString YoteiRow::toLine() const {
    return join({&LogKey, &UserCD, &NextDate, &NextTitle, &Man});
}

UserRow UserRow::fromLine(QStringView line) {
    // Views first, so each field is copied once, straight into the row.
    const auto f = fieldViews<8>(line);
    return {f[0].toString(), f[1].toString(), f[2].toString(), f[3].toString(),
            f[4].toString(), f[5].toString(), f[6].toString(), f[7].toString()};
}

QString UserRow::toLine() const {
    return join({&UserCD, &UserName, &Kana, &Zip, &Address, &Tel1, &Tel2, &LastDate});
}

QString UserRow::lastDateOrDefault() const {
    // A LastDate of any other length, or with a non-digit, gives "19000101", which hasHistory
    // takes as no history.
    if (LastDate.size() == 8 && IsAllDigits(LastDate))
        return LastDate;
    return noLastDate();
}

UserLogRow UserLogRow::fromLine(QStringView line) {
    const auto f = fieldViews<19>(line);
    UserLogRow row;
    row.LogKey = f[0].toString();
    row.LogDate = f[1].toString();
    row.Syubetsu = f[2].toString();
    row.SName = f[3].toString();
    row.SNo = f[4].toString();
    // The five part pairs hold fields 5 to 14: pair i takes its number from field 5 + 2i and its
    // model from the next field, so pair 4 takes fields 13 and 14.
    for (size_t i = 0; i < 5; ++i)
        row.parts[i] = {f[5 + 2 * i].toString(), f[6 + 2 * i].toString()};
    row.NextFlag = flagText(f[15]);
    row.NextDate = f[16].toString();
    row.NextTitle = f[17].toString();
    row.Man = f[18].toString();
    return row;
}

QString UserLogRow::toLine() const {
    return join({&LogKey, &LogDate, &Syubetsu, &SName, &SNo, &parts[0].ZNo, &parts[0].Kataban,
                 &parts[1].ZNo, &parts[1].Kataban, &parts[2].ZNo, &parts[2].Kataban, &parts[3].ZNo,
                 &parts[3].Kataban, &parts[4].ZNo, &parts[4].Kataban, &NextFlag, &NextDate,
                 &NextTitle, &Man});
}

SekoRow SekoRow::fromLine(QStringView line) {
    const QStringList f = splitFields(line, 11);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]};
}

QString SekoRow::toLine() const {
    // Cycle is the fifth field here; ZairyoRow below has the same order without it, so its lines
    // have ten fields rather than eleven.
    return join({&SNo, &SName, &Mekar, &MekarNo, &Cycle, &Teika, &Hanbaika, &Comment, &Torikesi,
                 &TorikesiDate, &TorikesiRiyu});
}

ZairyoRow ZairyoRow::fromLine(QStringView line) {
    const QStringList f = splitFields(line, 10);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]};
}

QString ZairyoRow::toLine() const {
    return join({&SNo, &SName, &Mekar, &MekarNo, &Teika, &Hanbaika, &Comment, &Torikesi,
                 &TorikesiDate, &TorikesiRiyu});
}

ZipRow ZipRow::fromLine(QStringView line) {
    const QStringList f = splitFields(line, 4);
    return {f[0], f[1], f[2], f[3]};
}

QString userLogFileName(const QString& userCd) {
    return QStringLiteral("User_") + userCd + QStringLiteral(".Dat");
}

QString memoFileName(const QString& userCd, const QString& logKey, int which) {
    // The number is appended straight after the key: key "K" with which 1 gives
    // "<code>_Memo_K1.dat". The extension is lower case, unlike the ".Dat" of the history file.
    return userCd + QStringLiteral("_Memo_") + logKey + QString::number(which) +
           QStringLiteral(".dat");
}

QString attachmentListFileName(const QString& userCd, const QString& logKey) {
    return userCd + QStringLiteral("_Tenpu_") + logKey + QStringLiteral(".dat");
}

QStringList defaultSyubetsuKinds() {
    return {QStringLiteral("施工"), QStringLiteral("工事"),   QStringLiteral("修理"),
            QStringLiteral("点検"), QStringLiteral("整備"),   QStringLiteral("検査"),
            QStringLiteral("調査"), QStringLiteral("交換"),   QStringLiteral("不具合"),
            QStringLiteral("不備"), QStringLiteral("問合せ"), QStringLiteral("提案"),
            QStringLiteral("見積"), QStringLiteral("請求"),   QStringLiteral("その他")};
}

} // namespace kivora
