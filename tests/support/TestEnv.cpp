/*
 * Builds a throwaway program folder for each test and reads and writes its files by name. The
 * constructor points the state at the temporary directory, derives the other folders from it and
 * creates Data, Bkup and BkupSystem. Relative names then resolve inside the data folder. Expected
 * code page 932 bytes come from the C library's iconv rather than from the program's encoder.
 */
#include "TestEnv.h"

#include "store/files/Encoding.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <iconv.h>
#include <stdexcept>

namespace kivora::testing {

TestEnv::TestEnv() : context{state, Services{dialogs, clock, launcher}, 0} {
    context.store = &store;
    // AppFolder and SizeIniPath must be set before deriveFolders, which builds the other folders
    // from them. The folders are then created so a test can write into them at once.
    state.AppFolder = withTrailingSlash(dir.path());
    state.SizeIniPath = state.AppFolder + QStringLiteral("Size.ini");
    state.deriveFolders();
    QDir().mkpath(state.DataFolder);
    QDir().mkpath(state.BkupFolder);
    QDir().mkpath(state.BkupSystemFolder);
}

QString TestEnv::appFolder() const {
    return state.AppFolder;
}

QString TestEnv::pathOf(const QString& nameOrPath) const {
    // Absolute paths pass through unchanged; any other name is appended to the data folder.
    return QFileInfo(nameOrPath).isAbsolute() ? nameOrPath : state.DataFolder + nameOrPath;
}

void TestEnv::writeFile(const QString& nameOrPath, const QByteArray& bytes) const {
    QFile file(pathOf(nameOrPath));
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void TestEnv::writeLines(const QString& nameOrPath, const QStringList& lines) const {
    writeFile(nameOrPath, sjis(joinLinesCrLf(lines)));
}

QByteArray TestEnv::readFile(const QString& nameOrPath) const {
    QFile file(pathOf(nameOrPath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList TestEnv::readLines(const QString& nameOrPath) const {
    return linesOf(pathOf(nameOrPath));
}

QStringList linesOf(const QString& path) {
    Result<QStringList> lines = readTableLines(path);
    // A read failure is recorded as a nonfatal test failure and yields no lines, so the test
    // carries on.
    if (!lines) {
        ADD_FAILURE() << failureMessage(lines.failure()).toStdString();
        return {};
    }
    return std::move(lines).value();
}

bool TestEnv::exists(const QString& nameOrPath) const {
    return QFileInfo::exists(pathOf(nameOrPath));
}

// Converted by the C library's own code page 932 table, not the program's encoder, so a
// fault in the program's mapping shows up as a difference instead of cancelling out.
QByteArray sjis(const QString& text) {
    const iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == iconv_t(-1))
        throw std::runtime_error("iconv has no CP932 converter");
    QByteArray in = text.toUtf8();
    // The buffer is twice the UTF-8 size plus 16. Code page 932 needs at most two bytes for a
    // character that UTF-8 spends at least one on, so the buffer is large enough. For example, "あ"
    // is 3 UTF-8 bytes, gets a 22-byte buffer and yields 2 bytes.
    QByteArray out(in.size() * 2 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    // A single call converts everything; any character code page 932 lacks makes it return -1,
    // which throws below.
    const size_t converted = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    if (converted == size_t(-1))
        throw std::runtime_error("text has a character code page 932 cannot hold: " +
                                 text.toStdString());
    // outLeft counts the unused bytes at the end, so cutting them off leaves only the converted
    // text.
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

} // namespace kivora::testing
