#!/usr/bin/python3
"""What a screen reader hears of the card view, read through AT-SPI, and a restore made in it
from the keyboard, to the file on the card afterwards.

The real Utaba in a session of its own (atspi_lists_test.py's Session), beside utaba-card, with a
card whose record utaba-card wrote twice (the first one kept in backups/ beside both):
- 読込み is described by the loaded sound (none yet);
- the context menu's first entry opens the card view, whose fields are named by their labels
  with their texts as values, and whose lists are named by the labels above them, with a list
  item for each row;
- Tab reaches the rows (the record is chosen), its kept copies (the one copy is chosen) and
  元に戻す; Enter asks (an alert, 質問), Enter again puts the copy back and says so (an alert,
  警告, as the program's success boxes are); the record on the card is the first one again;
- utaba-card restore lists the copy that the restore kept and undoes the restore with it.

    atspi_card_view_test.py UTABA UTABA_CARD
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_lists_test as at  # noqa: E402
import atspi_dialog_test as dialog_test  # noqa: E402

check = at.check
VIEW_CAPTION = "カードの内容"


def rows_of(lst):
    return [n.get_name() for n in at.fresh_descendants(lst)
            if n.get_role() == at.Atspi.Role.LIST_ITEM]


def selected_rows(lst):
    return [n.get_name() for n in at.fresh_descendants(lst)
            if n.get_role() == at.Atspi.Role.LIST_ITEM
            and n.get_state_set().contains(at.Atspi.StateType.SELECTED)]


def list_named(root, name):
    for n in at.fresh_descendants(root):
        if n.get_role() == at.Atspi.Role.LIST and n.get_name() == name:
            return n
    return None


def main():
    utaba_exe, utaba_card = sys.argv[1:3]
    folder = tempfile.mkdtemp(prefix="utaba-atspi-")
    session = None
    try:
        app_dir = folder + "/app"
        card = folder + "/card"
        os.makedirs(card)
        os.makedirs(app_dir)
        shutil.copy(utaba_exe, app_dir + "/Utaba")
        shutil.copy(utaba_card, app_dir + "/utaba-card")
        record = card + "/SONG_DATA.BIN"
        for intro in ("5", "7"):
            subprocess.check_call([app_dir + "/utaba-card", "record", record, "--intro", intro],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(record, "rb") as f:
            second = f.read()
        with open(app_dir + "/Utaba.ini", "w") as f:
            f.write("[PROGRAM]\r\nDATA_PATH=%s\r\n" % record)

        session = at.Session()
        utaba = session.start([app_dir + "/Utaba"], app_dir)
        app = at.wait_for(at.application, "Utaba on the accessibility bus")
        at.wait_for(lambda: dialog_test.top_window(app, at.Atspi.Role.DIALOG), "the main dialog")
        load = at.wait_for(lambda: at.control(app, at.Atspi.Role.PUSH_BUTTON, "読込み"), "読込み")
        check("読込み, description", load.get_description(),
              "読込み中の音声: 音声ファイルは読み込まれていません")

        close = at.control(app, at.Atspi.Role.PUSH_BUTTON, "閉じる")
        at.focus_and_type(close, "Menu")
        main_dialog = dialog_test.top_window(app, at.Atspi.Role.DIALOG)
        menu = at.wait_for(lambda: next(iter(dialog_test.by_role(
            main_dialog, at.Atspi.Role.POPUP_MENU)), None), "the context menu")
        check("the context menu's first entry",
              [n.get_name() for n in dialog_test.by_role(menu, at.Atspi.Role.MENU_ITEM)][:1],
              ["カードの内容..."])
        subprocess.check_call(["xdotool", "key", "Down", "Return"])
        view = at.wait_for(lambda: dialog_test.top_window(app, at.Atspi.Role.DIALOG, VIEW_CAPTION),
                           "the card view")

        folder_field = at.control(view, at.Atspi.Role.TEXT, "フォルダ")
        check("フォルダ, heard with its value",
              folder_field and at.Atspi.Text.get_text(folder_field, 0, -1), card)
        check("the focus on フォルダ", folder_field and at.focused(folder_field), True)
        sound = at.control(view, at.Atspi.Role.TEXT, "読込み中の音声")
        check("読込み中の音声, heard with its value",
              sound and at.Atspi.Text.get_text(sound, 0, -1), "音声ファイルは読み込まれていません")
        check("読込み中の音声, read-only",
              sound and sound.get_state_set().contains(at.Atspi.StateType.READ_ONLY), True)
        contents = list_named(view, "カードの内容")
        copies = list_named(view, "選んだファイルの保存されたコピー")
        check("the rows, heard as list items", contents and rows_of(contents),
              ["SONG_DATA.BIN　前奏 7　歌 0　後奏 0（×0.1秒）　テンポ 30　目の色 橙",
               "　音声 VELM_SONG.wav　ありません"])

        # Tab, Tab, Tab: the rows, where the record is chosen; its copy is heard.
        at.keyboard_to_window(VIEW_CAPTION)
        for _ in range(3):
            subprocess.check_call(["xdotool", "key", "Tab"])
        at.wait_for(lambda: at.focused(contents), "the focus on the rows")
        at.wait_for(lambda: selected_rows(contents), "a chosen row")
        check("the chosen row", selected_rows(contents)[0].startswith("SONG_DATA.BIN"), True)
        copy_rows = at.wait_for(lambda: [r for r in rows_of(copies) if r.endswith("16 バイト")],
                                "the record's kept copy")
        check("the kept copies, heard", len(copy_rows), 1)
        subprocess.check_call(["xdotool", "key", "Tab"])
        at.wait_for(lambda: at.focused(copies), "the focus on the kept copies")
        restore = at.control(view, at.Atspi.Role.PUSH_BUTTON, "元に戻す...")
        at.wait_for(lambda: restore.get_state_set().contains(at.Atspi.StateType.ENABLED),
                    "元に戻す... enabled")
        subprocess.check_call(["xdotool", "key", "Tab"])
        at.wait_for(lambda: at.focused(restore), "the focus on 元に戻す...")
        subprocess.check_call(["xdotool", "key", "Return"])

        question = at.wait_for(lambda: dialog_test.top_window(app, at.Atspi.Role.ALERT),
                               "the question")
        check("the question, its description", question.get_description(), "質問")
        check("the question names the copy's time",
              any(copy_rows[0].split("　")[0] in (n.get_name() or "")
                  for n in at.fresh_descendants(question)), True)
        subprocess.check_call(["xdotool", "key", "Return"])  # はい, the default
        at.wait_for(lambda: not dialog_test.top_window(app, at.Atspi.Role.ALERT) or
                    dialog_test.top_window(app, at.Atspi.Role.ALERT).get_description() == "警告",
                    "the question closed")
        dialog_test.a_box_is_heard(app, "警告", "the box after the restore")
        with open(record, "rb") as f:
            restored = f.read()
        check("the record on the card is the first one again", restored != second and
              restored[0:2] == b"\x05\x00", True)
        at.wait_for(lambda: len(rows_of(copies)) == 2, "the restore's own kept copy listed")
        subprocess.check_call(["xdotool", "key", "Escape"])
        at.wait_for(lambda: not dialog_test.top_window(app, at.Atspi.Role.DIALOG, VIEW_CAPTION),
                    "the card view closed")

        # utaba-card restore lists the copy that the window's restore kept, and puts it back.
        listed = subprocess.run([app_dir + "/utaba-card", "restore", "--list", record],
                                capture_output=True, text=True, check=True).stdout.splitlines()
        check("utaba-card restore --list, the copies", len(listed), 2)
        newest = listed[0].split("\t")[-1]
        subprocess.check_call([app_dir + "/utaba-card", "restore", record, "--from", newest],
                              stdout=subprocess.DEVNULL)
        with open(record, "rb") as f:
            check("the window's restore undone by utaba-card restore", f.read() == second, True)
        at.ended_on_its_own(utaba)
    finally:
        if session:
            session.close()
        shutil.rmtree(folder, ignore_errors=True)
    return at.verdict()


if __name__ == "__main__":
    at.in_session_bus()
    at.import_atspi()
    sys.exit(main())
