/*
 * Checks that the folder watcher reports changed files by name for a file replaced by a rename,
 * one written in place and one deleted, and skips where the system cannot name files. After each
 * change, namesUntil gathers reports for up to 40 rounds, waiting 50 ms when nothing is queued,
 * and stops once the expected name appears.
 */
#include "platform/FolderWatcher.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivora;
using namespace Qt::StringLiterals;

namespace {

// QFile closes when it goes out of scope, so the bytes are on disk when write returns; a failed
// open ends only this helper.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every file name the watcher reports until it has named `expected` (or time runs out).
QStringList namesUntil(QSignalSpy& spy, const QString& expected) {
    QStringList names;
    for (int round = 0; round < 40 && !names.contains(expected); ++round) {
        if (spy.isEmpty())
            spy.wait(50);
        while (!spy.isEmpty())
            names += spy.takeFirst().at(0).toStringList();
    }
    return names;
}

} // namespace

TEST(FolderWatcher, NamesTheFilesThatChanged) {
    QTemporaryDir folder;
    write(folder.filePath(u"User_1.Dat"_s), "old");
    write(folder.filePath(u"Kivo.dat"_s), "old");
    FolderWatcher watcher;
    ASSERT_TRUE(watcher.watch(folder.path()));
    if (!watcher.namesFiles())
        GTEST_SKIP() << "this system does not name changed files";
    QSignalSpy named(&watcher, &FolderWatcher::filesChanged);

    // Replaced by a rename, as Kivora saves.
    write(folder.filePath(u"User_1.Dat.tmp"_s), "new");
    QFile::remove(folder.filePath(u"User_1.Dat"_s));
    ASSERT_TRUE(
        QFile::rename(folder.filePath(u"User_1.Dat.tmp"_s), folder.filePath(u"User_1.Dat"_s)));
    EXPECT_TRUE(namesUntil(named, u"User_1.Dat"_s).contains(u"User_1.Dat"_s));

    // Written in place.
    write(folder.filePath(u"Kivo.dat"_s), "changed in place");
    EXPECT_TRUE(namesUntil(named, u"Kivo.dat"_s).contains(u"Kivo.dat"_s));

    // Deleted.
    QFile::remove(folder.filePath(u"User_1.Dat"_s));
    EXPECT_TRUE(namesUntil(named, u"User_1.Dat"_s).contains(u"User_1.Dat"_s));
}
