/*
 * Holds the fixed word tables that names and addresses are built from, as constexpr arrays local
 * to this file, and hands each one out as a read-only span. Every entry is a string_view of a
 * string literal, so the spans and the text they show stay valid for the whole run.
 */
#include "standin/name_parts.h"

#include <array>

namespace orvane::standin {
namespace {

// Company name stems with their katakana readings. Some stems share a reading: 旭 and 朝日 both read
// アサヒ, so a reading alone does not identify a stem.
constexpr std::array kCores = {
    Word{"山田", "ヤマダ"},       Word{"大和", "ダイワ"},           Word{"東洋", "トウヨウ"},
    Word{"北斗", "ホクト"},       Word{"丸栄", "マルエイ"},         Word{"三栄", "サンエイ"},
    Word{"富士", "フジ"},         Word{"中央", "チュウオウ"},       Word{"旭", "アサヒ"},
    Word{"共栄", "キョウエイ"},   Word{"太平", "タイヘイ"},         Word{"協和", "キョウワ"},
    Word{"松本", "マツモト"},     Word{"佐藤", "サトウ"},           Word{"鈴木", "スズキ"},
    Word{"高橋", "タカハシ"},     Word{"青葉", "アオバ"},           Word{"若葉", "ワカバ"},
    Word{"新星", "シンセイ"},     Word{"大成", "タイセイ"},         Word{"平和", "ヘイワ"},
    Word{"明和", "メイワ"},       Word{"朝日", "アサヒ"},           Word{"日進", "ニッシン"},
    Word{"ソニック", "ソニック"}, Word{"表参道", "オモテサンドウ"}, Word{"能登", "ノト"},
    Word{"ポラリス", "ポラリス"}, Word{"十和田", "トワダ"},         Word{"竹内", "タケウチ"},
    Word{"予讃", "ヨサン"},       Word{"ソレイユ", "ソレイユ"},     Word{"グリーン", "グリーン"},
    Word{"みらい", "ミライ"},     Word{"さくら", "サクラ"},         Word{"ひかり", "ヒカリ"},
};

// 工業 and 興業 also share one reading, コウギョウ.
constexpr std::array kSuffixes = {
    Word{"建設", "ケンセツ"}, Word{"工務店", "コウムテン"}, Word{"組", "グミ"},
    Word{"電工", "デンコウ"}, Word{"設備", "セツビ"},       Word{"塗装", "トソウ"},
    Word{"土木", "ドボク"},   Word{"工業", "コウギョウ"},   Word{"興業", "コウギョウ"},
    Word{"建工", "ケンコウ"}, Word{"技研", "ギケン"},       Word{"防水", "ボウスイ"},
    Word{"造園", "ゾウエン"}, Word{"電設", "デンセツ"},     Word{"住建", "ジュウケン"},
    Word{"構造", "コウゾウ"}, Word{"ハウス", "ハウス"},     Word{"開発", "カイハツ"},
};

// 髙橋 sits beside 高橋: different text, same reading. 山田, 佐藤, 鈴木 and 高橋 also appear among the company
// stems.
constexpr std::array kFamilyNames = {
    Word{"山田", "ヤマダ"},   Word{"佐藤", "サトウ"},   Word{"鈴木", "スズキ"},
    Word{"高橋", "タカハシ"}, Word{"田中", "タナカ"},   Word{"伊藤", "イトウ"},
    Word{"渡辺", "ワタナベ"}, Word{"中村", "ナカムラ"}, Word{"小林", "コバヤシ"},
    Word{"加藤", "カトウ"},   Word{"吉田", "ヨシダ"},   Word{"山本", "ヤマモト"},
    Word{"井上", "イノウエ"}, Word{"木村", "キムラ"},   Word{"林", "ハヤシ"},
    Word{"清水", "シミズ"},   Word{"十河", "ソゴウ"},   Word{"能勢", "ノセ"},
    Word{"表", "オモテ"},     Word{"竹田", "タケダ"},   Word{"髙橋", "タカハシ"},
};

constexpr std::array kGivenNames = {
    Word{"太郎", "タロウ"},   Word{"一郎", "イチロウ"},   Word{"健一", "ケンイチ"},
    Word{"浩", "ヒロシ"},     Word{"誠", "マコト"},       Word{"裕子", "ユウコ"},
    Word{"恵子", "ケイコ"},   Word{"直樹", "ナオキ"},     Word{"聡", "サトシ"},
    Word{"修", "オサム"},     Word{"隆", "タカシ"},       Word{"洋子", "ヨウコ"},
    Word{"能久", "ヨシヒサ"}, Word{"十三", "ジュウゾウ"}, Word{"竹雄", "タケオ"},
};

// Unlike the Word tables, whose size is deduced, these state their size, and a list with more
// entries than stated does not compile.
constexpr std::array<std::string_view, 24> kTowns = {
    "本町",   "中央", "栄町",   "緑町", "旭町",   "幸町",   "表町",       "十条",
    "能見台", "新町", "大手町", "港町", "桜ケ丘", "若葉台", "駅前",       "東町",
    "西町",   "南町", "北町",   "元町", "宮前",   "竹ノ塚", "ソフィア台", "予備町",
};

constexpr std::array<std::string_view, 10> kBuildings = {
    "中央ビル",   "駅前ビル", "ソレイユビル", "ポプラビル", "表参道ハイツ",
    "十字屋ビル", "竹村ビル", "第一ビル",     "構造会館",   "グリーンプラザ",
};

// Whole condition sentences rather than words, so they carry no reading.
constexpr std::array<std::string_view, 3> kConditions = {
    "営業所の専任技術者を変更したときは届け出ること",
    "許可の更新は有効期間満了の三十日前までに申請すること",
    "主任技術者を適正に配置すること",
};

}  // namespace

// Each accessor views its static array as a span without copying it.
std::span<const Word> CompanyCores() { return kCores; }
std::span<const Word> CompanySuffixes() { return kSuffixes; }
std::span<const Word> FamilyNames() { return kFamilyNames; }
std::span<const Word> GivenNames() { return kGivenNames; }
std::span<const std::string_view> TownNames() { return kTowns; }
std::span<const std::string_view> BuildingNames() { return kBuildings; }
std::span<const std::string_view> PermitConditions() { return kConditions; }

}  // namespace orvane::standin
