/*
 * Builds a customer ledger as rows of a label and a content: three fixed rows for the basic data,
 * the schedules and a heading, then one row per history entry. Each entry's content joins its name
 * and number, the memo files found by the entry's key, the next planned date and the parts used.
 * Part names come from the parts master. Lines are joined with CR LF, and ledgerDocumentPath names
 * the output .docx with a time stamp.
 */
#include "store/documents/LedgerDocument.h"

#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"
#include "store/queries/OutputRequest.h"
#include "store/records/History.h"

#include <QFileInfo>
#include <QHash>

namespace kivora {

namespace {

const QString kBreak = QStringLiteral("\r\n");

// The memo text as the ledger shows it: every line of the file followed by a break;
// empty (and `exists` false) when there is no file.
QString memoForLedger(const QString& path, bool* exists) {
    *exists = !path.isEmpty() && QFileInfo::exists(path);
    if (!*exists)
        return {};
    const DecodedFile file = readDecodedFile(path);
    QString text;
    for (const QString& line : splitLines(file.decoded.text))
        text += line + kBreak;
    return text;
}

// Part number to name; the last record of the master with the number wins.
QHash<QString, QString> partNames(const QVector<ZairyoRow>& parts) {
    QHash<QString, QString> names;
    names.reserve(parts.size());
    // insert replaces an earlier value, so a repeated number keeps the last record's name.
    for (const ZairyoRow& part : parts)
        names.insert(part.SNo, part.SName);
    return names;
}

QString entryContent(const UserLogRow& entry, const CustomerFiles& files,
                     const QHash<QString, QString>& names, const QString& sekoWord,
                     const QString& zairyoWord) {
    QString text = QStringLiteral("（") + sekoWord + QStringLiteral("名）　　") + entry.SName +
                   QStringLiteral("　（") + entry.SNo + QStringLiteral("）");
    bool exists = false;
    const QString memo1 = memoForLedger(files.memoPath(entry.LogKey, 1), &exists);
    // The memo 1 and memo 2 sections appear only when their files exist, and the next planned date
    // is placed between them.
    if (exists)
        text += kBreak + QStringLiteral("（内容）") + kBreak + memo1;
    if (entry.hasNext())
        text += kBreak + QStringLiteral("（次回予定日）") + entry.NextDate +
                QStringLiteral("　(内容）") + entry.NextTitle;
    const QString memo2 = memoForLedger(files.memoPath(entry.LogKey, 2), &exists);
    if (exists)
        text += kBreak + QStringLiteral("（次回予定内容）") + kBreak + memo2;
    // Parts with an empty number are skipped. A number missing from the master gives an empty
    // name.
    for (const PartUse& part : entry.parts) {
        if (part.ZNo.isEmpty())
            continue;
        text += kBreak + QStringLiteral("（") + zairyoWord + QStringLiteral("番号）　") + part.ZNo +
                QStringLiteral("　") + names.value(part.ZNo) + kBreak +
                QStringLiteral("（型番・製造番号）") + part.Kataban;
    }
    return text;
}

} // namespace

QString ledgerBasicData(const UserRow& c) {
    QString text = c.Kana + kBreak + c.UserName + QStringLiteral("　(") + c.UserCD +
                   QStringLiteral(") ") + kBreak + QStringLiteral("〒") + c.Zip + kBreak +
                   c.Address;
    // Telephone lines are added only when filled in, so no empty lines appear.
    if (!c.Tel1.isEmpty())
        text += kBreak + c.Tel1;
    if (!c.Tel2.isEmpty())
        text += kBreak + c.Tel2;
    return text;
}

QString ledgerSchedules(const QVector<LedgerSchedule>& schedules) {
    QStringList lines;
    lines.reserve(schedules.size());
    for (const LedgerSchedule& s : schedules)
        lines.append(QStringLiteral("（次回予定日）　") + s.date + QStringLiteral("　（内容）　") +
                     s.content);
    // The lines are joined with breaks and no trailing one, so no schedules give an empty text.
    return lines.join(kBreak);
}

QString ledgerEntryLabel(const UserLogRow& entry) {
    return entry.LogDate + kBreak + entry.Syubetsu + kBreak + QStringLiteral("（担当者）") +
           kBreak + entry.Man;
}

LedgerDocument buildLedgerDocument(const LedgerSource& source) {
    LedgerDocument document;
    // Three fixed rows come before the entries, hence the reserve of entries + 3.
    document.rows.reserve(source.entries.size() + 3);
    document.rows.append({QStringLiteral("基本情報"), ledgerBasicData(source.customer)});
    document.rows.append({QStringLiteral("予定情報"), ledgerSchedules(source.schedules)});
    document.rows.append({QStringLiteral("対応内容"), QString()});
    const CustomerFiles files(source.dataFolder, source.customer.UserCD);
    const QHash<QString, QString> names = partNames(source.parts);
    for (const UserLogRow& entry : source.entries)
        document.rows.append(
            {ledgerEntryLabel(entry),
             entryContent(entry, files, names, source.sekoWord, source.zairyoWord)});
    return document;
}

QString ledgerDocumentPath(const QString& documentsFolder, const QString& customerName,
                           const QDateTime& now) {
    // The suffix passed is an underscore, a 14-digit yyyyMMddHHmmss time and .docx, so documents
    // made in different seconds get different suffixes.
    return withTrailingSlash(documentsFolder) +
           fittedFileName(QStringLiteral("顧客台帳_"), customerName,
                          u'_' + now.toString(QStringLiteral("yyyyMMddHHmmss")) +
                              QStringLiteral(".docx"));
}

} // namespace kivora
