#include "Baselines.h"

#include <QFile>
#include <QStringDecoder>

namespace kivora::bench {

QStringList minimalReadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decoder("Shift_JIS", QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(file.readAll());
    QStringList lines = text.split(QStringLiteral("\r\n"));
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

} // namespace kivora::bench
