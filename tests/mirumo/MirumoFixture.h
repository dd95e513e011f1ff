/*
 * Builds a throwaway data folder for the viewer tests and mimics how the main program saves into
 * it. The constructor writes, through TestEnv, a customer table, a parts table, per-customer
 * history files, memo and attachment files whose names join a customer code to a history key, and
 * a schedule file. It also creates an empty cache folder that holds the index path. Path helpers
 * all derive from the temporary root, and today() pins the date the window treats as now.
 * replaceByRename and folderSnapshot let a test change files while a window is open and then check
 * what else changed.
 */
#pragma once

#include "TestEnv.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace kivora::testing {

// A small data folder with hard names: half-width readings, 髙﨑 and ㈱ (code page 932
// NEC-selected and IBM characters), phones in three spellings, model numbers with hyphens,
// memos in code page 932 and in UTF-8 with a mark, an attachment list and the schedule.
class MirumoFixture {
public:
    MirumoFixture() {
        QDir().mkpath(dataFolder());
        QDir().mkpath(cacheFolder());
        // The rows are code, name, reading, postal code, address, two phones and a date. They
        // cover full- and half-width readings, a postal code of blanks around the hyphen, and
        // phones written with hyphens, spaces and parentheses.
        env.writeLines(dataPath(u"User.Tbl"),
                       {u"1001,山田太郎,ﾔﾏﾀﾞﾀﾛｳ,154-0015,東京都世田谷区桜新町1-2-3,"
                        u"03-1234-5678,090-1111-2222,20240101"_s,
                        u"1002,髙﨑工業㈱,ﾀｶｻｷｺｳｷﾞｮｳ,   -    ,大阪府大阪市北区梅田,"
                        u"06 6123 4567,,20230505"_s,
                        u"1003,佐藤花子,サトウハナコ,100-0001,東京都千代田区千代田,"
                        u"(045)321-9876,,19000101"_s,
                        u"2001,山田商店,ﾔﾏﾀﾞｼｮｳﾃﾝ,460-0008,愛知県名古屋市中区栄,"
                        u"052-999-5678,,20220202"_s});
        // Z02's name, 冷媒配管, is how a search for 配管 reaches customer 1002 through its history
        // entry.
        env.writeLines(dataPath(u"Zairyo.Tbl"),
                       {u"Z01,ルームエアコン室内機,ダイキン,,,,,,,"_s, u"Z02,冷媒配管,,,,,,,,"_s});
        // The first key, 20210615_101500, is reused in the memo and attachment file names below.
        // The second key, 20240101_090000, is reused in the schedule file.
        env.writeLines(dataPath(u"User_1001.Dat"),
                       {historyLine(u"20210615_101500", u"2021/06/15", u"工事", u"エアコン取付",
                                    u"Z01", u"RAS-X40", u"田中"),
                        historyLine(u"20240101_090000", u"2024/01/01", u"点検", u"エアコン定期点検",
                                    u"", u"", u"鈴木")});
        // The bytes start with the UTF-8 byte order mark. The text includes 𠮷, which lies outside
        // the Basic Multilingual Plane and takes a surrogate pair in a QString.
        env.writeFile(dataPath(u"1001_Memo_20210615_1015001.dat"),
                      QByteArray("\xEF\xBB\xBF") +
                          u"室外機の配管から水漏れ。𠮷野様立会い"_s.toUtf8());
        env.writeFile(dataPath(u"1001_Tenpu_20210615_101500.dat"),
                      sjis(u"C:\\文書\\見積書_山田.xlsx\r\n/home/user/写真/現場.jpg\r\n"_s));
        env.writeLines(dataPath(u"User_1002.Dat"),
                       {historyLine(u"20190310_140000", u"2019/03/10", u"修理", u"室外機交換",
                                    u"Z02", u"RAS-X40B", u"田中")});
        env.writeFile(dataPath(u"1002_Memo_20190310_1400001.dat"),
                      sjis(u"コンプレッサー異音\r\n部品取り寄せ"_s));
        // The scheduled date 2024/05/20 comes after today() (2024/05/01), so customer 1001 shows
        // an upcoming visit.
        env.writeLines(dataPath(u"Kivo.dat"),
                       {u"20240101_090000,1001,2024/05/20,エアコン定期点検 365日後予定,鈴木"_s});
    }

    static QString historyLine(const char16_t* key, const char16_t* date, const char16_t* kind,
                               const char16_t* work, const char16_t* part, const char16_t* model,
                               const char16_t* staff) {
        // Produces nineteen comma-separated fields: the seven arguments in their slots, the fixed
        // S01, eight empty fields, then 0, 2025/01/01 and an empty field before the staff name.
        return QStringLiteral("%1,%2,%3,%4,S01,%5,%6,,,,,,,,,0,2025/01/01,,%7")
            .arg(QString::fromUtf16(key), QString::fromUtf16(date), QString::fromUtf16(kind),
                 QString::fromUtf16(work), QString::fromUtf16(part), QString::fromUtf16(model),
                 QString::fromUtf16(staff));
    }

    QString dataFolder() const { return root.path() + u"/Data/"_s; }
    QString cacheFolder() const { return root.path() + u"/cache/"_s; }
    QString indexPath() const { return cacheFolder() + u"index.sqlite"_s; }
    QString dataPath(const char16_t* name) const { return dataFolder() + QString::fromUtf16(name); }
    // A fixed date keeps the upcoming-visit results independent of the machine's clock.
    static QDate today() { return QDate(2024, 5, 1); }

    // Replaces a file the way Kivora saves: a temporary file beside it, renamed over it.
    void replaceByRename(const char16_t* name, const QByteArray& bytes) const {
        const QString target = dataPath(name);
        const QString temporary = target + u".tmp1234"_s;
        QFile file(temporary);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        file.close();
        // The target is removed first because QFile::rename does not replace an existing file.
        // When the target is absent, as with a new history file, this is just a rename.
        QFile::remove(target);
        QFile::rename(temporary, target);
    }

    // QTemporaryDir deletes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir root;
    TestEnv env;
};

// Every file of a folder with its bytes and its modification time.
inline QMap<QString, QPair<QByteArray, qint64>> folderSnapshot(const QString& folder) {
    // Keys are file names, so two snapshots compare in name order. Each value holds the contents
    // and the modification time in milliseconds.
    QMap<QString, QPair<QByteArray, qint64>> files;
    const QDir dir(folder);
    // Only plain files, hidden ones included, are listed, so subfolders are ignored. A file that
    // cannot be opened is left out of the map.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            files.insert(info.fileName(),
                         {file.readAll(), info.lastModified().toMSecsSinceEpoch()});
    }
    return files;
}

} // namespace kivora::testing
