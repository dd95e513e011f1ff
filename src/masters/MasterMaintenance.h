#pragma once

#include "store/records/Masters.h"

#include <QDialog>
#include <QVector>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kivora {

struct AppContext;
template <typename Record> class RecordTableModel;
class StringGridView;

// The maintenance window of a master table: the table in a grid, one record at a time edited
// in the fields above it, the whole file rewritten, sorted by number, after every save.
// The base holds what every master window shares with its callers: the edit state.
class MasterMaintenanceForm : public QDialog {
    Q_OBJECT
public:
    enum class EditState { Browse, Adding, Changing };

    EditState editState() const { return state_; }

protected:
    using QDialog::QDialog;

    EditState state_ = EditState::Browse;
};

// The one implementation of the work and parts master windows, over their record type;
// the two differ only in the cycle fields of the work master and in what Setup says.
template <MasterRecord Record> class MasterMaintenanceWindow : public MasterMaintenanceForm {
protected:
    struct Setup {
        QString word; // the user's word for the records ("作業", "部品")
        QSize clientSize;
    };
    MasterMaintenanceWindow(AppContext& context, const Setup& setup, QWidget* parent);

    void reject() override; // the window is left only through 戻る

private:
    void SpeedB_ExitClick();
    void SpeedB_SaveClick();
    void SpeedB_NewClick();
    void SpeedB_CancelClick();
    void SpeedB_CopyClick();
    void StringGrid1DblClick();
    void CheckBox1Click();
    void CycleChoiceClick(int choice);

    void buildButtons();
    void buildEntryFields();
    void buildCycleFields();
    void buildCancelGroup();
    void buildGrid();
    QLineEdit* addLabelledEdit(const QString& name, const QString& labelName,
                               const QString& caption, const QRect& labelRect,
                               const QRect& editRect);

    void Sub_Read();
    bool Sub_Output(const QVector<Record>& records);

    void setEditState(EditState state);
    void clearEntry();
    void setEntryEnabled(bool enabled, bool numberEnabled);
    void updateCancelControls();
    void clearCycleChoices();

    Record entryOnScreen() const;
    void showEntry(const Record& entry);
    QString cancelDateOnScreen() const;
    bool entryChanged() const;

    AppContext& context_;
    QString word_;
    TextEncoding encoding_ = TextEncoding::Cp932;
    bool damaged_ = false;  // the table was read with bytes that fit no character
    bool readOnly_ = false; // the file exists but could not be read: never overwrite it
    int changingRow_ = -1;
    // The cancel date of a hand-edited record that is not a date, kept until the picker is
    // used.
    std::optional<QString> unparsedCancelDate_;

    QPushButton* exitButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QLabel* modeLabel_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QVector<QLineEdit*> fieldEdits_; // the edit of each of entryFields<Record>(), in order
    QVector<QWidget*> entryWidgets_; // labels and edits enabled with the entry fields
    QLabel* numberLabel_ = nullptr;
    QGroupBox* cycleGroup_ = nullptr;
    QButtonGroup* cycleButtons_ = nullptr;
    QGroupBox* cancelGroup_ = nullptr;
    QCheckBox* cancelCheck_ = nullptr;
    QDateEdit* cancelDate_ = nullptr;
    QLineEdit* cancelReason_ = nullptr;
    QLabel* cancelDateLabel_ = nullptr;
    QLabel* cancelReasonLabel_ = nullptr;
    RecordTableModel<Record>* model_ = nullptr;
    StringGridView* grid_ = nullptr;
};

extern template class MasterMaintenanceWindow<SekoRow>;
extern template class MasterMaintenanceWindow<ZairyoRow>;

} // namespace kivora
