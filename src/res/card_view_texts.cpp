#include "res/card_view_texts.h"

#include <array>
#include <vector>

namespace utaba::res {
namespace {

// In the order of CardText.
constexpr std::array<std::string_view, kCardTextCount> kTexts{
    "カードの内容...",
    "%1　前奏 %2　歌 %3　後奏 %4（×0.1秒）　テンポ %5　目の色 %6",
    "%1　読み込めません",
    "%1　歌唱データが 16 バイトに足りません",
    "　音声 %1　%2秒",
    "　音声 %1　ありません",
    "　音声 %1　読み込めません",
    "　音声 %1　長さがわかりません",
    "　注意: %1 は音声ファイル(RIFF/WAVE)ではありません",
    "　注意: 歌の長さ %1 が音声の長さ %2 と違います（×0.1秒）",
    "%1　曲数 %2",
    "%1　曲数 %2（1～59 の曲数ではありません）",
    "%1　読み込めません",
    "%1　ありません",
    "　注意: %1 がありません",
    "　注意: %1 は曲数より後の曲です",
    "　注意: %1 に曲数(%2)がありません",
    "%1　%2 バイト　プログラムのある認識番号 %3 個",
    "%1　読み込めません",
    "　番号 %1「%2」　呼出し %3　プログラム %4（領域 %5 バイト、%6）",
    "　番号 %1「%2」　呼出し %3　プログラム %4（領域 %5 バイト、%6）　%7",
    "計測",
    "ヘッダー",
    "認識語なし",
    "　注意: 認識語データファイルを読み込めません",
    "注意: 書込み途中のファイル %1 が残っています",
    "このフォルダにはカードのファイルがありません",
    "フォルダ %1 が見つかりません",
    "フォルダを選んでください",
    "%1　%2 バイト",
    "%1 の保存されたコピーはありません",
    "ファイルの行を選ぶと、その保存されたコピーが表示されます",
    "%1（%2秒）",
    "%1（長さがわかりません）",
    "音声ファイルは読み込まれていません",
    "読込み中の音声: %1",
    "%1 を読み込めません",
};

}  // namespace

std::string CardViewText(CardText id, std::initializer_list<std::string_view> args) {
    const std::string_view text = kTexts.at(static_cast<size_t>(id));
    const std::vector<std::string_view> values(args);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(text[i + 1] - '1');
            if (n < values.size())
                out += values[n];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace utaba::res
