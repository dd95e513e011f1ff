#pragma once

#include "store/care/RestorePoints.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace kivora {

struct AppContext;

template <typename Record> class RecordTableModel;

// The restore window: puts the files of a backup folder back into the data folder after
// saving the current data into a new safety folder. It lists the backups it can restore
// from, newest first; choosing one fills the path, the folder browser serves for others.
class TRestoreForm final : public QDialog {
    Q_OBJECT
public:
    explicit TRestoreForm(AppContext& context, QWidget* parent = nullptr);

    // Whether the list of backups has been read and its history files counted. Both happen
    // off the window's thread: the list first, then the counts (the copies of a large data
    // set hold tens of thousands of files each).
    bool pointListReady() const { return pointListReady_; }

signals:
    void pointListFilled();

public slots:
    // Only 戻る closes the window.
    void reject() override {}

private:
    void SpeedB_SanClick();
    void SpeedB_SaveClick();
    void showProgress(const QString& text);
    void createPointList();
    void fillPointList();
    void countHistories(int round);
    void pointChosen();

    AppContext& context_;
    QLineEdit* Edt_Path = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Lbl_Msg = nullptr;
    QTableView* StringGrid_Points = nullptr;
    RecordTableModel<RestorePoint>* points_ = nullptr;
    QLabel* Lbl_Points = nullptr;
    bool pointListReady_ = false;
    int pointListRound_ = 0;
};

} // namespace kivora
