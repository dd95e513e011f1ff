#pragma once

#include "store/files/SourceLine.h"

#include <QString>
#include <QStringList>
#include <array>

// Every record read from a table file keeps, in `source`, the bytes of the line it was
// read from: a save writes them back unchanged while the record still makes the same line
// (see SourceLine). A record built or changed in memory is encoded afresh.

namespace kivora {

// Schedule line of Kivo.dat.
struct YoteiRow {
    QString LogKey, UserCD, NextDate, NextTitle, Man;
    static YoteiRow fromLine(QStringView line);
    QString toLine() const; // exactly five fields
    SourceLine source = {};
};

// A change of the schedule asked for one entry's line (a YoteiRow): Add appends it, Update
// rewrites the lines of the same entry and customer (or appends it when there is none),
// Delete removes them. It is passed with the line to AppContext::Yotei_Update, replacing the
// shared YoteiOp "A"/"U"/"D" and YoteiRequest of earlier versions.
enum class ScheduleChange { Add, Update, Delete };

// Customer line of User.Tbl.
struct UserRow {
    QString UserCD, UserName, Kana, Zip, Address, Tel1, Tel2, LastDate;
    static UserRow fromLine(QStringView line);
    QString toLine() const;
    // LastDate when it is eight digits, otherwise "19000101".
    QString lastDateOrDefault() const;
    bool hasHistory() const { return lastDateOrDefault() != noLastDate(); }
    static QString noLastDate() { return QStringLiteral("19000101"); }
    static QString emptyZip() { return QStringLiteral("   -    "); }
    SourceLine source = {};
};

struct PartUse {
    QString ZNo, Kataban;
};

// History entry of User_<code>.Dat (19 fields).
struct UserLogRow {
    QString LogKey, LogDate, Syubetsu, SName, SNo;
    std::array<PartUse, 5> parts;
    QString NextFlag, NextDate, NextTitle, Man;
    static UserLogRow fromLine(QStringView line);
    QString toLine() const;
    bool hasNext() const { return NextFlag == u"1"; }
    SourceLine source = {};
};

// Work master line of Sekou.Tbl (11 fields).
struct SekoRow {
    QString SNo, SName, Mekar, MekarNo, Cycle, Teika, Hanbaika, Comment, Torikesi, TorikesiDate,
        TorikesiRiyu;
    static SekoRow fromLine(QStringView line);
    QString toLine() const;
    bool isCancelled() const { return !Torikesi.isEmpty(); }
    SourceLine source = {};
};

// Parts master line of Zairyo.Tbl (10 fields: the work layout without the cycle).
struct ZairyoRow {
    QString SNo, SName, Mekar, MekarNo, Teika, Hanbaika, Comment, Torikesi, TorikesiDate,
        TorikesiRiyu;
    static ZairyoRow fromLine(QStringView line);
    QString toLine() const;
    bool isCancelled() const { return !Torikesi.isEmpty(); }
    SourceLine source = {};
};

// Postal-code line of Zip1.Tbl ... Zip8.Tbl.
struct ZipRow {
    QString code, part1, part2, part3;
    static ZipRow fromLine(QStringView line);
    QString address() const { return part1 + part2 + part3; }
};

// Splits a comma-separated line into exactly `count` fields (missing ones empty,
// extra ones ignored) in one pass.
QStringList splitFields(QStringView line, int count);

// File names of a customer's files (relative to the data folder).
QString userLogFileName(const QString& userCd); // User_<code>.Dat
QString memoFileName(const QString& userCd, const QString& logKey,
                     int which); // <code>_Memo_<key>1.dat
QString attachmentListFileName(const QString& userCd,
                               const QString& logKey); // <code>_Tenpu_<key>.dat

// The fifteen default entry kinds of Syubetsu.Tbl.
QStringList defaultSyubetsuKinds();

} // namespace kivora
