/*
 * Builds the settings dialog from fixed-position widgets and fills it from the shared settings and
 * from the store's staff and kind lists. On 設定, SpeedB_UpdClick hands every field to
 * applySettingsDialog. The constructor lays out all controls, including the sender group from
 * createSenderControls, and only then calls FormCreate, which writes into them. After
 * applySettingsDialog returns, the edits show the returned values. The dialog then takes one of
 * three paths: it reports a refusal and focuses the control at fault, reports a failure, or
 * accepts. Only acceptance closes it.
 */
#include "IniUnit.h"

#include "store/app/AppContext.h"
#include "store/app/SettingsDialog.h"
#include "store/base/Dialogs.h"
#include "store/records/DataStore.h"
#include "widgets/FormControls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <utility>

namespace kivora {

namespace {

// Limit for a newly typed trade word. FormCreate widens it only when the stored word is already
// longer.
constexpr int kWordLength = 2;

// Multi-line edit for lists with one entry per line. With wrapping off, each entry stays on a
// single visual line, and Tab moves focus instead of inserting a tab.
QPlainTextEdit* makeListEdit(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setTabChangesFocus(true);
    return edit;
}

} // namespace

TIniForm::TIniForm(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("TIniForm"));
    setWindowTitle(QStringLiteral("各種設定"));
    // Taller than the first version by the postcard sender's group at the bottom.
    setFixedSize(981, 720);
    auto* upd =
        makeButton(this, QStringLiteral("SpeedB_Upd"), QStringLiteral("設定"), {20, 16, 110, 36});
    connect(upd, &QPushButton::clicked, this, &TIniForm::SpeedB_UpdClick);
    makeLabel(this, QStringLiteral("Label1"),
              QStringLiteral("システムで使用する名称を設定変更できます。"), {20, 70, 500, 24});

    auto* lblSno =
        makeLabel(this, QStringLiteral("Lbl_SNO"), QStringLiteral("作業"), {40, 104, 60, 24});
    Edt_Sekou = makeLineEdit(this, QStringLiteral("Edt_Sekou"), {110, 102, 80, 28},
                             Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    lblSno->setBuddy(Edt_Sekou);
    makeLabel(this, QStringLiteral("Label2"), QStringLiteral("施工、工事、修理、施術...."),
              {200, 104, 300, 24});
    auto* lblSname =
        makeLabel(this, QStringLiteral("Lbl_SName"), QStringLiteral("部品"), {40, 140, 60, 24});
    Edt_Zairyo = makeLineEdit(this, QStringLiteral("Edt_Zairyo"), {110, 138, 80, 28}, Qt::ImhNone);
    lblSname->setBuddy(Edt_Zairyo);
    makeLabel(this, QStringLiteral("Label3"), QStringLiteral("材料、部品、資材、機材..."),
              {200, 140, 300, 24});

    auto* regions = new QGroupBox(QStringLiteral("自動住所表示範囲"), this);
    regions->setObjectName(QStringLiteral("RadioGroup1"));
    regions->setGeometry(520, 70, 440, 110);
    // captions must hold at least as many entries as regionBoxes_ (8), since each box takes
    // captions[i].
    const auto& captions = regionCaptions();
    for (size_t i = 0; i < regionBoxes_.size(); ++i) {
        auto* box = new QCheckBox(captions[i], regions);
        box->setObjectName(QStringLiteral("CheckB_%1").arg(i + 1));
        // Four columns by two rows: box i sits in column i % 4 and row i / 4. For example, i = 5
        // lands at x = 16 + 104 = 120 and y = 28 + 36 = 64. The object names run CheckB_1 to
        // CheckB_8.
        box->setGeometry(16 + int(i % 4) * 104, 28 + int(i / 4) * 36, 100, 26);
        regionBoxes_[i] = box;
    }

    auto* label4 =
        makeLabel(this, QStringLiteral("Label4"), QStringLiteral("担当者名簿"), {20, 200, 200, 24});
    Memo_Man = makeListEdit(this, QStringLiteral("Memo_Man"), {20, 228, 300, 300});
    label4->setBuddy(Memo_Man);
    // Left empty here. FormCreate looks this label up by its object name and fills in the example
    // names, so the name Lbl_Man must not change.
    auto* lblMan = makeLabel(this, QStringLiteral("Lbl_Man"), QString(), {330, 228, 140, 150});
    lblMan->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    makeLabel(this, QStringLiteral("Label5"),
              QStringLiteral("※担当者名簿は、あくまでも入力軽減のものであり、"),
              {20, 540, 460, 22});
    makeLabel(this, QStringLiteral("Label6"),
              QStringLiteral("担当者名簿に漏れていても、問題はございません。"), {20, 564, 460, 22});

    auto* label7 = makeLabel(this, QStringLiteral("Label7"), QStringLiteral("対応種別一覧"),
                             {500, 200, 200, 24});
    Memo_Syu = makeListEdit(this, QStringLiteral("Memo_Syu"), {500, 228, 300, 300});
    label7->setBuddy(Memo_Syu);
    makeLabel(this, QStringLiteral("Label8"),
              QStringLiteral("※対応種別一覧は、あくまでも入力軽減のものであり、"),
              {500, 540, 470, 22});
    makeLabel(this, QStringLiteral("Label9"),
              QStringLiteral("対応種別一覧に漏れていても、問題はございません。"),
              {500, 564, 470, 22});
    // Must come before FormCreate, which writes the stored sender values into these edits.
    createSenderControls();
    FormCreate();
}

void TIniForm::createSenderControls() {
    auto* sender = new QGroupBox(QStringLiteral("はがき差出人"), this);
    sender->setObjectName(QStringLiteral("GroupB_Sender"));
    sender->setGeometry(20, 600, 940, 104);
    auto* zipLabel =
        makeLabel(sender, QStringLiteral("Lbl_SenderZip"), QStringLiteral("〒"), {16, 30, 24, 24});
    Edt_SenderZip = makeLineEdit(sender, QStringLiteral("Edt_SenderZip"), {44, 28, 110, 28},
                                 Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText);
    // Eight characters fit a postal code in the 123-4567 form, hyphen included.
    Edt_SenderZip->setMaxLength(8);
    Edt_SenderZip->setPlaceholderText(QStringLiteral("123-4567"));
    zipLabel->setBuddy(Edt_SenderZip);
    auto* nameLabel = makeLabel(sender, QStringLiteral("Lbl_SenderName"), QStringLiteral("氏名"),
                                {180, 30, 40, 24});
    Edt_SenderName =
        makeLineEdit(sender, QStringLiteral("Edt_SenderName"), {224, 28, 400, 28}, Qt::ImhNone);
    nameLabel->setBuddy(Edt_SenderName);
    auto* addressLabel = makeLabel(sender, QStringLiteral("Lbl_SenderAddress"),
                                   QStringLiteral("住所"), {16, 66, 40, 24});
    Edt_SenderAddress =
        makeLineEdit(sender, QStringLiteral("Edt_SenderAddress"), {60, 64, 860, 28}, Qt::ImhNone);
    addressLabel->setBuddy(Edt_SenderAddress);
}

void TIniForm::FormCreate() {
    // findChild depends on the object name given in the constructor. Renaming the label there
    // breaks this lookup.
    findChild<QLabel*>(QStringLiteral("Lbl_Man"))
        ->setText(QStringLiteral("例\n日本太郎\n山田花子\n伊藤五郎\n山本ひろし\n安部卓也"));
    const MainState& state = context_.state;
    // Each stored staff name and each kind becomes one line of its list edit.
    Memo_Man->setPlainText(context_.store->staff().join(u'\n'));
    Memo_Syu->setPlainText(context_.store->kinds().join(u'\n'));
    // A new word has at most 2 characters; a longer one already stored is shown whole, since
    // an edit cuts what it is given to its limit and the dialog would save it cut.
    for (const auto& [edit, word] : {std::pair{Edt_Sekou, state.settings.SekoWord},
                                     std::pair{Edt_Zairyo, state.settings.ZairyoWord}}) {
        // For example, a stored word of 3 characters gets a limit of 3, and an empty one keeps the
        // limit of 2.
        edit->setMaxLength(std::max(kWordLength, int(word.size())));
        edit->setText(word);
    }
    // RegionFlags is read with the same index as the boxes, so it needs at least 8 entries.
    for (size_t i = 0; i < regionBoxes_.size(); ++i)
        regionBoxes_[i]->setChecked(flagAsBoolean(state.settings.RegionFlags[i]));
    Edt_SenderZip->setText(state.settings.SenderZip);
    Edt_SenderAddress->setText(state.settings.SenderAddress);
    Edt_SenderName->setText(state.settings.SenderName);
}

// Gives the widget that takes focus after a refusal. Regions, and any value not named in the
// switch, falls through to the first region box.
QWidget* TIniForm::refusedControl(SettingsControl control) const {
    switch (control) {
    case SettingsControl::SekoWord:
        return Edt_Sekou;
    case SettingsControl::ZairyoWord:
        return Edt_Zairyo;
    case SettingsControl::Staff:
        return Memo_Man;
    case SettingsControl::Kinds:
        return Memo_Syu;
    case SettingsControl::Sender:
        // A sender refusal always lands on the address edit, which stands for the whole sender
        // group.
        return Edt_SenderAddress;
    case SettingsControl::Regions:
        break;
    }
    return regionBoxes_[0];
}

void TIniForm::SpeedB_UpdClick() {
    // Only the raw widget contents are gathered here. Checking and saving against the shared state
    // and the store happen in applySettingsDialog.
    SettingsDialogInput input;
    input.sekoWord = Edt_Sekou->text();
    input.zairyoWord = Edt_Zairyo->text();
    for (size_t i = 0; i < regionBoxes_.size(); ++i)
        input.regions[i] = regionBoxes_[i]->isChecked();
    input.staffText = Memo_Man->toPlainText();
    input.kindText = Memo_Syu->toPlainText();
    input.senderZip = Edt_SenderZip->text();
    input.senderAddress = Edt_SenderAddress->text();
    input.senderName = Edt_SenderName->text();
    const SettingsDialogResult result = applySettingsDialog(context_.state, *context_.store, input);
    // The edits are refreshed before the branches below. So a refused or failed save still shows
    // the values as the result returned them.
    Edt_Sekou->setText(result.sekoWord);
    Edt_Zairyo->setText(result.zairyoWord);
    Edt_SenderZip->setText(result.senderZip);
    Edt_SenderAddress->setText(result.senderAddress);
    Edt_SenderName->setText(result.senderName);
    // A refusal shows its message and leaves the dialog open, with focus on the control to
    // correct.
    if (result.refusal) {
        context_.services.dialogs.message(refusalMessage(result.refusal));
        refusedControl(result.refusedControl)->setFocus();
        return;
    }
    // A failure is reported and the dialog stays open, so the user can retry or close it.
    if (result.failure) {
        context_.reportError(settingsFailureMessage(result));
        return;
    }
    // Only a save with neither a refusal nor a failure closes the dialog as accepted.
    accept();
}

} // namespace kivora
