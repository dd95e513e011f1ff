#pragma once

#include "store/app/Startup.h"
#include "store/records/Customers.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kivora {

struct AppContext;
class StringGridView;

// Editor of one customer's basic data, opened by the customer list to add a customer
// ("追加") or to change or delete the one in CurrentCustomer ("変更"). It hands the
// result back through CurrentCustomer and UserHedResult; the list writes User.Tbl.
class TSub_UserHedform final : public QDialog {
    Q_OBJECT
public:
    // A parent that holds the customer list's grid (objectName "StringGrid1") lends it to
    // the editor for the code check and the previous/next steps.
    explicit TSub_UserHedform(AppContext& context, QWidget* parent = nullptr);

    void setCustomerGrid(StringGridView* grid) { grid_ = grid; }
    // Esc and the window manager's close go through the same check as "戻る".
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void FormCreate();
    void showCustomer(const UserRow& customer);
    QString zipText() const;
    void setZipText(const QString& zip);
    bool isAddMode() const;
    bool cancelConfirmed();

    void SpeedB_SaveClick();
    void SpeedB_ExitClick();
    void SpeedB_MaeClick();
    void SpeedB_NextClick();
    void SpeedB_DelClick();
    void MaskEdt_ZipKeyUp();
    void tellWhenNoRegionIsSelected();
    void stepTo(int listRow);
    // The customers of the lent list grid; nullptr without one.
    const QVector<CustomerRecord>* listedCustomers() const;
    bool cleanAndCheckInput();
    bool registerDespiteLikeCustomers();
    void message(const QString& text);

    AppContext& context_;
    StringGridView* grid_ = nullptr;
    bool regionNoticeShown_ = false;
    QString shownZip_;

    QLabel* Label6 = nullptr;
    QLabel* Lbl_Syu = nullptr;
    QLabel* Lbl_UserCD = nullptr;
    QLineEdit* Edt_UserCD = nullptr;
    QLabel* Lbl_SName = nullptr;
    QLineEdit* Edt_UserName = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* Edt_Kana = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* MaskEdt_Zip = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edt_Addrees = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edt_Tel1 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Edt_tel2 = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* SpeedB_Save = nullptr;
    QPushButton* SpeedB_Exit = nullptr;
    QPushButton* SpeedB_Mae = nullptr;
    QPushButton* SpeedB_Next = nullptr;
    QPushButton* SpeedB_Del = nullptr;
};

} // namespace kivora
