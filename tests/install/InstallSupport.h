/*
 * Helpers for install tests that run real programs. TemporaryHome points HOME and three XDG
 * variables into a temporary directory for its lifetime and restores them on destruction. The free
 * functions write, read and check files, and run desktop-file-validate. A test makes a
 * TemporaryHome first so that path(), desktop() and applications() lie inside it, then sets up and
 * checks files there with putFile, fileBytes and executable.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A home folder of its own for a test: HOME and the XDG folders point into a temporary
// directory, so launchers, the installation record and the desktop land there (also for
// the programs the test starts).
class TemporaryHome {
public:
    TemporaryHome() {
        // Every value is saved before any is changed. The destructor's names[] must keep this same
        // order.
        saved_ = {qgetenv("HOME"), qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME"),
                  qgetenv("XDG_RUNTIME_DIR")};
        qputenv("HOME", QFile::encodeName(dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral(".config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral(".local/share"))));
        QDir().mkpath(path(QStringLiteral("run")));
        // XDG_RUNTIME_DIR has to be owned by the user with mode 0700, which these three owner bits
        // give.
        QFile::setPermissions(path(QStringLiteral("run")), QFileDevice::ReadOwner |
                                                               QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path(QStringLiteral("run"))));
    }
    ~TemporaryHome() {
        const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"};
        for (int i = 0; i < 4; ++i)
            saved_[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], saved_[i]);
    }
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QString desktop() const { return path(QStringLiteral("Desktop")); }
    QString applications() const { return path(QStringLiteral(".local/share/applications")); }

    // Public so tests can reach dir.path() directly.
    QTemporaryDir dir;

private:
    QList<QByteArray> saved_;
};

inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as "<missing>", so its absence shows up in a failed
    // comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void putFile(const QString& path, const QByteArray& bytes,
                    QFileDevice::Permissions mode = QFileDevice::ReadOwner |
                                                    QFileDevice::WriteOwner) {
    // Parent folders are made first. A failed write is silent. Permissions are set after closing,
    // so the default mode leaves no execute bit.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    file.close();
    QFile::setPermissions(path, mode);
}

inline bool executable(const QString& path) {
    return QFileInfo(path).isFile() &&
           QFileInfo(path).permissions().testFlag(QFileDevice::ExeOwner);
}

// desktop-file-validate's verdict: empty when the launcher is valid, its complaints otherwise.
inline QString launcherComplaints(const QString& path) {
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validate.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not run");
    const QString output =
        QString::fromUtf8(validate.readAllStandardOutput() + validate.readAllStandardError());
    // A zero exit whose output still contains "error" counts as a complaint. When there is no
    // output, the exit code is returned instead.
    if (validate.exitCode() != 0 || output.contains(QStringLiteral("error")))
        return output.isEmpty() ? QStringLiteral("exit code %1").arg(validate.exitCode()) : output;
    return {};
}
