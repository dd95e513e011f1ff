/*
 * Finds scheduled visits in a date range, narrowed by staff and area, and writes the result out as
 * a CSV file, a workbook or a mailing-label document. The pickers, range buttons and the staff and
 * area fields feed conditions(); 抽出 runs querySchedule over the store's schedule and customer
 * lines, sorts the rows by the checked order and puts them in the model. The three output buttons
 * turn on only after a search finds rows and turn off again when one finds none. Each output asks
 * for a target through askForOutput, writes the model's records through recordCells and reports
 * the result; the sort buttons reorder the rows already shown.
 */
#include "YoteiUnit.h"

#include "QueryControls.h"
#include "QueryOutputs.h"
#include "office/Outputs.h"
#include "office/Postcards.h"
#include "store/app/AppContext.h"
#include "store/base/Clock.h"
#include "store/base/Dialogs.h"
#include "store/documents/Labels.h"
#include "store/records/DataStore.h"
#include "widgets/FormControls.h"
#include "widgets/StringGridView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kivora {

namespace {

constexpr int kClientWidth = 1201;
constexpr int kClientHeight = 642;

// Titles and kColumnWidths both hold ten entries paired by position, so a column's title and width
// are changed together.
const QStringList kHeaders{QString(),
                           QStringLiteral("顧客コード"),
                           QStringLiteral("次回予定日"),
                           QStringLiteral("内容"),
                           QStringLiteral("顧客名"),
                           QStringLiteral("住所"),
                           QStringLiteral("担当者"),
                           QStringLiteral("〒"),
                           QStringLiteral("TEL1"),
                           QStringLiteral("TEL2")};
const QVector<int> kColumnWidths{10, 0, 100, 465, 130, 300, 120, 0, 0, 0};

} // namespace

TYoteiForm::TYoteiForm(AppContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      context_(context) {
    setObjectName(QStringLiteral("YoteiForm"));
    setWindowTitle(QStringLiteral("予定確認"));
    setFixedSize(kClientWidth, kClientHeight);
    createControls();
    // Called after createControls because it touches the three output buttons made there; they
    // start off because the grid has no rows yet.
    setOutputsEnabled(false);
}

void TYoteiForm::createControls() {
    // Today is read once and used for both pickers, so the first range spans a single day.
    const QDate today = context_.services.clock.today();

    auto* label5 =
        makeLabel(this, QStringLiteral("Label5"), QStringLiteral("予定日"), {20, 16, 60, 24});
    DateTimeP1 = makeDatePicker(this, QStringLiteral("DateTimeP1"), {84, 16, 120, 24}, today);
    makeLabel(this, QStringLiteral("Label6"), QStringLiteral("から"), {212, 16, 36, 24});
    DateTimeP2 = makeDatePicker(this, QStringLiteral("DateTimeP2"), {250, 16, 120, 24}, today);
    label5->setBuddy(DateTimeP1);
    // "から" stands between the two pickers: the second one is named for screen readers.
    DateTimeP2->setAccessibleName(QStringLiteral("予定日（まで）"));
    const QStringList rangeCaptions{QStringLiteral("本日から1か月"), QStringLiteral("本日か2か月"),
                                    QStringLiteral("本日から3か月")};
    // The range and the order are chosen independently: each trio is a group of its own.
    auto* ranges = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(rangeCaptions[i], this);
        radio->setObjectName(QStringLiteral("RadioB_D%1").arg(i + 1));
        radio->setGeometry(390 + 120 * i, 16, 116, 24);
        // months runs 1, 2, 3 for the three buttons.
        const int months = i + 1;
        // A range button only resets the pickers through rangeClick; no search runs until 抽出 is
        // pressed.
        connect(radio, &QRadioButton::clicked, this, [this, months] { rangeClick(months); });
        ranges->addButton(radio);
        rangeButtons_[size_t(i)] = radio;
    }

    auto* area =
        makeLabel(this, QStringLiteral("Lbl_SNO"), QStringLiteral("エリア"), {20, 52, 60, 24});
    Edt_Area = makeLineEdit(this, QStringLiteral("Edt_Area"), {84, 52, 286, 24});
    area->setBuddy(Edt_Area);
    makeLabel(this, QString(), QStringLiteral("例)　東京都世田谷区　愛知県名古屋市"),
              {380, 46, 260, 18});
    makeLabel(this, QString(), QStringLiteral("※都道府県から市区町村まで"), {380, 64, 260, 18});

    auto* staff =
        makeLabel(this, QStringLiteral("Label3"), QStringLiteral("担当者"), {20, 88, 60, 24});
    Edt_Man = makeLineEdit(this, QStringLiteral("Edt_Man"), {84, 88, 150, 24});
    // The staff choice list is filled from the store's staff when the form opens and is tied to
    // Edt_Man.
    ComboBox1 = makeChoiceList(this, QStringLiteral("ComboBox1"), Edt_Man, context_.store->staff());
    staff->setBuddy(Edt_Man);

    SpeedB_New =
        makeButton(this, QStringLiteral("SpeedB_New"), QStringLiteral("抽出"), {20, 126, 100, 34});
    const QStringList sortCaptions{QStringLiteral("予定日"), QStringLiteral("住所"),
                                   QStringLiteral("担当者")};
    const std::array sorts{ScheduleQuerySort::Date, ScheduleQuerySort::Address,
                           ScheduleQuerySort::Staff};
    // The sort trio gets a group separate from the range trio, so a sort click does not uncheck a
    // range button.
    auto* sortGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(sortCaptions[i], this);
        radio->setObjectName(QStringLiteral("RadioB_S%1").arg(i + 1));
        radio->setGeometry(150 + 84 * i, 132, 80, 24);
        const ScheduleQuerySort sort = sorts[size_t(i)];
        connect(radio, &QRadioButton::clicked, this, [this, sort] { sortBy(sort); });
        sortGroup->addButton(radio);
        sortButtons_[size_t(i)] = radio;
    }
    // setChecked does not emit clicked, so no sort runs here; checkedSort reads this state at each
    // search.
    sortButtons_[0]->setChecked(true);
    Lbl_Sel = makeCountLabel(this, {430, 132, 260, 24});
    SpeedB_Excel = makeButton(this, QStringLiteral("SpeedB_Excel"), QStringLiteral("Excelシート"),
                              {770, 126, 100, 34});
    SpeedB_Csv = makeButton(this, QStringLiteral("SpeedB_Csv"), QStringLiteral("CSVデータ"),
                            {876, 126, 100, 34});
    SpeedB_DM = makeButton(this, QStringLiteral("SpeedB_DM"), QStringLiteral("DMラベル"),
                           {982, 126, 100, 34});
    SpeedB_Exit = makeButton(this, QStringLiteral("SpeedB_Exit"), QStringLiteral("戻る"),
                             {1090, 126, 96, 34});
    Lbl_Msg = makeLabel(this, QStringLiteral("Lbl_Msg"), QString(), {20, 164, 600, 20});

    model_ = new Model(cellColumns<ScheduleQueryRow>(kHeaders, kColumnWidths), this);
    StringGrid1 = makeQueryGrid(this, {10, 188, kClientWidth - 20, kClientHeight - 198}, model_);
    StringGrid1->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 10));

    connect(SpeedB_New, &QPushButton::clicked, this, &TYoteiForm::SpeedB_NewClick);
    connect(SpeedB_Exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedB_Excel, &QPushButton::clicked, this, &TYoteiForm::SpeedB_ExcelClick);
    connect(SpeedB_Csv, &QPushButton::clicked, this, &TYoteiForm::SpeedB_CsvClick);
    connect(SpeedB_DM, &QPushButton::clicked, this, &TYoteiForm::SpeedB_DMClick);
}

ScheduleQueryConditions TYoteiForm::conditions() const {
    // Order of the fields: start date, end date, staff text, area text.
    return {pickerDate(DateTimeP1), pickerDate(DateTimeP2), Edt_Man->text(), Edt_Area->text()};
}

void TYoteiForm::rangeClick(int months) {
    const QDate today = context_.services.clock.today();
    DateTimeP1->setDate(today);
    // The start always goes back to today; scheduleRangeEnd derives the end from today and the
    // month count.
    DateTimeP2->setDate(scheduleRangeEnd(today, months));
}

void TYoteiForm::SpeedB_NewClick() {
    QVector<ScheduleQueryRow> rows;
    {
        BusyCursor busy;
        // The whole dialog is disabled while the query runs and enabled again before the block
        // ends.
        setEnabled(false);
        showProgress(Lbl_Msg, QStringLiteral("抽出中です。......."));
        // Old results are cleared first, so a search that finds nothing leaves an empty grid
        // rather than the previous rows.
        model_->setRecords({});
        count_ = 0;
        // loadSchedule is used only for its exists flag here; without a schedule, rows stays empty
        // and the count is zero.
        if (context_.store->loadSchedule().exists)
            rows = querySchedule(conditions(), context_.store->scheduleLines(),
                                 context_.store->customerLines());
        count_ = int(rows.size());
        setEnabled(true);
        Lbl_Msg->clear();
    }
    // Zero rows: outputs off, count label cleared, and a message instead of a grid.
    if (count_ == 0) {
        setOutputsEnabled(false);
        Lbl_Sel->clear();
        context_.services.dialogs.message(QStringLiteral("対象条件の予定はありません。"));
        return;
    }
    // Rows are sorted by the checked order before they reach the model, so a new search keeps the
    // order chosen earlier.
    sortRecords(rows, scheduleQuerySortColumn(checkedSort()));
    model_->setRecords(std::move(rows));
    setOutputsEnabled(true);
    Lbl_Sel->setText(resultCountText(count_));
}

ScheduleQuerySort TYoteiForm::checkedSort() const {
    // Falls back to the date order when neither the address nor the staff button is checked.
    if (sortButtons_[1]->isChecked())
        return ScheduleQuerySort::Address;
    if (sortButtons_[2]->isChecked())
        return ScheduleQuerySort::Staff;
    return ScheduleQuerySort::Date;
}

void TYoteiForm::sortBy(ScheduleQuerySort sort) {
    const int column = scheduleQuerySortColumn(sort);
    // Re-sorts the rows already in the model by the column for the clicked order; no new query
    // runs.
    model_->rearrange([column](QVector<ScheduleQueryRow>& rows) { sortRecords(rows, column); });
}

void TYoteiForm::setOutputsEnabled(bool enabled) {
    for (QPushButton* button : {SpeedB_Excel, SpeedB_Csv, SpeedB_DM})
        button->setEnabled(enabled);
}

// ---- Outputs --------------------------------------------------------------------------

void TYoteiForm::SpeedB_CsvClick() {
    const std::optional<OutputRequest> asked =
        askForOutput(context_, this,
                     {QStringLiteral("予定一覧 CSVデータファイル名を指定して下さい"),
                      QStringLiteral("予定データ"), QStringLiteral("csv"), 0});
    // An empty result from askForOutput means the choice was cancelled, and nothing is written.
    if (!asked)
        return;
    const OutputRequest& request = *asked;
    Status written;
    {
        BusyCursor busy;
        showProgress(Lbl_Msg, QStringLiteral("CSV データを作成中です。"));
        // recordCells turns the model's records into cell text for the writer.
        written = writeScheduleCsv(recordCells(model_->records()), request.Path);
        Lbl_Msg->clear();
    }
    reportWritten(context_, written, request.Path,
                  QStringLiteral("予定CSVデータが作成できました。\r\n"), false);
}

void TYoteiForm::SpeedB_ExcelClick() {
    // The row count is checked against the workbook before the file dialog, so an oversized list
    // stops before anything is asked.
    if (!fitsWorkbook(context_, model_->records().size()))
        return;
    const std::optional<OutputRequest> asked =
        askForOutput(context_, this,
                     {QStringLiteral("予定一覧のExcelファイル名を指定して下さい"),
                      QStringLiteral("予定一覧"), QStringLiteral("xls"), 0});
    if (!asked)
        return;
    const OutputRequest& request = *asked;
    Status written;
    // The writer fills notes; workbookNotesText turns them into the text passed to reportWritten.
    WorkbookNotes notes;
    {
        BusyCursor busy;
        showProgress(Lbl_Msg, QStringLiteral("Excel ワークシートを作成中です。"));
        written = writeScheduleWorkbook(recordCells(model_->records()), request, &notes);
        Lbl_Msg->clear();
    }
    reportWritten(context_, written, request.Path,
                  QStringLiteral("予定一覧表が作成できました。\r\n"), true,
                  workbookNotesText(notes));
}

void TYoteiForm::SpeedB_DMClick() {
    const std::optional<OutputRequest> asked =
        askForOutput(context_, this,
                     {QStringLiteral("予定DMラベルのWordファイル名を指定して下さい"),
                      QStringLiteral("予定DMラベル"), QStringLiteral("doc"), 0});
    if (!asked)
        return;
    const OutputRequest& request = *asked;
    Status written;
    {
        BusyCursor busy;
        showProgress(Lbl_Msg, QStringLiteral("Word DMラベルを作成中です。"));
        // Progress text changes at each stage: building labels, saving the document, closing it.
        const QVector<MailingLabel> labels = scheduleLabels(recordCells(model_->records()));
        showProgress(Lbl_Msg, QStringLiteral("Word文書を保存しています。"));
        written = writeMailingDocument(labels, request, postcardSenderOf(context_.state.settings));
        showProgress(Lbl_Msg, QStringLiteral("Word文書を閉じています。"));
        Lbl_Msg->clear();
    }
    // A failed save gets its own message followed by the failure text and returns, so
    // reportWritten is reached only after a successful write.
    if (!written) {
        context_.reportError(
            QStringLiteral("Word文書を保存時にエラーが発生しました。(YoteiUnit)\r\n"
                           "同一の文書をWordで開いていませんか？\r\n\r\n"
                           "一旦システムを終了し、再度起動して実施して下さい。\r\n"
                           "それでも同様のエラーが発生する場合、\r\n"
                           "たいへんお手数ですが、コンピュータを再起動して下さい。\r\n\r\n") +
            failureMessage(written.failure()));
        return;
    }
    reportWritten(context_, written, request.Path,
                  QStringLiteral("予定一覧のDMラベルが作成できました。\r\n"), true);
}

} // namespace kivora
