/*
 * Holds the fixed word lists that the sample-data generator draws names, addresses, work kinds,
 * parts and memo text from. Each list is an anonymous-namespace array, and one accessor per list
 * hands it out as a read-only span. Prefectures tie an inclusive postal-prefix range and an area
 * code to a city list. The lists feed the generator, so editing one can change what a given seed
 * produces.
 */
#include "SampleVocabulary.h"

// Word lists for the sample data. Everything here must be representable in code page
// 932; a few characters outside JIS X 0208 (髙, 﨑, ㈱, ①, ～) are used on purpose so
// the data exercises the vendor extensions of the code page.

namespace kivora::sample {

namespace {

// Readings are not unique. 斎藤, 斉藤 and 齋藤 all read サイトウ, and 高橋/髙橋, 山崎/山﨑 and 渡辺/渡邉 also share
// readings, so code keyed on the kana must expect duplicates.
constexpr Reading kSurnames[] = {
    {u"佐藤", u"サトウ"},   {u"鈴木", u"スズキ"},   {u"高橋", u"タカハシ"},
    {u"田中", u"タナカ"},   {u"伊藤", u"イトウ"},   {u"渡辺", u"ワタナベ"},
    {u"山本", u"ヤマモト"}, {u"中村", u"ナカムラ"}, {u"小林", u"コバヤシ"},
    {u"加藤", u"カトウ"},   {u"吉田", u"ヨシダ"},   {u"山田", u"ヤマダ"},
    {u"佐々木", u"ササキ"}, {u"山口", u"ヤマグチ"}, {u"松本", u"マツモト"},
    {u"井上", u"イノウエ"}, {u"木村", u"キムラ"},   {u"林", u"ハヤシ"},
    {u"斎藤", u"サイトウ"}, {u"清水", u"シミズ"},   {u"山崎", u"ヤマザキ"},
    {u"森", u"モリ"},       {u"池田", u"イケダ"},   {u"橋本", u"ハシモト"},
    {u"阿部", u"アベ"},     {u"石川", u"イシカワ"}, {u"山下", u"ヤマシタ"},
    {u"中島", u"ナカジマ"}, {u"石井", u"イシイ"},   {u"小川", u"オガワ"},
    {u"前田", u"マエダ"},   {u"岡田", u"オカダ"},   {u"長谷川", u"ハセガワ"},
    {u"藤田", u"フジタ"},   {u"後藤", u"ゴトウ"},   {u"近藤", u"コンドウ"},
    {u"村上", u"ムラカミ"}, {u"遠藤", u"エンドウ"}, {u"青木", u"アオキ"},
    {u"坂本", u"サカモト"}, {u"斉藤", u"サイトウ"}, {u"福田", u"フクダ"},
    {u"太田", u"オオタ"},   {u"西村", u"ニシムラ"}, {u"藤井", u"フジイ"},
    {u"金子", u"カネコ"},   {u"岡本", u"オカモト"}, {u"藤原", u"フジワラ"},
    {u"中野", u"ナカノ"},   {u"三浦", u"ミウラ"},   {u"原田", u"ハラダ"},
    {u"松田", u"マツダ"},   {u"竹内", u"タケウチ"}, {u"小野", u"オノ"},
    {u"田村", u"タムラ"},   {u"中川", u"ナカガワ"}, {u"和田", u"ワダ"},
    {u"石田", u"イシダ"},   {u"上田", u"ウエダ"},   {u"森田", u"モリタ"},
    {u"髙橋", u"タカハシ"}, {u"山﨑", u"ヤマザキ"}, {u"渡邉", u"ワタナベ"},
    {u"齋藤", u"サイトウ"}, {u"大野", u"オオノ"},   {u"野口", u"ノグチ"},
};

// Here too one reading covers several written forms: 浩 and 博 both read ヒロシ, and 洋子 and 陽子 both
// read ヨウコ.
constexpr Reading kGivenNames[] = {
    {u"太郎", u"タロウ"},   {u"一郎", u"イチロウ"}, {u"健一", u"ケンイチ"}, {u"誠", u"マコト"},
    {u"浩", u"ヒロシ"},     {u"茂", u"シゲル"},     {u"明", u"アキラ"},     {u"隆", u"タカシ"},
    {u"清", u"キヨシ"},     {u"勝", u"マサル"},     {u"博", u"ヒロシ"},     {u"大輔", u"ダイスケ"},
    {u"翔太", u"ショウタ"}, {u"拓也", u"タクヤ"},   {u"健太", u"ケンタ"},   {u"直樹", u"ナオキ"},
    {u"和夫", u"カズオ"},   {u"正", u"タダシ"},     {u"修", u"オサム"},     {u"蓮", u"レン"},
    {u"花子", u"ハナコ"},   {u"恵子", u"ケイコ"},   {u"洋子", u"ヨウコ"},   {u"幸子", u"サチコ"},
    {u"美穂", u"ミホ"},     {u"由美", u"ユミ"},     {u"久美子", u"クミコ"}, {u"陽子", u"ヨウコ"},
    {u"真由美", u"マユミ"}, {u"智子", u"トモコ"},   {u"さくら", u"サクラ"}, {u"美咲", u"ミサキ"},
    {u"優子", u"ユウコ"},   {u"愛", u"アイ"},       {u"みどり", u"ミドリ"}, {u"千尋", u"チヒロ"},
    {u"陽菜", u"ヒナ"},     {u"結衣", u"ユイ"},     {u"葵", u"アオイ"},     {u"静香", u"シズカ"},
};

// The readings cover only the stem. ニシキ珈琲 reads ニシキコーヒー, with a long-vowel mark.
constexpr Reading kCompanyStems[] = {
    {u"山田工務店", u"ヤマダコウムテン"},
    {u"丸和商店", u"マルワショウテン"},
    {u"東邦ビル管理", u"トウホウビルカンリ"},
    {u"さくら不動産", u"サクラフドウサン"},
    {u"中央精機", u"チュウオウセイキ"},
    {u"大和運輸", u"ヤマトウンユ"},
    {u"ひかり保育園", u"ヒカリホイクエン"},
    {u"緑ヶ丘ハウジング", u"ミドリガオカハウジング"},
    {u"松竹梅酒造", u"ショウチクバイシュゾウ"},
    {u"三和食品", u"サンワショクヒン"},
    {u"アオバ歯科", u"アオバシカ"},
    {u"富士見荘", u"フジミソウ"},
    {u"北斗電工", u"ホクトデンコウ"},
    {u"日の出建設", u"ヒノデケンセツ"},
    {u"光洋メディカル", u"コウヨウメディカル"},
    {u"桜井クリーニング", u"サクライクリーニング"},
    {u"協和印刷", u"キョウワインサツ"},
    {u"ニシキ珈琲", u"ニシキコーヒー"},
};

constexpr QStringView kTokyo[] = {
    u"千代田区", u"中央区",   u"港区",   u"新宿区", u"文京区",   u"台東区",
    u"墨田区",   u"江東区",   u"品川区", u"目黒区", u"大田区",   u"世田谷区",
    u"渋谷区",   u"中野区",   u"杉並区", u"豊島区", u"北区",     u"荒川区",
    u"板橋区",   u"練馬区",   u"足立区", u"葛飾区", u"江戸川区", u"八王子市",
    u"立川市",   u"武蔵野市", u"三鷹市", u"府中市", u"調布市",   u"町田市",
};
// A ward stays joined to its city in one entry, as in 横浜市青葉区, so no city entry needs a separate
// ward field.
constexpr QStringView kKanagawa[] = {
    u"横浜市青葉区", u"横浜市港北区",   u"横浜市戸塚区", u"川崎市中原区",
    u"川崎市高津区", u"相模原市中央区", u"横須賀市",     u"藤沢市",
    u"平塚市",       u"茅ヶ崎市",       u"厚木市",       u"大和市",
};
constexpr QStringView kSaitama[] = {
    u"さいたま市浦和区", u"さいたま市大宮区", u"川口市",   u"川越市", u"所沢市",
    u"越谷市",           u"草加市",           u"春日部市", u"熊谷市",
};
constexpr QStringView kChiba[] = {
    u"千葉市中央区", u"船橋市", u"松戸市", u"市川市", u"柏市", u"市原市", u"八千代市", u"浦安市",
};
constexpr QStringView kIbaraki[] = {u"水戸市", u"つくば市", u"日立市", u"土浦市"};
constexpr QStringView kTochigi[] = {u"宇都宮市", u"小山市", u"栃木市"};
constexpr QStringView kGunma[] = {u"前橋市", u"高崎市", u"太田市"};

constexpr QStringView kOsaka[] = {
    u"大阪市北区", u"大阪市中央区", u"大阪市天王寺区", u"大阪市淀川区", u"堺市堺区", u"豊中市",
    u"吹田市",     u"高槻市",       u"枚方市",         u"東大阪市",     u"茨木市",
};
constexpr QStringView kKyoto[] = {
    u"京都市中京区", u"京都市左京区", u"京都市伏見区", u"宇治市", u"亀岡市",
};
constexpr QStringView kHyogo[] = {
    u"神戸市中央区", u"神戸市灘区", u"姫路市", u"西宮市", u"尼崎市", u"明石市", u"宝塚市",
};
constexpr QStringView kNara[] = {u"奈良市", u"橿原市", u"生駒市"};
constexpr QStringView kShiga[] = {u"大津市", u"草津市", u"彦根市"};
constexpr QStringView kWakayama[] = {u"和歌山市", u"田辺市"};

// The prefix ranges do not overlap. 東京都 owns 100 to 208 (109 prefixes), 神奈川県 210 to 259, and so on
// up to 群馬県 at 370 to 379, and 209 belongs to none. The array order differs from prefix order, so
// code that needs sorted prefixes must sort them itself.
const Prefecture kKanto[] = {
    {u"東京都", 100, 208, u"03", kTokyo},    {u"神奈川県", 210, 259, u"045", kKanagawa},
    {u"埼玉県", 330, 369, u"048", kSaitama}, {u"千葉県", 260, 299, u"043", kChiba},
    {u"茨城県", 300, 319, u"029", kIbaraki}, {u"栃木県", 320, 329, u"028", kTochigi},
    {u"群馬県", 370, 379, u"027", kGunma},
};
// These ranges also do not overlap and run from 滋賀県 at 520 to 兵庫県 at 679. 奈良県 has a four-digit
// area code, so area codes vary from two to four digits.
const Prefecture kKansai[] = {
    {u"大阪府", 530, 599, u"06", kOsaka},  {u"京都府", 600, 629, u"075", kKyoto},
    {u"兵庫県", 650, 679, u"078", kHyogo}, {u"奈良県", 630, 639, u"0742", kNara},
    {u"滋賀県", 520, 529, u"077", kShiga}, {u"和歌山県", 640, 649, u"073", kWakayama},
};

// The last two entries, 髙田 and 宮﨑町, carry the non-JIS X 0208 characters into the town list as
// well.
constexpr QStringView kTowns[] = {
    u"本町",   u"中央", u"栄町",   u"緑町",   u"旭町",   u"桜台",   u"若葉",   u"東町",
    u"西町",   u"南町", u"北町",   u"幸町",   u"寿町",   u"松原",   u"新町",   u"元町",
    u"宮前",   u"泉町", u"日吉",   u"柳町",   u"富士見", u"桜木町", u"昭和町", u"大和町",
    u"高砂",   u"住吉", u"千代田", u"錦町",   u"弥生町", u"青葉台", u"梅ヶ丘", u"花園",
    u"山手町", u"港町", u"川端町", u"平和台", u"光が丘", u"美原",   u"白山",   u"天神",
    u"八幡町", u"清水", u"岩崎",   u"柏木",   u"宮本町", u"春日",   u"城山",   u"御幸町",
    u"大手町", u"神田", u"曙町",   u"朝日町", u"東雲",   u"浜田町", u"田町",   u"久保",
    u"上野",   u"下野", u"髙田",   u"宮﨑町",
};

constexpr QStringView kBuildings[] = {
    u"ハイツさくら",     u"コーポ緑",     u"メゾン青葉",     u"グランドパレス本町",
    u"サンシャイン第二", u"レジデンス光", u"ロイヤルコート", u"パークサイド旭",
    u"シティハイム",     u"ヴィラ花園",
};

// The 25 objects and the 12 actions below allow 300 object-action pairs.
constexpr QStringView kWorkObjects[] = {
    u"エアコン",     u"給湯器",       u"浄化槽",     u"消火器",     u"換気扇",
    u"太陽光パネル", u"井戸ポンプ",   u"防犯カメラ", u"火災報知器", u"床暖房",
    u"ガスコンロ",   u"電気温水器",   u"屋根",       u"外壁",       u"雨どい",
    u"白蟻防除",     u"貯水槽",       u"受水槽",     u"自動ドア",   u"ボイラー",
    u"浴室乾燥機",   u"キュービクル", u"排水管",     u"シャッター", u"蓄電池",
};

// The cycles are whole or half years counted in days: 1095 is 3×365, 1825 is 5×365, 2555 is 7×365,
// 3650 is 10×365, and 180 is about half a year. 修理 and 調査 carry 0.
constexpr WorkAction kWorkActions[] = {
    {u"設置", 1095}, {u"点検", 365}, {u"定期点検", 180}, {u"清掃", 180},
    {u"交換", 3650}, {u"修理", 0},   {u"保守", 365},     {u"法定点検", 365},
    {u"更新", 2555}, {u"調査", 0},   {u"塗装", 3650},    {u"洗浄", 1825},
};

// Two of the ten entries are empty strings.
constexpr QStringView kMakers[] = {
    u"東和電機", u"日之出設備", u"山本製作所", u"大同工業", u"三協テック",
    u"北星産業", u"ミナト技研", u"旭光電器",   u"",         u"",
};

// The first three entries are empty, and the last uses the circled digits ① to ③ from the
// code-page extensions.
constexpr QStringView kWorkComments[] = {
    u"",
    u"",
    u"",
    u"年1回の定期点検",
    u"部品代別途",
    u"出張費込み",
    u"標準工事",
    u"夜間対応可",
    u"高所作業あり",
    u"2名作業",
    u"①現地調査 ②見積 ③施工",
};

// One of the five reasons is empty.
constexpr QStringView kCancelReasons[] = {
    u"販売終了", u"後継品に移行", u"メーカー廃番", u"", u"取扱い中止",
};

constexpr QStringView kPartNames[] = {
    u"フィルター", u"ドレンホース",   u"冷媒配管",   u"リモコン",       u"パッキン",
    u"電磁弁",     u"温度センサー",   u"制御基板",   u"ファンモーター", u"乾電池",
    u"ヒューズ",   u"給水ホース",     u"継手",       u"排水トラップ",   u"断熱材",
    u"防水テープ", u"コンプレッサー", u"循環ポンプ", u"混合水栓",       u"点火プラグ",
    u"逆止弁",     u"圧力計",         u"消火薬剤",   u"感知器",         u"バッテリー",
};

// Each variant is written to follow a part name. The size variants use full-width parentheses with
// no space, the others start with an ASCII space, and the first variant is empty.
constexpr QStringView kPartVariants[] = {
    u"", u"（小）", u"（大）", u" 20A", u" 25A", u" 2m", u" 5m", u" 標準", u" 高耐久", u" 寒冷地用",
};

// Some sentences use the code-page extensions: ～ in the working-hours line and ① to ③ in the
// procedure line.
constexpr QStringView kMemoSentences[] = {
    u"室外機から異音あり、ファンモーターを確認。",
    u"作業前にお客様立会いで動作確認済み。",
    u"フィルターの汚れがひどいため清掃を実施。",
    u"配管の保温材が劣化、次回交換を提案。",
    u"お客様ご不在のため管理会社様に鍵をお借りした。",
    u"見積書をお渡しし、後日ご連絡いただくことになった。",
    u"駐車スペースなし、近隣のコインパーキングを利用。",
    u"作業時間 10時～12時。",
    u"製造番号の銘板が読めないため写真を撮影。",
    u"ご高齢のため、次回は娘様（携帯）へ連絡のこと。",
    u"漏水なし。圧力正常。",
    u"①本体点検 ②部品交換 ③試運転 の順で実施。",
    u"請求書は月末締めで郵送。",
};

constexpr QStringView kNextMemoSentences[] = {
    u"次回は部品交換の予定。事前に在庫を確認すること。",
    u"平日午前を希望とのこと。",
    u"来訪前日にお電話ください。",
    u"脚立（3m）を持参。",
    u"前回の指摘箇所を再確認。",
};

// Every name is Japanese and has a common document or image extension.
constexpr QStringView kAttachmentNames[] = {
    u"見積書.pdf",   u"施工写真.jpg", u"点検報告書.docx",  u"請求書.xlsx",
    u"現場図面.pdf", u"保証書.pdf",   u"作業完了報告.pdf",
};

} // namespace

// Both the arrays and the literals their views point to have static storage. Callers may therefore
// keep the returned spans and views for the whole run without copying them.
std::span<const Reading> surnames() {
    return kSurnames;
}
std::span<const Reading> givenNames() {
    return kGivenNames;
}
std::span<const Reading> companyStems() {
    return kCompanyStems;
}
std::span<const Prefecture> kantoPrefectures() {
    return kKanto;
}
std::span<const Prefecture> kansaiPrefectures() {
    return kKansai;
}
std::span<const QStringView> townNames() {
    return kTowns;
}
std::span<const QStringView> buildingNames() {
    return kBuildings;
}
std::span<const QStringView> workObjects() {
    return kWorkObjects;
}
std::span<const WorkAction> workActions() {
    return kWorkActions;
}
std::span<const QStringView> makers() {
    return kMakers;
}
std::span<const QStringView> workComments() {
    return kWorkComments;
}
std::span<const QStringView> cancelReasons() {
    return kCancelReasons;
}
std::span<const QStringView> partNames() {
    return kPartNames;
}
std::span<const QStringView> partVariants() {
    return kPartVariants;
}
std::span<const QStringView> memoSentences() {
    return kMemoSentences;
}
std::span<const QStringView> nextMemoSentences() {
    return kNextMemoSentences;
}
std::span<const QStringView> attachmentNames() {
    return kAttachmentNames;
}

} // namespace kivora::sample
