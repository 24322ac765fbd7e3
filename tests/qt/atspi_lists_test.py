#!/usr/bin/python3
"""What a screen reader hears of Utaba's drop-down lists, read through AT-SPI.

Starts a session of its own: Xvfb, a session bus (the script runs itself again inside
dbus-run-session), the accessibility bus, and the real Utaba in a demo folder made by
utaba_make_demo. Then reads the eye-colour list of the main dialog and, after Write -> the card's
STARTUP.BIN, the picker's word list, as Orca does: the label from the list's labelled-by
relation, the value from the list's selected child when it offers a selection and from its name
otherwise; and after a Down arrow typed on the list, the new entry, read again when the list
reports its name as changed.

    atspi_lists_test.py UTABA UTABA_MAKE_DEMO
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

TIMEOUT = 20  # seconds for any one thing to appear

# The main dialog's fields, which keep their names while the file dialog is open.
MAIN_FIELDS = {"前奏(イントロ)", "歌(口LED点滅)", "後奏(アウトロ)", "テンポ その他", "曲数"}


def in_session_bus():
    """Runs this script again inside a session bus of its own, unless it is already there."""
    if os.environ.get("UTABA_ATSPI_SESSION") == "1":
        return
    # A runtime folder of its own: the accessibility bus launcher puts its socket there (else
    # in ~/.cache/at-spi, where two sessions at once, two tests or two checkouts, take each
    # other's bus).
    runtime = tempfile.mkdtemp(prefix="utaba-atspi-run-")
    env = dict(os.environ, UTABA_ATSPI_SESSION="1", XDG_RUNTIME_DIR=runtime)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env.pop("AT_SPI_BUS_ADDRESS", None)
    try:
        status = subprocess.call(["dbus-run-session", "--", sys.executable] + sys.argv, env=env)
    finally:
        shutil.rmtree(runtime, ignore_errors=True)
    sys.exit(status)


class Session:
    """Xvfb and the accessibility bus, and the programs started in them; stopped by close()."""

    def __init__(self, xvfb_options=()):
        self.processes = []
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp"] + list(xvfb_options), pass_fds=[write_fd], stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise SystemExit("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number
        # The session bus starts at-spi2-core's bus launcher on the first call to org.a11y.Bus,
        # as on a desktop; the launcher starts the accessibility bus, which starts the registry
        # daemon. All of them end with the session bus.
        wait_for(lambda: subprocess.call(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL) == 0, "the accessibility bus")

    def start(self, args, cwd):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LC_ALL="C.UTF-8",
                   HOME=cwd)
        env.pop("QT_QPA_PLATFORM", None)
        process = subprocess.Popen(args, cwd=cwd, env=env)
        self.processes.insert(0, process)
        return process

    def close(self):
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def wait_for(probe, what, timeout=TIMEOUT):
    """The first true result of probe(), tried until `timeout` has passed."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        pump(0.1)


def pump(seconds):
    """Lets AT-SPI deliver its events for a while."""
    deadline = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def fresh_descendants(node):
    """The tree below `node` as the program has it now, not as libatspi cached it."""
    node.clear_cache()
    return descendants(node)


def descendants(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "Utaba":
            return app
    return None


def control(app, role, name):
    for node in fresh_descendants(app):
        if node.get_role() == role and node.get_name() == name:
            return node
    return None


def combo_in(dialog):
    return next((n for n in descendants(dialog) if n.get_role() == Atspi.Role.COMBO_BOX), None)


def showing(node):
    node.clear_cache()
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def focused(node):
    return node.get_state_set().contains(Atspi.StateType.FOCUSED)


def has_selection(node):
    return node is not None and "Selection" in node.get_interfaces()


def labelled_by(node):
    """The names of the targets of the node's labelled-by relation."""
    labels = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            labels += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return labels


def heard(combo):
    """What Orca says for a focused, not editable combo box: its labels (the labelled-by
    relation's targets, or the name when there is none) and its value (the selected child of
    the combo box or of its first child where they offer a selection, else the name)."""
    labels = labelled_by(combo)
    value = None
    for holder in (combo, combo.get_child_at_index(0) if combo.get_child_count() else None):
        if has_selection(holder) and Atspi.Selection.get_n_selected_children(holder) == 1:
            value = Atspi.Selection.get_selected_child(holder, 0).get_name()
            break
    if value is None:
        value = combo.get_name()
    return (labels or [combo.get_name()]), value


def marked_entries(combo):
    """The list items that carry the selected state."""
    if not combo.get_child_count():
        return []
    items = combo.get_child_at_index(0)
    marked = []
    for i in range(items.get_child_count()):
        item = items.get_child_at_index(i)
        if item is not None and item.get_state_set().contains(Atspi.StateType.SELECTED):
            marked.append(item.get_name())
    return marked


class NameChanges:
    """The accessible-name changes that the bridge reports, by source, as Orca receives them."""

    def __init__(self):
        self.sources = []
        self.listener = Atspi.EventListener.new(lambda event: self.sources.append(event.source))
        self.listener.register("object:property-change:accessible-name")
        # Qt's bridge reports a list's change only to a client that also asks for value changes,
        # as Orca does.
        self.ignored = Atspi.EventListener.new(lambda event: None)
        self.ignored.register("object:value-changed")

    def of(self, node):
        return [s for s in self.sources if s == node]


failures = []


def check(what, got, expected):
    if got == expected:
        print("ok  ", what + ":", got)
    else:
        print("FAIL", what + ": got", repr(got), "expected", repr(expected))
        failures.append(what)


def ended_on_its_own(utaba):
    """Counts it as a failure when Utaba ended before the test closed it."""
    if utaba.poll() is not None:
        failures.append("Utaba ended on its own (exit %s)" % utaba.returncode)


def verdict():
    """The test's exit status, after saying how many checks failed."""
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("every check passed")
    return 0


def keyboard_to_window(caption):
    """Gives the X input focus to the shown window titled `caption`, as a window manager would
    (Xvfb has none), and waits until the X server says that window has it: keys sent before
    then go where the focus was, and a window that the program activated a moment before (the
    main dialog after its file dialog closed) can still take the focus back."""
    pattern = "^" + re.escape(caption) + "$"

    def focus_is_there():
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                             capture_output=True, text=True).stdout.split()
        for window in ids:
            subprocess.call(["xdotool", "windowfocus", "--sync", window],
                            stderr=subprocess.DEVNULL)
        focus = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True,
                               text=True).stdout.strip()
        return focus in ids

    wait_for(focus_is_there, "the keyboard on the window " + caption)


def focus_and_type(node, key):
    Atspi.Component.grab_focus(node)
    wait_for(lambda: focused(node), "the focus")
    subprocess.check_call(["xdotool", "key", key])


def a_keyboard_change(combo, changes, before, after, what):
    """Down on the focused list: the new entry is heard, at once and as the change event
    says."""
    changes.sources.clear()
    focus_and_type(combo, "Down")
    # Orca rereads the name when the bridge reports it changed; libatspi then drops its cached
    # name, so the next read asks the program.
    reported = wait_for(lambda: changes.of(combo), what + ": a name change reported", 5) \
        if before != after else []
    check(what + ", heard after Down", heard(combo)[1], after)
    if reported:
        check(what + ", name read on the change event", reported[-1].get_name(), after)
    combo.clear_cache()
    check(what + ", heard after Down (fresh read)", heard(combo)[1], after)
    check(what + ", entries marked selected after Down", marked_entries(combo), [after])


def main():
    utaba_exe, make_demo = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="utaba-atspi-")
    session = None
    try:
        subprocess.check_call([make_demo, folder + "/demo"], stdout=subprocess.DEVNULL)
        demo = folder + "/demo"
        shutil.copy(utaba_exe, demo + "/Utaba")
        with open(demo + "/Ninshiki.csv", encoding="cp932") as words:
            rows = [line.rstrip("\r\n").split(",") for line in words][1:]
        word_of = {row[4]: row[1] for row in rows}
        word_list = [row[1] for row in rows]

        session = Session()
        changes = NameChanges()
        utaba = session.start([demo + "/Utaba"], demo)
        app = wait_for(application, "Utaba on the accessibility bus")

        # The main dialog's eye colour: at start-up the default entry 橙.
        colour = wait_for(lambda: combo_in(app), "the eye-colour list")
        check("eye colour at start-up, labelled by", labelled_by(colour), ["目の色"])
        check("eye colour at start-up, label and value", heard(colour), (["目の色"], "橙"))
        check("eye colour at start-up, entries marked selected", marked_entries(colour), ["橙"])
        a_keyboard_change(colour, changes, "橙", "赤", "eye colour")
        # Opened once and closed again, the list still follows the keyboard. (Escape only once
        # the list is open: on the dialog it would close it.)
        popup = colour.get_child_at_index(0)
        Atspi.Action.do_action(colour, 0)  # ShowMenu
        wait_for(lambda: showing(popup), "the opened eye-colour list")
        subprocess.check_call(["xdotool", "key", "Escape"])
        wait_for(lambda: not showing(popup), "the eye-colour list closed")
        a_keyboard_change(colour, changes, "赤", "緑", "eye colour after opening")

        # Write -> the card's STARTUP.BIN -> the picker.
        write = wait_for(lambda: control(app, Atspi.Role.PUSH_BUTTON, "書出し"), "書出し")
        focus_and_type(write, "space")
        wait_for(lambda: any(focused(n) and n.get_role() == Atspi.Role.TEXT
                             and n.get_name() not in MAIN_FIELDS for n in fresh_descendants(app)),
                 "the file dialog's name field")
        card = demo + "/DEMO-CARD-not-for-a-real-robot/STARTUP.BIN"
        subprocess.check_call(["xdotool", "type", "--delay", "20", card])
        subprocess.check_call(["xdotool", "key", "Return"])

        def picker_list():
            number = control(app, Atspi.Role.TEXT, "音声認識番号")
            words = combo_in(number.get_parent()) if number else None
            return (number, words) if words else None

        number, words = wait_for(picker_list, "the picker")
        pump(0.5)
        shown = Atspi.Text.get_text(number, 0, -1)
        first = word_of.get(shown)
        check("word list at start-up, labelled by", labelled_by(words), ["音声認識語"])
        check("word list at start-up, label and value", heard(words), (["音声認識語"], first))
        check("word list at start-up, entries marked selected", marked_entries(words), [first])
        following = word_list[word_list.index(first) + 1] if first in word_list else None
        a_keyboard_change(words, changes, first, following, "word list")
        check("number shown beside the word after Down",
              word_of.get(Atspi.Text.get_text(number, 0, -1)), following)
        ended_on_its_own(utaba)
    finally:
        if session:
            session.close()
        shutil.rmtree(folder, ignore_errors=True)
    return verdict()


def import_atspi():
    """Debian's AT-SPI bindings, imported once the session bus is there (the other AT-SPI
    tests use this script's helpers)."""
    global Atspi, GLib
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib


if __name__ == "__main__":
    in_session_bus()
    import_atspi()
    sys.exit(main())
