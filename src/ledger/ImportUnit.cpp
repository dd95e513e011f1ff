/*
 * Provides the customer import dialog: it reads a CSV or tab-separated file, lets the user map its
 * columns to customer fields, and previews what would be added. loadFile reads the file under a
 * cancellable progress dialog and picks a first mapping: the remembered one if its columns fit,
 * else one from the header row, else the customer table's order. It then fills the preview grid
 * and the column combo boxes. Each later change of a combo box or of the header check box reruns
 * recheck, which plans the import against the existing customers and enables the import button
 * only when the plan adds someone. busy_ suppresses those reruns while the code sets controls
 * itself, and blocks closing and the buttons during long work.
 */
#include "ImportUnit.h"

#include "platform/Folders.h"
#include "store/app/AppContext.h"
#include "store/base/Dialogs.h"
#include "store/files/IniFile.h"
#include "store/records/DataStore.h"
#include "widgets/FormControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>

namespace kivora {

namespace {

constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 720;
constexpr int kPreviewRows = 20;
// A longer text is cut to 13 characters plus "…", 14 in all, so a 20-character field shows its
// first 13.
constexpr int kPreviewCellLength = 14;
// Checks of fewer rows finish before a progress dialog would be seen.
constexpr qsizetype kRowsWithoutProgress = 5000;

// objectName suffixes of the mapping controls, in the order of the import fields.
const std::array<QString, kImportFields>& fieldNames() {
    // Index i is also cast to ImportField when the controls are built, so this order must match
    // that enum. The names feed both the Lbl_ and ComboB_ object names.
    static const std::array<QString, kImportFields> names{
        QStringLiteral("Code"),    QStringLiteral("Name"), QStringLiteral("Kana"),
        QStringLiteral("Zip"),     QStringLiteral("Pref"), QStringLiteral("City"),
        QStringLiteral("Address"), QStringLiteral("Rest"), QStringLiteral("Tel1"),
        QStringLiteral("Tel2")};
    return names;
}

QString encodingCaption(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Cp932:
        return QStringLiteral("Shift_JIS");
    case TextEncoding::Utf8Bom:
        return QStringLiteral("UTF-8（BOM付き）");
    case TextEncoding::Utf8NoBom:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf16LeBom:
    case TextEncoding::Utf16BeBom:
        return QStringLiteral("UTF-16");
    }
    // Reached only for a value outside the enum.
    return {};
}

QString shortened(const QString& text) {
    QString line = text;
    // A quoted field may contain line breaks; they become spaces so a header or combo box entry
    // stays on one line.
    line.replace(u'\n', u' ');
    return line.size() > kPreviewCellLength ? line.left(kPreviewCellLength - 1) + u'…' : line;
}

// Whether the mapping names the fields every customer needs.
bool mapsRequiredFields(const ImportMapping& mapping) {
    // Any one of the four address parts is enough; name and reading are both required, and the
    // code, postal code and phone columns are optional.
    const bool address = mapping[ImportField::Address] >= 0 ||
                         mapping[ImportField::Prefecture] >= 0 || mapping[ImportField::City] >= 0 ||
                         mapping[ImportField::AddressRest] >= 0;
    return mapping[ImportField::Name] >= 0 && mapping[ImportField::Kana] >= 0 && address;
}

} // namespace

TImportForm::TImportForm(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("TImportForm"));
    setWindowTitle(QStringLiteral("顧客データの取り込み"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(kClientWidth, kClientHeight);
    createControls();
}

void TImportForm::createControls() {
    SpeedB_Exit =
        makeButton(this, QStringLiteral("SpeedB_Exit"), QStringLiteral("戻る"), {20, 16, 110, 36});
    SpeedB_File = makeButton(this, QStringLiteral("SpeedB_File"), QStringLiteral("ファイルを開く"),
                             {140, 16, 150, 36});
    SpeedB_Import = makeButton(this, QStringLiteral("SpeedB_Import"), QStringLiteral("取り込み"),
                               {300, 16, 130, 36});
    SpeedB_Import->setEnabled(false);
    Lbl_File = makeLabel(this, QStringLiteral("Lbl_File"),
                         QStringLiteral("取り込む CSV またはタブ区切りのファイルを開いて下さい。"),
                         {450, 16, 530, 36});
    Lbl_File->setWordWrap(true);

    CheckB_Header = new QCheckBox(QStringLiteral("1行目は見出し（取り込まない）"), this);
    CheckB_Header->setObjectName(QStringLiteral("CheckB_Header"));
    CheckB_Header->setGeometry(20, 62, 400, 24);

    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setAccessibleName(QStringLiteral("ファイルの先頭の行"));
    StringGrid1->setGeometry(20, 92, 960, 250);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->setDefaultSectionSize(22);

    makeLabel(this, QStringLiteral("Label1"),
              QStringLiteral("各項目に、ファイルのどの列を取り込むかを選んで下さい。"
                             "住所は、都道府県・市区町村・住所・建物名などをこの順につなぎます。"),
              {20, 350, 960, 24});
    for (int i = 0; i < kImportFields; ++i) {
        // Five fields per row, 192 pixels apart, with rows 56 apart; field 7 lands at x = 20 + 2 *
        // 192 = 404, y = 380 + 56 = 436.
        const int x = 20 + (i % 5) * 192;
        const int y = 380 + (i / 5) * 56;
        const QString caption = importFieldCaption(static_cast<ImportField>(i));
        QLabel* label = makeLabel(this, QStringLiteral("Lbl_") + fieldNames()[size_t(i)], caption,
                                  {x, y, 180, 20});
        auto* combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("ComboB_") + fieldNames()[size_t(i)]);
        combo->setGeometry(x, y + 20, 180, 28);
        combo->setAccessibleName(caption);
        label->setBuddy(combo);
        columnCombos_[size_t(i)] = combo;
        // Runs the check only with a file loaded and while the code is not setting the combo boxes
        // itself, so filling all ten does not run ten checks.
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (table_ && !busy_)
                recheck();
        });
    }
    // Toggling the header changes which rows are data, so the preview, the combo boxes and the
    // plan are all rebuilt.
    connect(CheckB_Header, &QCheckBox::toggled, this, [this] {
        if (!table_ || busy_)
            return;
        fillPreview();
        fillColumnChoices();
        recheck();
    });

    Lbl_Summary = makeLabel(this, QStringLiteral("Lbl_Summary"), QString(), {20, 496, 330, 210});
    Lbl_Summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Lbl_Summary->setWordWrap(true);
    Memo_Result = new QPlainTextEdit(this);
    Memo_Result->setObjectName(QStringLiteral("Memo_Result"));
    Memo_Result->setAccessibleName(QStringLiteral("確認の結果"));
    Memo_Result->setGeometry(360, 496, 620, 210);
    Memo_Result->setReadOnly(true);
    Memo_Result->setLineWrapMode(QPlainTextEdit::NoWrap);

    connect(SpeedB_Exit, &QPushButton::clicked, this, &TImportForm::reject);
    connect(SpeedB_File, &QPushButton::clicked, this, &TImportForm::SpeedB_FileClick);
    connect(SpeedB_Import, &QPushButton::clicked, this, &TImportForm::SpeedB_ImportClick);
}

// Both 戻る and Escape come here; while busy_ is set the window stays open under a running read,
// check or import.
void TImportForm::reject() {
    if (!busy_)
        QDialog::reject();
}

bool TImportForm::withProgress(const QString& label,
                               const std::function<bool(const ReadProgress&)>& work) {
    busy_ = true;
    QProgressDialog dialog(label, QStringLiteral("中止"), 0, 100, this);
    dialog.setObjectName(QStringLiteral("ProgressDialog"));
    dialog.setWindowTitle(windowTitle());
    dialog.setWindowModality(Qt::WindowModal);
    // The dialog appears only when the work lasts past 400 ms. autoClose and autoReset are off
    // (876–877), so reaching 100 neither hides nor resets it before this method returns.
    dialog.setMinimumDuration(400);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    // The work calls this to report a percentage. processEvents lets the cancel button be clicked,
    // and the callback returns false once it has been.
    const ReadProgress progress = [&dialog](int percent) {
        dialog.setValue(percent);
        QApplication::processEvents();
        return !dialog.wasCanceled();
    };
    const bool finished = work(progress);
    busy_ = false;
    return finished;
}

void TImportForm::SpeedB_FileClick() {
    if (busy_)
        return;
    const QString folder = context_.state.DocumentsFolder.isEmpty()
                               ? documentsFolder()
                               : context_.state.DocumentsFolder;
    const QString path = context_.services.dialogs.openFileName(
        QStringLiteral("取り込むファイルの選択"), folder,
        QStringLiteral("CSV・タブ区切りのファイル (*.csv *.tsv *.txt);;すべてのファイル (*)"));
    if (!path.isEmpty())
        loadFile(path);
}

void TImportForm::loadFile(const QString& path) {
    // Held in an optional so the lambda can fill it. The return value of withProgress is not
    // needed here, since read itself tells success.
    std::optional<Result<DelimitedTable>> read;
    withProgress(QStringLiteral("ファイルを読み込んでいます…"), [&](const ReadProgress& progress) {
        read.emplace(readDelimitedFile(path, progress));
        return read->ok();
    });
    // A cancel ends silently and any other failure is warned about; the table and path of the
    // previous file stay in place.
    if (!read->ok()) {
        if (read->cause() != Cause::Cancelled)
            context_.services.dialogs.warning(failureMessage(read->failure()));
        return;
    }
    table_ = std::move(*read).value();
    path_ = path;
    // QLocale::c() has no digit grouping, so a count of 12345 shows as "12345".
    Lbl_File->setText(
        QStringLiteral("%1\n文字コード：%2　区切り：%3　%4行")
            .arg(path, encodingCaption(table_->encoding),
                 table_->separator == u'\t' ? QStringLiteral("タブ") : QStringLiteral("カンマ"),
                 QLocale::c().toString(table_->rows.size())));

    // The mapping of the last import when it fits this file, else what the header row says,
    // else the order of the customer table.
    const ImportMapping remembered = importMappingOf(context_.state.settings);
    // An unmapped field (-1) always fits. A remembered column 5 with a four-column file does not,
    // so the remembered mapping is not used.
    const bool rememberedFits =
        remembered.anyMapped() &&
        std::all_of(remembered.columns.begin(), remembered.columns.end(),
                    [&](int column) { return column < table_->columnCount; });
    const bool header = !table_->rows.isEmpty() && looksLikeHeader(table_->rows.front());
    ImportMapping mapping = rememberedFits ? remembered
                            : header       ? mappingFromHeader(table_->rows.front())
                                           : customerTableOrder(table_->columnCount);
    // The remembered header flag applies only when the setting was stored, and even then only if
    // the first row also looks like a header. So a remembered true with a data-like first row
    // gives false.
    mapping.headerRow = rememberedFits && !context_.state.settings.ImportHeader.isEmpty()
                            ? remembered.headerRow && header
                            : header;
    // busy_ keeps setChecked and the combo index changes from each running recheck; one recheck
    // follows at 940. The combo boxes get their items before showMapping sets their indexes.
    busy_ = true;
    CheckB_Header->setChecked(mapping.headerRow);
    fillPreview();
    fillColumnChoices();
    showMapping(mapping);
    busy_ = false;
    recheck();
}

void TImportForm::fillPreview() {
    const bool header = CheckB_Header->isChecked();
    const qsizetype first = header ? 1 : 0;
    // With the header row set and no rows this is -1; the clamp at 949 gives an empty grid, and
    // the loop at 959 does not run.
    const qsizetype shown = std::min<qsizetype>(table_->rows.size() - first, kPreviewRows);
    StringGrid1->clear();
    StringGrid1->setColumnCount(table_->columnCount);
    StringGrid1->setRowCount(int(std::max<qsizetype>(shown, 0)));
    QStringList headers;
    for (int column = 0; column < table_->columnCount; ++column) {
        QString caption = QStringLiteral("%1列目").arg(column + 1);
        if (header && !table_->rows.isEmpty())
            caption += u'\n' + shortened(table_->field(0, column));
        headers.append(caption);
    }
    StringGrid1->setHorizontalHeaderLabels(headers);
    QStringList lines;
    for (qsizetype row = 0; row < shown; ++row) {
        // Row captions come from the table's line numbers, not from the row index.
        lines.append(QString::number(table_->lineNumbers[first + row]));
        for (int column = 0; column < table_->columnCount; ++column)
            StringGrid1->setItem(int(row), column,
                                 new QTableWidgetItem(table_->field(first + row, column)));
    }
    StringGrid1->setVerticalHeaderLabels(lines);
}

void TImportForm::fillColumnChoices() {
    // Read before the combo boxes are cleared, then applied again at 983. busy_ is saved and
    // restored so a caller that is already busy stays busy.
    const ImportMapping chosen = chosenMapping();
    const bool wasBusy = busy_;
    busy_ = true;
    for (QComboBox* combo : columnCombos_) {
        combo->clear();
        combo->addItem(QStringLiteral("（取り込まない）"));
        for (int column = 0; column < table_->columnCount; ++column) {
            // The header's name of the column, or its first value.
            const QString sample =
                table_->rows.isEmpty() ? QString() : shortened(table_->field(0, column));
            combo->addItem(QStringLiteral("%1列目").arg(column + 1) +
                           (sample.isEmpty() ? QString() : QStringLiteral("：") + sample));
        }
    }
    showMapping(chosen);
    busy_ = wasBusy;
}

void TImportForm::showMapping(const ImportMapping& mapping) {
    const bool wasBusy = busy_;
    busy_ = true;
    for (int i = 0; i < kImportFields; ++i) {
        QComboBox* combo = columnCombos_[size_t(i)];
        const int column = mapping.columns[size_t(i)];
        // Index 0 means not imported and column c sits at index c + 1. A column out of range falls
        // back to 0: column 3 of a three-column file needs index 4, but count is 4.
        combo->setCurrentIndex(column >= 0 && column + 1 < combo->count() ? column + 1 : 0);
    }
    busy_ = wasBusy;
}

ImportMapping TImportForm::chosenMapping() const {
    ImportMapping mapping;
    for (int i = 0; i < kImportFields; ++i)
        mapping.columns[size_t(i)] = std::max(0, columnCombos_[size_t(i)]->currentIndex()) - 1;
    mapping.headerRow = CheckB_Header->isChecked();
    return mapping;
}

void TImportForm::recheck() {
    // Drops the old plan and disables the import first, so no early return leaves a stale plan
    // active.
    plan_.reset();
    SpeedB_Import->setEnabled(false);
    const ImportMapping mapping = chosenMapping();
    if (!mapsRequiredFields(mapping)) {
        Lbl_Summary->setText(QStringLiteral("顧客名・フリガナ・住所（またはその一部）の列を"
                                            "選んで下さい。"));
        Memo_Result->clear();
        return;
    }
    DataStore& store = *context_.store;
    // With the customers unreadable, the failure goes into the summary and no plan is made.
    if (const std::optional<Failure>& unreadable = store.customersUnreadable()) {
        Lbl_Summary->setText(failureMessage(*unreadable));
        return;
    }
    const QVector<UserRow>& existing = store.customers();
    const auto check = [&](const ReadProgress& progress) {
        plan_.emplace(planCustomerImport(*table_, mapping, existing, progress));
        return true;
    };
    // Below 5000 rows the check runs with an empty progress callback under a busy cursor only.
    if (table_->rows.size() < kRowsWithoutProgress) {
        BusyCursor busy;
        check({});
    } else {
        withProgress(QStringLiteral("取り込む行を確認しています…"), check);
    }
    Lbl_Summary->setText(plan_->summary());
    Memo_Result->setPlainText(plan_->detailLines().join(u'\n'));
    // Enabled only when the plan adds at least one customer.
    SpeedB_Import->setEnabled(!plan_->toAdd.isEmpty());
}

void TImportForm::rememberMapping(const ImportMapping& mapping) {
    // The settings change in memory first; a failed write is reported but leaves the import done.
    rememberImportMapping(context_.state.settings, mapping);
    IniFile ini(context_.state.SizeIniPath);
    if (const Status written = writeImportMapping(ini, context_.state.settings); !written)
        context_.report(written.failure());
}

void TImportForm::SpeedB_ImportClick() {
    // Guards against a click that comes while busy or after the plan became empty.
    if (busy_ || !plan_ || plan_->toAdd.isEmpty())
        return;
    Dialogs& dialogs = context_.services.dialogs;
    // Taken before the plan is applied, for both the confirmation and the final message.
    const qsizetype count = plan_->toAdd.size();
    if (!dialogs.confirm(
            plan_->summary() +
            QStringLiteral("\r\n\r\n%1件の顧客を追加します。よろしいですか？").arg(count)))
        return;
    Status applied;
    {
        BusyCursor busy;
        // busy_ blocks closing and the buttons during the apply.
        busy_ = true;
        applied = applyCustomerImport(*context_.store, *plan_);
        busy_ = false;
    }
    if (!applied) {
        context_.report(applied.failure());
        // Rebuilds the plan against the store's current customers.
        recheck();
        return;
    }
    // The store has announced the added customers (customersChanged).
    rememberMapping(chosenMapping());
    // Reached only after a successful apply; the dialog then closes as accepted.
    dialogs.message(QStringLiteral("%1件の顧客を取り込みました。").arg(count));
    done(QDialog::Accepted);
}

} // namespace kivora
