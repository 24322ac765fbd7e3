#!/usr/bin/python3
"""What a screen reader hears of the progress window of a slow sound copy, read through AT-SPI,
and that Escape there stops the copy with the card as it was.

The real Utaba in a session of its own (atspi_lists_test.py's Session), on the demo data, its
card made slow by the system-call shim (every piece of the copy waits): the user loads a large
sound and writes the song; the progress window is a dialog whose bar is named by the line that
says what is copied and tells its percentage as its value, with キャンセル focused; Escape stops
the copy, a notice says so, and the card's files are as they were, with no new file left. The
picture of the window goes to the test's folder as atspi-progress-window.png.

    atspi_progress_test.py UTABA UTABA_MAKE_DEMO UTABA_CARD SYSCALL_SHIM
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_lists_test as at  # noqa: E402
import atspi_dialog_test as dlg  # noqa: E402

check = at.check


def wav(path, data_bytes):
    """A RIFF/WAVE file of 16-bit stereo at 44.1 kHz holding `data_bytes` of silence, written
    out: a file with holes would be copied without them, in no time on a slow card too."""
    header = b"RIFF" + struct.pack("<I", 36 + data_bytes) + b"WAVEfmt " + \
        struct.pack("<IHHIIHH", 16, 1, 2, 44100, 176400, 4, 16) + b"data" + \
        struct.pack("<I", data_bytes)
    with open(path, "wb") as f:
        f.write(header)
        f.write(bytes(data_bytes))


def files_of(folder):
    out = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            out[name] = f.read()
    return out


def main():
    utaba_exe, make_demo, utaba_card, shim = sys.argv[1:5]
    folder = tempfile.mkdtemp(prefix="utaba-atspi-")
    session = None
    try:
        subprocess.check_call([make_demo, folder + "/demo"], stdout=subprocess.DEVNULL)
        demo = folder + "/demo"
        shutil.copy(utaba_exe, demo + "/Utaba")
        card = folder + "/card"
        os.mkdir(card)
        subprocess.check_call([utaba_card, "record", card + "/SONG_DATA.BIN", "--intro", "9"],
                              stderr=subprocess.DEVNULL)
        wav(card + "/VELM_SONG.wav", 16000)
        big = folder + "/big.wav"
        # Forty pieces of 1 MiB: a copy of 16 s on the slow card below, far longer than the
        # test takes to stop it, so that a loaded machine never sees it end first.
        wav(big, (40 << 20) - 44)
        before = files_of(card)

        screen = os.path.join(folder, "screen")
        os.mkdir(screen)
        session = at.Session(["-fbdir", screen])
        # Each piece of the copy onto the card takes 400 ms.
        # A sanitizer build wants its runtime first; the shim before it is harmless.
        asan = os.environ.get("ASAN_OPTIONS")
        shimmed = dict(LD_PRELOAD=shim, UTABA_SHIM_DIR=card, UTABA_SHIM_ARMED="1",
                       UTABA_SHIM_SLOW_MS="400",
                       ASAN_OPTIONS=(asan + ":" if asan else "") + "verify_asan_link_order=0")
        os.environ.update(shimmed)
        utaba = session.start([demo + "/Utaba"], demo)
        for key in shimmed:
            os.environ.pop(key)
        if asan is not None:
            os.environ["ASAN_OPTIONS"] = asan
        app = at.wait_for(at.application, "Utaba on the accessibility bus")
        at.wait_for(lambda: dlg.top_window(app, at.Atspi.Role.DIALOG), "the main dialog")

        dlg.through_file_dialog(app, "読込み", big)
        at.pump(0.5)
        dlg.through_file_dialog(app, "書出し", card + "/SONG_DATA.BIN")

        progress = at.wait_for(lambda: dlg.top_window(app, at.Atspi.Role.DIALOG, "Utaba"),
                               "the progress window")
        bar = at.wait_for(lambda: next(iter(dlg.by_role(progress, at.Atspi.Role.PROGRESS_BAR)),
                                       None), "its progress bar")
        check("the bar's name", bar.get_name(), "big.wav をコピーしています…")
        # The bar is busy (a range of 0 to 0) until the copy tells its first piece, which on
        # this card takes 400 ms: the window may come before it, and a loaded machine makes
        # that likely.
        def bar_range():
            return (at.Atspi.Value.get_minimum_value(bar), at.Atspi.Value.get_maximum_value(bar))
        at.wait_for(lambda: bar_range() != (0.0, 0.0), "the bar's range once the copy tells it")
        check("the bar's range", bar_range(), (0.0, 100.0))
        first = at.Atspi.Value.get_current_value(bar)
        at.wait_for(lambda: at.Atspi.Value.get_current_value(bar) > first,
                    "the bar's value going up")
        at.pump(0.3)
        dlg.write_png("atspi-progress-window.png", dlg.crop(screen, dlg.extents(progress)))
        cancel = at.control(progress, at.Atspi.Role.PUSH_BUTTON, "キャンセル")
        check("キャンセル is there", cancel is not None, True)
        check("キャンセル has the focus", cancel is not None and
              at.wait_for(lambda: at.focused(cancel), "the focus on キャンセル"), True)

        # Escape in the progress window stops the copy.
        at.keyboard_to_window("Utaba")
        subprocess.check_call(["xdotool", "key", "Escape"])
        dlg.a_box_is_heard(app, "情報", "the box after the copy was stopped")
        check("the card after the stopped copy", files_of(card) == before, True)
        check("the card's files", sorted(files_of(card)), sorted(before))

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
