#pragma once

#include "store/base/Result.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace kivora::lnkgen {

// Names the application (also for the task bar) and sets up its fonts.
void setUpApplication();

// Where the launchers and their icons go.
struct LauncherFolders {
    QString desktop;      // the user's desktop
    QString applications; // the desktop's application menu (~/.local/share/applications)
    QString icons;        // the icons the launchers show
};

// The user's folders from the desktop's standard locations.
LauncherFolders userLauncherFolders();

inline QString kivoraLauncherName() {
    return QStringLiteral("顧客管理・予定管理");
}
inline QString mirumoLauncherName() {
    return QStringLiteral("問合せビュアー");
}

// Writes the launcher of Kivora, and of Mirumo when it is installed beside it, to the
// desktop and the application menu, each replacing an earlier one. Returns what failed.
QList<Failure> SubLink(const QString& programFolder, const LauncherFolders& folders);

// The small window shown while the launchers are made; it closes itself when done.
class TMainForm final : public QWidget {
    Q_OBJECT
public:
    TMainForm(QString programFolder, LauncherFolders folders, QWidget* parent = nullptr);
    // The launchers' failures of the last run.
    const QList<Failure>& failures() const { return failures_; }
    void Timer1Timer();

private:
    QString programFolder_;
    LauncherFolders folders_;
    QList<Failure> failures_;
    QLabel* Label1 = nullptr;
    QTimer* Timer1 = nullptr;
};

} // namespace kivora::lnkgen
