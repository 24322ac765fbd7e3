#include "res/messages.h"

#include <array>

namespace utaba::res {
namespace {

// `text` may hold %1 and %2; they stay in it until FormatText replaces them.
struct Entry {
    int id;
    const char* text;
    Buttons buttons;
    Icon icon;
};

// A box with OK (or OK and Cancel) for which no icon is named shows the warning icon, so those
// rows carry Icon::Warning already.
constexpr std::array kTable{
    Entry{101, "バージョン情報 Utaba(&A)...", Buttons::Ok, Icon::None},
    Entry{102, "認識語データファイルの読み込みに失敗しました。", Buttons::Ok, Icon::Warning},
    Entry{103, "音声ファイルのコピーに失敗しました。", Buttons::Ok, Icon::Error},
    Entry{104, "音声ファイルのコピーと歌唱データの書込みに成功しました。", Buttons::Ok,
          Icon::Warning},
    Entry{105, "歌唱データの書込みに失敗しました。", Buttons::Ok, Icon::Warning},
    Entry{106, "歌唱データの書込みに成功しました。", Buttons::Ok, Icon::Warning},
    Entry{107, "歌唱データの読込に失敗しました。", Buttons::Ok, Icon::Error},
    Entry{108, "音声ファイルの読込に失敗しました。", Buttons::Ok, Icon::Error},
    Entry{109, "歌唱プログラムの書き込みに成功しました。", Buttons::Ok, Icon::Warning},
    Entry{110, "プログラムの書込みに失敗しました。", Buttons::Ok, Icon::Warning},
    Entry{111,
          "書きする事ができます。\n上書きしますか？\nいいえを答えるとプログラムは最後に追加されます"
          "。",
          Buttons::YesNoCancel, Icon::Information},
    Entry{112,
          "プログラム[%1バイト]は元のプログラム領域[%2バイト]に納まらないので最後に追加して書き込"
          "まれます",
          Buttons::OkCancel, Icon::Information},
    Entry{113, "バイナリープログラムの読み込みに失敗しました。", Buttons::Ok, Icon::Error},
    Entry{114, "置き替えるプログラムIDがみつかりません。", Buttons::Ok, Icon::Error},
    Entry{115, "アドレス調整の数が限界を越えています", Buttons::Ok, Icon::Warning},
    Entry{116, "アドレステーブルがオーバーしました。\nプログラムが大きすぎます。", Buttons::Ok,
          Icon::Warning},
    Entry{117, "ジュークボックスデータの書込みに失敗しました。", Buttons::Ok, Icon::Error},
    Entry{118, "ジュークボックスの曲数は1～59の範囲で指定してください。", Buttons::Ok, Icon::Error},
    Entry{201, "%1 をコピーしています…", Buttons::Ok, Icon::None},
    Entry{202, "警告", Buttons::Ok, Icon::None},
    Entry{203, "情報", Buttons::Ok, Icon::None},
    Entry{204, "質問", Buttons::Ok, Icon::None},
    Entry{205, "エラー", Buttons::Ok, Icon::None},
    Entry{206, "赤 %1、緑 %2、青 %3", Buttons::Ok, Icon::None},
    Entry{207, "no copy of %1 was kept in %2", Buttons::Ok, Icon::Warning},
    Entry{230,
          "%1 を %2 に保存されたコピーに戻します。\n今の %1 "
          "もコピーとして保存されます。\n戻しますか？",
          Buttons::YesNo, Icon::Question},
    Entry{231, "%1 の復元に成功しました。", Buttons::Ok, Icon::Warning},
    Entry{240, "音声ファイルのコピーを中止しました。", Buttons::Ok, Icon::Information},
    Entry{241, "キャンセル", Buttons::Ok, Icon::None},
    Entry{242, "%1 %", Buttons::Ok, Icon::None},
    Entry{61444, "メモリが不足しています。", Buttons::Ok, Icon::Error},
    Entry{61712, "整数を入力してください。", Buttons::Ok, Icon::Warning},
    Entry{61714, "%1 から %2 までの整数を入力してください。", Buttons::Ok, Icon::Warning},
    Entry{61857, "%1 へのアクセス中に不明なエラーが発生しました。", Buttons::Ok, Icon::Error},
    Entry{61858, "%1 が見つかりませんでした。", Buttons::Ok, Icon::Error},
    Entry{61859, "%1 に正しくないパスが含まれています。", Buttons::Ok, Icon::Error},
    Entry{61860, "開いているファイルが多すぎるため、%1 を開けませんでした。", Buttons::Ok,
          Icon::Error},
    Entry{61861, "%1 へのアクセスは拒否されました。", Buttons::Ok, Icon::Error},
    Entry{61862, "正しくないファイル ハンドルが %1 に関連付けられていました。", Buttons::Ok,
          Icon::Error},
    Entry{61863, "現在のディレクトリ %1 は削除できませんでした。", Buttons::Ok, Icon::Error},
    Entry{61864, "%1 を作成できませんでした。そのディレクトリはいっぱいです。", Buttons::Ok,
          Icon::Error},
    Entry{61865, "%1 のシークに失敗しました。", Buttons::Ok, Icon::Error},
    Entry{61866, "%1 へのアクセス中にハードウェア I/O エラーが報告されました。", Buttons::Ok,
          Icon::Error},
    Entry{61867, "%1 へのアクセス中に共有違反が発生しました。", Buttons::Ok, Icon::Error},
    Entry{61868, "%1 へのアクセス中にロック違反が発生しました。", Buttons::Ok, Icon::Error},
    Entry{61869, "%1 へのアクセス中にディスクがいっぱいになりました。", Buttons::Ok, Icon::Error},
    Entry{61870, "%1 の末尾以降にアクセスしようとしました。", Buttons::Ok, Icon::Error},
};

// The first match wins, so ids must stay unique: a second row with the same id would never be
// reached. The pointer leads into the static table and needs no release.
const Entry* Find(int id) {
    for (const Entry& e : kTable) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

}  // namespace

std::string LoadText(int id) {
    const Entry* e = Find(id);
    return e ? e->text : "";
}

MessageStyle StyleOf(int id) {
    const Entry* e = Find(id);
    if (!e)
        return {Buttons::Ok, Icon::None};
    return {e->buttons, e->icon};
}

// One pass from left to right over `text` alone: inserted arguments are not searched again, so a
// file name containing "%2" comes out unchanged. With "1" and "472", "%1 から %2" becomes "1 から
// 472".
std::string FormatText(const std::string& text, const std::string& arg1, const std::string& arg2) {
    std::string out;
    out.reserve(text.size() + arg1.size() + arg2.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Comparing single bytes is sound in UTF-8, where no byte of a multi-byte character equals
        // '%'. A '%' at the end or before another character is copied as it is, and there is no
        // escape: "%%1" gives '%' and then `arg1`.
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            out += text[i + 1] == '1' ? arg1 : arg2;
            // Steps over the digit; the loop's own increment passes the '%'.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace utaba::res
