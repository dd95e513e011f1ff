#pragma once

#include "store/base/Result.h"
#include "store/files/Encoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kivora {

// A classic INI file: "[SECTION]" headers and "key=value" lines, CR LF line ends, code
// page 932. Sections and keys match without regard to letter case. Writing a key changes
// only the line of that key (or adds one): every other line goes back as the bytes it was
// read from, a damaged byte included. A file that exists but could not be read is never
// written over.
class IniFile {
public:
    explicit IniFile(QString path);

    // Reads the file again; a missing file is an empty one.
    void reload();
    // Why the file, which exists, could not be read (ReadFailed, UnknownEncoding); the
    // values are then the fallbacks.
    const std::optional<Failure>& failure() const { return failure_; }
    // The value after "=" without the blanks around it; the fallback when the key is missing.
    QString readString(const QString& section, const QString& key, const QString& fallback) const;
    // Decimal integer; text that is not a number yields the fallback.
    int readInteger(const QString& section, const QString& key, int fallback) const;

    // Sets a key in memory (the section is added at the end when missing).
    void setString(const QString& section, const QString& key, const QString& value);
    void setInteger(const QString& section, const QString& key, int value) {
        setString(section, key, QString::number(value));
    }
    // Writes the file atomically; refused with the read failure when the file could not
    // be read, so its unknown keys are not replaced by the few set here.
    Status save() const;
    // setString + save.
    Status writeString(const QString& section, const QString& key, const QString& value);

    const QString& path() const { return path_; }
    const QStringList& lines() const { return lines_; }

private:
    struct Position {
        int sectionLine = -1; // index of the header, -1 when the section is missing
        int keyLine = -1;     // index of the key line, -1 when the key is missing
        int insertAt = -1;    // where a new key of the section goes
    };
    Position find(const QString& section, const QString& key) const;

    void replaceLine(int index, const QString& line);
    void insertLine(int index, const QString& line);
    Result<QByteArray> encodedFile() const;

    QString path_;
    QStringList lines_;
    // Per line, the bytes it was read from with its line end; empty for a line set here.
    // Empty altogether when the file is in an encoding read only as a whole (UTF-16).
    QList<QByteArray> rawLines_;
    QByteArray byteOrderMark_;
    TextEncoding encoding_ = TextEncoding::Cp932;
    std::optional<Failure> failure_;
};

} // namespace kivora
