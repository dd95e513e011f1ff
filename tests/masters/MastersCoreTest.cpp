// Master tables without a screen: reading, editing rules, the sorted rewrite and the picker rows.
#include "Succeeded.h"
#include "TestEnv.h"
#include "store/Masters.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kivora;
using namespace Qt::StringLiterals;
using kivora::testing::sjis;
using kivora::testing::TestEnv;

namespace {

// Parses one seko line; callers always pass exactly one line, so first() has a row to take.
MasterRow sekoRow(const QString& line) {
    return masterRowsFromLines({line}, sekoLayout()).first();
}

// Cell 1 holds a line's first field; cell 0 is never written back to a line, as the first test
// shows.
QStringList numbersOf(const MasterRows& rows) {
    QStringList numbers;
    for (const MasterRow& row : rows)
        numbers.append(row[1]);
    return numbers;
}

// Fields 0, 1 and 4 of the line get number, name and cycle; the line's three cancel fields are
// held in cancelled, cancelDate and cancelReason instead.
MasterEntry sekoEntry(const QString& number, const QString& name, const QString& cycle = {}) {
    MasterEntry entry;
    entry.fields = {number, name, QString(), QString(), cycle, QString(), QString(), QString()};
    return entry;
}

} // namespace

// A seko row has 12 cells for the 11 fields of a line: short lines are padded with empty cells and
// a twelfth field is dropped. Writing emits all 11 fields, so 'S1,名前' gains nine empty ones, ten
// commas in all.
TEST(MastersCore, ReadsFieldsPaddingShortLinesAndDroppingExtraOnes) {
    const MasterRows rows =
        masterRowsFromLines({QStringLiteral("S1,名前"),
                             QStringLiteral("S2,a,b,c,365,1,2,x,取消,2024/01/02,理由,extra")},
                            sekoLayout());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].size(), 12);
    EXPECT_EQ(rows[0][1], u"S1");
    EXPECT_EQ(rows[0][2], u"名前");
    EXPECT_TRUE(rows[0][5].isEmpty());
    EXPECT_EQ(rows[1][11], u"理由");
    EXPECT_EQ(masterLines(rows, sekoLayout()),
              (QStringList{QStringLiteral("S1,名前,,,,,,,,,"),
                           QStringLiteral("S2,a,b,c,365,1,2,x,取消,2024/01/02,理由")}));
    // The parts layout is ten fields wide, so its full line goes out unchanged.
    const MasterRows parts = masterRowsFromLines(
        {QStringLiteral("P1,部品,m,mn,10,20,c,取消,2024/03/04,r")}, zairyoLayout());
    EXPECT_EQ(masterLines(parts, zairyoLayout()).first(),
              u"P1,部品,m,mn,10,20,c,取消,2024/03/04,r");
    EXPECT_EQ(masterLines(parts, zairyoLayout()).first().count(u','), 9);
}

// Cell 1 is compared as text ignoring case, so '10' sorts before '2' and '9'. Equal keys keep
// input order: in the third case a < ab = AB < b gives a, ab, AB, B, and the fourth keeps AB
// before ab.
TEST(MastersCore, SortsNumbersAsTextIgnoringCaseAndKeepingEqualKeysInOrder) {
    struct Case {
        QStringList numbers;
        QStringList expected;
    };
    const Case cases[] = {
        {{u"2"_s, u"10"_s, u"1"_s}, {u"1"_s, u"10"_s, u"2"_s}},
        {{u"9"_s, u"10"_s}, {u"10"_s, u"9"_s}},
        {{u"ab"_s, u"B"_s, u"AB"_s, u"a"_s}, {u"a"_s, u"ab"_s, u"AB"_s, u"B"_s}},
        {{u"AB"_s, u"ab"_s}, {u"AB"_s, u"ab"_s}},
    };
    for (const Case& c : cases) {
        MasterRows rows;
        for (const QString& number : c.numbers)
            rows.append(sekoRow(number + QStringLiteral(",name")));
        sortMasterRows(rows);
        EXPECT_EQ(numbersOf(rows), c.expected) << c.numbers.join(u' ').toStdString();
    }
}

// The whole number must match, case and character width included: 'Ab' and the ASCII '1' miss, the
// full-width '１' finds only itself, and 'A' is no prefix match. A miss returns -1.
TEST(MastersCore, NumberLookupIsExact) {
    const MasterRows rows = masterRowsFromLines(
        {QStringLiteral("AB,upper"), QStringLiteral("ab,lower"), QStringLiteral("１,wide")},
        zairyoLayout());
    EXPECT_EQ(findMasterNumber(rows, u"AB"_s), 0);
    EXPECT_EQ(findMasterNumber(rows, u"ab"_s), 1);
    EXPECT_EQ(findMasterNumber(rows, u"Ab"_s), -1);
    EXPECT_EQ(findMasterNumber(rows, u"1"_s), -1);
    EXPECT_EQ(findMasterNumber(rows, u"１"_s), 2);
    EXPECT_EQ(findMasterNumber(rows, u"A"_s), -1);
}

// The number loses its comma, the name its quotes and backslash, and the reason its comma. Each
// line break becomes one space, with CR LF counted once. An empty cycle becomes '0', and the
// full-width comma stays.
TEST(MastersCore, CleaningStripsCsvCharactersAndStoresAnEmptyCycleAsZero) {
    MasterEntry typed = sekoEntry(u"A,1"_s, u"名'前\"\\"_s);
    typed.fields[7] = u"コメント，全角"_s;
    typed.cancelled = true;
    typed.fields[2] = u"pasted\r\ntwo\nlines"_s;
    typed.cancelReason = u"理,由"_s;
    const MasterEntry clean = cleanedEntry(typed, sekoLayout());
    EXPECT_EQ(clean.fields[0], u"A1");
    EXPECT_EQ(clean.fields[1], u"名前");
    EXPECT_EQ(clean.fields[2], u"pasted two lines");
    EXPECT_EQ(clean.fields[4], u"0");
    EXPECT_EQ(clean.fields[7], u"コメント，全角");
    EXPECT_EQ(clean.cancelReason, u"理由");

    // The parts master has no cycle: its field 5 is the list price and may stay empty.
    MasterEntry part;
    // Seven fields plus the cancel mark, date and reason make a ten-field parts line; under this
    // layout an empty field 4 stays empty.
    part.fields = {u"P1"_s, u"部品"_s, {}, {}, {}, {}, {}};
    EXPECT_TRUE(cleanedEntry(part, zairyoLayout()).fields[4].isEmpty());
}

// Until cancelled is true, the date and reason on the entry leave the last three fields empty.
// Once it is ticked, field 8 gets the mark 取消, followed by the date and reason.
TEST(MastersCore, RowFromEntryWritesCancelCellsOnlyWhenCancelled) {
    MasterEntry entry = sekoEntry(u"S1"_s, u"n"_s, u"365"_s);
    entry.cancelDate = u"2024/05/01"_s; // ignored while not cancelled
    entry.cancelReason = u"r"_s;
    EXPECT_EQ(masterLines({rowFromEntry(entry, sekoLayout())}, sekoLayout()).first(),
              u"S1,n,,,365,,,,,,");
    entry.cancelled = true;
    EXPECT_EQ(masterLines({rowFromEntry(entry, sekoLayout())}, sekoLayout()).first(),
              u"S1,n,,,365,,,,取消,2024/05/01,r");
}

// Each case edits an entry read back from its row. rowFromEntry never writes a reason typed on an
// uncancelled entry, and such a reason is expected to count as no change.
TEST(MastersCore, ChangeCheckComparesEveryFieldAndTheCancelData) {
    const MasterRow plain = sekoRow(u"S1,name,mk,mkno,365,100,200,cm,,,"_s);
    const MasterRow cancelled = sekoRow(u"S2,name,mk,mkno,,100,200,cm,取消,2023/12/31,old"_s);
    struct Case {
        const char* what;
        const MasterRow* row;
        std::function<void(MasterEntry&)> edit;
        bool changed;
    };
    const Case cases[] = {
        {"untouched plain row", &plain, [](MasterEntry&) {}, false},
        {"untouched cancelled row", &cancelled, [](MasterEntry&) {}, false},
        {"selling price", &plain, [](MasterEntry& e) { e.fields[6] = u"201"_s; }, true},
        {"cycle cleared", &plain, [](MasterEntry& e) { e.fields[4].clear(); }, true},
        {"cancel ticked", &plain,
         [](MasterEntry& e) {
             e.cancelled = true;
             e.cancelDate = u"2024/01/01"_s;
         },
         true},
        {"cancel unticked", &cancelled, [](MasterEntry& e) { e.cancelled = false; }, true},
        {"cancel date", &cancelled, [](MasterEntry& e) { e.cancelDate = u"2024/01/01"_s; }, true},
        {"cancel reason", &cancelled, [](MasterEntry& e) { e.cancelReason = u"new"_s; }, true},
        {"reason typed while not cancelled", &plain,
         [](MasterEntry& e) { e.cancelReason = u"ignored"_s; }, false},
    };
    for (const Case& c : cases) {
        MasterEntry entry = entryFromRow(*c.row, sekoLayout());
        c.edit(entry);
        EXPECT_EQ(entryDiffersFromRow(entry, *c.row, sekoLayout()), c.changed) << c.what;
    }
}

// Position -1 adds. A missing number or name gives one message built from the passed word, and no
// rows. 'AB' counts as taken though cancelled, and the message names its row's name 既存. Since the
// check is exact, 'ab' is accepted and lands at position 1, after its case-equal 'AB'.
TEST(MastersCore, AddingRefusesMissingFieldsAndTakenNumbersEvenWhenCancelled) {
    const MasterRows rows = masterRowsFromLines(
        {u"AB,既存,,,0,,,,取消,2024/01/01,"_s, u"C,other,,,0,,,,,,"_s}, sekoLayout());
    const QString word = u"工事"_s;

    const MasterEdit noName = applyMasterEntry(rows, sekoEntry(u"X"_s, {}), -1, sekoLayout(), word);
    EXPECT_EQ(noName.refusal, u"工事番号と工事名は必須項目です。");
    EXPECT_TRUE(noName.rows.isEmpty());
    const MasterEdit noNumber =
        applyMasterEntry(rows, sekoEntry({}, u"n"_s), -1, sekoLayout(), word);
    EXPECT_EQ(noNumber.refusal, u"工事番号と工事名は必須項目です。");

    const MasterEdit taken =
        applyMasterEntry(rows, sekoEntry(u"AB"_s, u"n"_s), -1, sekoLayout(), word);
    EXPECT_EQ(taken.refusal, u"指定の工事番号は既に\r\n既存で登録されています。");

    const MasterEdit other =
        applyMasterEntry(rows, sekoEntry(u"ab"_s, u"小文字"_s, u"0"_s), -1, sekoLayout(), word);
    ASSERT_FALSE(other.refused());
    EXPECT_EQ(numbersOf(other.rows), (QStringList{u"AB"_s, u"ab"_s, u"C"_s}));
    EXPECT_EQ(other.position, 1);
    EXPECT_EQ(other.rows[1][2], u"小文字");
}

// Position 1 edits that row, so its own number does not count as taken. Unlike adding, a missing
// name here names only the name. The other row is written unchanged, and the edited one stays at
// position 1.
TEST(MastersCore, ChangingReplacesOnlyItsRowAndResorts) {
    const MasterRows rows =
        masterRowsFromLines({u"1,one,,,,,,,,,"_s, u"2,two,,,,,,,,,"_s}, sekoLayout());
    const MasterEdit noName =
        applyMasterEntry(rows, sekoEntry(u"2"_s, {}, u"0"_s), 1, sekoLayout(), u"作業"_s);
    EXPECT_EQ(noName.refusal, u"作業名は必須項目です。");

    const MasterEdit edit =
        applyMasterEntry(rows, sekoEntry(u"2"_s, u"二"_s, u"0"_s), 1, sekoLayout(), u"作業"_s);
    ASSERT_FALSE(edit.refused());
    EXPECT_EQ(masterLines(edit.rows, sekoLayout()),
              (QStringList{u"1,one,,,,,,,,,"_s, u"2,二,,,0,,,,,,"_s}));
    EXPECT_EQ(edit.position, 1);
}

// BkupSystemFolder ends in a separator, since file names are appended to it directly.
class MastersSave : public ::testing::Test {
protected:
    TestEnv env;
    QString path() const { return env.state.SekoPath; }
};

// The rows go out sorted, '10' before '9', in code page 932 with CR LF after every line. The old
// bytes are copied unchanged to the backup folder, and the encoding found on reading is passed
// back in.
TEST_F(MastersSave, WritesCodePage932WithCrLfAndKeepsTheOldFileAsSafetyCopy) {
    env.writeLines(u"Sekou.Tbl"_s, {u"9,旧い作業,,,0,,,,,,"_s});
    const QByteArray before = env.readFile(u"Sekou.Tbl"_s);
    MasterTable table = readMasterTable(path(), sekoLayout());
    ASSERT_TRUE(table.readError.isEmpty());
    const MasterEdit edit = applyMasterEntry(
        table.rows, sekoEntry(u"10"_s, u"～新しい作業"_s, u"365"_s), -1, sekoLayout(), u"作業"_s);
    const Status result = saveMasterTable(path(), edit.rows, sekoLayout(),
                                          env.state.BkupSystemFolder, table.encoding);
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
    // chopped(1) drops the trailing separator, so a plain file takes the folder's name.
    env.writeFile(env.state.BkupSystemFolder.chopped(1), "not a folder");
    const MasterRows rows = masterRowsFromLines({u"1,changed,,,0,,,,,,"_s}, sekoLayout());
    const Status result = saveMasterTable(path(), rows, sekoLayout(), env.state.BkupSystemFolder);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.cause(), Cause::SafetyCopyFailed);
    // The table keeps its old bytes: a failed safety copy stops the save before the table is
    // written.
    EXPECT_EQ(env.readFile(u"Sekou.Tbl"_s), before);
}

// A missing table reads as empty with no error. The first save creates it and makes no safety
// copy, having no old file to copy.
TEST_F(MastersSave, FirstSaveCreatesTheFileAndAMissingFileReadsAsEmpty) {
    const MasterTable missing = readMasterTable(path(), sekoLayout());
    EXPECT_FALSE(missing.exists);
    EXPECT_TRUE(missing.rows.isEmpty());
    EXPECT_TRUE(missing.readError.isEmpty());
    const MasterRows rows = masterRowsFromLines({u"1,one,,,0,,,,,,"_s}, sekoLayout());
    ASSERT_TRUE(saveMasterTable(path(), rows, sekoLayout(), env.state.BkupSystemFolder).ok());
    EXPECT_EQ(env.readFile(u"Sekou.Tbl"_s), QByteArray("1,one,,,0,,,,,,\r\n"));
    EXPECT_FALSE(QFile::exists(env.state.BkupSystemFolder + u"Sekou.Tbl"_s));
}

// pickerRows takes raw lines. A seko picker row is an empty cell, number, name, field 2, cycle and
// cancel date, padded when the line is short, like '2,two,mk2,,1095'. Passing true drops cancelled
// lines, so '10' appears only with false.
TEST(MastersPicker, RowsFollowTheStoredOrderAndHideCancelledOnesWhenAsked) {
    const QStringList works{u"1,one,mk,x,0,,,,,,"_s, u"10,ten,,,365,,,,取消,2024/02/03,r"_s,
                            u"2,two,mk2,,1095"_s};
    using Rows = QVector<QStringList>;
    EXPECT_EQ(pickerRows(works, sekoPickerLayout(), true),
              (Rows{{{}, u"1"_s, u"one"_s, u"mk"_s, u"0"_s, {}},
                    {{}, u"2"_s, u"two"_s, u"mk2"_s, u"1095"_s, {}}}));
    EXPECT_EQ(pickerRows(works, sekoPickerLayout(), false).at(1),
              (QStringList{{}, u"10"_s, u"ten"_s, {}, u"365"_s, u"2024/02/03"_s}));

    // Parts are hidden by their mark (field 8) and show the date of field 9.
    const QStringList parts{u"P1,bolt,,,,,,取消,2024/04/05,"_s, u"P2,nut,,,,,,,,"_s};
    // A parts picker row is an empty cell, number, name and cancel date.
    EXPECT_EQ(pickerRows(parts, zairyoPickerLayout(), true), (Rows{{{}, u"P2"_s, u"nut"_s, {}}}));
    EXPECT_EQ(pickerRows(parts, zairyoPickerLayout(), false).first(),
              (QStringList{{}, u"P1"_s, u"bolt"_s, u"2024/04/05"_s}));
    EXPECT_TRUE(pickerRows({}, zairyoPickerLayout(), false).isEmpty());
}
