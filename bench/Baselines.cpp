/*
 * Baselines that the program's own reads and sorts are measured against. Each one reads a whole
 * file with QFile, decodes it as Shift_JIS in a single stateless call, and then does only the
 * least work on the text. minimalReadLines cuts the text into CRLF lines and is reused by
 * minimalReadFiles and readAndSortColumn. leanReadFiles only notes where each line starts. An
 * unreadable file counts as empty in every function.
 */
#include "Baselines.h"

#include <QFile>
#include <QStringDecoder>

#include "store/records/GridSort.h"

#include <vector>

namespace kivora::bench {

QStringList minimalReadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decoder("Shift_JIS", QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(file.readAll());
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Splitting a text that ends in CRLF leaves one empty last piece. For example, "a\r\nb\r\n"
    // gives ["a","b",""], and removing that piece gives two lines.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

qsizetype minimalReadFiles(const QStringList& paths) {
    qsizetype lines = 0;
    for (const QString& path : paths)
        lines += minimalReadLines(path).size();
    return lines;
}

namespace {

QString decodedFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decoder("Shift_JIS", QStringConverter::Flag::Stateless);
    return decoder.decode(file.readAll());
}

} // namespace

qsizetype leanReadFiles(const QStringList& paths) {
    qsizetype lines = 0;
    for (const QString& path : paths) {
        const QString text = decodedFile(path);
        std::vector<qsizetype> starts;
        // Reserves one slot per 32 characters so that most pushes do not grow the vector.
        starts.reserve(size_t(text.size() / 32 + 1));
        for (qsizetype at = 0; at < text.size();) {
            starts.push_back(at);
            const qsizetype end = text.indexOf(u'\n', at);
            // Each start lies just past the previous '\n', and the loop stops at the end of the
            // text, so a trailing newline adds no line. "a\nb\n" and "a\nb" both count 2, and an
            // empty file counts 0.
            at = end < 0 ? text.size() : end + 1;
        }
        lines += qsizetype(starts.size());
    }
    return lines;
}

QVector<int> readAndSortColumn(const QString& path, int field) {
    const QStringList lines = minimalReadLines(path);
    QStringList keys;
    keys.reserve(lines.size());
    for (const QString& line : lines) {
        qsizetype start = 0;
        // Steps past `field` commas. For "x,y,z" with field 2, start goes to 2, then to 4, and the
        // key is "z".
        for (int i = 0; i < field && start >= 0; ++i) {
            start = line.indexOf(u',', start);
            if (start >= 0)
                ++start;
        }
        if (start < 0) {
            // A line with too few commas still gets an empty key, so key i stays line i in the
            // order that is returned.
            keys.append(QString());
            continue;
        }
        qsizetype end = line.indexOf(u',', start);
        if (end < 0)
            end = line.size();
        keys.append(line.sliced(start, end - start));
    }
    return gridSortOrder(keys);
}

} // namespace kivora::bench
