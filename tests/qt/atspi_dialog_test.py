#!/usr/bin/python3
"""What a screen reader hears of the main dialog's fields, groups, context menu and message boxes,
read through AT-SPI, and whether the focus that the window starts with shows its ring.

The real Utaba in a session of its own (atspi_lists_test.py's Session), on the demo data:
- each length field is described by its unit, and each field in a group by the group's name;
  the radio buttons are labelled by their group box (Orca's radio-group name), and the
  jukebox group has a name;
- the focus starts on 閉じる, and the button is drawn with its focus ring (Xvfb's frame
  buffer, read from its -fbdir file; the picture goes to the test's folder as
  atspi-focus-ring.png);
- the context menu is in the tree with its entry, and opens the about box, whose icon is named;
- a record with a colour of its own shows 他 with the colour's value;
- a message box is an alert whose icon is named by its kind.

    atspi_dialog_test.py UTABA UTABA_MAKE_DEMO UTABA_CARD
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_lists_test as at  # noqa: E402

check = at.check


def frame_buffer(folder):
    """Xvfb's screen as (width, height, pixel(x, y) -> (r, g, b)), read from its XWD file."""
    with open(os.path.join(folder, "Xvfb_screen0"), "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolours = fields[7], fields[11], fields[12], \
        fields[19]
    if bits_per_pixel != 32:
        raise AssertionError("Xvfb's screen has %d bits per pixel" % bits_per_pixel)
    start = header_size + 12 * ncolours
    order = "<I" if byte_order == 0 else ">I"

    def pixel(x, y):
        value = struct.unpack_from(order, data, start + y * bytes_per_line + 4 * x)[0]
        return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF
    return width, height, pixel


def crop(folder, box):
    x, y, w, h = box
    _, _, pixel = frame_buffer(folder)
    return [[pixel(x + i, y + j) for i in range(w)] for j in range(h)]


def write_png(path, rows):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + \
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw)))
        f.write(chunk(b"IEND", b""))


def extents(node, margin=0):
    r = at.Atspi.Component.get_extents(node, at.Atspi.CoordType.SCREEN)
    return r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin


def related(node, kind):
    names = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == kind:
            names += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return names


def by_role(root, role):
    return [n for n in at.fresh_descendants(root) if n.get_role() == role]


def field(app, name):
    return at.control(app, at.Atspi.Role.TEXT, name)


def top_window(app, role, name=None):
    app.clear_cache()
    for i in range(app.get_child_count()):
        window = app.get_child_at_index(i)
        if window is not None and window.get_role() == role and \
                (name is None or window.get_name() == name):
            return window
    return None


MAIN_CAPTION = "ベルム歌唱データ作成プログラム"


def focus_main_window():
    """Gives the main dialog the keyboard again after a box or file dialog over it has closed,
    as a window manager would (Xvfb has none)."""
    at.keyboard_to_window(MAIN_CAPTION)


def through_file_dialog(app, button, path):
    """Presses `button` of the main dialog and gives the file dialog `path`."""
    focus_main_window()
    at.focus_and_type(at.wait_for(lambda: at.control(app, at.Atspi.Role.PUSH_BUTTON, button),
                                  button), "space")
    at.wait_for(lambda: any(at.focused(n) and n.get_role() == at.Atspi.Role.TEXT
                            and n.get_name() not in at.MAIN_FIELDS
                            for n in at.fresh_descendants(app)), "the file dialog's name field")
    subprocess.check_call(["xdotool", "type", "--delay", "20", path])
    subprocess.check_call(["xdotool", "key", "Return"])


def a_box_is_heard(app, kind, what):
    """The message box now open: an alert whose icon is named `kind`; closed with Enter."""
    box = at.wait_for(lambda: top_window(app, at.Atspi.Role.ALERT), what + ": an alert")
    icons = [n.get_name() for n in at.fresh_descendants(box)
             if n.get_role() in (at.Atspi.Role.IMAGE, at.Atspi.Role.LABEL)
             and n.get_name() == kind]
    check(what + ", its icon's name", icons, [kind])
    check(what + ", its description", box.get_description(), kind)
    subprocess.check_call(["xdotool", "key", "Return"])
    at.wait_for(lambda: not top_window(app, at.Atspi.Role.ALERT), what + ": closed")


def main():
    utaba_exe, make_demo, utaba_card = sys.argv[1:4]
    folder = tempfile.mkdtemp(prefix="utaba-atspi-")
    screen = os.path.join(folder, "screen")
    os.mkdir(screen)
    session = None
    try:
        subprocess.check_call([make_demo, folder + "/demo"], stdout=subprocess.DEVNULL)
        demo = folder + "/demo"
        shutil.copy(utaba_exe, demo + "/Utaba")
        own_colour = folder + "/own-colour.BIN"
        subprocess.check_call([utaba_card, "record", own_colour, "--colour", "16,32,48"],
                              stderr=subprocess.DEVNULL)
        short = folder + "/short.BIN"
        with open(short, "wb") as f:
            f.write(b"\0\1\2")

        session = at.Session(["-fbdir", screen])
        utaba = session.start([demo + "/Utaba"], demo)
        app = at.wait_for(at.application, "Utaba on the accessibility bus")
        dialog = at.wait_for(lambda: top_window(app, at.Atspi.Role.DIALOG), "the main dialog")

        # The focus at start-up, with its ring: 閉じる drawn now differs from 閉じる without the
        # focus (which goes to 読込み through AT-SPI, not by a key).
        close = at.wait_for(lambda: at.control(app, at.Atspi.Role.PUSH_BUTTON, "閉じる"), "閉じる")
        check("focused at start-up", at.focused(close), True)
        at.pump(0.5)
        ring_box = extents(close, 3)
        with_focus = crop(screen, ring_box)
        write_png("atspi-focus-ring.png", crop(screen, extents(dialog)))
        load = at.control(app, at.Atspi.Role.PUSH_BUTTON, "読込み")
        at.Atspi.Component.grab_focus(load)
        at.wait_for(lambda: at.focused(load), "the focus on 読込み")
        at.pump(0.5)
        check("閉じる drawn with a focus ring at start-up", with_focus != crop(screen, ring_box),
              True)

        # Units and groups.
        for name in ("前奏(イントロ)", "歌(口LED点滅)", "後奏(アウトロ)"):
            check(name + ", description", field(app, name).get_description(), "×0.1秒、再生時間")
        check("曲数, description", field(app, "曲数").get_description(), "ジュークボックス")
        check("テンポ その他, description", field(app, "テンポ その他").get_description(), "")
        for name in ("速い(20)", "標準(30)", "遅い(40)", "その他"):
            radio = at.control(app, at.Atspi.Role.RADIO_BUTTON, name)
            check(name + ", labelled by", related(radio, at.Atspi.RelationType.LABELLED_BY),
                  ["テンポ"])
        check("the groups' names", [n.get_name() for n in by_role(dialog, at.Atspi.Role.PANEL)],
              ["再生時間", "テンポ", "ジュークボックス"])

        # A colour of its own, heard by its value.
        through_file_dialog(app, "読込み", own_colour)
        colour = at.combo_in(dialog)
        at.wait_for(lambda: at.heard(colour)[1] != "橙", "the record's colour")
        colour.clear_cache()
        check("eye colour of the record, label and value", at.heard(colour),
              (["目の色"], "他 (赤 16、緑 32、青 48)"))

        # Message boxes: a warning (the record written) and an error (a record that is too short).
        through_file_dialog(app, "書出し", folder + "/SONG_DATA.BIN")
        a_box_is_heard(app, "警告", "the box after Write")
        through_file_dialog(app, "読込み", short)
        a_box_is_heard(app, "エラー", "the box after loading a short record")

        # The context menu, with the card view's entry before the about entry, and the about
        # box's icon.
        focus_main_window()
        at.focus_and_type(close, "Menu")
        menu = at.wait_for(lambda: next(iter(by_role(dialog, at.Atspi.Role.POPUP_MENU)), None),
                           "the context menu in the dialog's tree")
        check("the context menu's entries",
              [n.get_name() for n in by_role(menu, at.Atspi.Role.MENU_ITEM)],
              ["カードの内容...", "バージョン情報 Utaba(A)..."])
        subprocess.check_call(["xdotool", "key", "Down", "Down", "Return"])
        about = at.wait_for(lambda: top_window(app, at.Atspi.Role.DIALOG, "バージョン情報 Utaba"),
                            "the about box")
        check("the about box's icon", [n.get_name() for n in by_role(about, at.Atspi.Role.IMAGE)],
              ["情報"])
        subprocess.check_call(["xdotool", "key", "Return"])
        at.wait_for(lambda: not top_window(app, at.Atspi.Role.DIALOG, "バージョン情報 Utaba"),
                    "the about box closed")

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
