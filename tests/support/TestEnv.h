#pragma once

#include "FixedClock.h"
#include "RecordingLauncher.h"
#include "ScriptedDialogs.h"
#include "store/app/AppContext.h"
#include "store/records/DataStore.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

// Readable failure messages for Qt strings in GoogleTest assertions (found by lookup in
// QString's own namespace, the global one).
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kivora::testing {

// A program folder in a temporary directory with its Data, Bkup and BkupSystem
// folders, a fixed clock, scripted dialogs and a recording launcher.
class TestEnv {
public:
    TestEnv();
    QString appFolder() const;
    QString dataFolder() const { return state.DataFolder; }

    // Writes bytes to a file of the data folder (or any path when absolute).
    void writeFile(const QString& nameOrPath, const QByteArray& bytes) const;
    // Writes lines encoded as code page 932 with CR LF after each.
    void writeLines(const QString& nameOrPath, const QStringList& lines) const;
    QByteArray readFile(const QString& nameOrPath) const;
    QStringList readLines(const QString& nameOrPath) const;
    bool exists(const QString& nameOrPath) const;
    QString pathOf(const QString& nameOrPath) const;

    QTemporaryDir dir;
    FixedClock clock;
    ScriptedDialogs dialogs;
    RecordingLauncher launcher;
    MainState state;
    AppContext context;
    DataStore store{state};
};

// The lines of a table file (none when it is missing); a file that cannot be read fails
// the test.
QStringList linesOf(const QString& path);

// Code page 932 bytes of text, made by the C library's iconv (independent of the program's
// encoder).
QByteArray sjis(const QString& text);

} // namespace kivora::testing
