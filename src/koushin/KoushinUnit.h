#pragma once

#include "store/base/Result.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace kivora {
class Dialogs;
class FileLock;
} // namespace kivora

namespace kivora::koushin {

// The version-up window: reads Koushin.Lst on its medium and copies each listed file into
// the folder the installation record names, while Kivora is not running there.
class TMainForm final : public QWidget {
    Q_OBJECT
public:
    // appPath: the medium; setupIniPath: the installation record Setup.ini.
    TMainForm(Dialogs& dialogs, QString appPath, const QString& setupIniPath,
              QWidget* parent = nullptr);

    // Whether the installed folder was found and the copies are due.
    bool ready() const { return !Ini_SetUpPath.isEmpty(); }
    const QString& installedFolder() const { return Ini_SetUpPath; }
    void Timer1Timer();

private:
    bool waitUntilKivoraEnds(FileLock& lock);
    void showProgress(const QString& entry);

    Dialogs& dialogs_;
    QString AppPath;
    QString Ini_SetUpPath;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Lbl_Msg = nullptr;
    QTimer* Timer1 = nullptr;
};

} // namespace kivora::koushin
