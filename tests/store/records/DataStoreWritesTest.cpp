// The writes the windows hand to the store: an entry's memo and attachment list files, the
// deletion of a history entry, the removal of a deleted customer's files and the staff and
// kinds lists. Each is checked for the file it leaves, the safety copy of what was there,
// and the announcement: once after a write, never after a failed or refused one.
#include "Succeeded.h"
#include "TestEnv.h"

#include "store/records/DataStore.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

const QString kCode = u"C001"_s;
const QString kKey = u"20240401_090000"_s;
const QString kFirstEntry = u"20240301_100000,2024/03/01,点検,,S01,,,,,,,,,,,0,2024/03/01,,佐藤"_s;
const QString kSecondEntry = u"20240401_090000,2024/04/01,修理,,S02,,,,,,,,,,,0,2024/04/01,,鈴木"_s;
// UTF-16 without a byte-order mark: a file whose text cannot be read.
const QByteArray kUnreadable("m\0e\0m\0o\0", 8);

struct Heard {
    QStringList histories;
    QVector<DataStore::NameList> names;
    explicit Heard(DataStore& store) {
        QObject::connect(&store, &DataStore::historyChanged,
                         [this](const QString& code) { histories.append(code); });
        QObject::connect(&store, &DataStore::namesChanged,
                         [this](DataStore::NameList which) { names.append(which); });
    }
};

// Changes one of the entry's files through the store as the history editor does: the files
// as stored, then the text with one part changed.
bool saveEntryText(TestEnv& env, const std::function<void(EntryFilesText&)>& change) {
    const CustomerFiles files(env.dataFolder(), kCode);
    StoredEntryFiles stored = env.store.entryFiles(files, kKey);
    EntryFilesText text = stored.text;
    change(text);
    return env.store.saveEntryFiles(files, kKey, text, stored).isEmpty();
}

struct WriteCase {
    const char* name;
    QString file;          // the file of the data folder the write is about
    QByteArray before;     // its bytes before the write
    std::function<void(TestEnv&)> prepare; // the other files the write needs
    std::function<bool(TestEnv&)> write;   // true when the store reports success
    QByteArray after;      // its bytes after a write; empty: the file is removed
    QStringList histories; // historyChanged expected after a write
    QVector<DataStore::NameList> names;
    bool readsFirst; // the write reads the file first and never replaces it unread
    // The file is copied into the system backup folder first. An entry's memo and
    // attachment list files are replaced without a copy; only a deletion copies them.
    bool safetyCopy = true;
};

QList<WriteCase> writeCases() {
    const auto nothing = [](TestEnv&) {};
    const QStringList staff{u"佐藤"_s, u"鈴木"_s};
    const QStringList kinds{u"点検"_s, u"修理"_s};
    return {
        {"memo written", memoFileName(kCode, kKey, 1), sjis(u"前の内容"_s), nothing,
         [](TestEnv& env) {
             return saveEntryText(env, [](EntryFilesText& t) { t.memo1 = u"新しい内容\n二行目"_s; });
         },
         sjis(u"新しい内容\r\n二行目"_s), {kCode}, {}, true, false},
        {"memo removed", memoFileName(kCode, kKey, 2), sjis(u"次回の内容"_s), nothing,
         [](TestEnv& env) {
             return saveEntryText(env, [](EntryFilesText& t) { t.memo2.clear(); });
         },
         {}, {kCode}, {}, true, false},
        {"attachment list written", attachmentListFileName(kCode, kKey), sjis(u"/文書/a.pdf\r\n"_s),
         nothing,
         [](TestEnv& env) {
             return saveEntryText(
                 env, [](EntryFilesText& t) { t.attachments.append(u"/文書/b.xlsx"_s); });
         },
         sjis(u"/文書/a.pdf\r\n/文書/b.xlsx\r\n"_s), {kCode}, {}, true, false},
        {"attachment list removed", attachmentListFileName(kCode, kKey),
         sjis(u"/文書/a.pdf\r\n"_s), nothing,
         [](TestEnv& env) {
             return saveEntryText(env, [](EntryFilesText& t) { t.attachments.clear(); });
         },
         {}, {kCode}, {}, true, false},
        {"history entry deleted", userLogFileName(kCode),
         sjis(kFirstEntry + u"\r\n"_s + kSecondEntry + u"\r\n"_s),
         [](TestEnv& env) { env.writeLines(memoFileName(kCode, kKey, 1), {u"修理の内容"_s}); },
         [](TestEnv& env) {
             const CustomerFiles files(env.dataFolder(), kCode);
             Result<TableRead<UserLogRow>> read = env.store.history(files);
             if (!read.ok())
                 return false;
             QVector<UserLogRow> entries = read.value().records;
             const Result<EntryDeletion> deleted =
                 env.store.deleteHistoryEntry(files, entries, 1, false);
             return deleted.ok() && deleted.value().memoFailures.isEmpty() &&
                    entries.size() == 1;
         },
         sjis(kFirstEntry + u"\r\n"_s), {kCode}, {}, false},
        {"customer's files removed", userLogFileName(kCode),
         sjis(kFirstEntry + u"\r\n"_s + kSecondEntry + u"\r\n"_s),
         [](TestEnv& env) { env.writeLines(memoFileName(kCode, kKey, 1), {u"修理の内容"_s}); },
         [](TestEnv& env) {
             const CustomerFilesRemoval removal =
                 env.store.removeCustomerFiles(kCode, env.clock, 0);
             return removal.status.ok() && removal.historyRemoved();
         },
         {}, {kCode}, {}, true},
        {"staff list", u"Man.Tbl"_s, sjis(u"佐藤\r\n鈴木\r\n"_s),
         [](TestEnv& env) { env.writeLines(u"Syubetsu.Tbl"_s, {u"点検"_s, u"修理"_s}); },
         [kinds](TestEnv& env) {
             QStringList notRestored;
             return env.store
                 .saveNameLists({u"佐藤"_s, u"田中"_s}, kinds, {}, notRestored)
                 .ok();
         },
         sjis(u"佐藤\r\n田中\r\n"_s), {}, {DataStore::NameList::Staff}, true},
        {"kinds list", u"Syubetsu.Tbl"_s, sjis(u"点検\r\n修理\r\n"_s),
         [](TestEnv& env) { env.writeLines(u"Man.Tbl"_s, {u"佐藤"_s, u"鈴木"_s}); },
         [staff](TestEnv& env) {
             QStringList notRestored;
             return env.store.saveNameLists(staff, {u"点検"_s, u"交換"_s}, {}, notRestored).ok();
         },
         sjis(u"点検\r\n交換\r\n"_s), {}, {DataStore::NameList::Kinds}, true},
    };
}

// A file where the system backup folder belongs: no safety copy can be made.
void blockSafetyCopies(TestEnv& env) {
    const QString folder = env.state.BkupSystemFolder;
    QDir(folder).removeRecursively();
    env.writeFile(folder.chopped(1), "not a folder");
}

} // namespace

TEST(DataStoreWrites, EachWriteLeavesItsFileAndItsSafetyCopyAndIsAnnouncedOnce) {
    for (const WriteCase& c : writeCases()) {
        SCOPED_TRACE(c.name);
        TestEnv env;
        c.prepare(env);
        env.writeFile(c.file, c.before);
        Heard heard(env.store);
        ASSERT_TRUE(c.write(env));
        if (c.after.isEmpty())
            EXPECT_FALSE(env.exists(c.file));
        else
            EXPECT_EQ(env.readFile(c.file), c.after);
        if (c.safetyCopy)
            EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + c.file), c.before);
        else
            EXPECT_FALSE(env.exists(env.state.BkupSystemFolder + c.file));
        EXPECT_EQ(heard.histories, c.histories);
        EXPECT_EQ(heard.names, c.names);
        EXPECT_EQ(env.state.DataUpdated, 1);
    }
}

TEST(DataStoreWrites, AWriteWithoutItsSafetyCopyChangesNothingAndIsNotAnnounced) {
    for (const WriteCase& c : writeCases()) {
        if (!c.safetyCopy)
            continue;
        SCOPED_TRACE(c.name);
        TestEnv env;
        c.prepare(env);
        env.writeFile(c.file, c.before);
        blockSafetyCopies(env);
        Heard heard(env.store);
        EXPECT_FALSE(c.write(env));
        EXPECT_EQ(env.readFile(c.file), c.before);
        EXPECT_TRUE(heard.histories.isEmpty());
        EXPECT_TRUE(heard.names.isEmpty());
        EXPECT_EQ(env.state.DataUpdated, 0);
    }
}

TEST(DataStoreWrites, AFileThatCannotBeReadIsNeverWrittenOverNorRemoved) {
    for (const WriteCase& c : writeCases()) {
        if (!c.readsFirst)
            continue;
        SCOPED_TRACE(c.name);
        TestEnv env;
        c.prepare(env);
        env.writeFile(c.file, kUnreadable);
        Heard heard(env.store);
        // Refused where the write would change the file; a removal finds nothing it could
        // show as removable, so it has nothing to do. Either way the file stays.
        c.write(env);
        EXPECT_EQ(env.readFile(c.file), kUnreadable);
        EXPECT_TRUE(heard.histories.isEmpty());
        EXPECT_TRUE(heard.names.isEmpty());
        EXPECT_EQ(env.state.DataUpdated, 0);
    }
}

TEST(DataStoreWrites, NameListsAreWrittenAllOrNoneWithTheWritesAlongside) {
    TestEnv env;
    env.writeLines(u"Man.Tbl"_s, {u"佐藤"_s});
    env.writeLines(u"Syubetsu.Tbl"_s, {u"点検"_s});
    const QByteArray staffBefore = env.readFile(u"Man.Tbl"_s);
    const QByteArray kindsBefore = env.readFile(u"Syubetsu.Tbl"_s);
    ASSERT_EQ(env.store.staff(), QStringList{u"佐藤"_s});
    Heard heard(env.store);
    QStringList notRestored;
    const PlannedWrite failing{env.pathOf(u"Size.ini"_s),
                               [] { return Status(fail(Cause::WriteFailed, u"Size.ini"_s)); }};
    const Status written = env.store.saveNameLists({u"田中"_s}, {u"修理"_s}, {failing}, notRestored);
    EXPECT_EQ(written.cause(), Cause::WriteFailed);
    EXPECT_TRUE(notRestored.isEmpty());
    EXPECT_EQ(env.readFile(u"Man.Tbl"_s), staffBefore);
    EXPECT_EQ(env.readFile(u"Syubetsu.Tbl"_s), kindsBefore);
    EXPECT_EQ(env.store.staff(), QStringList{u"佐藤"_s}) << "the store shows the file as put back";
    EXPECT_TRUE(heard.names.isEmpty());

    // Unchanged lists are written (the apply is one act) but not announced.
    bool alongsideRan = false;
    const PlannedWrite alongside{env.pathOf(u"Size.ini"_s), [&] {
                                     alongsideRan = true;
                                     return Status();
                                 }};
    ASSERT_TRUE(succeeded(
        env.store.saveNameLists({u"佐藤"_s}, {u"点検"_s, u"交換"_s}, {alongside}, notRestored)));
    EXPECT_TRUE(alongsideRan);
    EXPECT_EQ(heard.names, QVector<DataStore::NameList>{DataStore::NameList::Kinds});
    EXPECT_EQ(env.store.kinds(), (QStringList{u"点検"_s, u"交換"_s}));
}

TEST(DataStoreWrites, AnEntrySavedWithItsFilesUnchangedIsNotAnnounced) {
    TestEnv env;
    env.writeLines(memoFileName(kCode, kKey, 1), {u"内容"_s});
    Heard heard(env.store);
    ASSERT_TRUE(saveEntryText(env, [](EntryFilesText&) {}));
    EXPECT_TRUE(heard.histories.isEmpty());
    EXPECT_FALSE(env.exists(env.state.BkupSystemFolder + memoFileName(kCode, kKey, 1)));
}
