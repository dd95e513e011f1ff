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

// What the header editor did, with the customer as it now is (for a deletion: its code and
// last visit). It replaces UserHedMode / UserHedResult ("OK", "DEL", "CANCEL") and the
// CurrentCustomer hand-over of earlier versions.
struct CustomerEdit {
    enum class Done { Added, Changed, Deleted };
    Done done = Done::Changed;
    UserRow customer;
};

// Editor of one customer's basic data, opened by the customer list to add a customer
// ("追加", no customer given) or to change or delete the given one ("変更"). edit() returns
// what was done, nothing when the window was left without a change; the list writes User.Tbl.
class TSub_UserHedform final : public QDialog {
    Q_OBJECT
public:
    // A parent that holds the customer list's grid (objectName "StringGrid1") lends it to
    // the editor for the code check and the previous/next steps.
    explicit TSub_UserHedform(AppContext& context, std::optional<UserRow> customer = std::nullopt,
                              QWidget* parent = nullptr);

    // Shows the editor modally and returns what was done.
    std::optional<CustomerEdit> edit();
    // What was done once the window closed; nothing before or when left without a change.
    const std::optional<CustomerEdit>& result() const { return result_; }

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
    // The customer shown: the one given (or stepped to), or the one being added.
    UserRow customer_;
    bool adding_ = true;
    std::optional<CustomerEdit> result_;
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
