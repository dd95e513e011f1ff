// The sample-data generator must produce a folder the program reads back consistently:
// schedule, customers, histories, memo files and postal tables refer to each other.
#include "TestEnv.h"
#include "SampleData.h"

#include "store/app/AppContext.h"
#include "store/app/Startup.h"
#include "store/records/DataStore.h"
#include "store/files/Encoding.h"
#include "store/files/IniFile.h"
#include "store/files/TableFile.h"
#include "store/records/GridSort.h"
#include "store/records/Records.h"
#include "store/rules/Schedule.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using kivora::sample::SampleDataOptions;
using kivora::sample::SampleDataSummary;
using kivora::sample::writeSampleData;

// Small counts keep generation quick. The fixed today and seed make the output repeatable, which
// the seed test relies on, and tests compare their counts with a fresh call.
SampleDataOptions smallOptions() {
    SampleDataOptions o;
    o.customers = 80;
    o.entries = 900;
    o.schedule = 120;
    o.works = 30;
    o.parts = 60;
    o.today = QDate(2024, 5, 1);
    o.seed = 42;
    return o;
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare equal.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below folder, relative name -> bytes.
std::map<QString, QByteArray> folderContents(const QString& folder) {
    // Keys are paths relative to folder, so two folders compare name by name in sorted order.
    // Hidden files and subfolders are included.
    std::map<QString, QByteArray> contents;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        contents[QDir(folder).relativeFilePath(path)] = fileBytes(path);
    }
    return contents;
}

// Counts commas plus one, with no quoting, so an empty line counts as one field.
int fieldCount(const QString& line) {
    return int(line.count(u',')) + 1;
}

// A customer's history lines in file order, plus the same rows by LogKey; with a repeated key the
// last row wins.
struct History {
    QStringList lines;
    QHash<QString, kivora::UserLogRow> byKey;
};

// Generates the sample folder once for the whole suite, in a temporary folder that every test
// reads and TearDownTestSuite deletes.
class SampleDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<QTemporaryDir>();
        summary_ = writeSampleData(dir_->path(), smallOptions());
    }
    static void TearDownTestSuite() { dir_.reset(); }

    // When generation failed, each test stops at once with the generator's error.
    void SetUp() override { ASSERT_TRUE(summary_.ok()) << summary_.error.toStdString(); }

    static QString folder() { return dir_->path() + QStringLiteral("/"); }
    static QString data(const QString& name) { return folder() + QStringLiteral("Data/") + name; }
    static QStringList table(const QString& name) { return kivora::testing::linesOf(data(name)); }

    static History history(const QString& userCd) {
        History h;
        h.lines = table(kivora::userLogFileName(userCd));
        for (const QString& line : h.lines) {
            const kivora::UserLogRow row = kivora::UserLogRow::fromLine(line);
            h.byKey.insert(row.LogKey, row);
        }
        return h;
    }

    // Takes the text before the first comma; a line without commas counts whole.
    static QSet<QString> firstFields(const QStringList& lines) {
        QSet<QString> codes;
        for (const QString& line : lines)
            codes.insert(line.section(u',', 0, 0));
        return codes;
    }

    // Static, so the one generated folder is shared by every test in the suite.
    static std::unique_ptr<QTemporaryDir> dir_;
    static SampleDataSummary summary_;
};

std::unique_ptr<QTemporaryDir> SampleDataTest::dir_;
SampleDataSummary SampleDataTest::summary_;

TEST_F(SampleDataTest, ScheduleLinesPointAtCustomersAndTheirScheduledEntries) {
    const QStringList schedule = table(QStringLiteral("Kivo.dat"));
    const QSet<QString> customers = firstFields(table(QStringLiteral("User.Tbl")));
    // One schedule line per scheduled entry: 120.
    ASSERT_EQ(schedule.size(), smallOptions().schedule);

    QSet<QString> marks;
    for (const QString& line : schedule) {
        SCOPED_TRACE(line.toStdString());
        // Five fields: key, customer, next date, title and staff.
        EXPECT_EQ(fieldCount(line), 5);
        const kivora::YoteiRow row = kivora::YoteiRow::fromLine(line);
        EXPECT_TRUE(customers.contains(row.UserCD));
        const QDate next = kivora::parseTableDate(row.NextDate);
        ASSERT_TRUE(next.isValid());
        // Marks are collected to show that the dates spread over every urgency band.
        marks.insert(kivora::urgencyMark(next, smallOptions().today));

        // The line's key must name an entry in that customer's history, with the next flag set and
        // the same date, title and staff.
        const History h = history(row.UserCD);
        ASSERT_TRUE(h.byKey.contains(row.LogKey));
        const kivora::UserLogRow& entry = h.byKey[row.LogKey];
        EXPECT_EQ(entry.NextFlag, u"1");
        EXPECT_EQ(entry.NextDate, row.NextDate);
        EXPECT_EQ(entry.NextTitle, row.NextTitle);
        EXPECT_EQ(entry.Man, row.Man);
        // The appointment falls after the visit it was made on.
        EXPECT_GT(next, kivora::parseTableDate(entry.LogDate));
    }
    // Overdue, within a month, within two months and later all occur.
    EXPECT_EQ(marks, (QSet<QString>{u"▲"_s, u"◎"_s, u"○"_s, QString()}));

    // The file must already be in case-insensitive sorted order.
    QStringList sorted = schedule;
    kivora::sortLinesCaseInsensitive(sorted);
    EXPECT_EQ(sorted, schedule);
}

TEST_F(SampleDataTest, HistoryFilesHaveNineteenFieldsInAscendingKeyOrder) {
    const QSet<QString> works = firstFields(table(QStringLiteral("Sekou.Tbl")));
    const QSet<QString> parts = firstFields(table(QStringLiteral("Zairyo.Tbl")));
    const QRegularExpression keyPattern(QStringLiteral("^\\d{8}_\\d{6}$"));
    int entries = 0, scheduled = 0;

    for (const QString& line : table(QStringLiteral("User.Tbl"))) {
        const kivora::UserRow customer = kivora::UserRow::fromLine(line);
        SCOPED_TRACE(customer.UserCD.toStdString());
        const History h = history(customer.UserCD);
        // Customers marked with no last date have no history file at all.
        if (customer.LastDate == kivora::UserRow::noLastDate()) {
            EXPECT_FALSE(QFile::exists(data(kivora::userLogFileName(customer.UserCD))));
            continue;
        }
        ASSERT_FALSE(h.lines.isEmpty());
        QString previousKey;
        for (const QString& entryLine : h.lines) {
            SCOPED_TRACE(entryLine.toStdString());
            ASSERT_EQ(fieldCount(entryLine), 19);
            const kivora::UserLogRow row = kivora::UserLogRow::fromLine(entryLine);
            EXPECT_TRUE(keyPattern.match(row.LogKey).hasMatch());
            // Keys strictly ascend. The first comparison is against an empty string, which is less
            // than any key.
            EXPECT_LT(previousKey, row.LogKey);
            previousKey = row.LogKey;
            EXPECT_TRUE(kivora::parseTableDate(row.LogDate).isValid());
            EXPECT_TRUE(kivora::parseTableDate(row.NextDate).isValid());
            EXPECT_TRUE(works.contains(row.SNo));
            for (const kivora::PartUse& part : row.parts)
                EXPECT_TRUE(part.ZNo.isEmpty() || parts.contains(part.ZNo));
            EXPECT_FALSE(row.Syubetsu.isEmpty());
            EXPECT_FALSE(row.Man.isEmpty());
            // A cleared next flag carries no next title.
            EXPECT_TRUE(row.NextFlag == u"1" || (row.NextFlag == u"0" && row.NextTitle.isEmpty()));
            scheduled += row.hasNext() ? 1 : 0;
        }
        // The customer's last date is the date part of the newest key, e.g. 20240501 from
        // 20240501_143005.
        EXPECT_EQ(customer.LastDate, previousKey.left(8));
        entries += int(h.lines.size());
    }
    // Totals over all histories match the options: 900 entries, 120 of them scheduled, the same as
    // the number of schedule lines.
    EXPECT_EQ(entries, smallOptions().entries);
    EXPECT_EQ(scheduled, smallOptions().schedule);
}

TEST_F(SampleDataTest, MemoAndAttachmentFilesBelongToExistingEntries) {
    // Memo names carry the customer, the entry key and a kind digit 1 or 2; attachment-list names
    // carry the customer and key only.
    const QRegularExpression memoName(QStringLiteral("^(.+)_Memo_(\\d{8}_\\d{6})([12])\\.dat$"));
    const QRegularExpression listName(QStringLiteral("^(.+)_Tenpu_(\\d{8}_\\d{6})\\.dat$"));
    QSet<QString> kinds;
    for (const QString& name : QDir(folder() + QStringLiteral("Data")).entryList(QDir::Files)) {
        const QRegularExpressionMatch memo = memoName.match(name);
        const QRegularExpressionMatch list = listName.match(name);
        if (!memo.hasMatch() && !list.hasMatch())
            continue;
        SCOPED_TRACE(name.toStdString());
        // Both patterns put the customer in group 1 and the key in group 2.
        const QRegularExpressionMatch& m = memo.hasMatch() ? memo : list;
        const History h = history(m.captured(1));
        ASSERT_TRUE(h.byKey.contains(m.captured(2)));
        EXPECT_FALSE(table(name).isEmpty());
        const QString kind = memo.hasMatch() ? memo.captured(3) : QStringLiteral("list");
        // Kind 2 memos appear only on entries with a next appointment.
        if (kind == u"2") {
            EXPECT_TRUE(h.byKey[m.captured(2)].hasNext());
        }
        kinds.insert(kind);
    }
    // All three kinds occur in the sample.
    EXPECT_EQ(kinds, (QSet<QString>{u"1"_s, u"2"_s, u"list"_s}));
}

TEST_F(SampleDataTest, EveryPostalCodeResolvesInTheSelectedRegionTables) {
    kivora::MainState state;
    state.AppFolder = folder();
    // The state is built in this order: settings read from Size.ini, then deriveFolders, then the
    // DataStore.
    state.settings =
        kivora::readSizeSettings(kivora::IniFile(folder() + QStringLiteral("Size.ini")));
    state.deriveFolders();
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(state.settings.RegionFlags[i], (i == 2 || i == 4) ? u"-1"_s : u"0"_s);
    kivora::DataStore store(state);

    const QRegularExpression maskedZip(QStringLiteral("^\\d{3}-\\d{4}$"));
    int resolved = 0;
    for (const QString& line : table(QStringLiteral("User.Tbl"))) {
        const kivora::UserRow c = kivora::UserRow::fromLine(line);
        SCOPED_TRACE(line.toStdString());
        // Customer lines have eight fields.
        EXPECT_EQ(fieldCount(line), 8);
        // Customers without a zip are skipped.
        if (c.Zip == kivora::UserRow::emptyZip())
            continue;
        ASSERT_TRUE(maskedZip.match(c.Zip).hasMatch());
        // The lookup takes the zip without its hyphen, so 100-0005 is looked up as 1000005.
        const QString address = store.postalAddress(QString(c.Zip).remove(u'-'));
        ASSERT_FALSE(address.isEmpty());
        // The stored address begins with the looked-up address and may add more after it.
        EXPECT_TRUE(c.Address.startsWith(address));
        ++resolved;
    }
    // More than 90 % must resolve. With 80 customers, 80 * 9 / 10 = 72, so at least 73 are needed.
    EXPECT_GT(resolved, smallOptions().customers * 9 / 10);
}

TEST_F(SampleDataTest, FilesAreCodePage932WithCrLfLineEnds) {
    const std::map<QString, QByteArray> files = folderContents(folder());
    // At these counts the generator writes more than 100 files.
    ASSERT_GT(files.size(), size_t(100));
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(bytes.isEmpty());
        // No UTF-8 mark: every file stays in code page 932.
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
        // Equal counts mean every LF and every CR belongs to a CR LF pair.
        EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
        EXPECT_EQ(bytes.count("\r\n"), bytes.count('\r'));

        QProcess iconv;
        iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP932"),
                                              QStringLiteral("-t"), QStringLiteral("UTF-8")});
        // The system iconv gives a second decoding, independent of fromCp932.
        ASSERT_TRUE(iconv.waitForStarted()) << "iconv is needed for this test";
        iconv.write(bytes);
        iconv.closeWriteChannel();
        ASSERT_TRUE(iconv.waitForFinished());
        EXPECT_EQ(iconv.exitCode(), 0) << iconv.readAllStandardError().toStdString();
        bool ok = false;
        const QString decoded = kivora::fromCp932(bytes, &ok);
        EXPECT_TRUE(ok);
        // Both decodings must agree.
        EXPECT_EQ(QString::fromUtf8(iconv.readAllStandardOutput()), decoded);
    }
}

TEST_F(SampleDataTest, SameSeedGivesSameBytesAndAnotherSeedOtherData) {
    QTemporaryDir again, other;
    ASSERT_TRUE(writeSampleData(again.path(), smallOptions()).ok());
    // With the same seed in another folder, every file name and every byte must match.
    EXPECT_TRUE(folderContents(folder()) == folderContents(again.path()));

    SampleDataOptions otherSeed = smallOptions();
    otherSeed.seed = 43;
    ASSERT_TRUE(writeSampleData(other.path(), otherSeed).ok());
    // Seed 43 must change at least these four tables.
    for (const QString& name : {QStringLiteral("User.Tbl"), QStringLiteral("Kivo.dat"),
                                QStringLiteral("Sekou.Tbl"), QStringLiteral("Zip3.Tbl")})
        EXPECT_NE(fileBytes(data(name)), fileBytes(other.path() + QStringLiteral("/Data/") + name))
            << name.toStdString();
}

TEST_F(SampleDataTest, RefusesADataFolderThatHoldsFilesAndBadOptions) {
    // Bytes from before the second run, to show the refused run changed nothing.
    const QByteArray before = fileBytes(data(QStringLiteral("User.Tbl")));
    // Generating into the folder already filled is refused.
    const SampleDataSummary again = writeSampleData(folder(), smallOptions());
    EXPECT_FALSE(again.ok());
    EXPECT_EQ(fileBytes(data(QStringLiteral("User.Tbl"))), before);

    QTemporaryDir empty;
    SampleDataOptions negative = smallOptions();
    negative.entries = -1;
    SampleDataOptions noCustomers = smallOptions();
    noCustomers.customers = 0;
    SampleDataOptions noDate = smallOptions();
    noDate.today = QDate();
    // Each bad option set is refused on its own: negative entries, no customers, or no valid
    // today.
    for (const SampleDataOptions& bad : {negative, noCustomers, noDate})
        EXPECT_FALSE(writeSampleData(empty.path(), bad).ok());
    // None of the refused runs wrote User.Tbl into the empty folder.
    EXPECT_FALSE(QFile::exists(empty.path() + QStringLiteral("/Data/User.Tbl")));
}

} // namespace
