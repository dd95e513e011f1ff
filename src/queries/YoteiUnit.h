#pragma once

#include "store/queries/ScheduleQuery.h"

#include "widgets/RecordTableModel.h"

#include <QDialog>
#include <array>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kivora {

struct AppContext;
class StringGridView;

// 予定確認: the scheduled visits of a date range, narrowed by staff and area, with their
// customers; the list goes out as a workbook, a CSV file or mailing labels.
class TYoteiForm final : public QDialog {
    Q_OBJECT
public:
    explicit TYoteiForm(AppContext& context, QWidget* parent = nullptr);

    using Model = RecordTableModel<ScheduleQueryRow>;
    Model* resultModel() const { return model_; }
    ScheduleQueryConditions conditions() const;

private:
    void createControls();
    void SpeedB_NewClick();
    void rangeClick(int months);
    void sortBy(ScheduleQuerySort sort);
    ScheduleQuerySort checkedSort() const;
    void setOutputsEnabled(bool enabled);
    void SpeedB_CsvClick();
    void SpeedB_ExcelClick();
    void SpeedB_DMClick();

    AppContext& context_;
    Model* model_ = nullptr;
    int count_ = 0;

    QDateEdit* DateTimeP1 = nullptr;
    QDateEdit* DateTimeP2 = nullptr;
    std::array<QRadioButton*, 3> rangeButtons_{};
    QLineEdit* Edt_Area = nullptr;
    QLineEdit* Edt_Man = nullptr;
    QComboBox* ComboBox1 = nullptr;
    std::array<QRadioButton*, 3> sortButtons_{};
    QPushButton* SpeedB_New = nullptr;
    QPushButton* SpeedB_Exit = nullptr;
    QPushButton* SpeedB_Excel = nullptr;
    QPushButton* SpeedB_Csv = nullptr;
    QPushButton* SpeedB_DM = nullptr;
    QLabel* Lbl_Sel = nullptr;
    QLabel* Lbl_Msg = nullptr;
    StringGridView* StringGrid1 = nullptr;
};

} // namespace kivora
