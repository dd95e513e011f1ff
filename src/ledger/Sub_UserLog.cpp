/*
 * Shows and edits one customer's contact history: a header with the customer's details, a
 * newest-first list of entries, the customer's scheduled visits, and four tabs holding the open
 * entry. The constructor builds the widgets, reads the work and part masters, and loads the
 * history only when the customer code is accepted. A three-state mode (View, Adding, Changing)
 * decides which buttons and tabs are live. Opening a row fills the tabs through showEntry and
 * takes the snapshot opened_, which Cancel compares against. Save checks the input, writes the
 * history, keeps the entry open, updates the schedule and then writes the entry's memo and
 * attachment files; Delete rewrites the history and drops the entry's schedule.
 */
#include "Sub_UserLog.h"

#include "ledger/WindowFrame.h"
#include "masters/Sel_SekoUnit.h"
#include "masters/Sel_ZairyoUnit.h"
#include "queries/DaichoUnit.h"
#include "store/app/AppContext.h"
#include "store/app/Settings.h"
#include "store/base/Clock.h"
#include "store/base/Dialogs.h"
#include "store/base/Launcher.h"
#include "store/files/IniFile.h"
#include "store/files/StorableText.h"
#include "store/files/Zsubrtn.h"
#include "store/records/DataStore.h"
#include "store/rules/Schedule.h"
#include "widgets/FormControls.h"
#include "widgets/RecordTableModel.h"
#include "widgets/StringGridView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>

namespace kivora {

namespace {

// Client size the window is designed for and never goes below.
constexpr int kMinClientWidth = 1202;
// At this size layoutControls reaches its worked numbers: a tab area of 818 by 472 and a history
// list 274 high.
constexpr int kMinClientHeight = 664;
// The tab area is this much narrower and shorter than the client area.
constexpr int kTabWidthReduction = 384;
constexpr int kTabHeightReduction = 192;
// The two lists share this left column: the history list starts at kListsTop, and the schedule
// list keeps a fixed height at the bottom, just above the status bar.
constexpr int kListsLeft = 8;
constexpr int kListsWidth = 340;
constexpr int kListsTop = 168;
constexpr int kScheduleListHeight = 150;
constexpr int kStatusBarHeight = 22;

// The caller still sets the date. The picker only fixes the year/month/day display and opens a
// calendar popup.
QDateEdit* makeDatePicker(QWidget* parent, const QString& name, const QRect& rect) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setGeometry(rect);
    picker->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    picker->setCalendarPopup(true);
    return picker;
}

// Without wrapping, long memo lines scroll sideways instead of breaking. Both scroll bars stay
// visible even when there is nothing to scroll.
QPlainTextEdit* makeMemo(QWidget* parent, const QString& name) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return memo;
}

// A stored date that does not parse, for example an empty NextDate, shows as today's date instead
// of an invalid date.
QDate dateOrToday(QStringView text, const QDate& today) {
    const QDate date = parseTableDate(text);
    return date.isValid() ? date : today;
}

// Gives four year digits, then two month digits and two day digits, with no separators. The result
// is what the customer's LastDate receives after an entry is added.
QString lastDateStamp(const QDate& date) {
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// The noun comes from settings, so the number captions follow whatever word is configured for
// works or parts.
QString numberCaption(const QString& word) {
    return word + QStringLiteral("番号");
}

// Marks the window busy while tables are written: status text, window disabled, hourglass.
class BusyScope {
public:
    // The repaint draws the message at once, because the table write that follows blocks the event
    // loop. Disabling the window keeps clicks out until the write ends. cursor_ is built before
    // this body and released after the destructor body, so it spans the whole scope.
    BusyScope(QDialog& window, QStatusBar& status) : window_(window), status_(status) {
        status_.showMessage(QStringLiteral("テーブル更新中"));
        status_.repaint();
        window_.setEnabled(false);
    }
    // Runs on every exit from the enclosing block, including early returns, so the window never
    // stays disabled.
    ~BusyScope() {
        status_.clearMessage();
        window_.setEnabled(true);
    }
    // Copying is removed so that only one scope restores the status bar and re-enables the window.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    QDialog& window_;
    QStatusBar& status_;
    BusyCursor cursor_;
};

} // namespace

// ---- Creation -------------------------------------------------------------------------

TSub_UserLogForm::TSub_UserLogForm(AppContext& context, UserRow customer, QWidget* parent)
    : QDialog(parent), context_(context), customer_(std::move(customer)),
      files_(context.state.DataFolder, customer_.UserCD) {
    // Order matters here. The controls are created first, then the masters are read, then the
    // geometry is applied, and only then is the history loaded, because loading fills the widgets
    // created above.
    setObjectName(QStringLiteral("TSub_UserLogForm"));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    setWindowTitle(QStringLiteral("顧客台帳（対応記録）　(") + customer_.UserCD +
                   QStringLiteral(") ") + customer_.UserName);
    setMinimumSize(kMinClientWidth, kMinClientHeight);
    // StatusBar1 does not exist yet, so resizeEvent skips the layout for this resize.
    resize(kMinClientWidth, kMinClientHeight);

    createHeaderArea();
    createButtons();
    createLists();
    createTabs();
    // StatusBar1 is created last. resizeEvent takes it as the sign that every control
    // layoutControls moves already exists.
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    // Both masters are read once and indexed by number. showEntry and partName look numbers up
    // through these indexes and then read the record vectors.
    workRecords_ = context_.store->works();
    partRecords_ = context_.store->parts();
    masters_.works = indexByNumber(workRecords_);
    masters_.parts = indexByNumber(partRecords_);
    // Publishes this customer's history path in the shared application state.
    context_.state.UserLogPath = files_.historyPath();
    applyStoredGeometry();
    // Called directly because the dialog is not shown yet, and a hidden widget receives its
    // pending resize event only when it is shown.
    layoutControls();

    // A refused customer code leaves the dialog empty and read-only: the history is not loaded,
    // New is disabled, and exec later returns Rejected without showing anything. Sub_New, Save and
    // setMode check refusal_ as well.
    refusal_ = refusalMessage(customerCodeProblem(customer_.UserCD));
    if (!refusal_.isEmpty()) {
        context_.services.dialogs.warning(refusal_);
        enterViewMode(true);
        SpeedB_New->setEnabled(false);
        return;
    }
    // An empty history sends the dialog straight into Adding; otherwise it ends in View.
    UserLog_Load();
    fillScheduleList();
    fillPickLists();
}

// The panel gets a fixed geometry here. Only its width is later stretched by layoutControls.
void TSub_UserLogForm::createHeaderArea() {
    headerPanel_ = new QFrame(this);
    auto* panel = static_cast<QFrame*>(headerPanel_);
    panel->setFrameShape(QFrame::StyledPanel);
    // This is the minimum client width less two 8-pixel margins (1202 - 16 = 1186). layoutControls
    // keeps the same margins at larger widths.
    panel->setGeometry(8, 48, kMinClientWidth - 16, 88);
    const UserRow& c = customer_;
    makeLabel(panel, {}, QStringLiteral("顧客名"), {10, 10, 58, 20});
    Lbl_Hed_Name = makeLabel(panel, QStringLiteral("Lbl_Hed_Name"), c.UserName, {70, 4, 430, 30});
    QFont nameFont = Lbl_Hed_Name->font();
    nameFont.setPointSize(14);
    nameFont.setBold(true);
    Lbl_Hed_Name->setFont(nameFont);
    makeLabel(panel, {}, QStringLiteral("フリガナ"), {10, 40, 58, 20});
    Lbl_Hed_Kana = makeLabel(panel, QStringLiteral("Lbl_Hed_Kana"), c.Kana, {70, 40, 430, 20});
    makeLabel(panel, {}, QStringLiteral("〒"), {520, 8, 44, 20});
    Lbl_Hed_Zip = makeLabel(panel, QStringLiteral("Lbl_Hed_Zip"), c.Zip, {570, 8, 120, 20});
    makeLabel(panel, {}, QStringLiteral("住所"), {520, 34, 44, 20});
    Lbl_Hed_Addrees =
        makeLabel(panel, QStringLiteral("Lbl_Hed_Addrees"), c.Address, {570, 34, 600, 20});
    makeLabel(panel, {}, QStringLiteral("電話1"), {520, 60, 44, 20});
    Lbl_Hed_tel1 = makeLabel(panel, QStringLiteral("Lbl_Hed_tel1"), c.Tel1, {570, 60, 160, 20});
    makeLabel(panel, {}, QStringLiteral("電話2"), {750, 60, 44, 20});
    Lbl_Hed_Tel2 = makeLabel(panel, QStringLiteral("Lbl_Hed_Tel2"), c.Tel2, {800, 60, 160, 20});
}

// Save, Cancel and Delete start disabled; setMode switches them on for the editing modes.
void TSub_UserLogForm::createButtons() {
    SpeedB_Exit =
        makeButton(this, QStringLiteral("SpeedB_Exit"), QStringLiteral("戻る"), {8, 8, 80, 32});
    SpeedB_New =
        makeButton(this, QStringLiteral("SpeedB_New"), QStringLiteral("追加"), {104, 8, 80, 32});
    SpeedB_Save =
        makeButton(this, QStringLiteral("SpeedB_Save"), QStringLiteral("登録"), {188, 8, 80, 32});
    SpeedB_Cancel = makeButton(this, QStringLiteral("SpeedB_Cancel"), QStringLiteral("キャンセル"),
                               {272, 8, 96, 32});
    SpeedB_Del =
        makeButton(this, QStringLiteral("SpeedB_Del"), QStringLiteral("削除"), {372, 8, 80, 32});
    SpeedB_Word =
        makeButton(this, QStringLiteral("SpeedB_Word"), QStringLiteral("台帳"), {468, 8, 80, 32});
    SpeedB_Word->setToolTip(QStringLiteral("顧客台帳をワードで作成します"));
    SpeedB_Mae = makeButton(this, QStringLiteral("SpeedB_Mae"), {}, {564, 8, 40, 32});
    SpeedB_Mae->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    SpeedB_Mae->setToolTip(QStringLiteral("前の内容へ"));
    SpeedB_Next = makeButton(this, QStringLiteral("SpeedB_Next"), {}, {608, 8, 40, 32});
    SpeedB_Next->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    SpeedB_Next->setToolTip(QStringLiteral("次の内容へ"));
    SpeedB_Save->setEnabled(false);
    SpeedB_Cancel->setEnabled(false);
    SpeedB_Del->setEnabled(false);

    // Only the y position is final here. layoutControls pins the label's right edge 30 pixels from
    // the client's right edge.
    Lbl_Mode = makeLabel(this, QStringLiteral("Lbl_Mode"), {}, {0, 10, 160, 28});
    Lbl_Mode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont modeFont = Lbl_Mode->font();
    modeFont.setPointSize(14);
    modeFont.setBold(true);
    Lbl_Mode->setFont(modeFont);
    Lbl_Mode->setStyleSheet(QStringLiteral("color: #c00000;"));

    connect(SpeedB_Exit, &QPushButton::clicked, this, &QDialog::close);
    connect(SpeedB_New, &QPushButton::clicked, this, &TSub_UserLogForm::Sub_New);
    connect(SpeedB_Save, &QPushButton::clicked, this, &TSub_UserLogForm::SpeedB_SaveClick);
    connect(SpeedB_Cancel, &QPushButton::clicked, this, &TSub_UserLogForm::SpeedB_CancelClick);
    connect(SpeedB_Del, &QPushButton::clicked, this, &TSub_UserLogForm::SpeedB_DelClick);
    connect(SpeedB_Mae, &QPushButton::clicked, this, &TSub_UserLogForm::SpeedB_MaeClick);
    connect(SpeedB_Next, &QPushButton::clicked, this, &TSub_UserLogForm::SpeedB_NextClick);
    // Hands the ledger form both grids' current records, so it works from what the lists show now
    // rather than from the files.
    connect(SpeedB_Word, &QPushButton::clicked, this, [this] {
        TDaichoForm::openFor(context_, customer_, grid1Model_->records(), grid2Model_->records(),
                             this);
    });
}

void TSub_UserLogForm::createLists() {
    Label1 = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("対応記録一覧"),
                       {kListsLeft, kListsTop - 22, 200, 20});
    // The first column is a 10-pixel spacer with no accessor and shows nothing. The other columns
    // read fields of each history row.
    grid1Model_ = new RecordTableModel<UserLogRow>(
        {{QString(), 10, {}},
         {QStringLiteral("日付"), 90, [](const UserLogRow& e) { return e.LogDate; }},
         {QStringLiteral("種類"), 50, [](const UserLogRow& e) { return e.Syubetsu; }},
         {QStringLiteral("施工名"), 150, [](const UserLogRow& e) { return e.SName; }}},
        this);
    StringGrid1 = new StringGridView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGridModel(grid1Model_);
    StringGrid1->setHeaderColor(GridColors::SkyBlue);
    // A double-click opens whichever row is current, through the same path as the previous/next
    // buttons.
    connect(StringGrid1, &StringGridView::cellDoubleClicked, this,
            [this] { Sub_StrinGrid1_Click(); });

    Label4 = makeLabel(this, QStringLiteral("Label4"),
                       QStringLiteral("該当行のダブルクリックで変更・削除が可能です"), {});
    Label2 = makeLabel(this, QStringLiteral("Label2"), QStringLiteral("予定一覧"), {});
    // Rows are loaded by fillScheduleList and reloaded after every schedule change.
    grid2Model_ = new RecordTableModel<YoteiRow>(
        {{QString(), 10, {}},
         {QStringLiteral("次回予定日"), 90, [](const YoteiRow& y) { return y.NextDate; }},
         {QStringLiteral("内容"), 210, [](const YoteiRow& y) { return y.NextTitle; }}},
        this);
    StringGrid2 = new StringGridView(this);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    StringGrid2->setGridModel(grid2Model_);
    StringGrid2->setHeaderColor(GridColors::SkyBlue);
}

// The tab order is fixed: index 0 is the entry tab, which enterViewMode(true) returns to.
void TSub_UserLogForm::createTabs() {
    PageControl3 = new QTabWidget(this);
    PageControl3->setObjectName(QStringLiteral("PageControl3"));
    TabSheet1 = createEntryTab();
    PageControl3->addTab(TabSheet1, QStringLiteral("対応内容"));
    PageControl3->addTab(createNextTab(), QStringLiteral("次回予定内容"));
    PageControl3->addTab(createPartsTab(), QStringLiteral("使用材料"));
    PageControl3->addTab(createAttachmentTab(), QStringLiteral("添付資料"));
}

QWidget* TSub_UserLogForm::createEntryTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheet1"));
    const SizeSettings& words = context_.state.settings;
    // The assignment inside setBuddy both stores the member and ties the label's mnemonic to the
    // control.
    makeLabel(tab, QStringLiteral("Lbl_YMD"), QStringLiteral("対応日"), {16, 16, 70, 24})
        ->setBuddy(DateTimeP1 =
                       makeDatePicker(tab, QStringLiteral("DateTimeP1"), {90, 14, 130, 28}));
    makeLabel(tab, QStringLiteral("Lbl_Syubetsu"), QStringLiteral("種別"), {16, 52, 70, 24})
        ->setBuddy(Edt_Syu = makeLineEdit(tab, QStringLiteral("Edt_Syu"), {90, 50, 170, 28}));
    ComboBox1 = new QComboBox(tab);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(266, 50, 150, 28);
    makeLabel(tab, QStringLiteral("Lbl_Man"), QStringLiteral("担当者"), {440, 52, 64, 24})
        ->setBuddy(Edt_Man = makeLineEdit(tab, QStringLiteral("Edt_Man"), {508, 50, 150, 28}));
    ComboBox2 = new QComboBox(tab);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setGeometry(664, 50, 136, 28);
    Lbl_SNO =
        makeLabel(tab, QStringLiteral("Lbl_SNO"), numberCaption(words.SekoWord), {16, 88, 72, 24});
    // The field gets three callbacks: a lookup by typed number, a picker dialog, and an apply
    // step. The apply step ignores whether the work was typed or picked.
    auto* workField = new MasterNumberField<SekoRow>(
        tab, QStringLiteral("Edt_SNO"), {90, 86, 170, 28}, QStringLiteral("SpeedB_SNO"),
        {266, 86, 60, 28},
        {numberFinder(workRecords_, masters_.works),
         [this] { return TSel_SekoForm(context_, this).pick(); },
         [this](const SekoRow& work, bool) { applyWork(work); }});
    Edt_SNO = workField->edit();
    SpeedB_SNO = workField->button();
    Lbl_SNO->setBuddy(Edt_SNO);
    Lbl_SMekar = makeLabel(tab, QStringLiteral("Lbl_SMekar"), {}, {336, 88, 460, 24});
    Lbl_SName = makeLabel(tab, QStringLiteral("Lbl_SName"), words.SekoWord + QStringLiteral("名"),
                          {16, 124, 72, 24});
    Edt_SName = makeLineEdit(tab, QStringLiteral("Edt_SName"), {90, 122, 420, 28});
    Lbl_SName->setBuddy(Edt_SName);
    makeLabel(tab, QStringLiteral("Lbl_Naiyo"), QStringLiteral("対応内容"), {16, 160, 70, 24})
        ->setBuddy(Memo1 = makeMemo(tab, QStringLiteral("Memo1")));

    // activated fires only on a user choice, and it copies the item into the free-text field, so
    // the field can still be typed freely.
    connect(ComboBox1, &QComboBox::activated, this,
            [this](int index) { Edt_Syu->setText(ComboBox1->itemText(index)); });
    connect(ComboBox2, &QComboBox::activated, this,
            [this](int index) { Edt_Man->setText(ComboBox2->itemText(index)); });
    return tab;
}

QWidget* TSub_UserLogForm::createNextTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheet2"));
    CheckB_Next = new QCheckBox(QStringLiteral("次回予定日入力"), tab);
    CheckB_Next->setObjectName(QStringLiteral("CheckB_Next"));
    CheckB_Next->setGeometry(16, 14, 220, 26);
    makeLabel(tab, QStringLiteral("Label7"), QStringLiteral("次回予定日"), {16, 52, 90, 24})
        ->setBuddy(DateTimeP2 =
                       makeDatePicker(tab, QStringLiteral("DateTimeP2"), {110, 50, 130, 28}));
    Lbl_Next = makeLabel(tab, QStringLiteral("Lbl_Next"), {}, {256, 52, 320, 24});
    makeLabel(tab, QStringLiteral("Label3"), QStringLiteral("タイトル"), {16, 88, 90, 24})
        ->setBuddy(Edt_Next = makeLineEdit(tab, QStringLiteral("Edt_Next"), {110, 86, 520, 28}));
    makeLabel(tab, QStringLiteral("Label5"), QStringLiteral("次回対応内容"), {16, 124, 90, 24})
        ->setBuddy(Memo2 = makeMemo(tab, QStringLiteral("Memo2")));
    connect(CheckB_Next, &QCheckBox::toggled, this, &TSub_UserLogForm::CheckB_NextClick);
    return tab;
}

QWidget* TSub_UserLogForm::createPartsTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheet3"));
    makeLabel(tab, QStringLiteral("Label13"), QStringLiteral("型番・製造番号"), {540, 12, 200, 22});
    const QString caption = numberCaption(context_.state.settings.ZairyoWord);
    // The five lines are indexed 0 to 4. These indexes match entry.parts in showEntry, screenInput
    // and showCleanedTexts.
    for (int line = 0; line < 5; ++line) {
        const QString n = QString::number(line + 1);
        const int y = 40 + line * 44;
        PartLine& p = partLines_[size_t(line)];
        p.caption = makeLabel(tab, QStringLiteral("Lbl_B") + n, caption, {16, y + 2, 84, 24});
        // Typed in, the part's cancel mark warns; picked, the cancel date the picker shows.
        auto* field = new MasterNumberField<ZairyoRow>(
            tab, QStringLiteral("Edt_Z") + n, {104, y, 150, 28}, QStringLiteral("SpeedB_Z") + n,
            {260, y, 56, 28},
            {numberFinder(partRecords_, masters_.parts),
             [this] { return TSel_ZairyoForm(context_, this).pick(); },
             [this, line](const ZairyoRow& part, bool picked) {
                 applyPart(line, part, !(picked ? part.TorikesiDate : part.Torikesi).isEmpty());
             }});
        p.number = field->edit();
        p.search = field->button();
        p.caption->setBuddy(p.number);
        p.name = makeLabel(tab, QStringLiteral("Lbl_Z") + n, {}, {324, y, 208, 28});
        p.name->setFrameShape(QFrame::StyledPanel);
        p.model = makeLineEdit(tab, QStringLiteral("Edt_B") + n, {540, y, 200, 28});
        // The column's title stands above the five model fields, not beside them.
        p.model->setAccessibleName(QStringLiteral("型番・製造番号") + n);
        p.clear = makeButton(tab, QStringLiteral("SpeedB_c") + n, QStringLiteral("クリア"),
                             {746, y, 60, 28});
        // line is captured by value, so each button clears its own row.
        connect(p.clear, &QPushButton::clicked, this, [this, line] { partClearClick(line); });
    }
    return tab;
}

// The list holds full file paths. Additions and removals stay on screen until Save writes them
// through writeEntryFiles.
QWidget* TSub_UserLogForm::createAttachmentTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheet4"));
    makeLabel(tab, QStringLiteral("Label6"),
              QStringLiteral("見積書、請求書等、各種資料を添付して、一元管理が可能です。"),
              {16, 10, 700, 22});
    makeLabel(tab, QStringLiteral("Label8"), QStringLiteral("(Excel、Word、画像など)"),
              {16, 32, 700, 22});
    makeLabel(tab, QStringLiteral("Label9"),
              QStringLiteral("添付資料は、ダブルクリックで開きます。"), {16, 54, 700, 22});
    SpeedB_Tenpu = makeButton(tab, QStringLiteral("SpeedB_Tenpu"), QStringLiteral("添付資料追加"),
                              {16, 84, 140, 30});
    SpeedB_Tenpu_Del = makeButton(tab, QStringLiteral("SpeedB_Tenpu_Del"),
                                  QStringLiteral("指定行の削除"), {162, 84, 140, 30});
    auto* folder = makeButton(tab, QStringLiteral("SpeedB_Folder"),
                              QStringLiteral("エクスプローラで開く"), {308, 84, 180, 30});
    ListBox1 = new QListWidget(tab);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(SpeedB_Tenpu, &QPushButton::clicked, this, &TSub_UserLogForm::SpeedB_TenpuClick);
    connect(SpeedB_Tenpu_Del, &QPushButton::clicked, this,
            &TSub_UserLogForm::SpeedB_Tenpu_DelClick);
    connect(folder, &QPushButton::clicked, this, &TSub_UserLogForm::SpeedB_FolderClick);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TSub_UserLogForm::ListBox1DblClick);
    return tab;
}

// Worked at the minimum client size of 1202 by 664: the tab area is 818 by 472, its bottom is at
// 640 and it is placed at x 372, y 168; a page is 810 by 438, so Memo1 is 708 by 270. The schedule
// list starts at 490, which leaves the history list 490 - 48 - 168 = 274 high.
void TSub_UserLogForm::layoutControls() {
    const int w = std::max(width(), kMinClientWidth);
    const int h = std::max(height(), kMinClientHeight);
    // Only x changes, which keeps the mode caption right-aligned as the window widens.
    Lbl_Mode->move(w - 30 - Lbl_Mode->width(), Lbl_Mode->y());
    headerPanel_->resize(w - 16, headerPanel_->height());

    const int tabWidth = w - kTabWidthReduction;
    const int tabHeight = h - kTabHeightReduction;
    const int tabBottom = h - kStatusBarHeight - 2;
    PageControl3->setGeometry(w - 12 - tabWidth, tabBottom - tabHeight, tabWidth, tabHeight);
    // Tab pages are about 8 narrower and 34 shorter than the tab area.
    const int pageWidth = tabWidth - 8;
    const int pageHeight = tabHeight - 34;
    Memo1->setGeometry(90, 158, pageWidth - 90 - 12, pageHeight - 158 - 10);
    Memo2->setGeometry(110, 122, pageWidth - 110 - 12, pageHeight - 122 - 10);
    ListBox1->setGeometry(16, 122, pageWidth - 28, pageHeight - 122 - 10);

    // The schedule list's bottom lines up with the tab area's bottom. The two labels sit in the 48
    // pixels above the schedule list.
    const int scheduleTop = tabBottom - kScheduleListHeight;
    StringGrid2->setGeometry(kListsLeft, scheduleTop, kListsWidth, kScheduleListHeight);
    Label2->setGeometry(kListsLeft, scheduleTop - 22, 200, 20);
    Label4->setGeometry(kListsLeft, scheduleTop - 46, kListsWidth, 20);
    StringGrid1->setGeometry(kListsLeft, kListsTop, kListsWidth, scheduleTop - 48 - kListsTop);
    StatusBar1->setGeometry(0, h - kStatusBarHeight, w, kStatusBarHeight);
}

// The guard skips resizes that come before the constructor has created StatusBar1, the last
// control made.
void TSub_UserLogForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (StatusBar1)
        layoutControls();
}

// The stored size includes the window frame, so the frame is taken off to get the client size. The
// result never goes below the design minimum.
void TSub_UserLogForm::applyStoredGeometry() {
    const WindowGeometry& g = context_.state.settings.UserLogGeometry;
    resize(std::max(g.width - kWindowFrameWidth, kMinClientWidth),
           std::max(g.height - kWindowFrameHeight, kMinClientHeight));
}

// The window is centred on the available screen area only on the first show. Later show events
// keep wherever the user moved it.
void TSub_UserLogForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (centred_)
        return;
    centred_ = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// When the customer code was refused, the dialog is never shown and the caller sees Rejected.
int TSub_UserLogForm::exec() {
    if (!refusal_.isEmpty())
        return QDialog::Rejected;
    return QDialog::exec();
}

// Every way of ending the dialog, including Exit's close, passes through done, so the window size
// is saved each time.
void TSub_UserLogForm::done(int result) {
    storeGeometry();
    QDialog::done(result);
}

// Mirrors applyStoredGeometry: the frame is added back to the client size. A failed ini write is
// reported, but closing still goes ahead.
void TSub_UserLogForm::storeGeometry() {
    WindowGeometry& g = context_.state.settings.UserLogGeometry;
    g.top = frameGeometry().top();
    g.left = frameGeometry().left();
    g.width = width() + kWindowFrameWidth;
    g.height = height() + kWindowFrameHeight;
    IniFile ini(context_.state.SizeIniPath);
    const QString error = messageOf(writeUserLogGeometry(ini, context_.state.settings));
    if (!error.isEmpty())
        context_.reportError(error);
}

// ---- Loading and modes ----------------------------------------------------------------

void TSub_UserLogForm::UserLog_Load() {
    // An unreadable history leaves the list empty, shows View mode and disables New for good. A
    // damaged but readable history still loads. The damage is reported once per dialog, and
    // historyDamaged_ goes along with every later history write.
    Result<TableRead<UserLogRow>> history = context_.store->history(files_);
    historyUnreadable_ = !history.ok();
    if (historyUnreadable_) {
        context_.report(history.failure());
        grid1Model_->setRecords({});
        enterViewMode(true);
        SpeedB_New->setEnabled(false);
        return;
    }
    historyDamaged_ = history->damage.has_value();
    if (history->damage && !damageReported_) {
        damageReported_ = true;
        context_.report(*history->damage);
    }
    // Read before the move below empties the result.
    const bool empty = history->records.isEmpty();
    // Row 0 is the newest entry. Writes turn the list back with fileOrderOf.
    grid1Model_->setRecords(newestFirst(std::move(history).value().records));
    makeTopRowCurrent();
    if (empty)
        Sub_New();
    else
        enterViewMode(false);
}

void TSub_UserLogForm::makeTopRowCurrent() {
    // The date is the first cell the user sees.
    StringGrid1->setCurrentIndex(grid1Model_->index(0, 1));
}

// Every schedule line is parsed, and only those carrying this customer's code are kept. It is
// rerun after each schedule change so the list matches the store.
void TSub_UserLogForm::fillScheduleList() {
    const QString& code = customer_.UserCD;
    QVector<YoteiRow> visits;
    for (const QString& line : context_.store->scheduleLines()) {
        YoteiRow visit = YoteiRow::fromLine(line);
        if (visit.UserCD == code)
            visits.append(std::move(visit));
    }
    grid2Model_->setRecords(std::move(visits));
}

// Index -1 leaves both pick lists blank, so the first choice the user makes is a real activation.
void TSub_UserLogForm::fillPickLists() {
    ComboBox1->addItems(context_.store->kinds());
    ComboBox1->setCurrentIndex(-1);
    ComboBox2->addItems(context_.store->staff());
    ComboBox2->setCurrentIndex(-1);
}

// New is live only in View and only while the history is readable and the code accepted. Delete is
// live only for an opened entry. Disabling the tab area in View makes every entry field read-only.
void TSub_UserLogForm::setMode(Mode mode) {
    mode_ = mode;
    const bool editing = mode != Mode::View;
    SpeedB_New->setEnabled(!editing && !historyUnreadable_ && refusal_.isEmpty());
    SpeedB_Save->setEnabled(editing);
    SpeedB_Cancel->setEnabled(editing);
    SpeedB_Del->setEnabled(mode == Mode::Changing);
    PageControl3->setEnabled(editing);
    Lbl_Mode->setText(mode == Mode::Adding     ? QStringLiteral("追加")
                      : mode == Mode::Changing ? QStringLiteral("変更")
                                               : QString());
}

// With runTickHandler the toggled signal reaches CheckB_NextClick, which fills or clears the
// next-visit title. Without it the signal is blocked, so loading or clearing an entry leaves
// Edt_Next and Lbl_Next as set. setChecked with an unchanged value emits nothing in either case.
void TSub_UserLogForm::setNextTicked(bool ticked, bool runTickHandler) {
    if (runTickHandler) {
        CheckB_Next->setChecked(ticked);
        return;
    }
    const QSignalBlocker blocker(CheckB_Next);
    CheckB_Next->setChecked(ticked);
}

// Resetting storedFiles_ and calling showReadability makes both memos writable again and empties
// the attachment list.
void TSub_UserLogForm::clearEntryFields() {
    const QDate today = context_.services.clock.today();
    DateTimeP1->setDate(today);
    DateTimeP2->setDate(today);
    for (QLineEdit* edit : {Edt_Syu, Edt_Man, Edt_SNO, Edt_SName, Edt_Next})
        edit->clear();
    Lbl_SMekar->clear();
    Lbl_Next->clear();
    Memo1->clear();
    Memo2->clear();
    storedFiles_ = {};
    showReadability(storedFiles_);
    setNextTicked(false, false);
    for (PartLine& p : partLines_) {
        p.number->clear();
        p.model->clear();
        p.name->clear();
    }
}

// Besides clearing the fields, forgets the open entry: no key, no row and no snapshot for Cancel
// to compare with.
void TSub_UserLogForm::enterViewMode(bool showFirstTab) {
    clearEntryFields();
    CurrentLogKey.clear();
    openRow_ = -1;
    opened_ = {};
    setMode(Mode::View);
    if (showFirstTab)
        PageControl3->setCurrentIndex(0);
}

// Does the same reset as enterViewMode, but ends in Adding. It is a no-op while the history is
// unreadable or the code refused.
void TSub_UserLogForm::Sub_New() {
    if (historyUnreadable_ || !refusal_.isEmpty())
        return;
    clearEntryFields();
    CurrentLogKey.clear();
    openRow_ = -1;
    opened_ = {};
    setMode(Mode::Adding);
}

// Rows with an empty date, and a missing row, are ignored. openRow_ is an index into the
// newest-first grid, not into the file.
void TSub_UserLogForm::Sub_StrinGrid1_Click() {
    const int row = StringGrid1->currentRowOrFirst();
    const UserLogRow* entry = grid1Model_->recordAt(row);
    if (!entry || entry->LogDate.isEmpty())
        return;
    openRow_ = row;
    showEntry(*entry);
    setMode(Mode::Changing);
}

// Undated or unparsable dates show today's date. The maker label and the part names come from the
// master indexes. The entry's memo and attachment files are read fresh each time, and any
// unreadable ones are reported on every opening.
void TSub_UserLogForm::showEntry(const UserLogRow& entry) {
    const QDate today = context_.services.clock.today();
    CurrentLogKey = entry.LogKey;
    DateTimeP1->setDate(dateOrToday(entry.LogDate, today));
    Edt_Syu->setText(entry.Syubetsu);
    Edt_SName->setText(entry.SName);
    Edt_SNO->setText(entry.SNo);
    DateTimeP2->setDate(dateOrToday(entry.NextDate, today));
    Edt_Next->setText(entry.NextTitle);
    Edt_Man->setText(entry.Man);
    setNextTicked(entry.hasNext(), false);
    Lbl_Next->setText(entry.hasNext() ? nextDateCaption(DateTimeP2->date()) : QString());

    // An unknown work number leaves the maker label empty rather than failing.
    const auto work = masters_.works.constFind(entry.SNo);
    Lbl_SMekar->setText(work == masters_.works.cend() ? QString() : workRecords_[*work].Mekar);
    for (size_t i = 0; i < partLines_.size(); ++i) {
        partLines_[i].number->setText(entry.parts[i].ZNo);
        partLines_[i].model->setText(entry.parts[i].Kataban);
        partLines_[i].name->setText(partName(entry.parts[i].ZNo));
    }

    storedFiles_ = context_.store->entryFiles(files_, entry.LogKey);
    Memo1->setPlainText(storedFiles_.text.memo1);
    Memo2->setPlainText(storedFiles_.text.memo2);
    showReadability(storedFiles_);
    // The snapshot is taken from the memos after they are filled, so Cancel compares against
    // exactly what the user was shown.
    opened_ = {entry, Memo1->toPlainText(), Memo2->toPlainText(), storedFiles_.text.attachments};
    for (const std::optional<Failure>& unreadable :
         {storedFiles_.memo1Unreadable, storedFiles_.memo2Unreadable,
          storedFiles_.attachmentsUnreadable})
        if (unreadable)
            context_.report(*unreadable);
}

namespace {

// A memo whose file could not be read is shown empty with the reason in its place and
// cannot be typed into, so no save replaces or removes the file.
void showMemoReadability(QPlainTextEdit& memo, bool unreadable) {
    memo.setReadOnly(unreadable);
    memo.setPlaceholderText(
        unreadable ? QStringLiteral("このメモのファイルは読み込めないため、表示も変更もできません。"
                                    "ファイルはそのまま残しています。")
                   : QString());
}

} // namespace

// An unreadable attachment list shows one disabled line and turns off add and delete. screenEntry
// then saves the stored list in place of that line.
void TSub_UserLogForm::showReadability(const StoredEntryFiles& stored) {
    showMemoReadability(*Memo1, stored.memo1Unreadable.has_value());
    showMemoReadability(*Memo2, stored.memo2Unreadable.has_value());
    ListBox1->clear();
    const bool listUnreadable = stored.attachmentsUnreadable.has_value();
    if (listUnreadable) {
        // Shown in the list itself, as a line that cannot be selected or opened.
        auto* line = new QListWidgetItem(
            QStringLiteral("（添付資料の一覧のファイルは読み込めないため、表示も変更もできません。"
                           "ファイルはそのまま残しています。）"),
            ListBox1);
        line->setFlags(Qt::NoItemFlags);
    } else {
        ListBox1->addItems(stored.text.attachments);
    }
    SpeedB_Tenpu->setEnabled(!listUnreadable);
    SpeedB_Tenpu_Del->setEnabled(!listUnreadable);
}

// An empty number or one missing from the parts master gives an empty name.
QString TSub_UserLogForm::partName(const QString& number) const {
    if (number.isEmpty())
        return {};
    const auto part = masters_.parts.constFind(number);
    if (part == masters_.parts.cend())
        return {};
    return partRecords_[*part].SName;
}

// ---- Moving through the list ----------------------------------------------------------

void TSub_UserLogForm::SpeedB_NextClick() {
    // Moving down the newest-first list means moving to an older entry. On the last row the user
    // is told so and nothing changes.
    const int row = StringGrid1->currentRowOrFirst();
    if (row >= grid1Model_->rowCount() - 1) {
        context_.services.dialogs.information(QStringLiteral("最後の対応内容です。"));
        return;
    }
    StringGrid1->setCurrentRowKeepingColumn(row + 1);
    Sub_StrinGrid1_Click();
}

// Moving up means moving to a newer entry. Row 0 is the newest, so the move stops there.
void TSub_UserLogForm::SpeedB_MaeClick() {
    const int row = StringGrid1->currentRowOrFirst();
    if (row <= 0) {
        context_.services.dialogs.information(QStringLiteral("最初の対応内容です。"));
        return;
    }
    StringGrid1->setCurrentRowKeepingColumn(row - 1);
    Sub_StrinGrid1_Click();
}

// ---- Work, next visit and parts -------------------------------------------------------

void TSub_UserLogForm::applyWork(const SekoRow& work) {
    // work_ is kept for CheckB_NextClick. The next-visit date is the entry date moved on by the
    // work's cycle. When the tick is new, CheckB_NextClick has already filled an empty title from
    // work_, so the check below leaves it alone. When the box was already ticked, setChecked emits
    // nothing, and the title and caption are set here.
    work_ = work;
    if (!work.TorikesiDate.isEmpty())
        context_.services.dialogs.message(
            cancelledNumberMessage(context_.state.settings.SekoWord));
    Edt_SNO->setText(work.SNo);
    Edt_SName->setText(work.SName);
    Lbl_SMekar->setText(work.Mekar);
    DateTimeP2->setDate(nextVisitDate(DateTimeP1->date(), work.Cycle));
    setNextTicked(cycleAsksForNextVisit(work.Cycle), true);
    if (!CheckB_Next->isChecked()) {
        Lbl_Next->clear();
        return;
    }
    if (Edt_Next->text().isEmpty())
        Edt_Next->setText(nextTitleForWork(work));
    Lbl_Next->setText(nextDateCaption(DateTimeP2->date()));
}

// Unticking drops the title and caption. Ticking shows the caption for the current next-visit date
// and fills the title only if it is empty, so a typed title survives.
void TSub_UserLogForm::CheckB_NextClick(bool checked) {
    if (!checked) {
        Edt_Next->clear();
        Lbl_Next->clear();
        return;
    }
    Lbl_Next->setText(nextDateCaption(DateTimeP2->date()));
    if (Edt_Next->text().isEmpty())
        Edt_Next->setText(nextTitleOnTick(work_));
}

// The number is rewritten only when it differs, so a typed number is left exactly as typed.
void TSub_UserLogForm::applyPart(int line, const ZairyoRow& part, bool cancelled) {
    PartLine& p = partLines_[size_t(line)];
    if (p.number->text() != part.SNo)
        p.number->setText(part.SNo);
    p.name->setText(part.SName);
    if (cancelled)
        context_.services.dialogs.message(
            cancelledNumberMessage(context_.state.settings.ZairyoWord));
}

// Clears all three parts of one line: the number, the model/serial field and the shown name.
void TSub_UserLogForm::partClearClick(int line) {
    PartLine& p = partLines_[size_t(line)];
    p.number->clear();
    p.model->clear();
    p.name->clear();
}

// ---- Attachments ----------------------------------------------------------------------

QString TSub_UserLogForm::selectedAttachment() const {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

// Only the chosen path is added to the list. Nothing is copied or stored until Save.
void TSub_UserLogForm::SpeedB_TenpuClick() {
    const QString path = context_.services.dialogs.openFileName(
        QStringLiteral("添付資料追加"), QString(), QStringLiteral("*.* (*)"));
    if (!path.isEmpty())
        ListBox1->addItem(path);
}

// takeItem hands the item back without destroying it, so it is deleted here.
void TSub_UserLogForm::SpeedB_Tenpu_DelClick() {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    if (!selected.isEmpty())
        delete ListBox1->takeItem(ListBox1->row(selected.first()));
}

// Paths that no longer point to an existing file are ignored silently.
void TSub_UserLogForm::ListBox1DblClick() {
    const QString path = selectedAttachment();
    if (!path.isEmpty() && QFileInfo(path).isFile())
        context_.services.launcher.openDocument(path);
}

void TSub_UserLogForm::SpeedB_FolderClick() {
    const QString folder = attachmentFolder(selectedAttachment());
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        context_.services.launcher.exploreFolder(folder);
}

// ---- Cancel ---------------------------------------------------------------------------

EntryInput TSub_UserLogForm::screenInput() const {
    // Takes the raw field values without cleaning. Each part pairs its number with its
    // model/serial text, line by line.
    EntryInput input;
    input.logDate = DateTimeP1->date();
    input.syubetsu = Edt_Syu->text();
    input.sName = Edt_SName->text();
    input.sNo = Edt_SNO->text();
    for (size_t i = 0; i < partLines_.size(); ++i)
        input.parts[i] = {partLines_[i].number->text(), partLines_[i].model->text()};
    input.nextTicked = CheckB_Next->isChecked();
    input.nextDate = DateTimeP2->date();
    input.nextTitle = Edt_Next->text();
    input.man = Edt_Man->text();
    return input;
}

// When the attachment list could not be read, the stored list is used, so the placeholder line
// never becomes an attachment.
EntryScreen TSub_UserLogForm::screenEntry() const {
    EntryScreen screen;
    screen.input = screenInput();
    screen.memo1 = Memo1->toPlainText();
    screen.memo2 = Memo2->toPlainText();
    if (storedFiles_.attachmentsUnreadable) {
        screen.attachments = storedFiles_.text.attachments;
        return screen;
    }
    for (int i = 0; i < ListBox1->count(); ++i)
        screen.attachments.append(ListBox1->item(i)->text());
    return screen;
}

// A new entry counts as changed if anything was entered. An opened entry counts as changed if it
// differs from the snapshot opened_. The user is asked only when there is a change, and declining
// keeps editing.
void TSub_UserLogForm::SpeedB_CancelClick() {
    const bool differs = mode_ == Mode::Adding ? newEntryHasInput(screenInput())
                                               : differsFromOpenedEntry(screenEntry(), opened_);
    if (differs && !context_.services.dialogs.confirm(QStringLiteral(
                       "内容が変更されています。\r\nこのままキャンセルしても宜しいですか？")))
        return;
    enterViewMode(true);
}

// ---- Save -----------------------------------------------------------------------------

void TSub_UserLogForm::showCleanedTexts(const EntryInput& input) {
    Edt_Man->setText(input.man);
    Edt_Syu->setText(input.syubetsu);
    Edt_SNO->setText(input.sNo);
    Edt_SName->setText(input.sName);
    Edt_Next->setText(input.nextTitle);
    for (size_t i = 0; i < partLines_.size(); ++i) {
        partLines_[i].number->setText(input.parts[i].ZNo);
        partLines_[i].model->setText(input.parts[i].Kataban);
    }
}

// The busy scope ends before any error is reported, so the message appears over an enabled window
// with the normal cursor.
bool TSub_UserLogForm::writeHistory(const QVector<UserLogRow>& newestFirst) {
    Status saved;
    {
        const BusyScope busy(*this, *StatusBar1);
        // The store writes the file and announces the change (historyChanged).
        saved = context_.store->saveHistory(files_, fileOrderOf(newestFirst), historyDamaged_);
    }
    if (!saved.ok()) {
        context_.report(saved.failure());
        return false;
    }
    return true;
}

// The checks run in a fixed order: the next-visit date, then CSV-character cleaning, storability
// and the master lookups. Any failure shows a message and leaves the screen as it is. After that
// the history is written first, then the schedule, then the entry files. View mode returns only
// when the schedule and the files both succeed.
void TSub_UserLogForm::SpeedB_SaveClick() {
    if (mode_ == Mode::View || historyUnreadable_ || !refusal_.isEmpty())
        return;
    Dialogs& dialogs = context_.services.dialogs;
    EntryInput input = screenInput();
    if (const QString problem = refusalMessage(nextDateProblem(input)); !problem.isEmpty()) {
        dialogs.message(problem);
        return;
    }
    // The later checks and the stored row use the cleaned text, which showCleanedTexts also puts
    // on screen.
    input = withoutCsvChars(input);
    showCleanedTexts(input);
    if (const Status storable = checkStorable(tableTexts(input)); !storable.ok()) {
        dialogs.message(failureMessage(storable.failure()));
        return;
    }
    const SizeSettings& words = context_.state.settings;
    if (const QString problem =
            refusalMessage(entryProblem(input, masters_, words.SekoWord, words.ZairyoWord));
        !problem.isEmpty()) {
        dialogs.message(problem);
        return;
    }

    const bool adding = mode_ == Mode::Adding;
    // An opened row that is no longer in the grid stops the save.
    const UserLogRow* open = adding ? nullptr : grid1Model_->recordAt(openRow_);
    if (!adding && !open)
        return;
    QVector<UserLogRow> entries = grid1Model_->records();
    QString key = adding ? QString() : open->LogKey;
    // The taken set holds every key of the current list, so the new key cannot collide with any of
    // this customer's entries.
    if (key.isEmpty()) {
        // A new entry, or one read from a line that had lost its key, gets a key no other
        // entry of the customer carries.
        QSet<QString> taken;
        for (const UserLogRow& entry : entries)
            taken.insert(entry.LogKey);
        key = uniqueLogKey(input.logDate, context_.services.clock.now().time(), taken);
        // Files left under the new key by an earlier entry are what the save compares with.
        storedFiles_ = context_.store->entryFiles(files_, key);
    }
    const UserLogRow saved = entryRow(key, input);
    // A new entry goes first because the list is newest-first.
    const int row = adding ? 0 : openRow_;
    if (adding)
        entries.prepend(saved);
    else
        entries[row] = saved;

    // If the history write fails, neither the grid nor the mode changes, so the user can simply
    // save again.
    if (!writeHistory(entries))
        return;
    if (adding) {
        grid1Model_->insertRecord(0, saved);
        makeTopRowCurrent();
        // Only an added entry moves the customer's last-visit stamp, and listeners hear of it
        // through lastVisitChanged.
        customer_.LastDate = lastDateStamp(input.logDate);
        emit lastVisitChanged(customer_.LastDate);
    } else {
        grid1Model_->setRecord(row, saved);
    }
    keepSavedEntryOpen(row, saved);

    const bool scheduled =
        applyScheduleChange(scheduleOperationForSave(adding, input.nextTicked), input);
    // Runs even if the schedule step failed, so the memos and attachments are not lost with it.
    const bool filesWritten = writeEntryFiles(key);
    if (scheduled && filesWritten)
        enterViewMode(true);
}

void TSub_UserLogForm::keepSavedEntryOpen(int row, const UserLogRow& entry) {
    // From here the entry is stored: should a later step fail, the input stays on screen
    // as this entry, and saving again repeats the failed steps for the same key.
    CurrentLogKey = entry.LogKey;
    openRow_ = row;
    opened_.row = entry;
    setMode(Mode::Changing);
}

// No operation, or a past date the user chooses not to schedule, counts as success. The schedule
// list is refreshed after any attempted update.
bool TSub_UserLogForm::applyScheduleChange(std::optional<ScheduleChange> operation,
                                           const EntryInput& input) {
    if (!operation)
        return true;
    if (input.nextTicked && input.nextDate < context_.services.clock.today() &&
        !context_.services.dialogs.confirm(
            QStringLiteral("次回予定日が過去ですが、\r\n次回予定の更新(作成)は行いますか?")))
        return true;
    const bool written = context_.Yotei_Update(*operation, scheduleRequest(CurrentLogKey, input));
    fillScheduleList();
    return written;
}

// The request carries the entry's key, so the schedule line can be found again when the entry is
// changed or deleted.
YoteiRow TSub_UserLogForm::scheduleRequest(const QString& logKey, const EntryInput& input) const {
    return {logKey, customer_.UserCD, formatTableDate(input.nextDate),
            input.nextTitle, input.man};
}

// storedFiles_ is passed in and then read back as what the files now hold. Failures are reported
// only after the busy state ends.
bool TSub_UserLogForm::writeEntryFiles(const QString& logKey) {
    const EntryScreen screen = screenEntry();
    QVector<Failure> failures;
    {
        const BusyScope busy(*this, *StatusBar1);
        failures = context_.store->saveEntryFiles(
            files_, logKey, {screen.memo1, screen.memo2, screen.attachments}, storedFiles_);
    }
    for (const Failure& failure : failures)
        context_.report(failure);
    // What the files now hold is what a later cancel compares with.
    opened_.savedMemo1 = storedFiles_.text.memo1;
    opened_.savedMemo2 = storedFiles_.text.memo2;
    opened_.loadedAttachments = storedFiles_.text.attachments;
    return failures.isEmpty();
}

// ---- Delete ---------------------------------------------------------------------------

void TSub_UserLogForm::SpeedB_DelClick() {
    // Works only on an opened entry whose row still exists.
    if (mode_ != Mode::Changing || !grid1Model_->recordAt(openRow_))
        return;
    if (!context_.services.dialogs.confirm(
            QStringLiteral("現在表示されています対応内容を\r\n削除してもよしいですか？\r\n\r\n同時"
                           "に予定も削除されます。")))
        return;
    // The grid is newest-first and the file is oldest-first. With 5 entries, grid row 1 is file
    // index 5 - 1 - 1 = 3.
    QVector<UserLogRow> entries = fileOrderOf(grid1Model_->records());
    const qsizetype fileIndex = entries.size() - 1 - openRow_;
    // The input and key are taken before UserLog_Load, which resets the fields and CurrentLogKey.
    const EntryInput input = screenInput();
    const QString key = CurrentLogKey;
    std::optional<Result<EntryDeletion>> outcome;
    {
        const BusyScope busy(*this, *StatusBar1);
        // The store rewrites the history and announces it (historyChanged).
        outcome.emplace(
            context_.store->deleteHistoryEntry(files_, entries, fileIndex, historyDamaged_));
    }
    if (!outcome->ok()) {
        context_.report(outcome->failure());
        return;
    }
    const EntryDeletion& deletion = outcome->value();
    // Reloading may land in Adding when the last entry was removed. The final enterViewMode
    // returns to View either way.
    UserLog_Load();
    // The schedule line is removed only when no remaining entry carries the same key.
    if (!deletion.keyStillUsed) {
        // A written change reaches the overview as the store's scheduleChanged.
        context_.Yotei_Update(ScheduleChange::Delete, scheduleRequest(key, input));
        fillScheduleList();
    }
    for (const Failure& failure : deletion.memoFailures)
        context_.report(failure);
    enterViewMode(false);
}

} // namespace kivora
