#include "MasterPicker.h"

#include "store/AppContext.h"
#include "widgets/RecordTableModel.h"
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

    const QStringList headers = QStringList{QString(), setup.word + QStringLiteral("番号"),
                                            setup.word + QStringLiteral("名")} +
                                setup.extraHeaders;
    const QVector<int> widths = QVector<int>{10, 100, 170} + setup.extraWidths;
    QVector<RecordTableModel<QStringList>::Column> columns;
    for (int column = 0; column < headers.size(); ++column)
        columns.append({headers[column], int(widths.value(column)),
                        [column](const QStringList& row) { return row.value(column); }});
    model_ = new RecordTableModel<QStringList>(std::move(columns), this);
    grid_ = new StringGridView(this);
    grid_->setObjectName(QStringLiteral("StringGrid1"));
    grid_->setGridModel(model_);
    grid_->setHeaderColor(GridColors::LightGreen);
    grid_->setGeometry(8, 48, width() - 16, height() - 56);
    connect(grid_, &StringGridView::cellDoubleClicked, this,
            &MasterPickerForm::StringGrid1DblClick);

    Tbl_Load();
}

void MasterPickerForm::Tbl_Load() {
    model_->setRecords(pickerRows(lines_, layout_, excludeCancelled_->isChecked()));
}

void MasterPickerForm::CheckBox1Click() {
    Tbl_Load();
}

void MasterPickerForm::SpeedB_NewClick() {
    const QStringList* row = model_->recordAt(grid_->currentRowOrFirst());
    takeChoice(row ? *row : QStringList());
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
