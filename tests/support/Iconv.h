#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kivora::testing {

// Code page 932 bytes of text made by the system's iconv, so expected file contents do
// not come from the program's own encoder. Empty when iconv fails.
inline QByteArray iconvCp932(const QString& text) {
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                          QStringLiteral("-t"), QStringLiteral("CP932")});
    if (!iconv.waitForStarted())
        return {};
    iconv.write(text.toUtf8());
    iconv.closeWriteChannel();
    iconv.waitForFinished();
    if (iconv.exitStatus() != QProcess::NormalExit || iconv.exitCode() != 0)
        return {};
    return iconv.readAllStandardOutput();
}

// Lines each followed by CR LF, as code page 932 bytes from iconv.
inline QByteArray iconvLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return iconvCp932(text);
}

} // namespace kivora::testing
