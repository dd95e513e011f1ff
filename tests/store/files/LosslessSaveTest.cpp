// Saves that write the lines nobody changed back as the bytes they were read from: the
// customer table, a history file, a master and the schedule, read from an old data folder
// (tests/fixtures/legacy) whose lines carry NEC-selected and IBM codes and damaged bytes.
#include "Succeeded.h"
#include "TestEnv.h"

#include "store/files/TableFile.h"
#include "store/records/Customers.h"
#include "store/records/History.h"
#include "store/records/Masters.h"
#include "store/rules/Schedule.h"
#include "store/rules/ScheduleList.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// Reads a fixture from the legacy folder; a failed open counts as a test failure and yields empty
// bytes, so the test goes on.
QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(KIVORA_FIXTURES_DIR "/legacy/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Splits at LF only, so each line keeps its CR: a\r\nb\r\n gives a\r and b\r. The one empty piece
// after a final LF is dropped.
QList<QByteArray> byteLines(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The legacy customer table read, one customer changed as the list would change it, written.
QByteArray savedAfter(const std::function<void(QVector<UserRow>&)>& change) {
    // Each call starts from a fresh environment and the untouched fixture, so no case sees
    // another's saves.
    TestEnv env;
    env.writeFile(u"User.Tbl"_s, fixture(u"User.Tbl"_s));
    Result<TableRead<UserRow>> table = readCustomerTable(env.state.UserPath);
    EXPECT_TRUE(succeeded(table));
    QVector<UserRow> rows = table->records;
    change(rows);
    // The encoding that was read, and whether the read found damage, go back into the write; they
    // decide how the file is written.
    EXPECT_TRUE(succeeded(writeCustomerTable(env.state.UserPath, env.state.BkupSystemFolder, rows,
                                             {}, table->encoding, table->damage.has_value())));
    return env.readFile(u"User.Tbl"_s);
}

} // namespace

TEST(LosslessSave, OnlyTheChangedCustomerLineIsEncodedAfresh) {
    const QByteArray original = fixture(u"User.Tbl"_s);
    // With no change the saved file equals the fixture byte for byte, damaged bytes included.
    EXPECT_EQ(savedAfter([](QVector<UserRow>&) {}), original) << "nothing changed, nothing moves";
    // Changing the fourth customer's first phone number must give exactly the prepared after-file.
    EXPECT_EQ(savedAfter([](QVector<UserRow>& rows) { rows[3].Tel1 = u"06-9999-0000"_s; }),
              fixture(u"User.Tbl.after-C004-phone"_s));

    struct Case {
        const char* name;
        std::function<void(QVector<UserRow>&)> change;
        QList<int> changedLines; // lines of the result that differ from the original's
        int lineCount;
    };
    const Case cases[] = {
        {"a field set to the text it had",
         [](QVector<UserRow>& rows) { rows[0].Tel1 = rows[0].Tel1; },
         {},
         5},
        {"the customer with the NEC-selected code",
         [](QVector<UserRow>& rows) { rows[0].Tel2 = u"044-000-0000"_s; },
         {0},
         5},
        {"a new customer sorted in between",
         [](QVector<UserRow>& rows) {
             rows.append(UserRow::fromLine(u"C0035,新規,シンキ,   -    ,東京,,,19000101"_s));
         },
         {3},
         6},
        {"a customer deleted", [](QVector<UserRow>& rows) { rows.removeAt(1); }, {}, 4},
    };
    const QList<QByteArray> before = byteLines(original);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QByteArray> after = byteLines(savedAfter(c.change));
        // Asserted first so the loop never reads past the expected lines.
        ASSERT_EQ(after.size(), c.lineCount);
        // Every line of the result that is not the changed one is a line of the original.
        for (int i = 0; i < after.size(); ++i)
            EXPECT_EQ(!before.contains(after[i]), c.changedLines.contains(i)) << i;
    }
}

// Two saves of a damaged table: the copy under damagedOriginalName must still hold the fixture
// after the second save, while the usual backup has moved on.
TEST(LosslessSave, TheFirstDamagedOriginalIsKeptUnderANameNoLaterSaveWrites) {
    TestEnv env;
    const QByteArray original = fixture(u"User.Tbl"_s);
    env.writeFile(u"User.Tbl"_s, original);
    const QString kept = env.state.BkupSystemFolder + damagedOriginalName(u"User.Tbl"_s);
    for (const QString& tel : {u"06-1111-1111"_s, u"06-2222-2222"_s}) {
        Result<TableRead<UserRow>> table = readCustomerTable(env.state.UserPath);
        ASSERT_TRUE(table->damage.has_value());
        QVector<UserRow> rows = table->records;
        rows[3].Tel1 = tel;
        ASSERT_TRUE(succeeded(writeCustomerTable(env.state.UserPath, env.state.BkupSystemFolder,
                                                 rows, {}, table->encoding, true)));
    }
    EXPECT_EQ(env.readFile(kept), original);
    EXPECT_NE(env.readFile(env.state.BkupSystemFolder + u"User.Tbl"_s), original)
        << "the usual copy holds the state before the last save";
    EXPECT_TRUE(env.readFile(u"User.Tbl"_s).contains("\x81\x7f")) << "the damaged line stays";
}

// Each case reads a file with its line sources, changes the lines, saves with those sources and
// the encoding that was read, then compares exact bytes.
TEST(LosslessSave, TableEncodingCases) {
    struct Case {
        const char* name;
        QByteArray file;
        std::function<QStringList(QStringList)> change;
        QByteArray written;
    };
    // Untouched code page lines keep their bytes; LF-only breaks and a missing final break become
    // CR LF; one new line outside the code page turns the whole file into UTF-8 with a mark, old
    // line included; a marked UTF-8 file keeps its mark and old line; mark-less UTF-8 is written
    // back as code page 932.
    const Case cases[] = {
        {"code page 932, untouched", QByteArray("a,\xED\x95\r\nb\r\n"),
         [](QStringList lines) { return lines; }, QByteArray("a,\xED\x95\r\nb\r\n")},
        {"code page 932, line breaks made CR LF", QByteArray("a,\xED\x95\nb"),
         [](QStringList lines) { return lines; }, QByteArray("a,\xED\x95\r\nb\r\n")},
        {"a new line outside the code page: the whole file in Unicode",
         QByteArray("a,\x82\xA0\r\n"),
         [](QStringList lines) {
             lines.append(u"𠮷"_s);
             return lines;
         },
         QByteArray("\xEF\xBB\xBF"
                    "a,\xE3\x81\x82\r\n\xF0\xA0\xAE\xB7\r\n")},
        {"UTF-8 with a mark keeps it and its untouched lines",
         QByteArray("\xEF\xBB\xBFx,\xF0\xA0\xAE\xB7\r\n"),
         [](QStringList lines) {
             lines.prepend(u"あ"_s);
             return lines;
         },
         QByteArray("\xEF\xBB\xBF\xE3\x81\x82\r\nx,\xF0\xA0\xAE\xB7\r\n")},
        {"UTF-8 without a mark goes back as code page 932", QByteArray("x,\xE3\x81\x82\r\n"),
         [](QStringList lines) { return lines; }, QByteArray("x,\x82\xA0\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv env;
        env.writeFile(u"t.Tbl"_s, c.file);
        // read.sources goes to the save with the lines; the cases show unchanged lines keeping
        // their bytes through it.
        const SourcedLines read = readSourcedLines(env.pathOf(u"t.Tbl"_s));
        const QStringList lines = c.change(read.lines);
        SaveOptions options;
        options.bkupSystemFolder = env.state.BkupSystemFolder;
        options.encoding = read.info.encoding;
        ASSERT_TRUE(
            succeeded(saveTableLines(env.pathOf(u"t.Tbl"_s), lines, read.sources, options)));
        EXPECT_EQ(env.readFile(u"t.Tbl"_s), c.written);
    }
}

// The schedule fixture is damaged; adding, updating or deleting one record must keep the other
// lines' bytes, never turn the file to UTF-8, and leave the damaged original under
// damagedOriginalName.
TEST(LosslessSave, ScheduleNeverTurnsUnicodeForAnUntouchedDamagedLine) {
    const QByteArray original = fixture(u"Kivo.dat"_s);
    const QList<QByteArray> before = byteLines(original);
    struct Case {
        QString op, logKey, userCd;
        QList<QByteArray> expected; // the lines written, in file order
    };
    // The line the add must produce, in code page 932; a final CR here means CR LF in the file,
    // since byteLines splits at LF.
    const QByteArray added = "20240501_143005,C004,2024/11/01,\x93\x5F\x8C\x9F,\x8D\xB2\x93\xA1\r";
    const Case cases[] = {
        {u"A"_s, u"20240501_143005"_s, u"C004"_s, {before[0], before[1], before[2], added}},
        // "U" cuts every line to five fields: the second keeps the bytes of its first five.
        {u"U"_s,
         u"20240301_090000"_s,
         u"C005"_s,
         {before[0], before[1].left(before[1].size() - 2) + '\r',
          "20240301_090000,C005,2024/11/01,\x93\x5F\x8C\x9F,\x8D\xB2\x93\xA1\r"}},
        {u"D"_s, u"20240110_090000"_s, u"C001"_s, {before[0], before[2]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op.toStdString());
        TestEnv env;
        env.writeFile(u"Kivo.dat"_s, original);
        // The fixture must read as damaged, or the damaged path would go untested.
        ASSERT_TRUE(env.store.loadSchedule().damage.has_value());
        const ScheduleChange change = c.op == u"A"   ? ScheduleChange::Add
                                      : c.op == u"U" ? ScheduleChange::Update
                                                     : ScheduleChange::Delete;
        ASSERT_TRUE(succeeded(env.store.changeSchedule(
            change, {c.logKey, c.userCd, u"2024/11/01"_s, u"点検"_s, u"佐藤"_s})));
        EXPECT_EQ(byteLines(env.readFile(u"Kivo.dat"_s)), c.expected);
        EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + damagedOriginalName(u"Kivo.dat"_s)),
                  original);
    }
}

// Every schedule line gets an empty sixth field; only lines lacking one change, by a comma before
// their CR LF, and the edited third line is encoded afresh in code page 932.
TEST(LosslessSave, ScheduleListKeepsUntouchedLinesAndAddsItsEmptySixthField) {
    TestEnv env;
    const QByteArray original = fixture(u"Kivo.dat"_s);
    env.writeFile(u"Kivo.dat"_s, original);
    QStringList lines;
    for (const QString& line : env.store.scheduleLines())
        lines.append(line.endsWith(u',') ? line : line + u',');
    lines[2] = u"20240301_090000,C005,2024/12/01,点検,鈴木,"_s;
    ASSERT_TRUE(succeeded(env.store.saveSchedule(lines)));
    const QList<QByteArray> before = byteLines(original);
    const QList<QByteArray> after = byteLines(env.readFile(u"Kivo.dat"_s));
    ASSERT_EQ(after.size(), 3);
    // chopped(1) removes the CR, so the comma goes in right before it.
    EXPECT_EQ(after[0], before[0].chopped(1) + ",\r");
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2],
              QByteArray("20240301_090000,C005,2024/12/01,\x93\x5F\x8C\x9F,\x97\xE9\x96\xD8,\r"));
}

// A history file whose lines hold an NEC-selected code and a damaged byte pair gains a copied
// entry; the first two lines must come back unchanged.
TEST(LosslessSave, HistoryAndMasterLinesNobodyChangedKeepTheirBytes) {
    TestEnv env;
    const QByteArray saki("\xED\x95", 2);
    const QByteArray history = "20240101_090000,2024/01/01,\x93\x5F\x8C\x9F,\x90\xEC" + saki +
                               ",S01,,,,,,,,,,,0,2024/01/01,,\x8D\xB2\x93\xA1\r\n"
                               "20240201_090000,2024/02/01,\x81\x7F,,S01,,,,,,,,,,,0,2024/02/01,,"
                               "\x8D\xB2\x93\xA1\r\n";
    const CustomerFiles files(env.dataFolder(), u"C001"_s);
    env.writeFile(files.historyPath(), history);
    Result<TableRead<UserLogRow>> read = readCustomerHistory(files.historyPath());
    ASSERT_TRUE(succeeded(read));
    QVector<UserLogRow> entries = read->records;
    // A copy of the first entry with a new key and date, so it holds the same NEC-selected
    // character.
    UserLogRow added = entries[0];
    added.LogKey = u"20240301_090000"_s;
    added.LogDate = u"2024/03/01"_s;
    entries.append(added);
    ASSERT_TRUE(succeeded(
        saveCustomerHistory(files.historyPath(), entries, env.state.BkupSystemFolder, true)));
    const QList<QByteArray> lines = byteLines(env.readFile(files.historyPath()));
    ASSERT_EQ(lines.size(), 3);
    // Rejoined with their LFs, the first two lines reproduce the original history exactly.
    EXPECT_EQ(lines[0] + '\n' + lines[1] + '\n', history);
    // The new line holds the same character but not the original's bytes for it, so it was
    // encoded, not copied.
    EXPECT_FALSE(lines[2].contains(saki)) << "the added entry is encoded afresh";

    // Same rule for a master table: after S03 is added, the file must still begin with the
    // original two lines' bytes.
    const QByteArray master = "S01,\x90\xEC" + saki + ",,,365,,,,,,\r\nS02,\x81\x7F,,,0,,,,,,\r\n";
    env.writeFile(env.state.SekoPath, master);
    Result<TableRead<SekoRow>> works = readMasterTable<SekoRow>(env.state.SekoPath);
    ASSERT_TRUE(succeeded(works));
    QVector<SekoRow> records = works->records;
    records.append(SekoRow::fromLine(u"S03,新規,,,0,,,,,,"_s));
    ASSERT_TRUE(succeeded(saveMasterTable(env.state.SekoPath, records, env.state.BkupSystemFolder,
                                          works->encoding, true)));
    EXPECT_TRUE(env.readFile(env.state.SekoPath).startsWith(master));
}
