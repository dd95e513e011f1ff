#include "store/files/IniFile.h"

#include "store/files/TableFile.h"

namespace kivora {

namespace {

bool isSectionHeader(const QString& trimmed) {
    return trimmed.startsWith(u'[') && trimmed.endsWith(u']');
}

QString sectionName(const QString& trimmed) {
    return trimmed.mid(1, trimmed.size() - 2).trimmed();
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {
    reload();
}

void IniFile::reload() {
    const TableText table = readTableFile(path_);
    lines_ = table.lines;
    encoding_ = table.encoding;
    failure_ = table.failure;
}

IniFile::Position IniFile::find(const QString& section, const QString& key) const {
    Position position;
    bool inSection = false;
    for (int i = 0; i < lines_.size(); ++i) {
        const QString trimmed = lines_[i].trimmed();
        if (isSectionHeader(trimmed)) {
            if (inSection)
                break; // the section ended without the key
            if (sectionName(trimmed).compare(section, Qt::CaseInsensitive) == 0) {
                inSection = true;
                position.sectionLine = i;
                position.insertAt = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!trimmed.isEmpty() && !trimmed.startsWith(u';'))
            position.insertAt = i + 1;
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals > 0 && trimmed.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            position.keyLine = i;
            return position;
        }
    }
    return position;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& fallback) const {
    const Position position = find(section, key);
    if (position.keyLine < 0)
        return fallback;
    // Blanks around the value are not part of it, as blanks around the key are not.
    const QString& line = lines_[position.keyLine];
    return line.mid(line.indexOf(u'=') + 1).trimmed();
}

int IniFile::readInteger(const QString& section, const QString& key, int fallback) const {
    bool ok = false;
    const int value = readString(section, key, QString()).toInt(&ok, 10);
    return ok ? value : fallback;
}

void IniFile::setString(const QString& section, const QString& key, const QString& value) {
    const Position position = find(section, key);
    const QString keyLine = key + u'=' + value;
    if (position.keyLine >= 0) {
        lines_[position.keyLine] = keyLine;
    } else if (position.sectionLine >= 0) {
        lines_.insert(position.insertAt, keyLine);
    } else {
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
            lines_.append(QString());
        lines_.append(u'[' + section + u']');
        lines_.append(keyLine);
    }
}

Status IniFile::save() const {
    if (failure_)
        return *failure_;
    SaveOptions options;
    options.encoding = encoding_;
    return saveTableLines(path_, lines_, options);
}

Status IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    setString(section, key, value);
    return save();
}

} // namespace kivora
