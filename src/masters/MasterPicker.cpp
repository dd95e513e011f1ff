#include "MasterPicker.h"

#include "store/AppContext.h"
#include "widgets/StringGridModel.h"
#include "widgets/StringGridView.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace kivora {

namespace {

QPushButton* speedButton(QWidget* parent, const QString& name, const QString& caption, int x) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(x, 8, 80, 32);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

MasterPickerForm::MasterPickerForm(AppContext& context, const Setup& setup, QWidget* parent)
    : QDialog(parent), context_(context), layout_(*setup.layout), lines_(*setup.lines) {
    // FormCreate
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(setup.word + QStringLiteral("テーブル検索"));
    setFixedSize(702, 628);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    QPushButton* exitButton =
        speedButton(this, QStringLiteral("SpeedB_Exit"), QStringLiteral("戻る"), 8);
    QPushButton* chooseButton =
        speedButton(this, QStringLiteral("SpeedB_New"), QStringLiteral("決定"), 96);
    connect(exitButton, &QPushButton::clicked, this, &MasterPickerForm::SpeedB_ExitClick);
    connect(chooseButton, &QPushButton::clicked, this, &MasterPickerForm::SpeedB_NewClick);

    excludeCancelled_ = new QCheckBox(QStringLiteral("取消を除く"), this);
    excludeCancelled_->setObjectName(QStringLiteral("CheckBox1"));
    excludeCancelled_->setGeometry(200, 12, 140, 24);
    excludeCancelled_->setChecked(true);
    connect(excludeCancelled_, &QCheckBox::toggled, this, &MasterPickerForm::CheckBox1Click);

    model_ = new StringGridModel(int(layout_.sourceFields.size()) + 1, this);
    model_->setHeaders(QStringList{QString(), setup.word + QStringLiteral("番号"),
                                   setup.word + QStringLiteral("名")} +
                       setup.extraHeaders);
    grid_ = new StringGridView(this);
    grid_->setObjectName(QStringLiteral("StringGrid1"));
    grid_->setGridModel(model_);
    grid_->setHeaderColor(GridColors::LightGreen);
    grid_->setColumnWidths(QVector<int>{10, 100, 170} + setup.extraWidths);
    grid_->setGeometry(8, 48, width() - 16, height() - 56);
    connect(grid_, &StringGridView::cellDoubleClicked, this,
            &MasterPickerForm::StringGrid1DblClick);

    Tbl_Load();
}

void MasterPickerForm::Tbl_Load() {
    model_->setRows(pickerRows(lines_, layout_, excludeCancelled_->isChecked()));
}

void MasterPickerForm::CheckBox1Click() {
    Tbl_Load();
}

void MasterPickerForm::SpeedB_NewClick() {
    takeChoice(model_->row(grid_->currentRowOrFirst()));
    accept();
}

void MasterPickerForm::StringGrid1DblClick() {
    SpeedB_NewClick();
}

void MasterPickerForm::SpeedB_ExitClick() {
    reject();
}

void MasterPickerForm::reject() {
    clearChoice();
    QDialog::reject();
}

} // namespace kivora
