#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace kivora {

// The postal-code tables (Zip1.Tbl ... Zip8.Tbl) of the selected regions, held as the bytes
// of their files with an index of the codes: nothing is decoded until an address is asked
// for, and then only its line. A lookup is one hash probe.
//
// A line is "code,prefecture,city,town"; the code is the seven digits the header editor
// looks up. The tables are searched in the order given, the first line with a code wins.
class PostalCodes {
public:
    // Reads and indexes the tables (those missing are skipped).
    void load(const QStringList& tablePaths);
    bool isLoaded() const { return loaded_; }
    const QStringList& tablePaths() const { return paths_; }

    // The address (prefecture, city and town joined) of a seven-digit code; empty when no
    // table holds it.
    QString addressOf(QStringView sevenDigits) const;
    // Lines indexed (codes of seven ASCII digits, each counted once).
    qsizetype size() const { return index_.size(); }

private:
    struct Table {
        QByteArray bytes;
        bool utf8 = false; // else code page 932
    };
    struct Line {
        quint32 table = 0;
        quint32 offset = 0;
        quint32 length = 0;
    };

    QStringList paths_;
    bool loaded_ = false;
    std::vector<Table> tables_;
    QHash<quint32, Line> index_;
};

} // namespace kivora
