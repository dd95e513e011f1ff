/*
 * These tests cover the customer table User.Tbl from reading through display, sorting, searching,
 * writing and deletion. Lines are parsed into UserRow values with tolerance for short, long and
 * blank lines, and the grid's derived columns come from the last date. Sorting is stable over five
 * keys, search is an exact-case prefix match on the grid's current order, and writes go out in
 * code order as code page 932 with CRLF, after a safety copy. Deleting a customer removes its
 * history and memo files only after each one has been backed up, and never outside the data
 * folder. CustomerRecord is checked to behave exactly like the UserRow parsed from the same line.
 */
#include "Succeeded.h"
#include "TestEnv.h"

#include "store/files/Encoding.h"
#include "store/records/Customers.h"
#include "store/records/GridSort.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// Flattens rows to their codes so that orderings can be compared as lists.
QStringList codesOf(const QVector<UserRow>& rows) {
    QStringList codes;
    for (const UserRow& row : rows)
        codes.append(row.UserCD);
    return codes;
}

// Every column of the list as the grid shows it.
QStringList listCells(const UserRow& customer) {
    // Collects the text of columns 0 to CustomerCol::Count − 1, the same calls the grid makes.
    QStringList cells;
    for (int column = 0; column < CustomerCol::Count; ++column)
        cells.append(customerColumnText(customer, column));
    return cells;
}

// Five customers whose orders differ by every sort key.
QVector<UserRow> sampleRows() {
    // Codes 9 and 10 sort differently as text than as numbers, a1 and A2 differ only in case, and
    // a1 has the empty postal code.
    return customerRowsOfLines({
        u"9,山田太郎,ヤマダタロウ,150-0001,東京都渋谷区神宮前,03-1111-1111,,20240110"_s,
        u"10,青木花子,アオキハナコ,100-0005,東京都千代田区丸の内,,,19000101"_s,
        u"A2,佐藤一郎,サトウイチロウ,530-0001,大阪府大阪市北区梅田,,,20240501"_s,
        u"a1,山本次郎,ヤマモトジロウ,   -    ,北海道札幌市中央区,,,20231231"_s,
        u"B7,山口三郎,ヤマグチサブロウ,150-0002,東京都渋谷区渋谷,,,19000101"_s,
    });
}

} // namespace

TEST(CustomerRows, MarkAndRecencyKeyFollowLastDate) {
    struct Case {
        QString lastDate, mark, key;
    };
    // Any last date that is not exactly eight digits yields the same mark and key as 19000101,
    // which is the no-history case.
    const QList<Case> cases{
        {u"20240501"_s, u"◎"_s, u"79759498"_s},
        {u"19000101"_s, QString(), u"80999898"_s},
        // Not eight digits: read as no history, never a crash or a negative key.
        {QString(), QString(), u"80999898"_s},
        {u"2024051"_s, QString(), u"80999898"_s},
        {u"2024/05/01"_s, QString(), u"80999898"_s},
        {u"abcdefgh"_s, QString(), u"80999898"_s},
        {u"202405011"_s, QString(), u"80999898"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastDate.toStdString());
        EXPECT_EQ(historyMarkOf(c.lastDate), c.mark);
        EXPECT_EQ(recencyKeyOf(c.lastDate), c.key);
    }
}

TEST(CustomerRows, ShortAndMalformedLinesReadWithEmptyFields) {
    TestEnv env;
    // The file holds three lines: one with only two fields, one blank line, and one full line with
    // short values.
    env.writeLines(u"User.Tbl"_s,
                   {u"A1,山田"_s, QString(), u"B2,佐藤,サトウ,100-0001,東京,1,2,2024"_s});
    const Result<TableRead<UserRow>> read = readCustomerTable(env.state.UserPath);
    ASSERT_TRUE(read.ok());
    const QVector<UserRow>& rows = read->records;
    ASSERT_EQ(rows.size(), 3);
    // Only the code and name are filled. Every other cell is empty except the last one, the
    // recency key, which takes the no-history value.
    EXPECT_EQ(listCells(rows[0]),
              (QStringList{QString(), u"A1"_s, u"山田"_s, QString(), QString(), QString(),
                           QString(), QString(), QString(), u"80999898"_s}));
    // The blank line still gives a row, with an empty code, rather than being dropped, so there
    // are three rows.
    EXPECT_EQ(rows[1].UserCD, QString());
    // The date "2024" is shown as stored, while its recency key treats it as no history.
    EXPECT_EQ(customerColumnText(rows[2], CustomerCol::LastDate), u"2024"_s);
    EXPECT_EQ(customerColumnText(rows[2], CustomerCol::Recency), u"80999898"_s);
    EXPECT_EQ(customerColumnText(rows[2], CustomerCol::Tel2), u"2"_s);

    // A missing file is not an error. The result marks it as absent and holds no records.
    const Result<TableRead<UserRow>> missing = readCustomerTable(env.pathOf(u"None.Tbl"_s));
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->exists);
    EXPECT_TRUE(missing->records.isEmpty());
}

TEST(CustomerSort, FiveOrders) {
    struct Case {
        int sortIndex;
        QStringList codes;
    };
    // In order 0, 10 comes before B7 because both have the no-history date and 10 comes first in
    // the input. In order 1, "10" comes before "9" because codes compare as text.
    const QList<Case> cases{
        {0, {u"A2"_s, u"9"_s, u"a1"_s, u"10"_s, u"B7"_s}}, // most recent first, no history last
        {1, {u"10"_s, u"9"_s, u"a1"_s, u"A2"_s, u"B7"_s}}, // text order, case-insensitive
        {2, {u"10"_s, u"A2"_s, u"B7"_s, u"9"_s, u"a1"_s}}, // by the reading, not the name
        {3, {u"a1"_s, u"10"_s, u"9"_s, u"B7"_s, u"A2"_s}}, // the empty postal code first
        {4, {u"A2"_s, u"B7"_s, u"9"_s, u"10"_s, u"a1"_s}}, // kanji in the Japanese collation order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sortIndex);
        QVector<UserRow> rows = sampleRows();
        sortCustomerRows(rows, c.sortIndex);
        EXPECT_EQ(codesOf(rows), c.codes);
    }
}

TEST(CustomerSort, EqualKeysKeepTheirOrder) {
    QVector<UserRow> rows =
        customerRowsOfLines({u"C,x,ア,,同じ住所,,,19000101"_s, u"A,x,ア,,同じ住所,,,19000101"_s,
                             u"B,x,ア,,同じ住所,,,19000101"_s});
    // All three rows share every key, so both the address order and the recency order must keep
    // the input order C, A, B.
    sortCustomerRows(rows, 4);
    EXPECT_EQ(codesOf(rows), (QStringList{u"C"_s, u"A"_s, u"B"_s}));
    sortCustomerRows(rows, 0);
    EXPECT_EQ(codesOf(rows), (QStringList{u"C"_s, u"A"_s, u"B"_s}));
}

TEST(CustomerSearch, PrefixMatchOnTheSearchedColumn) {
    const QVector<UserRow> sample = sampleRows();
    QVector<UserRow> rows;
    // Rows are first reordered by the name column. findCustomerByPrefix returns an index into this
    // reordered list, so the first match follows the sorted order, which puts 山口 (B7) before 山本
    // (a1).
    for (int from : customerSortOrder(sample, CustomerCol::Name))
        rows.append(sample[from]);
    struct Case {
        int column;
        QString text;
        QString foundCode; // empty: not found
    };
    const QList<Case> cases{
        {CustomerCol::Name, u"山"_s, u"B7"_s}, // 山口 is the first name beginning with 山
        {CustomerCol::Name, u"山本"_s, u"a1"_s},
        {CustomerCol::Name, u"太郎"_s, QString()}, // contained, not a prefix
        {CustomerCol::Kana, u"ヤマダ"_s, u"9"_s},
        {CustomerCol::Kana, u"やまだ"_s, QString()}, // kana kind matters
        {CustomerCol::Code, u"A"_s, u"A2"_s},
        {CustomerCol::Code, u"Ａ"_s, QString()}, // width matters
        {CustomerCol::Zip, u"150-0002"_s, u"B7"_s},
        {CustomerCol::Zip, u"150-    "_s, QString()}, // a partly typed code is exact
        {CustomerCol::Zip, u"   -    "_s, u"a1"_s},   // the empty postal code
        {CustomerCol::Address, u"東京都渋谷区"_s, u"B7"_s},
        {CustomerCol::Address, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const int row = findCustomerByPrefix(rows, c.column, c.text);
        EXPECT_EQ(row < 0 ? QString() : rows[row].UserCD, c.foundCode);
    }
}

TEST(CustomerSearch, ButtonsSortAndSearchTheirColumns) {
    // Button 1 searches the name column but uses sort index 2, the reading order.
    EXPECT_EQ(customerSearchField(1).sortIndex, 2);
    EXPECT_EQ(customerSearchField(1).searchedColumn, CustomerCol::Name);
    EXPECT_EQ(customerSearchField(2).searchedColumn, CustomerCol::Kana);
    EXPECT_EQ(customerSearchField(3).sortIndex, 3);
    EXPECT_EQ(customerSearchField(3).searchedColumn, CustomerCol::Zip);
    EXPECT_EQ(customerSearchField(4).searchedColumn, CustomerCol::Address);
    EXPECT_EQ(customerSearchField(2).notFoundMessage,
              u"該当の顧客名(フリガナ)は見つかりませんでした。"_s);
}

TEST(CustomerSearch, CodesAreComparedExactly) {
    const QVector<UserRow> rows = customerRowsOfLines({u"A1,山田,,,,,,"_s, u"0001,佐藤,,,,,,"_s});
    // Code lookup compares exactly: no case folding, no numeric comparison ("1" does not match
    // "0001"), and no trimming of trailing spaces.
    EXPECT_EQ(findCustomerCode(rows, u"A1"_s), 0);
    EXPECT_EQ(findCustomerCode(rows, u"a1"_s), -1);
    EXPECT_EQ(findCustomerCode(rows, u"1"_s), -1);
    EXPECT_EQ(findCustomerCode(rows, u"0001"_s), 1);
    EXPECT_EQ(findCustomerCode(rows, u"A1 "_s), -1);
}

TEST(PostalMask, StoredFormAndLookupKey) {
    // The mask shows underscores where the stored form has spaces, and the two convert back and
    // forth. The lookup key drops the hyphen but keeps the spaces.
    EXPECT_EQ(zipOfMaskDisplay(u"___-____"_s), u"   -    "_s);
    EXPECT_EQ(zipOfMaskDisplay(u"123-4___"_s), u"123-4   "_s);
    EXPECT_EQ(maskTextOfZip(u"   -    "_s), u"___-____"_s);
    EXPECT_EQ(maskTextOfZip(u"12 -3 56"_s), u"12_-3_56"_s);
    EXPECT_EQ(zipLookupKey(u"123-4567"_s), u"1234567"_s);
    EXPECT_EQ(zipLookupKey(u"123-    "_s), u"123    "_s);
}

TEST(CustomerTableWrite, CodeOrderCodePage932AndCrLf) {
    TestEnv env;
    env.writeLines(u"User.Tbl"_s, {u"old,旧,キュウ,   -    ,どこか,,,19000101"_s});
    const QByteArray before = env.readFile(u"User.Tbl"_s);
    QVector<UserRow> rows = customerRowsOfLines(
        {u"9,山田太郎,ヤマダタロウ,150-0001,東京都〜渋谷区,03-1111-1111,,20240110"_s,
         u"10,青木花子,アオキハナコ,   -    ,大阪府,,,19000101"_s});
    // Rows are written to the table path after a copy of the old file is placed in the backup
    // folder.
    const Status saved = writeCustomerTable(env.state.UserPath, env.state.BkupSystemFolder, rows);
    ASSERT_TRUE(succeeded(saved));

    // "10" is written before "9" because codes sort as text. The wave dash in the source becomes a
    // full-width tilde in the bytes that are compared.
    const QByteArray expected =
        sjis(u"10,青木花子,アオキハナコ,   -    ,大阪府,,,19000101\r\n"
             u"9,山田太郎,ヤマダタロウ,150-0001,東京都～渋谷区,03-1111-1111,,20240110\r\n"_s);
    EXPECT_EQ(env.readFile(u"User.Tbl"_s), expected);
    // Each written line has eight fields (seven commas) and ends with CR before the LF.
    for (const QByteArray& line : env.readFile(u"User.Tbl"_s).split('\n'))
        if (!line.isEmpty()) {
            EXPECT_EQ(line.count(','), 7);
            EXPECT_TRUE(line.endsWith('\r'));
        }
    // The safety copy holds the file as it was before this write.
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + u"User.Tbl"_s), before);
}

TEST(CustomerTableWrite, LeavesOutTheDeletedCustomerAndWritesAnEmptyFile) {
    TestEnv env;
    const QVector<UserRow> rows = customerRowsOfLines(
        {u"A,甲,コウ,   -    ,x,,,19000101"_s, u"B,乙,オツ,   -    ,y,,,19000101"_s});
    // The fourth argument names a code to leave out, so only B is written.
    ASSERT_TRUE(
        writeCustomerTable(env.state.UserPath, env.state.BkupSystemFolder, rows, u"A"_s).ok());
    EXPECT_EQ(env.readLines(u"User.Tbl"_s), QStringList{u"B,乙,オツ,   -    ,y,,,19000101"_s});

    // Writing no rows still creates the file, with zero bytes.
    ASSERT_TRUE(writeCustomerTable(env.state.UserPath, env.state.BkupSystemFolder, {}).ok());
    EXPECT_TRUE(env.exists(u"User.Tbl"_s));
    EXPECT_TRUE(env.readFile(u"User.Tbl"_s).isEmpty());
}

TEST(CustomerTableWrite, FailedWritesKeepThePreviousFile) {
    TestEnv env;
    const QVector<UserRow> rows = customerRowsOfLines({u"A,甲,コウ,   -    ,x,,,19000101"_s});

    // The target is a folder: nothing can be written there.
    const QString blocked = env.pathOf(u"Blocked.Tbl"_s);
    ASSERT_TRUE(QDir().mkpath(blocked));
    // The target is a directory, so the write fails. The failure carries the target path and the
    // directory is left in place.
    const Status toFolder = writeCustomerTable(blocked, env.state.BkupSystemFolder, rows);
    ASSERT_FALSE(toFolder.ok());
    EXPECT_EQ(toFolder.failure().path, blocked);
    EXPECT_TRUE(QFileInfo(blocked).isDir());

    // The safety copy cannot be made: the old file stays exactly as it was.
    env.writeLines(u"User.Tbl"_s, {u"old,旧,キュウ,   -    ,どこか,,,19000101"_s});
    const QByteArray before = env.readFile(u"User.Tbl"_s);
    // A file sits where the backup folder should be, so no safety copy can be made there.
    const QString noBackupFolder = env.appFolder() + u"NotAFolder"_s;
    env.writeFile(noBackupFolder, "x");
    const Status noCopy = writeCustomerTable(env.state.UserPath, noBackupFolder, rows);
    ASSERT_FALSE(noCopy.ok());
    EXPECT_EQ(noCopy.cause(), Cause::SafetyCopyFailed);
    // When the copy fails, the old table is not replaced.
    EXPECT_EQ(env.readFile(u"User.Tbl"_s), before);
}

TEST(CustomerCode, RefusedWhenItCannotNameAFile) {
    struct Case {
        QString code;
        bool accepted;
    };
    // New codes may not contain path separators, "..", characters that Windows file names refuse,
    // leading or trailing whitespace (including the full-width space), or control characters. A
    // code of 60 kanji is accepted and one of 80 is refused.
    const QList<Case> cases{
        {u"A1"_s, true},
        {u"0001"_s, true},
        {u"山田-01"_s, true},
        {u"a.b"_s, true},
        {u"C O"_s, true},
        {u"a/b"_s, false},
        {u"a\\b"_s, false},
        {u".."_s, false},
        {u"a..b"_s, false},
        {u"a:b"_s, false},
        {u"a*b"_s, false},
        {u"a?b"_s, false},
        {u"a\"b"_s, false},
        {u"a<b"_s, false},
        {u"a>b"_s, false},
        {u"a|b"_s, false},
        {u" A1"_s, false},
        {u"A1 "_s, false},
        {u"A1\u3000"_s, false},
        {u"\tA1"_s, false},
        {u"A\n1"_s, false},
        {u"A\u00011"_s, false},
        {QString(80, u'山'), false}, // longer than a file name can be
        {QString(60, u'山'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // An empty message means the code was accepted. Every refusal message begins with 顧客コード.
        const QString problem = refusalMessage(newCustomerCodeProblem(c.code));
        EXPECT_EQ(problem.isEmpty(), c.accepted) << problem.toStdString();
        if (!c.accepted) {
            EXPECT_TRUE(problem.startsWith(u"顧客コード"_s));
        }
    }
    // Every code a new customer may take can name its files; the rule for existing codes
    // refuses only what would name another folder or file.
    for (const Case& c : cases) {
        if (c.accepted) {
            EXPECT_TRUE(isFileNamePart(c.code)) << c.code.toStdString();
        }
    }
    // The looser check still refuses separators, "..", line breaks and NUL, but it allows the
    // colon that new codes may not use.
    for (const QString& part : {u"a/b"_s, u"a\\b"_s, u".."_s, u"a\nb"_s, u"a"_s + QChar() + u"b"_s})
        EXPECT_FALSE(isFileNamePart(part)) << part.toStdString();
    EXPECT_TRUE(isFileNamePart(u"a:b"_s));
}

namespace {

// History of A1 with three entries: memos 1 and 2 for the first, memo 1 for the third,
// an attachment list for the second; A10 has files that share the prefix.
struct HistoryFixture {
    TestEnv env;
    // Entry keys are the first field of each history line, and memo files are named from the code,
    // the key and a memo number.
    QStringList keys{u"20240101_090000"_s, u"20240202_100000"_s, u"20240303_110000"_s};

    HistoryFixture() {
        QStringList lines;
        for (const QString& key : keys)
            lines.append(key + u",2024/01/01,点検,作業,1,,,,,,,,,,,0,2024/01/01,,田中"_s);
        env.writeLines(u"User_A1.Dat"_s, lines);
        env.writeLines(u"A1_Memo_"_s + keys[0] + u"1.dat"_s, {u"内容一"_s});
        env.writeLines(u"A1_Memo_"_s + keys[0] + u"2.dat"_s, {u"次回一"_s});
        env.writeLines(u"A1_Memo_"_s + keys[2] + u"1.dat"_s, {u"内容三"_s});
        // The attachment list is not one of the files removed, and it stays in place after
        // deletion.
        env.writeLines(u"A1_Tenpu_"_s + keys[1] + u".dat"_s, {u"/home/u/doc.pdf"_s});
        // A10 shares the prefix "A1", so a match on the prefix alone would wrongly catch its
        // files.
        env.writeLines(u"User_A10.Dat"_s, {keys[0] + u",2024/01/01,点検,,1,,,,,,,,,,,0,,,田中"_s});
        env.writeLines(u"A10_Memo_"_s + keys[0] + u"1.dat"_s, {u"他の顧客"_s});
    }
};

} // namespace

TEST(CustomerDeletion, RemovesHistoryAndMemosAfterSafetyCopies) {
    HistoryFixture f;
    TestEnv& env = f.env;
    const QByteArray history = env.readFile(u"User_A1.Dat"_s);
    const QByteArray memo = env.readFile(u"A1_Memo_"_s + f.keys[0] + u"2.dat"_s);

    const CustomerFilesRemoval removal =
        removeCustomerFiles(env.state.DataFolder, env.state.BkupSystemFolder, u"A1"_s, env.clock);
    ASSERT_TRUE(succeeded(removal.status));
    // Four files are removed: the history file and the three memos.
    EXPECT_EQ(removal.removed.size(), 4);

    EXPECT_FALSE(env.exists(u"User_A1.Dat"_s));
    EXPECT_FALSE(env.exists(u"A1_Memo_"_s + f.keys[0] + u"1.dat"_s));
    EXPECT_FALSE(env.exists(u"A1_Memo_"_s + f.keys[0] + u"2.dat"_s));
    EXPECT_FALSE(env.exists(u"A1_Memo_"_s + f.keys[2] + u"1.dat"_s));
    EXPECT_TRUE(env.exists(u"A1_Tenpu_"_s + f.keys[1] + u".dat"_s));
    EXPECT_TRUE(env.exists(u"User_A10.Dat"_s));
    EXPECT_TRUE(env.exists(u"A10_Memo_"_s + f.keys[0] + u"1.dat"_s));

    const QString bkup = env.state.BkupSystemFolder;
    EXPECT_EQ(env.readFile(bkup + u"User_A1.Dat"_s), history);
    EXPECT_EQ(env.readFile(bkup + u"A1_Memo_"_s + f.keys[0] + u"2.dat"_s), memo);
    // The backup copy holds the memo's bytes as written, in code page 932 with CRLF.
    EXPECT_EQ(env.readFile(bkup + u"A1_Memo_"_s + f.keys[2] + u"1.dat"_s), sjis(u"内容三\r\n"_s));
    // Half a second after each entry, as the deletion has always paced itself.
    EXPECT_GE(env.clock.pausedMilliseconds(), 1500);
}

// A code with no history file succeeds and removes nothing.
TEST(CustomerDeletion, NoHistoryMeansNothingToDo) {
    TestEnv env;
    const CustomerFilesRemoval removal =
        removeCustomerFiles(env.state.DataFolder, env.state.BkupSystemFolder, u"Z9"_s, env.clock);
    EXPECT_TRUE(succeeded(removal.status));
    EXPECT_TRUE(removal.removed.isEmpty());
}

TEST(CustomerDeletion, NothingIsRemovedWithoutTheSafetyCopies) {
    HistoryFixture f;
    TestEnv& env = f.env;
    const QString noBackupFolder = env.appFolder() + u"NotAFolder"_s;
    env.writeFile(noBackupFolder, "x");
    // The backup folder path is a file, so no copy can be made. The history and its memos must all
    // remain.
    const CustomerFilesRemoval removal =
        removeCustomerFiles(env.state.DataFolder, noBackupFolder, u"A1"_s, env.clock);
    ASSERT_FALSE(removal.status.ok());
    EXPECT_EQ(removal.status.cause(), Cause::NotRemovedWithoutSafetyCopy);
    EXPECT_FALSE(removal.historyRemoved());
    EXPECT_TRUE(env.exists(u"User_A1.Dat"_s));
    EXPECT_TRUE(env.exists(u"A1_Memo_"_s + f.keys[0] + u"1.dat"_s));
}

TEST(CustomerDeletion, EntryKeysCannotReachOtherFiles) {
    TestEnv env;
    // "A1_Memo_./../victim1.dat" would name Data/victim1.dat once A1_Memo_. exists.
    ASSERT_TRUE(QDir().mkpath(env.pathOf(u"A1_Memo_."_s)));
    env.writeLines(u"victim1.dat"_s, {u"大事なファイル"_s});
    env.writeLines(u"User_A1.Dat"_s, {u"./../victim,2024/01/01,点検,,1,,,,,,,,,,,0,,,田中"_s});
    const CustomerFilesRemoval removal =
        removeCustomerFiles(env.state.DataFolder, env.state.BkupSystemFolder, u"A1"_s, env.clock);
    // The entry with the unsafe key is skipped, but the history file itself is still removed.
    EXPECT_TRUE(succeeded(removal.status));
    EXPECT_TRUE(env.exists(u"victim1.dat"_s));
    EXPECT_FALSE(env.exists(u"User_A1.Dat"_s));

    // A stored code that leads out of the data folder touches no file at all.
    env.writeLines(env.appFolder() + u"User_x.Dat"_s, {u"k,,,,,,,,,,,,,,,,,,"_s});
    // The code itself leads out of the data folder, so not even the history file is touched.
    const CustomerFilesRemoval outside = removeCustomerFiles(
        env.state.DataFolder, env.state.BkupSystemFolder, u"/../User_x"_s, env.clock);
    EXPECT_TRUE(outside.removed.isEmpty());
    EXPECT_TRUE(env.exists(env.appFolder() + u"User_x.Dat"_s));
}

TEST(CustomerRemoval, EntriesSharingAKeyRemoveTheirMemoOnceAndLaterMemosToo) {
    TestEnv env;
    const QString shared = u"20240101_090000"_s;
    const QString later = u"20240303_110000"_s;
    env.writeLines(u"User_S1.Dat"_s, {shared + u",2024/01/01,点検,作業,1,,,,,,,,,,,0,,,田中"_s,
                                      shared + u",2024/01/01,修理,作業,1,,,,,,,,,,,0,,,佐藤"_s,
                                      later + u",2024/03/03,点検,作業,1,,,,,,,,,,,0,,,田中"_s});
    const QStringList memos{memoFileName(u"S1"_s, shared, 1), memoFileName(u"S1"_s, shared, 2),
                            memoFileName(u"S1"_s, later, 1)};
    for (const QString& memo : memos)
        env.writeLines(memo, {u"メモ"_s});

    // Two entries share one key, so its two memos are removed once, and the memo of the later key
    // goes too.
    const CustomerFilesRemoval removal = removeCustomerFiles(
        env.state.DataFolder, env.state.BkupSystemFolder, u"S1"_s, env.clock, 0);
    EXPECT_TRUE(succeeded(removal.status));
    // Four files are removed in all: the history and three memos, each with a backup copy.
    EXPECT_EQ(removal.removed.size(), 4);
    EXPECT_FALSE(env.exists(u"User_S1.Dat"_s));
    for (const QString& memo : memos) {
        EXPECT_FALSE(env.exists(memo)) << memo.toStdString();
        EXPECT_TRUE(env.exists(env.state.BkupSystemFolder + memo)) << memo.toStdString();
    }
}

namespace {

TEST(CustomerRecords, ShowSortAndFindAsTheRowsOfTheSameLines) {
    // Lines of every shape User.Tbl holds: whole, short, long, blank, dates that are not
    // eight digits, equal keys (the sort keeps their order), full-width and half-width text.
    const QStringList lines{
        u"C010,山田,ﾔﾏﾀﾞ,100-0001,東京都千代田区,03-1,,20240110"_s,
        u"C002,佐藤,サトウ,   -    ,大阪府,06-2,090-2,19000101"_s,
        u"C003,短い"_s,
        u"C004,長,チョウ,530-0001,大阪府北区,,,20231201,余り,もっと"_s,
        u""_s,
        u"c001,小文字,こもじ,100-0001,東京都千代田区,,,2024011"_s,
        u"C9,九,キュウ,999-9999,沖縄県,,,2024O110"_s,
        u"C011,山田,ﾔﾏﾀﾞ,100-0001,東京都千代田区,03-1,,20240110"_s,
    };
    QVector<CustomerRecord> records;
    QVector<UserRow> rows;
    for (const QString& line : lines) {
        // Each record holds the raw line, with its second member left empty.
        records.append({line, {}});
        rows.append(UserRow::fromLine(line));
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        // Every grid column must show the same text whether it is read from the raw line or from
        // the parsed row.
        for (int column = 0; column < CustomerCol::Count; ++column)
            EXPECT_EQ(customerColumnText(records[i], column), customerColumnText(rows[i], column))
                << "column " << column;
        EXPECT_EQ(records[i].row().toLine(), rows[i].toLine());
        // CustomerRecord::of stores the row's rewritten line, not the original text.
        EXPECT_EQ(CustomerRecord::of(rows[i]).line, rows[i].toLine());
    }
    for (int column = 0; column < CustomerCol::Count; ++column) {
        // Sort order and prefix search must agree between the two forms for every column,
        // including prefixes that match nothing.
        EXPECT_EQ(customerSortOrder(records, column), customerSortOrder(rows, column))
            << "column " << column;
        for (const QString& prefix : {u"C0"_s, u"山"_s, u"ｻ"_s, u"100"_s, u"大阪"_s, u"ない"_s})
            EXPECT_EQ(findCustomerByPrefix(records, column, prefix),
                      findCustomerByPrefix(rows, column, prefix))
                << "column " << column << " " << prefix.toStdString();
    }
    // The code lookups include an empty code and a code absent from both lists.
    for (const QString& code : {u"C003"_s, u"c001"_s, u""_s, u"C1"_s})
        EXPECT_EQ(findCustomerCode(records, code), findCustomerCode(rows, code));
}

} // namespace
