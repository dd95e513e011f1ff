/*
 * Builds the customer follow-up window. conditions() reads the work date range, area, kind, staff,
 * a work number, three part numbers and five model prefixes; when 抽出 is pressed they go, with the
 * customer lines and parts, to extractFollowUps. The resulting rows fill a grid model sorted by
 * date. The sort radio buttons re-sort that model in place, and the Excel, CSV and DM label
 * buttons write its current rows, so every output follows the chosen sort. Works and parts are
 * loaded once at construction and indexed by number for the lookup fields, and the outputs stay
 * disabled until an extraction returns rows.
 */
#include "IventUnit.h"

#include "QueryControls.h"
#include "QueryOutputs.h"
#include "masters/Sel_SekoUnit.h"
#include "masters/Sel_ZairyoUnit.h"
#include "office/Outputs.h"
#include "store/app/AppContext.h"
#include "store/base/Clock.h"
#include "store/base/Dialogs.h"
#include "store/documents/Labels.h"
#include "store/records/DataStore.h"
#include "store/records/Records.h"
#include "widgets/FormControls.h"
#include "widgets/StringGridView.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kivora {

namespace {

// Fixed client size; the grid fills the rest below y=234, which is 1181 wide (1201-20) and 441
// high (685-244).
constexpr int kClientWidth = 1201;
constexpr int kClientHeight = 685;

// Only the columns of the first part and the visible fields get headers; the other part columns
// keep empty strings. The work and part words come from the settings, so a work word W gives W日,
// W番号 and W名.
QStringList gridHeaders(const QString& sekoWord, const QString& zairyoWord) {
    QStringList headers(FollowUpRow::kColumns);
    headers[FuDate] = sekoWord + QStringLiteral("日");
    headers[FuMan] = QStringLiteral("担当者");
    headers[FuSyubetsu] = QStringLiteral("種別");
    headers[FuSNo] = sekoWord + QStringLiteral("番号");
    headers[FuSName] = sekoWord + QStringLiteral("名");
    headers[FuFirstPart] = zairyoWord + QStringLiteral("番号");
    headers[FuFirstPart + 1] = zairyoWord + QStringLiteral("名");
    headers[FuFirstPart + 2] = QStringLiteral("型番・製造番号");
    headers[FuUserCd] = QStringLiteral("顧客コード");
    headers[FuUserName] = QStringLiteral("顧客名");
    headers[FuAddress] = QStringLiteral("住所");
    headers[FuZip] = QStringLiteral("〒");
    headers[FuTel1] = QStringLiteral("TEL1");
    headers[FuTel2] = QStringLiteral("TEL2");
    return headers;
}

// Widths of the 27 columns; parts 2 to 5, the customer code, postal code and telephones
// are hidden but go into the outputs.
const QVector<int> kColumnWidths{10, 100, 120, 50, 90, 180, 90, 200, 120, 0,   0, 0, 0, 0,
                                 0,  0,   0,   0,  0,  0,   0,  0,   150, 300, 0, 0, 0};

} // namespace

// The indexes are built from workRecords_ and partRecords_, so those members must be declared
// before works_ and partsByNumber_ for this list to read filled vectors.
TIVentForm::TIVentForm(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context), workRecords_(context.store->works()),
      partRecords_(context.store->parts()), works_(indexByNumber(workRecords_)),
      partsByNumber_(indexByNumber(partRecords_)) {
    setObjectName(QStringLiteral("IVentForm"));
    setWindowTitle(QStringLiteral("顧客フォローアップ"));
    setFixedSize(kClientWidth, kClientHeight);
    createConditionControls();
    createListControls();
    setupGrid();
    // Outputs start disabled because there are no rows until an extraction.
    setOutputsEnabled(false);
}

void TIVentForm::createConditionControls() {
    // Both pickers start at today, so the default range is the single day today; 条件クリア resets them
    // the same way.
    const QDate today = context_.services.clock.today();

    auto* label5 =
        makeLabel(this, QStringLiteral("Label5"), QStringLiteral("作業日"), {20, 14, 60, 24});
    DateTimeP1 = makeDatePicker(this, QStringLiteral("DateTimeP1"), {84, 14, 120, 24}, today);
    makeLabel(this, QStringLiteral("Label6"), QStringLiteral("から"), {212, 14, 36, 24});
    DateTimeP2 = makeDatePicker(this, QStringLiteral("DateTimeP2"), {250, 14, 120, 24}, today);
    label5->setBuddy(DateTimeP1);
    // "から" stands between the two pickers: the second one is named for screen readers.
    DateTimeP2->setAccessibleName(QStringLiteral("作業日（まで）"));

    auto* area =
        makeLabel(this, QStringLiteral("Lbl_SNO"), QStringLiteral("エリア"), {20, 48, 60, 24});
    Edt_Area = makeLineEdit(this, QStringLiteral("Edt_Area"), {84, 48, 286, 24});
    area->setBuddy(Edt_Area);
    makeLabel(this, QString(), QStringLiteral("※都道府県から市区町村まで"), {380, 42, 230, 18});
    makeLabel(this, QString(), QStringLiteral("例)　東京都世田谷区　愛知県名古屋市"),
              {380, 60, 230, 18});

    auto* kind =
        makeLabel(this, QStringLiteral("Label10"), QStringLiteral("種別"), {20, 84, 60, 24});
    Edt_Syu = makeLineEdit(this, QStringLiteral("Edt_Syu"), {84, 84, 150, 24});
    // conditions() reads Edt_Syu's text, not the combo, so whatever ends up in the line edit is
    // the condition.
    ComboBox2 = makeChoiceList(this, QStringLiteral("ComboBox2"), Edt_Syu, context_.store->kinds());
    kind->setBuddy(Edt_Syu);
    auto* staff =
        makeLabel(this, QStringLiteral("Label3"), QStringLiteral("担当者"), {276, 84, 60, 24});
    Edt_Man = makeLineEdit(this, QStringLiteral("Edt_Man"), {340, 84, 150, 24});
    ComboBox1 = makeChoiceList(this, QStringLiteral("ComboBox1"), Edt_Man, context_.store->staff());
    staff->setBuddy(Edt_Man);

    auto* work =
        makeLabel(this, QStringLiteral("Label4"), QStringLiteral("作業番号"), {20, 120, 64, 24});
    // A typed number is looked up in the works index, or the picker chooses a record; either way
    // applyWork fills the number and the name label.
    auto* workField = new MasterNumberField<SekoRow>(
        this, QStringLiteral("Edt_SNO"), {84, 120, 110, 24}, QStringLiteral("SpeedB_Sno"),
        {198, 120, 50, 24},
        {numberFinder(workRecords_, works_),
         [this] { return TSel_SekoForm(context_, this).pick(); },
         [this](const SekoRow& record, bool) { applyWork(record); }});
    Edt_SNO = workField->edit();
    SpeedB_Sno = workField->button();
    work->setBuddy(Edt_SNO);
    Lbl_SName = makeLabel(this, QStringLiteral("Lbl_SName"), QString(), {256, 114, 330, 36});

    auto* partsLabel =
        makeLabel(this, QStringLiteral("Label7"), QStringLiteral("部品番号"), {620, 14, 70, 24});
    for (int line = 0; line < 3; ++line) {
        const int y = 14 + 32 * line;
        const QString n = QString::number(line + 1);
        PartControls& p = parts_[size_t(line)];
        // Typed in, the part's cancel mark warns; picked, the cancel date the picker shows.
        p.field = new MasterNumberField<ZairyoRow>(
            this, QStringLiteral("Edt_B") + n, {700, y, 110, 24}, QStringLiteral("SpeedB_B") + n,
            {814, y, 50, 24},
            {numberFinder(partRecords_, partsByNumber_),
             [this] { return TSel_ZairyoForm(context_, this).pick(); },
             [this, line](const ZairyoRow& part, bool picked) {
                 // line is captured by value, so each lambda fills its own row.
                 applyPart(line, part,
                           !(picked ? part.TorikesiDate : part.Torikesi).isEmpty());
             }});
        p.edit = p.field->edit();
        p.search = p.field->button();
        p.edit->setAccessibleName(QStringLiteral("部品番号") + n);
        p.name = makeLabel(this, QStringLiteral("Lbl_B") + n, QString(), {870, y, 320, 24});
    }
    partsLabel->setBuddy(parts_[0].edit);

    auto* models =
        makeLabel(this, QStringLiteral("Label8"), QStringLiteral("型番・"), {620, 110, 70, 18});
    makeLabel(this, QStringLiteral("Label9"), QStringLiteral("製品番号"), {620, 126, 70, 18});
    // Five model fields 98 px apart from x=700: 700, 798, 896, 994 and 1092; the last ends at
    // 1184, inside the 1201 width.
    for (int i = 0; i < 5; ++i) {
        models_[size_t(i)] =
            makeLineEdit(this, QStringLiteral("Edt_Z%1").arg(i + 1), {700 + 98 * i, 112, 92, 24});
        models_[size_t(i)]->setAccessibleName(QStringLiteral("型番・製品番号%1").arg(i + 1));
    }
    models->setBuddy(models_[0]);
    makeLabel(this, QStringLiteral("Label12"),
              QStringLiteral("型番・製品番号は前方一致又は完全一致となります。"),
              {700, 140, 480, 20});
}

void TIVentForm::createListControls() {
    SpeedB_New =
        makeButton(this, QStringLiteral("SpeedB_New"), QStringLiteral("抽出"), {20, 172, 100, 34});
    SpeedB_Clr = makeButton(this, QStringLiteral("SpeedB_Clr"), QStringLiteral("条件クリア"),
                            {126, 172, 100, 34});
    const QStringList sortCaptions{QStringLiteral("作業日"), QStringLiteral("住所"),
                                   QStringLiteral("担当者"), QStringLiteral("顧客コード")};
    // sorts runs parallel to sortCaptions, so index i links a caption, its sort and its radio
    // button.
    const std::array sorts{FollowUpSort::Date, FollowUpSort::Address, FollowUpSort::Staff,
                           FollowUpSort::Customer};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(sortCaptions[i], this);
        radio->setObjectName(QStringLiteral("RadioB_S%1").arg(i + 1));
        radio->setGeometry(250 + 92 * i, 178, 90, 24);
        const FollowUpSort sort = sorts[size_t(i)];
        // clicked fires only on user action, not on setChecked from code, so checking a button
        // after an extraction does not sort again.
        connect(radio, &QRadioButton::clicked, this, [this, sort] { sortBy(sort); });
        sortButtons_[size_t(i)] = radio;
    }
    // Date starts checked to match the order an extraction produces.
    sortButtons_[0]->setChecked(true);
    Lbl_Sel = makeCountLabel(this, {630, 178, 240, 24});
    SpeedB_Excel = makeButton(this, QStringLiteral("SpeedB_Excel"), QStringLiteral("Excelシート"),
                              {770, 172, 100, 34});
    SpeedB_Csv = makeButton(this, QStringLiteral("SpeedB_Csv"), QStringLiteral("CSVデータ"),
                            {876, 172, 100, 34});
    SpeedB_DM = makeButton(this, QStringLiteral("SpeedB_DM"), QStringLiteral("DMラベル"),
                           {982, 172, 100, 34});
    SpeedB_Exit = makeButton(this, QStringLiteral("SpeedB_Exit"), QStringLiteral("戻る"),
                             {1090, 172, 96, 34});
    Lbl_Msg = makeLabel(this, QStringLiteral("Lbl_Msg"), QString(), {20, 210, 600, 20});

    connect(SpeedB_New, &QPushButton::clicked, this, &TIVentForm::SpeedB_NewClick);
    connect(SpeedB_Clr, &QPushButton::clicked, this, &TIVentForm::SpeedB_ClrClick);
    connect(SpeedB_Exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedB_Excel, &QPushButton::clicked, this, &TIVentForm::SpeedB_ExcelClick);
    connect(SpeedB_Csv, &QPushButton::clicked, this, &TIVentForm::SpeedB_CsvClick);
    connect(SpeedB_DM, &QPushButton::clicked, this, &TIVentForm::SpeedB_DMClick);
}

void TIVentForm::setupGrid() {
    const SizeSettings& words = context_.state.settings;
    model_ = new Model(
        cellColumns<FollowUpRow>(gridHeaders(words.SekoWord, words.ZairyoWord), kColumnWidths),
        this);
    // Fills the width less 10 px margins and the height below the buttons and message line: 1181
    // by 441.
    StringGrid1 = makeQueryGrid(this, {10, 234, kClientWidth - 20, kClientHeight - 244}, model_);
}

// Empty fields go in as empty strings, and every part and model line is appended, so the lists
// always hold 3 and 5 entries; extractFollowUps decides what an empty entry means.
FollowUpConditions TIVentForm::conditions() const {
    FollowUpConditions c;
    c.from = pickerDate(DateTimeP1);
    c.to = pickerDate(DateTimeP2);
    c.area = Edt_Area->text();
    c.man = Edt_Man->text();
    c.syubetsu = Edt_Syu->text();
    c.sNo = Edt_SNO->text();
    for (const PartControls& p : parts_)
        c.partNumbers.append(p.edit->text());
    for (const QLineEdit* model : models_)
        c.modelPrefixes.append(model->text());
    return c;
}

// ---- Extraction -----------------------------------------------------------------------

void TIVentForm::SpeedB_NewClick() {
    const MainState& state = context_.state;
    FollowUpResult result;
    {
        // The braces end BusyCursor and re-enable the window before any message box appears.
        BusyCursor busy;
        // The window is disabled so no click or edit interferes while extracting, and the grid is
        // emptied first so old rows do not stay next to the progress text.
        setEnabled(false);
        model_->setRecords({});
        showProgress(Lbl_Msg, QStringLiteral("抽出中です。......."));
        FollowUpInput input;
        input.userLines = context_.store->customerLines();
        // Whether the customer table file is present is passed along with its lines.
        input.userTableExists = QFileInfo::exists(state.UserPath);
        input.parts = partRecords_;
        input.dataFolder = state.DataFolder;
        result = extractFollowUps(conditions(), input);
        setEnabled(true);
        Lbl_Msg->clear();
    }
    // Unreadable files are reported but do not stop the list; rows from the files that could be
    // read are still shown.
    if (!result.unreadableFiles.isEmpty())
        context_.reportError(QStringLiteral("読み込めない対応記録ファイルがありました。"
                                            "これらの顧客は一覧に含まれていません。\r\n") +
                             result.unreadableFiles.join(QStringLiteral("\r\n")));
    // Outputs are disabled again because the grid was emptied above, so an earlier result cannot
    // be written.
    if (result.rows.isEmpty()) {
        setOutputsEnabled(false);
        Lbl_Sel->clear();
        context_.services.dialogs.message(QStringLiteral("対象条件のデータはありません。"));
        return;
    }
    // Counted before the rows are moved into the model.
    const qsizetype count = result.rows.size();
    // Sorted by date to match the radio button checked next.
    sortRecords(result.rows, FuDate);
    model_->setRecords(std::move(result.rows));
    sortButtons_[0]->setChecked(true);
    setOutputsEnabled(true);
    Lbl_Sel->setText(resultCountText(count));
}

void TIVentForm::sortBy(FollowUpSort sort) {
    const int column = followUpSortColumn(sort);
    // rearrange sorts the model's own rows, so switching the sort needs no new extraction.
    model_->rearrange([column](QVector<FollowUpRow>& rows) { sortRecords(rows, column); });
}

void TIVentForm::setOutputsEnabled(bool enabled) {
    for (QPushButton* button : {SpeedB_Excel, SpeedB_Csv, SpeedB_DM})
        button->setEnabled(enabled);
}

// Clears only the conditions; the grid, its outputs and the count keep the last result.
void TIVentForm::SpeedB_ClrClick() {
    const QDate today = context_.services.clock.today();
    DateTimeP1->setDate(today);
    DateTimeP2->setDate(today);
    for (QLineEdit* edit : {Edt_Area, Edt_Man, Edt_SNO, Edt_Syu})
        edit->clear();
    for (PartControls& p : parts_) {
        p.edit->clear();
        p.name->clear();
    }
    for (QLineEdit* model : models_)
        model->clear();
    Lbl_SName->clear();
}

// ---- Work and parts -------------------------------------------------------------------

void TIVentForm::applyWork(const SekoRow& work) {
    // A cancelled work still fills the field; the message only warns, before the fields change.
    if (!work.TorikesiDate.isEmpty())
        context_.services.dialogs.message(
            cancelledNumberMessage(context_.state.settings.SekoWord));
    // Text is set only when it differs, so a number that already matches is left as typed.
    if (Edt_SNO->text() != work.SNo)
        Edt_SNO->setText(work.SNo);
    // Name and maker go on two lines of the 36 px high label.
    Lbl_SName->setText(work.SName + QStringLiteral("\n") + work.Mekar);
}

void TIVentForm::applyPart(int line, const ZairyoRow& part, bool cancelled) {
    PartControls& p = parts_[size_t(line)];
    if (p.edit->text() != part.SNo)
        p.edit->setText(part.SNo);
    p.name->setText(part.SName);
    // Warns after the fields are filled, unlike applyWork, which warns first.
    if (cancelled)
        context_.services.dialogs.message(
            cancelledNumberMessage(context_.state.settings.ZairyoWord));
}

// ---- Outputs --------------------------------------------------------------------------

void TIVentForm::SpeedB_ExcelClick() {
    // Checks the row count against the workbook before asking for a file name, so a list that is
    // too large is refused without a dialog.
    if (!fitsWorkbook(context_, model_->records().size()))
        return;
    const std::optional<OutputRequest> asked =
        askForOutput(context_, this,
                     {QStringLiteral("顧客フォローアップのExcelファイル名を指定して下さい"),
                      QStringLiteral("顧客フォローアップ"), QStringLiteral("xls"), 0});
    if (!asked)
        return;
    const OutputRequest& request = *asked;
    const SizeSettings& words = context_.state.settings;
    Status written;
    WorkbookNotes notes;
    {
        BusyCursor busy;
        showProgress(Lbl_Msg, QStringLiteral("Excel ワークシートを作成中です。"));
        // Writes the rows in the grid's current order, so the chosen sort carries into the sheet;
        // notes collects remarks shown with the success report.
        written = writeFollowUpWorkbook(recordCells(model_->records()), request, words.SekoWord,
                                        words.ZairyoWord, &notes);
        Lbl_Msg->clear();
    }
    reportWritten(context_, written, request.Path,
                  QStringLiteral("フォローアップ 一覧が作成できました。\r\n"), true,
                  workbookNotesText(notes));
}

void TIVentForm::SpeedB_CsvClick() {
    const std::optional<OutputRequest> asked =
        askForOutput(context_, this,
                     {QStringLiteral("顧客フォローアップ CSVデータファイル名を指定して下さい"),
                      QStringLiteral("顧客フォローアップ"), QStringLiteral("csv"), 0});
    if (!asked)
        return;
    const OutputRequest& request = *asked;
    Status written;
    {
        BusyCursor busy;
        showProgress(Lbl_Msg, QStringLiteral("CSV データを作成中です。"));
        // Unlike the workbook, the CSV has no row-count check before the file name is asked.
        written = writeFollowUpCsv(recordCells(model_->records()), request.Path);
        Lbl_Msg->clear();
    }
    reportWritten(context_, written, request.Path,
                  QStringLiteral("顧客フォローアップCSVデータが作成できました。\r\n"), false);
}

void TIVentForm::SpeedB_DMClick() {
    // The dialog writes the labels itself on OK: one per run of rows of one customer.
    const std::optional<OutputRequest> asked =
        askForOutput(context_, this,
                     {QStringLiteral("顧客フォローアップDMラベルのWordファイル名を指定して下さい"),
                      QStringLiteral("顧客フォローアップDMラベル"), QStringLiteral("doc"), 1},
                     followUpLabels(recordCells(model_->records())));
    if (!asked)
        return;
    const OutputRequest& request = *asked;
    Lbl_Msg->clear();
    // An empty Status reports success, since writing happened inside the dialog on OK.
    reportWritten(context_, Status(), request.Path,
                  QStringLiteral("顧客フォローアップDMラベルが作成できました。\r\n"), true);
}

} // namespace kivora
