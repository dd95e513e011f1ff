#pragma once

#include "store/records/Masters.h"
#include "widgets/RecordTableModel.h"

#include <QDialog>
#include <optional>

class QCheckBox;

namespace kivora {

struct AppContext;
class StringGridView;

// A picker over one of the masters the data store holds: pick() shows it and returns the chosen
// record, or nothing when the window is left without a choice (or the chosen row is the empty one).
class MasterPickerForm : public QDialog {
    Q_OBJECT
protected:
    using QDialog::QDialog;
};

// The one implementation of the work and parts pickers, over their record type.
template <MasterRecord Record> class MasterPickerWindow : public MasterPickerForm {
public:
    // Shows the picker modally and returns the chosen record.
    std::optional<Record> pick();
    // The record chosen when the window closed; nothing before that or without a choice.
    const std::optional<Record>& chosen() const { return chosen_; }

protected:
    using Column = typename RecordTableModel<Record>::Column;
    struct Setup {
        QString word;                 // the user's word for the records
        QVector<Column> extraColumns; // the columns after number and name
    };
    MasterPickerWindow(AppContext& context, const Setup& setup, QWidget* parent);

    AppContext& context_;

    void reject() override; // 戻る, the close box and Esc: nothing chosen

private:
    void SpeedB_ExitClick();
    void SpeedB_NewClick();
    void StringGrid1DblClick();
    void CheckBox1Click();
    void Tbl_Load();

    QVector<Record> records_; // the master as the store holds it, in stored order
    std::optional<Record> chosen_;
    QCheckBox* excludeCancelled_ = nullptr;
    RecordTableModel<Record>* model_ = nullptr;
    StringGridView* grid_ = nullptr;
};

extern template class MasterPickerWindow<SekoRow>;
extern template class MasterPickerWindow<ZairyoRow>;

} // namespace kivora
