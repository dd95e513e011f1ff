// Master tables without a screen: reading, editing rules, the sorted rewrite and the picker rows.
#include "Succeeded.h"
#include "TestEnv.h"
#include "store/records/Masters.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kivora;
using namespace Qt::StringLiterals;
using kivora::testing::sjis;
using kivora::testing::TestEnv;

namespace {

// Parses one line with the table reader; the reader must return a record for it, since first()
// needs one.
SekoRow sekoRow(const QString& line) {
    return masterRecordsFromLines<SekoRow>({line}).first();
}

// Collects the numbers so that tests can compare the order of records.
template <typename Record> QStringList numbersOf(const QVector<Record>& records) {
    QStringList numbers;
    for (const Record& record : records)
        numbers.append(record.SNo);
    return numbers;
}

// Builds an entry holding only the number, name and cycle; every other field stays
// default-constructed.
SekoRow sekoEntry(const QString& number, const QString& name, const QString& cycle = {}) {
    SekoRow entry;
    entry.SNo = number;
    entry.SName = name;
    entry.Cycle = cycle;
    return entry;
}

} // namespace

TEST(MastersCore, ReadsFieldsPaddingShortLinesAndDroppingExtraOnes) {
    // SekoRow takes 11 fields: the one-field-short line is padded with empty fields and the 12th
    // field of the second line is dropped, so the rewrite has exactly 10 commas.
    const QVector<SekoRow> rows = masterRecordsFromLines<SekoRow>(
        {QStringLiteral("S1,名前"),
         QStringLiteral("S2,a,b,c,365,1,2,x,取消,2024/01/02,理由,extra")});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].SNo, u"S1");
    EXPECT_EQ(rows[0].SName, u"名前");
    EXPECT_TRUE(rows[0].Cycle.isEmpty());
    EXPECT_TRUE(rows[0].TorikesiRiyu.isEmpty());
    EXPECT_EQ(rows[1].Cycle, u"365");
    EXPECT_EQ(rows[1].Torikesi, u"取消");
    EXPECT_EQ(rows[1].TorikesiRiyu, u"理由");
    EXPECT_EQ(masterLines(rows),
              (QStringList{QStringLiteral("S1,名前,,,,,,,,,"),
                           QStringLiteral("S2,a,b,c,365,1,2,x,取消,2024/01/02,理由")}));
    // ZairyoRow takes 10 fields, with the list price in field 5 and the cancel date in field 9.
    const QVector<ZairyoRow> parts = masterRecordsFromLines<ZairyoRow>(
        {QStringLiteral("P1,部品,m,mn,10,20,c,取消,2024/03/04,r")});
    EXPECT_EQ(parts[0].Teika, u"10");
    EXPECT_EQ(parts[0].TorikesiDate, u"2024/03/04");
    EXPECT_EQ(masterLines(parts).first(), u"P1,部品,m,mn,10,20,c,取消,2024/03/04,r");
    EXPECT_EQ(masterLines(parts).first().count(u','), 9);
}

// The numbers sort as text without regard to case, and the sort is stable: "10" comes before "2"
// and "9", and "ab" and "AB" keep whichever order they came in.
TEST(MastersCore, SortsNumbersAsTextIgnoringCaseAndKeepingEqualKeysInOrder) {
    struct Case {
        QStringList numbers;
        QStringList expected;
    };
    // In the third case a < ab = AB < b once case is ignored, and ab stays ahead of AB because it
    // came first.
    const Case cases[] = {
        {{u"2"_s, u"10"_s, u"1"_s}, {u"1"_s, u"10"_s, u"2"_s}},
        {{u"9"_s, u"10"_s}, {u"10"_s, u"9"_s}},
        {{u"ab"_s, u"B"_s, u"AB"_s, u"a"_s}, {u"a"_s, u"ab"_s, u"AB"_s, u"B"_s}},
        {{u"AB"_s, u"ab"_s}, {u"AB"_s, u"ab"_s}},
    };
    for (const Case& c : cases) {
        QVector<SekoRow> rows;
        for (const QString& number : c.numbers)
            rows.append(sekoRow(number + QStringLiteral(",name")));
        sortMasterRecords(rows);
        EXPECT_EQ(numbersOf(rows), c.expected) << c.numbers.join(u' ').toStdString();
    }
}

// Lookup is exact: case counts, full-width and ASCII digits differ, a prefix such as "A" does not
// match "AB", and no match gives -1.
TEST(MastersCore, NumberLookupIsExact) {
    const QVector<ZairyoRow> rows = masterRecordsFromLines<ZairyoRow>(
        {QStringLiteral("AB,upper"), QStringLiteral("ab,lower"), QStringLiteral("１,wide")});
    EXPECT_EQ(findMasterNumber(rows, u"AB"_s), 0);
    EXPECT_EQ(findMasterNumber(rows, u"ab"_s), 1);
    EXPECT_EQ(findMasterNumber(rows, u"Ab"_s), -1);
    EXPECT_EQ(findMasterNumber(rows, u"1"_s), -1);
    EXPECT_EQ(findMasterNumber(rows, u"１"_s), 2);
    EXPECT_EQ(findMasterNumber(rows, u"A"_s), -1);
}

// Cleaning drops commas, both quote marks, backslashes, line breaks and tabs from typed text,
// keeps the full-width comma, and stores an empty cycle as "0".
TEST(MastersCore, CleaningStripsCsvCharactersAndStoresAnEmptyCycleAsZero) {
    SekoRow typed = sekoEntry(u"A,1"_s, u"名'前\"\\"_s);
    typed.Comment = u"コメント，全角"_s;
    typed.Torikesi = cancelMark();
    typed.Mekar = u"pasted\r\ntwo\nlines\t"_s;
    typed.TorikesiRiyu = u"理,由"_s;
    const SekoRow clean = cleanedEntry(typed);
    EXPECT_EQ(clean.SNo, u"A1");
    EXPECT_EQ(clean.SName, u"名前");
    EXPECT_EQ(clean.Mekar, u"pastedtwolines");
    EXPECT_EQ(clean.Cycle, u"0");
    EXPECT_EQ(clean.Comment, u"コメント，全角");
    EXPECT_EQ(clean.TorikesiRiyu, u"理由");
    // typedTexts hands back the texts exactly as typed, uncleaned, nine of them in this order; the
    // fields not set here come back empty.
    EXPECT_EQ(typedTexts(typed), (QStringList{u"A,1"_s,
                                              u"名'前\"\\"_s,
                                              typed.Mekar,
                                              {},
                                              {},
                                              {},
                                              {},
                                              u"コメント，全角"_s,
                                              u"理,由"_s}));

    // The parts master has no cycle: its field 5 is the list price and may stay empty.
    ZairyoRow part;
    part.SNo = u"P1"_s;
    part.SName = u"部品"_s;
    EXPECT_TRUE(cleanedEntry(part).Teika.isEmpty());
    // An empty list price is written as an empty field 5, giving the parts master's 9 commas.
    EXPECT_EQ(masterLines(QVector<ZairyoRow>{cleanedEntry(part)}).first(), u"P1,部品,,,,,,,,");
}

// A cancel date or reason is written only when the mark is the cancel mark; then field 9 holds 取消
// and fields 10 and 11 hold the date and reason.
TEST(MastersCore, RowFromEntryWritesCancelCellsOnlyWhenCancelled) {
    SekoRow entry = sekoEntry(u"S1"_s, u"n"_s, u"365"_s);
    entry.TorikesiDate = u"2024/05/01"_s; // ignored while not cancelled
    entry.TorikesiRiyu = u"r"_s;
    EXPECT_EQ(masterLines(QVector<SekoRow>{recordFromEntry(entry)}).first(), u"S1,n,,,365,,,,,,");
    entry.Torikesi = u"x"_s; // a mark that is not the cancel mark cancels nothing
    EXPECT_EQ(masterLines(QVector<SekoRow>{recordFromEntry(entry)}).first(), u"S1,n,,,365,,,,,,");
    entry.Torikesi = cancelMark();
    EXPECT_EQ(masterLines(QVector<SekoRow>{recordFromEntry(entry)}).first(),
              u"S1,n,,,365,,,,取消,2024/05/01,r");
}

// The cancelled row has an empty cycle, yet left untouched it still counts as unchanged.
TEST(MastersCore, ChangeCheckComparesEveryFieldAndTheCancelData) {
    const SekoRow plain = sekoRow(u"S1,name,mk,mkno,365,100,200,cm,,,"_s);
    const SekoRow cancelled = sekoRow(u"S2,name,mk,mkno,,100,200,cm,取消,2023/12/31,old"_s);
    // Each case copies its row into an entry, applies the edit, and states whether the entry
    // should now differ from that row.
    struct Case {
        const char* what;
        const SekoRow* row;
        std::function<void(SekoRow&)> edit;
        bool changed;
    };
    // A reason typed while the row is not cancelled is not a change, matching the previous test,
    // where such a reason is not written.
    const Case cases[] = {
        {"untouched plain row", &plain, [](SekoRow&) {}, false},
        {"untouched cancelled row", &cancelled, [](SekoRow&) {}, false},
        {"selling price", &plain, [](SekoRow& e) { e.Hanbaika = u"201"_s; }, true},
        {"cycle cleared", &plain, [](SekoRow& e) { e.Cycle.clear(); }, true},
        {"cancel ticked", &plain,
         [](SekoRow& e) {
             e.Torikesi = cancelMark();
             e.TorikesiDate = u"2024/01/01"_s;
         },
         true},
        {"cancel unticked", &cancelled, [](SekoRow& e) { e.Torikesi.clear(); }, true},
        {"cancel date", &cancelled, [](SekoRow& e) { e.TorikesiDate = u"2024/01/01"_s; }, true},
        {"cancel reason", &cancelled, [](SekoRow& e) { e.TorikesiRiyu = u"new"_s; }, true},
        {"reason typed while not cancelled", &plain,
         [](SekoRow& e) { e.TorikesiRiyu = u"ignored"_s; }, false},
    };
    for (const Case& c : cases) {
        SekoRow entry = entryFromRecord(*c.row);
        c.edit(entry);
        EXPECT_EQ(entryDiffersFromRecord(entry, *c.row), c.changed) << c.what;
    }
}

// Position -1 adds a new record; a refusal leaves records empty and carries a message built from
// the word passed in.
TEST(MastersCore, AddingRefusesMissingFieldsAndTakenNumbersEvenWhenCancelled) {
    const QVector<SekoRow> rows = masterRecordsFromLines<SekoRow>(
        {u"AB,既存,,,0,,,,取消,2024/01/01,"_s, u"C,other,,,0,,,,,,"_s});
    const QString word = u"工事"_s;

    const MasterEdit<SekoRow> noName = applyMasterEntry(rows, sekoEntry(u"X"_s, {}), -1, word);
    EXPECT_EQ(refusalMessage(noName.refusal), u"工事番号と工事名は必須項目です。");
    EXPECT_TRUE(noName.records.isEmpty());
    const MasterEdit<SekoRow> noNumber = applyMasterEntry(rows, sekoEntry({}, u"n"_s), -1, word);
    EXPECT_EQ(refusalMessage(noNumber.refusal), u"工事番号と工事名は必須項目です。");

    // "AB" is refused although its row is cancelled, and the message names the holder of that
    // number, 既存.
    const MasterEdit<SekoRow> taken = applyMasterEntry(rows, sekoEntry(u"AB"_s, u"n"_s), -1, word);
    EXPECT_EQ(refusalMessage(taken.refusal), u"指定の工事番号は既に\r\n既存で登録されています。");

    // "ab" differs from "AB" under the exact lookup, so it is accepted; the stable sort puts it
    // after the existing "AB", and position is the new record's index in the sorted result.
    const MasterEdit<SekoRow> other =
        applyMasterEntry(rows, sekoEntry(u"ab"_s, u"小文字"_s, u"0"_s), -1, word);
    ASSERT_FALSE(other.refused());
    EXPECT_EQ(numbersOf(other.records), (QStringList{u"AB"_s, u"ab"_s, u"C"_s}));
    EXPECT_EQ(other.position, 1);
    EXPECT_EQ(other.records[1].SName, u"小文字");
}

// A non-negative position changes the record at that index, here 1; the other records stay as they
// were.
TEST(MastersCore, ChangingReplacesOnlyItsRowAndResorts) {
    const QVector<SekoRow> rows =
        masterRecordsFromLines<SekoRow>({u"1,one,,,,,,,,,"_s, u"2,two,,,,,,,,,"_s});
    // When a record is changed, a missing name gives only the name message, not the combined
    // number-and-name message that adding gives.
    const MasterEdit<SekoRow> noName =
        applyMasterEntry(rows, sekoEntry(u"2"_s, {}, u"0"_s), 1, u"作業"_s);
    EXPECT_EQ(refusalMessage(noName.refusal), u"作業名は必須項目です。");

    const MasterEdit<SekoRow> edit =
        applyMasterEntry(rows, sekoEntry(u"2"_s, u"二"_s, u"0"_s), 1, u"作業"_s);
    ASSERT_FALSE(edit.refused());
    // The changed record is written with its cycle of "0", and position is its index after the
    // resort.
    EXPECT_EQ(masterLines(edit.records), (QStringList{u"1,one,,,,,,,,,"_s, u"2,二,,,0,,,,,,"_s}));
    EXPECT_EQ(edit.position, 1);
}

// Each test gets a fresh TestEnv, and path() is that environment's table of works.
class MastersSave : public ::testing::Test {
protected:
    TestEnv env;
    QString path() const { return env.state.SekoPath; }
};

// The save writes the records sorted as text ("10" before "9") in code page 932 with CRLF endings,
// and the copy in the backup folder holds the bytes from before the save.
TEST_F(MastersSave, WritesCodePage932WithCrLfAndKeepsTheOldFileAsSafetyCopy) {
    env.writeLines(u"Sekou.Tbl"_s, {u"9,旧い作業,,,0,,,,,,"_s});
    const QByteArray before = env.readFile(u"Sekou.Tbl"_s);
    const Result<TableRead<SekoRow>> table = readMasterTable<SekoRow>(path());
    ASSERT_TRUE(table.ok());
    EXPECT_FALSE(table->damage.has_value());
    const MasterEdit<SekoRow> edit = applyMasterEntry(
        table->records, sekoEntry(u"10"_s, u"～新しい作業"_s, u"365"_s), -1, u"作業"_s);
    // The encoding found by the read is handed back to the save.
    const Status result =
        saveMasterTable(path(), edit.records, env.state.BkupSystemFolder, table->encoding);
    ASSERT_TRUE(kivora::testing::succeeded(result));
    EXPECT_EQ(env.readFile(u"Sekou.Tbl"_s),
              sjis(u"10,～新しい作業,,,365,,,,,,\r\n9,旧い作業,,,0,,,,,,\r\n"_s));
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + u"Sekou.Tbl"_s), before);
}

TEST_F(MastersSave, AFailedWriteLeavesTheFileWholeAndSaysWhy) {
    env.writeLines(u"Sekou.Tbl"_s, {u"1,one,,,0,,,,,,"_s});
    const QByteArray before = env.readFile(u"Sekou.Tbl"_s);
    // The safety copy cannot be made: the backup folder is a plain file.
    QDir(env.state.BkupSystemFolder).removeRecursively();
    // BkupSystemFolder ends with a separator, so chopped(1) turns it into the folder's own path,
    // where a plain file is put instead.
    env.writeFile(env.state.BkupSystemFolder.chopped(1), "not a folder");
    const QVector<SekoRow> rows = masterRecordsFromLines<SekoRow>({u"1,changed,,,0,,,,,,"_s});
    // The save stops at the safety copy, reports SafetyCopyFailed, and the table file keeps its
    // old bytes.
    const Status result = saveMasterTable(path(), rows, env.state.BkupSystemFolder);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.cause(), Cause::SafetyCopyFailed);
    EXPECT_EQ(env.readFile(u"Sekou.Tbl"_s), before);
}

// With no file, the read reports exists false, no records and no damage; the first save then
// creates the file, and with nothing to copy the backup folder gets no copy.
TEST_F(MastersSave, FirstSaveCreatesTheFileAndAMissingFileReadsAsEmpty) {
    const Result<TableRead<SekoRow>> missing = readMasterTable<SekoRow>(path());
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->exists);
    EXPECT_TRUE(missing->records.isEmpty());
    EXPECT_FALSE(missing->damage.has_value());
    const QVector<SekoRow> rows = masterRecordsFromLines<SekoRow>({u"1,one,,,0,,,,,,"_s});
    ASSERT_TRUE(saveMasterTable(path(), rows, env.state.BkupSystemFolder).ok());
    EXPECT_EQ(env.readFile(u"Sekou.Tbl"_s), QByteArray("1,one,,,0,,,,,,\r\n"));
    EXPECT_FALSE(QFile::exists(env.state.BkupSystemFolder + u"Sekou.Tbl"_s));
}

// A file that cannot be read fails the whole read with a cause and the path; bytes that decode to
// no character still give records, and the read succeeds with damage set.
TEST(MastersCore, ReadingTellsAFileThatCannotBeReadFromOneWithDamagedBytes) {
    struct Case {
        const char* what;
        std::function<void(const TestEnv&)> make;
        std::optional<Cause> failure; // the read fails with this cause
        bool damaged;                 // the read succeeds but names replaced bytes
    };
    const Case cases[] = {
        {"a folder where the file should be",
         [](const TestEnv& e) { QDir().mkpath(e.state.SekoPath); }, Cause::ReadFailed, false},
        {"UTF-16 without a byte-order mark",
         [](const TestEnv& e) { e.writeFile(u"Sekou.Tbl"_s, QByteArray("1\0,\0a\0\r\0\n\0", 10)); },
         Cause::UnknownEncoding, false},
        {"bytes that fit no character",
         [](const TestEnv& e) { e.writeFile(u"Sekou.Tbl"_s, "1,\x82\xA0\xFF\xFE,,,0,,,,,,\r\n"); },
         std::nullopt, true},
        {"clean code page 932",
         [](const TestEnv& e) { e.writeFile(u"Sekou.Tbl"_s, "1,\x82\xA0,,,0,,,,,,\r\n"); },
         std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own environment, so the folder made by the first case cannot be seen
        // by the others.
        TestEnv fresh;
        c.make(fresh);
        const Result<TableRead<SekoRow>> table = readMasterTable<SekoRow>(fresh.state.SekoPath);
        if (c.failure) {
            ASSERT_FALSE(table.ok());
            EXPECT_EQ(table.cause(), *c.failure);
            EXPECT_EQ(table.failure().path, fresh.state.SekoPath);
            continue;
        }
        ASSERT_TRUE(table.ok());
        ASSERT_EQ(table->records.size(), 1);
        EXPECT_EQ(table->records[0].SNo, u"1");
        // Both successful cases must decode the name to text beginning with this character; in the
        // damaged file the bytes after it are replaced.
        EXPECT_TRUE(table->records[0].SName.startsWith(u"あ"));
        EXPECT_EQ(table->damage.has_value(), c.damaged);
        if (table->damage) {
            EXPECT_EQ(table->damage->cause, Cause::UndecodableText);
            EXPECT_EQ(table->damage->path, fresh.state.SekoPath);
        }
    }
}

// With true, pickerRecords leaves out cancelled works; a short line such as work 2 is padded, so
// its cancel date reads as empty.
TEST(MastersPicker, RecordsFollowTheStoredOrderAndHideCancelledOnesWhenAsked) {
    const QStringList works{u"1,one,mk,x,0,,,,,,"_s, u"10,ten,,,365,,,,取消,2024/02/03,r"_s,
                            u"2,two,mk2,,1095"_s};
    // What the work picker shows and hands back of a record.
    const auto shownWork = [](const SekoRow& work) {
        return QStringList{work.SNo, work.SName, work.Mekar, work.Cycle, work.TorikesiDate};
    };
    const QVector<SekoRow> active = pickerRecords(masterRecordsFromLines<SekoRow>(works), true);
    ASSERT_EQ(active.size(), 2);
    // The first work's cycle of "0" comes through as stored.
    EXPECT_EQ(shownWork(active[0]), (QStringList{u"1"_s, u"one"_s, u"mk"_s, u"0"_s, {}}));
    EXPECT_EQ(shownWork(active[1]), (QStringList{u"2"_s, u"two"_s, u"mk2"_s, u"1095"_s, {}}));
    const QVector<SekoRow> all = pickerRecords(masterRecordsFromLines<SekoRow>(works), false);
    ASSERT_EQ(all.size(), 3);
    // With false, the cancelled work is kept in its stored place and shows its cancel date.
    EXPECT_EQ(shownWork(all[1]), (QStringList{u"10"_s, u"ten"_s, {}, u"365"_s, u"2024/02/03"_s}));

    // Parts are hidden by their mark (field 8) and show the date of field 9.
    const QStringList parts{u"P1,bolt,,,,,,取消,2024/04/05,"_s, u"P2,nut,,,,,,,,"_s};
    const auto shownPart = [](const ZairyoRow& part) {
        return QStringList{part.SNo, part.SName, part.TorikesiDate};
    };
    const QVector<ZairyoRow> activeParts =
        pickerRecords(masterRecordsFromLines<ZairyoRow>(parts), true);
    ASSERT_EQ(activeParts.size(), 1);
    EXPECT_EQ(shownPart(activeParts[0]), (QStringList{u"P2"_s, u"nut"_s, {}}));
    const QVector<ZairyoRow> allParts =
        pickerRecords(masterRecordsFromLines<ZairyoRow>(parts), false);
    ASSERT_EQ(allParts.size(), 2);
    EXPECT_EQ(shownPart(allParts.first()), (QStringList{u"P1"_s, u"bolt"_s, u"2024/04/05"_s}));
    // An empty table gives an empty picker list.
    EXPECT_TRUE(pickerRecords<ZairyoRow>({}, false).isEmpty());
}
