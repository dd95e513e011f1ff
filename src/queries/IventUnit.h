#pragma once

#include "store/queries/FollowUp.h"
#include "store/records/Records.h"

#include "widgets/MasterNumberField.h"
#include "widgets/RecordTableModel.h"

#include <QDialog>
#include <QHash>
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

// 顧客フォローアップ: finds the history entries that meet the conditions and lists them with
// their customers; the list goes out as a workbook, a CSV file or mailing labels.
class TIVentForm final : public QDialog {
    Q_OBJECT
public:
    explicit TIVentForm(AppContext& context, QWidget* parent = nullptr);

    using Model = RecordTableModel<FollowUpRow>;
    Model* resultModel() const { return model_; }
    // The conditions as the controls hold them.
    FollowUpConditions conditions() const;

private:
    void createConditionControls();
    void createListControls();
    void setupGrid();

    void SpeedB_NewClick();
    void SpeedB_ClrClick();
    void applyWork(const SekoRow& work);
    void applyPart(int line, const ZairyoRow& part, bool cancelled);
    void sortBy(FollowUpSort sort);
    void setOutputsEnabled(bool enabled);

    void SpeedB_ExcelClick();
    void SpeedB_CsvClick();
    void SpeedB_DMClick();

    AppContext& context_;
    Model* model_ = nullptr;
    // The masters as the store held them when the window opened, and their indexes.
    QVector<SekoRow> workRecords_;
    QVector<ZairyoRow> partRecords_;
    QHash<QString, qsizetype> works_, partsByNumber_; // the records above by number

    QDateEdit* DateTimeP1 = nullptr;
    QDateEdit* DateTimeP2 = nullptr;
    QLineEdit* Edt_Area = nullptr;
    QLineEdit* Edt_Syu = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Edt_Man = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Edt_SNO = nullptr;
    QPushButton* SpeedB_Sno = nullptr;
    QLabel* Lbl_SName = nullptr;
    struct PartControls {
        MasterNumberField<ZairyoRow>* field = nullptr;
        QLineEdit* edit = nullptr;
        QPushButton* search = nullptr;
        QLabel* name = nullptr;
    };
    std::array<PartControls, 3> parts_;
    std::array<QLineEdit*, 5> models_{};

    QPushButton* SpeedB_New = nullptr;
    QPushButton* SpeedB_Clr = nullptr;
    QPushButton* SpeedB_Exit = nullptr;
    QPushButton* SpeedB_Excel = nullptr;
    QPushButton* SpeedB_Csv = nullptr;
    QPushButton* SpeedB_DM = nullptr;
    std::array<QRadioButton*, 4> sortButtons_{};
    QLabel* Lbl_Sel = nullptr;
    QLabel* Lbl_Msg = nullptr;
    StringGridView* StringGrid1 = nullptr;
};

} // namespace kivora
