#pragma once

#include "store/rules/ScheduleList.h"

#include "widgets/RecordTableModel.h"

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;
class QRadioButton;

namespace kivora {

struct AppContext;
class StringGridView;

// 予定一覧: every schedule line with its mark; lines are marked for deletion one by one
// or all overdue ones at once, texts are corrected in place, and 更新 rewrites the
// schedule file without the marked lines.
class TYoteiMForm final : public QDialog {
    Q_OBJECT
public:
    explicit TYoteiMForm(AppContext& context, QWidget* parent = nullptr);

    using Model = RecordTableModel<ScheduleListRow>;
    Model* listModel() const { return model_; }

private:
    void createControls();
    void loadList();
    bool editCell(int row, int column, const QString& typed);
    void StringGrid1DblClick(int row, int column);
    void SpeedB_DelClick();
    void SpeedB_ClearClick();
    void SpeedB_SaveClick();
    void sortBy(ScheduleListSort sort);

    AppContext& context_;
    Model* model_ = nullptr;
    bool edited_ = false;

    QPushButton* SpeedB_Exit = nullptr;
    QPushButton* SpeedB_Save = nullptr;
    QPushButton* SpeedB_Del = nullptr;
    QPushButton* SpeedB_Clear = nullptr;
    std::array<QRadioButton*, 3> sortButtons_{};
    StringGridView* StringGrid1 = nullptr;
};

} // namespace kivora
