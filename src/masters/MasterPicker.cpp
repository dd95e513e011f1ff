/*
 * Shows one master of the data store in a fixed-size modal grid and lets the user pick a record
 * from it. The constructor copies the master into records_ and builds the buttons, the filter
 * check box and the grid. It then calls Tbl_Load, which fills the model from records_ through
 * pickerRecords, filtered by the check box. The choose button and a double click take the current
 * row into chosen_ and accept. The exit button, the close box and Esc go through reject, which
 * clears chosen_. pick() resets chosen_, runs exec() and returns whatever is left in chosen_.
 */
#include "MasterPicker.h"

#include "store/app/AppContext.h"
#include "store/records/DataStore.h"
#include "widgets/StringGridView.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace kivora {

namespace {

// Buttons sit in one row at y 8, each 80×32, placed by x. Turning off auto-default and focus keeps
// a click from taking focus away from the grid, and keeps a focused button from becoming the
// dialog's default.
QPushButton* speedButton(QWidget* parent, const QString& name, const QString& caption, int x) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(x, 8, 80, 32);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// records_ is a value copy taken from the store only here. Each later Tbl_Load filters this copy
// again, so changes made to the store while the window is open do not appear.
template <MasterRecord Record>
MasterPickerWindow<Record>::MasterPickerWindow(AppContext& context, const Setup& setup,
                                               QWidget* parent)
    : MasterPickerForm(parent), context_(context),
      records_(context.store->template master<Record>()) {
    // FormCreate
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The title is the configured word for the records followed by a fixed suffix, so the work and
    // parts pickers share this code but get different titles.
    setWindowTitle(setup.word + QStringLiteral("テーブル検索"));
    // The fixed size must be set before centring, because rect() supplies the 702×628 size that is
    // subtracted from the screen centre.
    setFixedSize(702, 628);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    QPushButton* exitButton =
        speedButton(this, QStringLiteral("SpeedB_Exit"), QStringLiteral("戻る"), 8);
    QPushButton* chooseButton =
        speedButton(this, QStringLiteral("SpeedB_New"), QStringLiteral("決定"), 96);
    connect(exitButton, &QPushButton::clicked, this, &MasterPickerWindow::SpeedB_ExitClick);
    connect(chooseButton, &QPushButton::clicked, this, &MasterPickerWindow::SpeedB_NewClick);

    excludeCancelled_ = new QCheckBox(QStringLiteral("取消を除く"), this);
    excludeCancelled_->setObjectName(QStringLiteral("CheckBox1"));
    excludeCancelled_->setGeometry(200, 12, 140, 24);
    excludeCancelled_->setChecked(true);
    connect(excludeCancelled_, &QCheckBox::toggled, this, &MasterPickerWindow::CheckBox1Click);

    using Model = RecordTableModel<Record>;
    // The first column has no header and no field (nullptr), so it is a 10-pixel blank margin.
    // Number (100) and name (170) follow, and setup.extraColumns are appended after them in the
    // order given.
    QVector<Column> columns{{QString(), 10, nullptr},
                            Model::field(setup.word + QStringLiteral("番号"), 100, &Record::SNo),
                            Model::field(setup.word + QStringLiteral("名"), 170, &Record::SName)};
    columns += setup.extraColumns;
    model_ = new Model(std::move(columns), this);
    grid_ = new StringGridView(this);
    grid_->setObjectName(QStringLiteral("StringGrid1"));
    grid_->setGridModel(model_);
    grid_->setHeaderColor(GridColors::LightGreen);
    // The grid fills the window below the button row with 8-pixel margins: 702−16 = 686 wide and
    // 628−56 = 572 high.
    grid_->setGeometry(8, 48, width() - 16, height() - 56);
    connect(grid_, &StringGridView::cellDoubleClicked, this,
            &MasterPickerWindow::StringGrid1DblClick);

    // Must run last, because it reads both excludeCancelled_ and model_.
    Tbl_Load();
}

template <MasterRecord Record> void MasterPickerWindow<Record>::Tbl_Load() {
    // The check box starts checked, so the first load already passes the exclusion flag as true.
    model_->setRecords(pickerRecords(records_, excludeCancelled_->isChecked()));
}

template <MasterRecord Record> void MasterPickerWindow<Record>::CheckBox1Click() {
    Tbl_Load();
}

template <MasterRecord Record> void MasterPickerWindow<Record>::SpeedB_NewClick() {
    // currentRowOrFirst gives a row even when none is current. recordAt may still return null,
    // which leaves nothing chosen.
    const Record* chosen = model_->recordAt(grid_->currentRowOrFirst());
    // The one empty row of an empty list chooses nothing.
    if (chosen && !chosen->SNo.isEmpty())
        chosen_ = *chosen;
    else
        chosen_.reset();
    // Accepts even when nothing was chosen, so pick() then returns an empty optional.
    accept();
}

template <MasterRecord Record> void MasterPickerWindow<Record>::StringGrid1DblClick() {
    SpeedB_NewClick();
}

template <MasterRecord Record> void MasterPickerWindow<Record>::SpeedB_ExitClick() {
    reject();
}

// Clearing here, rather than only in the exit handler, also covers the close box and Esc, which
// reach reject without the button.
template <MasterRecord Record> void MasterPickerWindow<Record>::reject() {
    chosen_.reset();
    QDialog::reject();
}

// The reset drops any choice left over from an earlier exec of the same window. exec() blocks
// until accept or reject has set chosen_.
template <MasterRecord Record> std::optional<Record> MasterPickerWindow<Record>::pick() {
    chosen_.reset();
    exec();
    return chosen_;
}

// These explicit instantiations match the extern template declarations in the header, so other
// units use the code compiled here.
template class MasterPickerWindow<SekoRow>;
template class MasterPickerWindow<ZairyoRow>;

} // namespace kivora
