#pragma once

#include "store/base/Result.h"
#include "store/files/Encoding.h"
#include "store/records/Customers.h"

#include "widgets/RecordTableModel.h"

#include <QDialog>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kivora {

struct AppContext;
class StringGridView;

// The customer list: every customer of User.Tbl in a sortable grid with searches by
// name, reading, postal code and address; the only writer of User.Tbl.
class TSub_UserSelForm final : public QDialog {
    Q_OBJECT
public:
    explicit TSub_UserSelForm(AppContext& context, QWidget* parent = nullptr);

    // The columns of the list: the mark, the eight fields of User.Tbl and the hidden
    // recency key, in the order of CustomerCol. The rows are the data store's customer
    // records themselves (shared until the list changes one), their cells cut from the
    // lines when painted.
    static QVector<RecordTableModel<CustomerRecord>::Column> columns();

    StringGridView* grid() const { return StringGrid1; }
    RecordTableModel<CustomerRecord>* customers() const { return model_; }
    int checkedSortIndex() const;
    // True while a change shown in the list could not be written to User.Tbl.
    bool hasUnsavedChanges() const { return unsavedChanges_; }

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    struct SearchRowNames {
        QString label, caption, edit, button;
    };
    void createSearchRow(int row, const SearchRowNames& names, int editWidth, QLabel*& label,
                         QLineEdit*& edit, QPushButton*& button);
    void setUpGrid();
    void applyStoredGeometry();

    void Sub_Read();
    bool Sub_Output();
    void reportDamageOnce(const std::optional<Failure>& damage);
    void GridSort(int column);
    bool Serch_Sec(int column, const QString& text);
    void checkSortRadio(int index);
    void selectCustomer(const QString& code);
    // The customer of the current row (an empty one when the list is empty).
    UserRow currentCustomer() const;
    void setRowButtonsEnabled(bool enabled);

    void SpeedB_NewClick();
    void SpeedB_UpdClick();
    void SpeedB_LogClick();
    void runSearch(int button, const QString& text);
    QString zipSearchText() const;
    bool FormCloseQuery();

    AppContext& context_;
    bool readFailed_ = false;
    bool damageReported_ = false; // replaced bytes of User.Tbl are told once per opening
    bool unsavedChanges_ = false;
    bool closing_ = false;

    QPushButton* SpeedB_Exit = nullptr;
    QPushButton* SpeedB_New = nullptr;
    QPushButton* SpeedB_Upd = nullptr;
    QPushButton* SpeedB_Log = nullptr;
    QLabel* Lbl_SNO = nullptr;
    QLineEdit* Edt_Name = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edt_kana = nullptr;
    QLabel* Lbl_SName = nullptr;
    QLineEdit* MaskEdt_Zip = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edt_Addrees = nullptr;
    QPushButton* SpeedB_Sel1 = nullptr;
    QPushButton* SpeedB_Sel2 = nullptr;
    QPushButton* SpeedB_Sel3 = nullptr;
    QPushButton* SpeedB_Sel4 = nullptr;
    QButtonGroup* sortGroup_ = nullptr;
    QRadioButton* RadioB_Sort[5] = {};
    QLabel* Label4 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Lbl_Msg = nullptr;
    RecordTableModel<CustomerRecord>* model_ = nullptr;
    StringGridView* StringGrid1 = nullptr;
};

} // namespace kivora
