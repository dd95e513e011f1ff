#pragma once

#include "store/Masters.h"

#include <QDialog>

class QCheckBox;

namespace kivora {

struct AppContext;
template <typename Record> class RecordTableModel;
class StringGridView;

// A picker over one of the main window's master line lists: the chosen record goes into the
// caller's result group, which is emptied when the window is left without a choice.
class MasterPickerForm : public QDialog {
    Q_OBJECT
protected:
    struct Setup {
        const PickerLayout* layout;
        const QStringList* lines; // the master's line list, in stored order
        QString word;             // the user's word for the records
        QStringList extraHeaders; // headers after number and name
        QVector<int> extraWidths;
    };
    MasterPickerForm(AppContext& context, const Setup& setup, QWidget* parent);

    // Puts the cells of the chosen grid row (cell 0 empty) into the result group.
    virtual void takeChoice(const QStringList& row) = 0;
    virtual void clearChoice() = 0;

    AppContext& context_;

    void reject() override; // 戻る, the close box and Esc: nothing chosen

private slots:
    void SpeedB_ExitClick();
    void SpeedB_NewClick();
    void StringGrid1DblClick();
    void CheckBox1Click();

private:
    void Tbl_Load();

    const PickerLayout& layout_;
    const QStringList& lines_;
    QCheckBox* excludeCancelled_ = nullptr;
    RecordTableModel<QStringList>* model_ = nullptr;
    StringGridView* grid_ = nullptr;
};

} // namespace kivora
