/*
 * Creates desktop launchers for the programs in a given folder, with their icons copied out of the
 * program's resources. SubLink installs each icon, then writes each launcher to the desktop and to
 * the application menu, collecting every failure in a list instead of stopping at the first.
 * TMainForm shows a small window, runs SubLink once from a one-second single-shot timer, then
 * closes and keeps the failures for whoever calls failures() afterwards.
 */
#include "LnkgenUnit.h"

#include "store/files/Zsubrtn.h"
#include "store/install/DesktopEntry.h"
#include "widgets/AppFonts.h"
#include "widgets/FormControls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QTimer>

namespace kivora::lnkgen {

namespace {

// True only when path is a readable regular file whose whole content equals bytes; a symlink
// counts as different, so installIcon writes over it instead of accepting it.
bool holdsBytes(const QString& path, const QByteArray& bytes) {
    QFile existing(path);
    return !QFileInfo(path).isSymLink() && existing.open(QIODevice::ReadOnly) &&
           existing.readAll() == bytes;
}

// Writes an icon of the program's resources into the icon folder; an unchanged file
// is left alone.
Result<QString> installIcon(const QString& iconFolder, const QString& name) {
    QFile resource(QStringLiteral(":/lnkgen/icons/") + name);
    if (!resource.open(QIODevice::ReadOnly))
        return fail(Cause::ReadFailed, resource.fileName());
    const QByteArray bytes = resource.readAll();
    if (!QDir().mkpath(iconFolder))
        return fail(Cause::FolderNotCreatable, iconFolder);
    // The installed name gets a kivora- prefix, so kivora.png is installed as kivora-kivora.png in
    // the icon folder.
    const QString path = joinPath(iconFolder, QStringLiteral("kivora-") + name);
    if (holdsBytes(path, bytes))
        return path;
    // The owner can read and write; group and others can only read.
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                      QFileDevice::ReadOther;
    if (Status saved = writeFileReplacing(path, bytes, mode); !saved)
        return saved.failure();
    return path;
}

void writeLauncher(const LauncherSpec& spec, const LauncherFolders& folders,
                   QList<Failure>& failures) {
    // Both folders are tried even when one fails; each failure is appended and none of them stops
    // the run.
    for (const QString& folder : {folders.desktop, folders.applications})
        if (Status written = writeDesktopEntry(folder, spec); !written)
            failures.append(written.failure());
}

} // namespace

void setUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Lnkgen"));
    QApplication::setApplicationDisplayName(QStringLiteral("ショートカットの設定"));
    installFontSubstitutions();
}

LauncherFolders userLauncherFolders() {
    // The menu entries and the icons both go under the writable generic data folder, the icons
    // into the hicolor theme's 128x128 apps folder.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return {QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
            joinPath(data, QStringLiteral("applications")),
            joinPath(data, QStringLiteral("icons/hicolor/128x128/apps"))};
}

QList<Failure> SubLink(const QString& programFolder, const LauncherFolders& folders) {
    QList<Failure> failures;
    // A failed icon is recorded and yields an empty path, so the launcher is still written, only
    // without its icon.
    const auto iconOf = [&](const QString& name) {
        Result<QString> icon = installIcon(folders.icons, name);
        if (!icon) {
            failures.append(icon.failure());
            return QString();
        }
        return *icon;
    };

    const QString kivora = joinPath(programFolder, QStringLiteral("Kivora"));
    writeLauncher({kivoraLauncherName(), QStringLiteral("Kivora! 顧客管理・予定管理システム"),
                   kivora, iconOf(QStringLiteral("kivora.png"))},
                  folders, failures);

    // The inquiry viewer ships separately; a launcher to a missing program would only fail.
    const QString mirumo = joinPath(programFolder, QStringLiteral("Mirumo"));
    // The Mirumo icon is installed only in this branch, so only when the program file exists.
    if (QFileInfo(mirumo).isFile())
        writeLauncher({mirumoLauncherName(), mirumoLauncherName(), mirumo,
                       iconOf(QStringLiteral("mirumo.png"))},
                      folders, failures);
    return failures;
}

TMainForm::TMainForm(QString programFolder, LauncherFolders folders, QWidget* parent)
    : QWidget(parent), programFolder_(std::move(programFolder)), folders_(std::move(folders)) {
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("Kivora! 顧客管理・予定管理システム"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(384, 63);
    setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 10));
    Label1 = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("ショートカット作成中"),
                       QRect(24, 20, 336, 24));
    // Parented to the form, so it is deleted with it; the 1000 ms single shot lets the window
    // appear and paint its label before SubLink blocks the event loop.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    Timer1->start();
}

void TMainForm::Timer1Timer() {
    Timer1->stop();
    // Kept for failures(); close() then hides the last window, which by Qt's default ends the
    // event loop.
    failures_ = SubLink(programFolder_, folders_);
    close();
}

} // namespace kivora::lnkgen
