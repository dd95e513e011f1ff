/*
 * Builds the user manual as a title plus a list of chapters, each a title and an HTML body. Four
 * small helpers wrap text as paragraphs, numbered lists, bullet lists or captioned pictures, and
 * each chapter function concatenates their results into one body string. The helpers insert their
 * text without escaping, so chapter strings may carry inline tags such as bold. chapters() calls
 * the chapter functions in its own fixed order, which differs from the order they are defined in:
 * the inquiry viewer chapter comes before installation.
 */
#include "ManualText.h"

namespace kivora::manual {

namespace {

// Centers the picture and puts its caption on a small line below it. The single arg(name, caption)
// call fills both markers in one pass, so a name that happens to contain "%2" is not substituted a
// second time.
QString picture(const QString& name, const QString& caption) {
    return QStringLiteral("<p align=\"center\"><img src=\"shot:%1\"><br><small>%2</small></p>")
        .arg(name, caption);
}

// Makes a numbered list, one item per string, in the given order; an empty list gives an empty ol
// element. Items are inserted as HTML, so markup inside them is kept.
QString steps(const QStringList& items) {
    QString html = QStringLiteral("<ol>");
    for (const QString& item : items)
        html += QStringLiteral("<li>") + item + QStringLiteral("</li>");
    return html + QStringLiteral("</ol>");
}

// Same as steps but unordered, for lists where sequence does not matter; items are likewise
// inserted as HTML.
QString bullets(const QStringList& items) {
    QString html = QStringLiteral("<ul>");
    for (const QString& item : items)
        html += QStringLiteral("<li>") + item + QStringLiteral("</li>");
    return html + QStringLiteral("</ul>");
}

// Wraps text in one paragraph; callers join several p() results with + to build a body.
QString p(const QString& text) {
    return QStringLiteral("<p>") + text + QStringLiteral("</p>");
}

// Launching and quitting: how the program starts, the single-instance message, the meaning of the
// due-date marks on the main screen, the main buttons, and the automatic backup and optional
// removal of past schedule entries on exit.
Chapter start() {
    return {
        QStringLiteral("起動と終了"),
        p(QStringLiteral(
            "デスクトップの「顧客管理・予定管理」をダブルクリックするか、アプリケーション"
            "メニューから「顧客管理・予定管理」を選ぶと、Kivora が起動します。"
            "Kivora は一台のパソコンで同時に一つだけ起動できます。"
            "すでに起動しているときは、その旨のメッセージが表示されます。")) +
            picture(QStringLiteral("main"), QStringLiteral("メイン画面")) +
            p(QStringLiteral("メイン画面には、これから訪問する予定が一覧で表示されます。"
                             "予定日が過ぎたものには ▲、１か月以内のものには ◎、"
                             "２か月以内のものには ○ の印が付きます。"
                             "「点検日」「住所」「担当者」を選ぶと、その順に並べ替えられます。")) +
            bullets(
                {QStringLiteral("<b>顧客台帳</b>　顧客の一覧・検索・登録を行います。"),
                 QStringLiteral(
                     "<b>作業テーブル／部品テーブル</b>　作業と部品のマスターを管理します。"),
                 QStringLiteral("<b>予定一覧</b>　予定の整理（削除・修正）を行います。"),
                 QStringLiteral("<b>予定確認</b>　期間・担当者・地域で予定を調べ、出力します。"),
                 QStringLiteral(
                     "<b>顧客フォローアップ</b>　条件に合う顧客を抽出し、出力します。")}) +
            p(QStringLiteral(
                "終了するときは、メニューの「ファイル」→「終了」を選ぶか、ウィンドウを閉じます。"
                "終了時には、データのバックアップが自動的に作成されます。"
                "「終了時に自動的に過去の予定一覧を削除する」にチェックを付けておくと、"
                "予定日を過ぎた予定が終了時に削除されます。"))};
}

// Customer ledger chapter: search and sort options, adding and changing customers, postal-code
// address filling, required fields and the characters removed on saving.
Chapter customers() {
    return {QStringLiteral("顧客台帳"),
            p(QStringLiteral(
                "メイン画面の「顧客台帳」を押すと、顧客の一覧が表示されます。"
                "顧客名・フリガナ・郵便番号・住所で検索でき、"
                "最近対応した順・顧客コード順・顧客名順・郵便番号順・住所順に並べ替えられます。")) +
                picture(QStringLiteral("customers"), QStringLiteral("顧客一覧")) +
                p(QStringLiteral(
                    "「追加」で新しい顧客を登録し、「変更」で選んだ顧客の内容を修正します。"
                    "郵便番号を７桁入力すると、住所が自動的に入ります"
                    "（郵便番号データの地域は「各種設定」で選びます）。")) +
                picture(QStringLiteral("customer"), QStringLiteral("顧客の登録・変更")) +
                p(QStringLiteral("顧客コード・顧客名・フリガナは必ず入力してください。"
                                 "入力欄の「,」や引用符は保存のときに取り除かれます。"))};
}

// History chapter: the steps for adding an entry, and how the next visit date is derived as the
// entry date plus the work's inspection cycle in days.
Chapter visits() {
    return {
        QStringLiteral("対応記録と次回予定"),
        p(QStringLiteral("顧客一覧で顧客を選び「対応記録」を押すと、その顧客の対応記録が新しい順に"
                         "表示されます。訪問・工事・点検・修理・問合せなど、"
                         "顧客とのやり取りを一件ずつ記録します。")) +
            picture(QStringLiteral("history"), QStringLiteral("対応記録")) +
            steps(
                {QStringLiteral("「追加」を押し、対応日と種別を入力します。"),
                 QStringLiteral(
                     "作業番号を入力するか、一覧から作業を選びます。部品も同じように選び、"
                     "型式・製造番号を入力します。"),
                 QStringLiteral("担当者とメモを入力します。"),
                 QStringLiteral(
                     "次回の訪問が必要なときは「次回予定」にチェックを付けます。次回予定日は、"
                     "対応日に作業の点検周期（日数）を足した日になります。"),
                 QStringLiteral(
                     "「登録」を押すと保存され、次回予定はメイン画面の予定一覧に表示されます。")}) +
            p(QStringLiteral("対応記録にはメモや関連ファイル（写真・見積書など）を添付でき、"
                             "添付したファイルは一覧から開けます。"))};
}

// Work and part masters chapter, including the inspection cycle, hiding entries with a
// cancellation date, renaming the two labels and bulk staff renaming.
Chapter masters() {
    return {QStringLiteral("マスターの管理"),
            p(QStringLiteral(
                "メイン画面の「作業テーブル」「部品テーブル」で、作業と部品の一覧を管理します。"
                "作業には点検周期（日数）を登録でき、次回予定日の計算に使われます。"
                "使わなくなった作業・部品は取消日を入れておくと、選択の一覧に出なくなります。")) +
                picture(QStringLiteral("works"), QStringLiteral("作業テーブル")) +
                p(QStringLiteral("「作業」「部品」という呼び名は「各種設定」で変更できます"
                                 "（例：「工事」「機器」）。担当者名の一括変更は、メニューの"
                                 "「その他」→「担当者一括変更」で行います。"))};
}

// Follow-up chapter: extraction criteria and the three export forms. The bold closing tag in the
// third item is split across two adjacent string literals, which the language joins into one.
Chapter followUp() {
    return {
        QStringLiteral("顧客フォローアップと出力"),
        p(QStringLiteral(
            "メイン画面の「顧客フォローアップ」で、対応日の期間・地域（住所の先頭）・担当者・"
            "種別・作業・部品・型式を条件にして、該当する顧客を抽出します。")) +
            bullets({QStringLiteral("<b>表計算</b>　一覧を表計算ファイル（.xlsx）に出力します。"
                                    "LibreOffice などのオフィスソフトで開きます。"),
                     QStringLiteral("<b>CSV</b>　一覧を CSV ファイルに出力します。"),
                     QStringLiteral(
                         "<b>宛名ラベル</"
                         "b>　抽出した顧客の宛名ラベルを文書ファイル（.docx）で作成します。")}) +
            p(QStringLiteral("出力が終わると、作成したファイルの場所が表示されます。"
                             "顧客一人分の台帳（基本情報・予定・対応記録）を文書として出力すること"
                             "もできます。"))};
}

// Schedule chapter with two paragraphs, one for the checking window and one for the list where
// entries are marked, purged or edited.
Chapter schedule() {
    return {QStringLiteral("予定管理"),
            p(QStringLiteral(
                "「予定確認」では、期間・担当者・地域で予定を絞り込み、日付順・住所順・担当者順に"
                "並べて、表計算・CSV・宛名ラベルに出力できます。")) +
                p(QStringLiteral(
                    "「予定一覧」では、すべての予定を確認し、不要になった予定に削除の印を付けたり、"
                    "予定日を過ぎたものをまとめて削除したりできます。"
                    "予定の内容もその場で修正できます。「登録」で保存されます。"))};
}

// Backup and restore chapter: automatic generations, the monthly copy, the manual backup steps and
// the restore list. The restore paragraph again splits one word across adjacent literals.
Chapter backups() {
    return {
        QStringLiteral("バックアップと復元"),
        p(QStringLiteral(
            "Kivora "
            "は終了するたびに、データに変更があればデータフォルダを自動的にバックアップします"
            "（３０世代まで）。毎月最初の終了時には、月ごとのバックアップも作成されます。")) +
            steps(
                {QStringLiteral("メニューの「バックアップ」→「手動バックアップ」を選びます。"),
                 QStringLiteral("「参照」で USB メモリなどのバックアップ先フォルダを選びます。"),
                 QStringLiteral(
                     "実行すると、データと設定ファイルが「SekoBKUP」フォルダにコピーされます。")}) +
            p(QStringLiteral(
                "復元するときは「バックアップ」→「復元リストアー」を選びます。復元できるバックアッ"
                "プ"
                "（３０世代、月ごと、最後の手動バックアップ、以前の復元の直前の控え）が新しい順に、"
                "日時、顧客数、対応記録の数とともに一覧されます。元に戻したいものを選ぶとフォルダが"
                "入り、一覧にない場所は「…」で指定します。復元の前に現在のデータが控えとして"
                "保存されます。復元が終わると Kivora "
                "はいったん終了します。もう一度起動してください。")) +
            p(QStringLiteral(
                "「バックアップログ」でバックアップの記録を、「バックアップフォルダ」で"
                "自動バックアップの保存先を確認できます。"))};
}

// Password chapter, warning that a forgotten password blocks starting the program.
Chapter password() {
    return {
        QStringLiteral("パスワード"),
        p(QStringLiteral(
            "メニューの「設定」→「パスワード登録・変更」で、起動時のパスワードを登録・変更・解除"
            "できます。登録すると、次に起動したときからパスワードの入力を求められます。"
            "パスワードを変更すると Kivora はいったん終了します。")) +
            p(QStringLiteral("パスワードを忘れると起動できなくなります。登録したパスワードは"
                             "大切に控えておいてください。"))};
}

// Settings chapter listing the label names, the postal-data region and the staff and kind lists.
Chapter settings() {
    return {
        QStringLiteral("各種設定"),
        p(QStringLiteral("メニューの「設定」→「各種設定」で、次の項目を設定します。")) +
            bullets(
                {QStringLiteral("「作業」「部品」の呼び名（２文字まで）"),
                 QStringLiteral(
                     "住所の自動入力に使う郵便番号データの地域（北海道・東北・関東・中部・関西・"
                     "中国・四国・九州・沖縄）。変更は次回の起動から有効になります。"),
                 QStringLiteral("担当者名簿と対応記録の種別の一覧")}) +
            p(QStringLiteral(
                "担当者名簿は入力を軽くするためのものです。名簿にない担当者名も入力できます。"))};
}

// Installation and upgrade chapter, with two pictures, for the setup window and the upgrade
// window.
Chapter installation() {
    return {
        QStringLiteral("インストールとバージョンアップ"),
        p(QStringLiteral("Kivora は Debian 12 などの Linux デスクトップで動作します。"
                         "インストール用のフォルダ（または圧縮ファイルを展開したフォルダ）にある"
                         "「必要なパッケージ.txt」のパッケージを先にインストールしてください。")) +
            steps({QStringLiteral("インストール用フォルダの「setup」を起動します。"),
                   QStringLiteral("インストール先は、はじめはホームフォルダの「Kivorasys」です。"
                                  "変更するときは「参照」でフォルダを選びます"
                                  "（選んだフォルダの中に「Kivorasys」が作られます）。"),
                   QStringLiteral(
                       "「セットアップ開始」を押します。プログラム・取扱説明書・郵便番号データが"
                       "コピーされ、デスクトップとアプリケーションメニューに"
                       "「顧客管理・予定管理」のアイコンが作られます。"),
                   QStringLiteral(
                       "「セットアップが完了しました。」と表示されたら完了です。"
                       "コピーできなかったファイルがあるときは、その名前が表示されます。")}) +
            picture(QStringLiteral("setup"), QStringLiteral("セットアップ")) +
            p(QStringLiteral(
                "アイコンが消えたときは、Kivora のメニュー「設定」→「ショートカットの作成」で"
                "作り直せます。")) +
            p(QStringLiteral(
                "<b>バージョンアップ</b>　バージョンアップ用のフォルダにある「Koushin」を"
                "起動すると、インストール済みのフォルダのファイルが新しいものに置き換わります。"
                "Kivora が起動しているときは、終了するように案内が表示されますので、"
                "Kivora を終了してから「はい」を押してください。")) +
            picture(QStringLiteral("koushin"), QStringLiteral("バージョンアップ"))};
}

// Inquiry viewer chapter: what can be searched, how results are ranked, keyboard use, and how
// indexing behaves on the first start.
Chapter inquiryViewer() {
    return {
        QStringLiteral("問合せビュアー"),
        p(QStringLiteral(
            "お客様から電話があったときに、電話のそばで開いておく画面です。デスクトップの"
            "「問合せビュアー」から起動します。Kivora と同じデータを読むだけで、データを"
            "書き換えることはありません。Kivora を開いたままでも使えます。")) +
            picture(QStringLiteral("mirumo"), QStringLiteral("問合せビュアー")) +
            steps(
                {QStringLiteral("「検索」欄に、お客様が言ったことを何でも入力します。一文字入力する"
                                "ごとに、下の一覧が更新されます。"),
                 QStringLiteral(
                     "見つかるもの: 顧客コード、顧客名とフリガナ（ひらがな・カタカナ・半角"
                     "カナのどれでも）、電話番号（ハイフンなしでも、下４桁だけでも）、郵便番号"
                     "（ハイフンの有無を問いません）、住所の一部、対応記録の作業・種別・担当者・"
                     "部品・型番・製造番号（「X40」で「RAS-X40」が見つかります）、対応内容の"
                     "メモ、添付資料のファイル名、予定の内容。"),
                 QStringLiteral(
                     "並び順は、顧客コードや電話番号がぴったり合ったお客様が先頭、次に名前・"
                     "フリガナ、住所、最後に対応記録とメモ（新しい順）です。"
                     "「一致した内容」の欄に、見つかった箇所が黄色で示されます。"),
                 QStringLiteral("↓キーで一覧に移り、Enter キーで右側のカードを読めます。Esc キーで"
                                "検索欄に戻ります。カードには基本情報、次回予定、すべての対応記録"
                                "（新しい順）とメモ、添付資料が表示されます。添付資料はクリックで開"
                                "きます。")}) +
            bullets(
                {QStringLiteral("１文字から、顧客の情報と一緒に対応記録・メモ・予定も探します。"
                                "名字の２文字だけでも、メモの言葉でも見つかります。"),
                 QStringLiteral(
                     "初めて起動したときは、検索用の索引を作ります（下の進み具合の表示）。"
                     "お客様はすぐに検索でき、対応記録とメモは索引ができるにつれて見つかる"
                     "ようになります。"),
                 QStringLiteral("Kivora で登録した内容は、１秒ほどで検索できるようになります。"),
                 QStringLiteral("読み込めないファイルがあるときは、下の行にその名前が表示されます。"
                                "しばらくして読み直します。")})};
}

} // namespace

// Heading for the whole manual, kept apart from the chapter list.
QString manualTitle() {
    return QStringLiteral("Kivora! 顧客管理・予定管理システム　取扱説明書");
}

// Fixed reading order of the chapters; every call builds all bodies anew.
QList<Chapter> chapters() {
    return {start(),   customers(), visits(),   masters(),       followUp(),    schedule(),
            backups(), password(),  settings(), inquiryViewer(), installation()};
}

} // namespace kivora::manual
