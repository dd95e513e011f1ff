#pragma once

#include "store/records/Masters.h"
#include "widgets/RecordTableModel.h"

#include <QDialog>

class QCheckBox;

namespace kivora {

struct AppContext;
class StringGridView;

// A picker over one of the main window's master line lists: the chosen record goes into the
// caller's result group, which is emptied when the window is left without a choice.
class MasterPickerForm : public QDialog {
    Q_OBJECT
protected:
    using QDialog::QDialog;
};

// The one implementation of the work and parts pickers, over their record type.
template <MasterRecord Record> class MasterPickerWindow : public MasterPickerForm {
protected:
    using Column = typename RecordTableModel<Record>::Column;
    struct Setup {
        const QStringList* lines;     // the master's line list, in stored order
        QString word;                 // the user's word for the records
        QVector<Column> extraColumns; // the columns after number and name
    };
    MasterPickerWindow(AppContext& context, const Setup& setup, QWidget* parent);

    // Puts the chosen record into the result group; an empty record when the list is empty.
    virtual void takeChoice(const Record& chosen) = 0;
    virtual void clearChoice() = 0;

    AppContext& context_;

    void reject() override; // 戻る, the close box and Esc: nothing chosen

private:
    void SpeedB_ExitClick();
    void SpeedB_NewClick();
    void StringGrid1DblClick();
    void CheckBox1Click();
    void Tbl_Load();

    const QStringList& lines_;
    QCheckBox* excludeCancelled_ = nullptr;
    RecordTableModel<Record>* model_ = nullptr;
    StringGridView* grid_ = nullptr;
};

extern template class MasterPickerWindow<SekoRow>;
extern template class MasterPickerWindow<ZairyoRow>;

} // namespace kivora
