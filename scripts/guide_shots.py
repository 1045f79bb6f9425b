#!/usr/bin/python3
"""Takes every picture of the user guide (docs/guide/pictures) from the running program.

Started by scripts/guide-shots with the program's folder (program, Data/ZEL, Data/ZEL.db of a
fresh demo university), the demo password and the folder of the pictures. It starts a virtual
screen of 1366x768 with a window manager, the session bus and the accessibility bus, starts the
program on them and walks its windows as a user does: it finds widgets by role and caption,
clicks, types and picks list entries, and saves the screen (or the window in front) after
each step the guide shows.

    guide_shots.py PROGRAM_DIR PASSWORD_FILE PICTURES_DIR [--only NAME...]
"""
import argparse
import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import warnings

warnings.filterwarnings("ignore", category=DeprecationWarning)
import gi  # noqa: E402

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

SCREEN = "1366x768x24"


class ShotError(Exception):
    pass


def norm(text):
    return " ".join((text or "").split())


def matches(want, value):
    if want is None:
        return True
    if isinstance(want, re.Pattern):
        return want.search(norm(value)) is not None
    return norm(want) == norm(value)


def wait(check, what, timeout=15.0):
    """Polls check() until it gives a true value, which is returned."""
    end = time.monotonic() + timeout
    last = None
    while True:
        try:
            value = check()
            if value:
                return value
        except ShotError:
            raise
        except Exception as error:  # a widget went away under us: look again
            last = error
        if time.monotonic() > end:
            raise ShotError(f"waited {timeout:g} s for {what}" + (f" ({last})" if last else ""))
        time.sleep(0.1)


# --- The virtual desktop ----------------------------------------------------------------------


class Desktop:
    """Xvfb, a session bus, the accessibility bus and openbox; everything ends with close()."""

    def __init__(self):
        self.processes = []
        self.folder = tempfile.mkdtemp(prefix="guide-shots-")
        os.chmod(self.folder, 0o700)
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def spawn(self, name, argv, env=None, cwd=None, stdout=None, pass_fds=()):
        log = open(os.path.join(self.folder, name + ".log"), "ab")
        process = subprocess.Popen(argv, env=env or os.environ.copy(), cwd=cwd, stdin=subprocess.DEVNULL,
                                   stdout=stdout or log, stderr=log, start_new_session=True, pass_fds=pass_fds)
        log.close()
        self.processes.append(process)
        return process

    def log(self, name):
        try:
            with open(os.path.join(self.folder, name + ".log"), "rb") as f:
                return f.read()[-600:].decode("utf-8", "replace")
        except OSError:
            return ""

    def _start(self):
        read_end, write_end = os.pipe()
        self.spawn("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp",
                            "-noreset"], pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        end = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < end:
            if select.select([read_end], [], [], 0.2)[0]:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            raise ShotError("Xvfb did not start: " + self.log("xvfb"))
        os.environ["DISPLAY"] = ":" + number.decode().strip()
        os.environ["XDG_RUNTIME_DIR"] = self.folder
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        address_file = os.path.join(self.folder, "bus")
        with open(address_file, "wb") as f:
            self.spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=f)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = wait(lambda: open(address_file).readline().strip(),
                                                      "the session bus")
        self.spawn("atspi", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"])
        wait(self._accessibility_bus, "the accessibility bus")
        self.spawn("openbox", ["openbox", "--sm-disable"])
        wait(lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                   capture_output=True, text=True).stdout, "openbox")
        Atspi.init()
        Atspi.set_timeout(8000, 20000)

    @staticmethod
    def _accessibility_bus():
        reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                "string:org.a11y.Bus"], capture_output=True, text=True)
        return reply.returncode == 0 and "true" in reply.stdout

    def close(self):
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except OSError:
                pass
            try:
                process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except OSError:
                    pass
                process.wait(timeout=3)
        self.processes = []
        shutil.rmtree(self.folder, ignore_errors=True)


def xdotool(*args):
    result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=20)
    if result.returncode != 0:
        raise ShotError(f"xdotool {' '.join(map(str, args))}: {result.stderr.strip()}")
    time.sleep(0.15)
    return result.stdout


# --- Widgets on the accessibility bus ---------------------------------------------------------


class Widget:
    def __init__(self, accessible):
        self.acc = accessible

    def __repr__(self):
        try:
            return f"<{self.role} {self.name!r}>"
        except Exception:  # gone from the bus
            return "<closed widget>"

    def __eq__(self, other):
        try:
            return isinstance(other, Widget) and self.acc.path == other.acc.path
        except Exception:
            return False

    @property
    def role(self):
        return self.acc.get_role_name()

    @property
    def name(self):
        return self.acc.get_name() or ""

    @property
    def states(self):
        return {s.value_nick for s in self.acc.get_state_set().get_states()}

    @property
    def showing(self):
        return "showing" in self.states

    @property
    def rect(self):
        r = Atspi.Component.get_extents(self.acc, Atspi.CoordType.SCREEN)
        return r.x, r.y, r.width, r.height

    @property
    def text(self):
        if "Text" in self.acc.get_interfaces():
            return Atspi.Text.get_text(self.acc, 0, -1) or ""
        return self.name

    def children(self):
        return [Widget(c) for c in (self.acc.get_child_at_index(i) for i in range(self.acc.get_child_count()))
                if c is not None]

    def all(self, role=None, name=None, deep=False):
        """The showing descendants of that role and name, in tree order. Cells of tables and
        entries of lists only when deep: a grid may hold many."""
        found = []
        stack = [self.acc]
        while stack:
            a = stack.pop()
            try:
                if a is not self.acc:
                    if (role is None or a.get_role_name() == role) and matches(name, a.get_name()) and \
                            a.get_state_set().contains(Atspi.StateType.SHOWING):
                        found.append(Widget(a))
                    if not deep and a.get_role_name() in ("table", "list", "tree", "tree table"):
                        continue
                kids = [a.get_child_at_index(i) for i in range(a.get_child_count())]
            except Exception:
                continue
            stack.extend(k for k in reversed(kids) if k is not None)
        return found

    def find(self, role=None, name=None, index=0, timeout=15, deep=False):
        what = f"{role or 'widget'} {name!r} #{index} in {self!r}"
        return wait(lambda: (lambda f: f[index] if len(f) > index else None)(self.all(role, name, deep)), what,
                    timeout)

    def right_of(self, caption, role="combo box"):
        """The widget of that role on the row of the label `caption`, nearest to its right."""
        label = self.find("label", caption)
        lx, ly, lw, lh = label.rect
        middle = ly + lh / 2

        def nearest():
            best = None
            for w in self.all(role):
                x, y, width, height = w.rect
                if y <= middle <= y + height and x >= lx + lw - 2 and (best is None or x < best[0]):
                    best = (x, w)
            return best and best[1]
        return wait(nearest, f"{role} right of {caption!r}")

    def actions(self):
        if "Action" not in self.acc.get_interfaces():
            return []
        return [Atspi.Action.get_action_name(self.acc, i) for i in range(Atspi.Action.get_n_actions(self.acc))]

    def press(self):
        """A button's Press action (Qt clicks it a moment later); the mouse when it has none."""
        names = self.actions()
        if "Press" in names:
            try:
                Atspi.Action.do_action(self.acc, names.index("Press"))
            except Exception as error:  # a modal dialog opened inside the call: the reply is late
                if not re.search("NoReply|Timeout|timed out", str(error)):
                    raise
            time.sleep(0.3)
        else:
            self.click()

    def click(self, button=1, x_offset=None):
        x, y, w, h = self.rect
        if w <= 0 or h <= 0:
            raise ShotError(f"{self!r} is not on the screen")
        xdotool("mousemove", x + (w // 2 if x_offset is None else x_offset), y + h // 2, "click", button)

    def type(self, text):
        self.click()
        xdotool("key", "--clearmodifiers", "ctrl+a", "BackSpace")
        xdotool("type", "--delay", "20", "--", text)

    def choose(self, entry):
        """Drops the combo down and clicks the entry (keys when it is out of sight)."""
        items = [c for c in self.children() if c.role in ("list", "menu", "tree", "table")][0].children()
        names = [norm(i.name) for i in items]
        if isinstance(entry, re.Pattern):
            index = next(i for i, n in enumerate(names) if entry.search(n))
        else:
            index = names.index(norm(entry))
        wanted = names[index]
        if norm(self.name) == wanted:
            return
        if "expanded" not in self.states:  # the window may have dropped it down itself
            self.click()
            wait(lambda: "expanded" in self.states, f"{self!r} to drop down")
        item = items[index]
        x, y, w, h = item.rect
        lx, ly, lw, lh = [c for c in self.children() if c.role in ("list", "menu", "tree", "table")][0].rect
        if h > 0 and ly <= y and y + h <= ly + lh:
            xdotool("mousemove", x + min(w // 2, 40), y + h // 2, "click", 1)
        else:
            xdotool("key", "Home", *(["Down"] * index), "Return")
        wait(lambda: norm(self.name) == wanted and "expanded" not in self.states, f"{self!r} to show {wanted!r}")
        time.sleep(0.3)

    def cell(self, row, column):
        return Widget(Atspi.Table.get_accessible_at(self.acc, row, column))

    def rows(self):
        return Atspi.Table.get_n_rows(self.acc)

    def headers(self):
        out = []
        for c in range(Atspi.Table.get_n_columns(self.acc)):
            h = Atspi.Table.get_column_header(self.acc, c)
            out.append(norm(h.get_name()) if h is not None else "")
        return out

    def column(self, header):
        return self.headers().index(norm(header))


class Program:
    """The program started on the desktop, reached through the accessibility bus."""

    def __init__(self, desktop, folder):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", QT_QPA_PLATFORM="xcb",
                   LANG="ru_RU.UTF-8")
        self.desktop = desktop
        self.process = desktop.spawn("plam", [os.path.join(folder, "plam")], env=env, cwd=folder)
        self.root = wait(self._root, "the program on the accessibility bus", 40)

    def _root(self):
        if self.process.poll() is not None:
            raise ShotError("the program ended: " + self.desktop.log("plam"))
        desk = Atspi.get_desktop(0)
        for i in range(desk.get_child_count()):
            a = desk.get_child_at_index(i)
            if a is not None and a.get_process_id() == self.process.pid:
                a.set_cache_mask(Atspi.Cache.NONE)  # Qt renames widgets without telling
                return Widget(a)
        return None

    def windows(self):
        if self.process.poll() is not None:
            raise ShotError("the program ended: " + self.desktop.log("plam"))
        return [w for w in self.root.children() if w.showing]

    def window(self, title, timeout=20):
        return wait(lambda: next((w for w in self.windows() if matches(title, w.name)), None),
                    f"window {title!r}", timeout)

    def message_box(self, timeout=10):
        return wait(lambda: next((w for w in self.windows() if w.role == "alert"), None), "a message box", timeout)

    def message_text(self, box):
        return "\n".join(norm(w.text) for w in box.all("label") if norm(w.text))

    def gone(self, window, timeout=15):
        wait(lambda: not any(w == window for w in self.windows()), f"{window!r} to close", timeout)


# --- Pictures ---------------------------------------------------------------------------------


class Camera:
    def __init__(self, folder, only):
        self.folder, self.only, self.taken = folder, set(only or ()), []

    def shoot(self, name, window=None, rect=None, margin=0):
        """The whole screen, the window with its title bar, or a part of the screen; 8-bit palette
        when pngquant is there."""
        if self.only and name not in self.only:
            return
        time.sleep(0.6)  # let the last repaint land
        path = os.path.join(self.folder, name + ".png")
        command = ["import", "-window", "root"]
        if window is not None:
            x, y, w, h = window.rect
            x, y = max(0, x - margin), max(0, y - margin - 21)  # the title bar the window manager draws
            command += ["-crop", f"{w + 2 * margin}x{h + 2 * margin + 21}+{x}+{y}", "+repage"]
        elif rect is not None:
            x, y, w, h = rect
            command += ["-crop", f"{w}x{h}+{max(0, x)}+{max(0, y)}", "+repage"]
        subprocess.run(command + [path], check=True, timeout=30)
        if shutil.which("pngquant"):
            subprocess.run(["pngquant", "--force", "--skip-if-larger", "--strip", "--quality", "70-95",
                            "--output", path, path], timeout=60)
        self.taken.append(name)
        print("picture", name, flush=True)

    def shoot_failure(self):
        """The screen when a step failed, beside the pictures' folder, to see what was there."""
        path = os.path.join(tempfile.gettempdir(), "guide-shots-failure.png")
        if subprocess.run(["import", "-window", "root", path], timeout=30).returncode == 0:
            print("guide-shots: the screen at the failure is", path, file=sys.stderr)


# --- The walk through the windows -------------------------------------------------------------


class Walk:
    def __init__(self, desktop, folder, password, camera):
        self.desktop, self.folder, self.password, self.camera = desktop, folder, password, camera
        self.program = None

    # Program runs: one per sign-in user.
    def start(self):
        self.program = Program(self.desktop, self.folder)
        return self.program.window("Расчет распределение часов")

    def stop(self):
        if self.program and self.program.process.poll() is None:
            self.program.process.terminate()
            try:
                self.program.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.program.process.kill()
                self.program.process.wait(timeout=10)
        self.program = None

    def fill_sign_in(self, window, login):
        window.find("text").type(login)
        window.find("password text").type(self.password)

    def sign_in(self, login):
        window = self.start()
        self.fill_sign_in(window, login)
        window.find("push button", "Вход").press()
        return self.program.window("Расчёт распределение нагрузки кафедры", 40)

    # Helpers for the windows.
    def close_dialog(self, window):
        """Escape closes a dialog as its close box does."""
        window.find("push button", None)  # the dialog is on the screen
        focus_window(window)
        xdotool("key", "Escape")
        self.program.gone(window)

    def answer(self, button, picture=None):
        box = self.program.message_box()
        if picture:
            self.camera.shoot(picture, box)
        box.find("push button", button).press()
        self.program.gone(box)

    def chain(self, window, captions, prefer=None):
        """Picks an entry in each combo right of these captions, in order: the preferred one when
        it is offered, else the first. A combo that chose itself (one entry) is left alone."""
        prefer = prefer or {}
        for caption in captions:
            combo = window.right_of(caption)
            wait(lambda: entries(combo), f"entries of {caption!r}")
            names = entries(combo)
            want = prefer.get(caption)
            if norm(combo.name) in names and (want is None or norm(combo.name) == want):
                close_list(combo)
                continue
            combo.choose(want if want in names else names[0])

    def grid(self, window, index=0):
        return window.find("table", None, index)


def entries(combo):
    lists = [c for c in combo.children() if c.role in ("list", "menu", "tree", "table")]
    return [norm(i.name) for i in lists[0].children()] if lists else []


def close_list(combo):
    if "expanded" in combo.states:
        xdotool("key", "Escape")
        wait(lambda: "expanded" not in combo.states, f"{combo!r} to close its list")


def focus_window(window):
    x, y, w, h = window.rect
    xdotool("mousemove", x + w // 2, y + 5)


# The lectures column as the demo university's column settings title it.
LECTURES = "Лекции"
FIXED_CHAIN = ["Семестр:", "Структурное подразделение:", "Дисциплина:", "Форма контроля:", "Список групп:"]
ELECTIVE_CHAIN = ["Полугодие:", "Преподаватель:", "Форма обучения:", "Дисциплина:", "Форма контроля:", "Поток"]
FIXED_BUTTON = re.compile("^Нагрузка на дисциплины.*фиксированные")
ELECTIVE_BUTTON = re.compile("^Нагрузка на дисциплины по выбору")


def open_fixed_load(walk, main, department=None, picture_chain=None):
    """Opens the fixed-discipline load window and chooses down to a group with load rows."""
    program = walk.program
    main.find("push button", FIXED_BUTTON).press()
    window = main.find("frame", re.compile("фиксированные предметы"))
    if department:
        walk.chain(window, ["Кафедра:", "Полугодие:"], {"Кафедра:": department})
    walk.chain(window, FIXED_CHAIN[:2])
    discipline = window.right_of("Дисциплина:")
    wait(lambda: entries(discipline), "the disciplines")
    if picture_chain:
        if "expanded" not in discipline.states:
            discipline.click()
            wait(lambda: "expanded" in discipline.states, "the discipline list to drop down")
        walk.camera.shoot(picture_chain)
    walk.chain(window, FIXED_CHAIN[2:4])
    grid = walk.grid(window)
    groups = window.right_of("Список групп:")
    for group in wait(lambda: entries(groups), "the groups")[:6]:
        groups.choose(group)
        try:
            wait(lambda: grid.rows() >= 2, "load rows", 5)
            break
        except ShotError:
            continue
    return window, grid


def cell_of(grid, row, header):
    return grid.cell(row, grid.column(header))


def fixed_load(walk, main):
    program, camera = walk.program, walk.camera
    window, grid = open_fixed_load(walk, main, picture_chain="fixed-chain")
    cell_of(grid, 0, "Лабораторные").click()
    camera.shoot("fixed-window")

    camera.shoot("period-status-open", rect=(0, 768 - 28, 520, 28))

    # A new row, then its delete button: a blank row goes without a question.
    rows = grid.rows()
    window.find("push button", "Добавить").press()
    wait(lambda: grid.rows() == rows + 1, "the new row")
    camera.shoot("fixed-row-added")
    blank = next(r for r in range(grid.rows()) if not norm(cell_of(grid, r, "ФИО").name))
    cell_of(grid, blank, "Удалить запись").click()
    wait(lambda: grid.rows() == rows, "the blank row to go")

    # The question before deleting a row (the last: the first has grades), answered with Cancel.
    cell_of(grid, grid.rows() - 1, "Удалить запись").click()
    walk.answer("Отмена", "fixed-delete")

    cell_of(grid, 0, "Лабораторные").click()
    cell_of(grid, 1, "Лабораторные").click()  # a teacher with groups left to copy the row to
    window.find("push button", "Добавить группу").press()
    dialog = program.window("Добавить группу")
    camera.shoot("fixed-add-group", dialog)
    walk.close_dialog(dialog)

    # Qt's pop-up menus do not show on the bus: their entries are taken with the keys.
    cell_of(grid, 0, LECTURES).click(button=3)
    camera.shoot("fixed-stream-menu")
    xdotool("key", "Down", "Return")
    dialog = program.window("Добавить группы")
    camera.shoot("fixed-add-groups", dialog)
    walk.close_dialog(dialog)

    cell_of(grid, 0, LECTURES).click(button=3)
    time.sleep(0.5)
    xdotool("key", "Down", "Down", "Return")
    dialog = program.window("Изменить лекционные часы")
    camera.shoot("fixed-lecture-hours", dialog)
    walk.close_dialog(dialog)

    # The grid's own menu and its find dialog.
    cell_of(grid, 0, "ФИО").click(button=3)
    camera.shoot("grid-export")
    xdotool("key", "Escape")
    cell_of(grid, 0, "ФИО").click()
    xdotool("key", "ctrl+f")
    find = program.window("Поиск")
    find.find("text").type(norm(cell_of(grid, 1, "ФИО").name).split(" ")[0])
    find.find("push button", "Найти далее").press()
    camera.shoot("grid-find", find)
    walk.close_dialog(find)
    return window


def elective_load(walk, main):
    program, camera = walk.program, walk.camera
    main.find("push button", ELECTIVE_BUTTON).press()
    window = main.find("frame", re.compile("^Нагрузка на дисциплины по выбору"))
    walk.chain(window, ELECTIVE_CHAIN[:1])
    teachers = window.right_of("Преподаватель:")
    stream = window.right_of("Поток")
    # The first teacher who has a stream of an elective.
    for teacher in wait(lambda: entries(teachers), "the teachers"):
        teachers.choose(teacher)
        walk.chain(window, ELECTIVE_CHAIN[2:5])
        try:
            wait(lambda: entries(stream), "streams", 4)
        except ShotError:
            continue
        walk.chain(window, ELECTIVE_CHAIN[5:])
        break
    grid = walk.grid(window)
    wait(lambda: grid.rows() >= 1, "the stream's load row")
    camera.shoot("elective-window")
    x, y, w, h = window.find("label", re.compile("График заполнения")).rect
    camera.shoot("period-dates", rect=(x - 8, y - 10, 350, h + 20))

    window.find("push button", "Потоки").press()
    streams = program.window("Поток")
    camera.shoot("stream-window", streams)
    streams.find("push button", "Новый поток").press()
    dialog = program.window("Добавить поток")
    camera.shoot("stream-add", dialog)
    walk.close_dialog(dialog)
    streams.find("push button", "Изменить поток").press()
    dialog = program.window("Редактировать поток")
    camera.shoot("stream-edit", dialog)
    walk.close_dialog(dialog)
    walk.close_dialog(streams)
    return window


def modal_from_main(walk, main, button):
    main.find("push button", button).press()
    return walk.program.window(button)


def staff_and_additional_load(walk, main):
    program, camera = walk.program, walk.camera
    window = modal_from_main(walk, main, "Должности ППС")
    walk.chain(window, ["Кафедра:"])
    wait(lambda: walk.grid(window).rows() >= 1, "the staff rows")
    camera.shoot("staff", window)
    walk.close_dialog(window)

    window = modal_from_main(walk, main, re.compile("^Дополнительная"))
    walk.chain(window, ["Полугодие:", "Структурное подразделение:", "Кафедра:"])
    wait(lambda: walk.grid(window).rows() >= 1, "the additional load rows")
    camera.shoot("additional-load", window)
    walk.close_dialog(window)


def reports(walk, main):
    program, camera = walk.program, walk.camera
    window = modal_from_main(walk, main, "Отчет индивидуальный план преподавателя")
    walk.chain(window, ["Кафедра:"])
    wait(lambda: walk.grid(window).rows() >= 1, "the teachers")
    walk.grid(window).cell(1, 0).click()
    camera.shoot("teacher-plan", window)
    walk.close_dialog(window)

    window = modal_from_main(walk, main, re.compile("^Отчеты +кафедры$"))
    walk.chain(window, ["Кафедра:"])
    camera.shoot("department-reports", window)
    window.find("push button", re.compile("^Отчет фактической")).press()
    report = wait(lambda: next((w for w in program.windows() if w.all("push button", "Сохранить в Excel…")), None),
                  "the report window", 30)
    camera.shoot("report-window")
    report.find("push button", "Закрыть").press()
    program.gone(report)
    walk.close_dialog(window)


def sign_in_pictures(walk):
    # The sign-in as it opens, with the fields filled in.
    window = walk.start()
    walk.fill_sign_in(window, "zaved")
    walk.camera.shoot("sign-in", window)
    walk.stop()

    # A first sign-in with the issued password: the program demands a new one.
    window = walk.start()
    walk.fill_sign_in(window, "novichok")
    window.find("push button", "Вход").press()
    wait(lambda: window.all("label", re.compile("Вы должны поменять пароль")), "the demand to change the password")
    walk.camera.shoot("sign-in-must-change", window)
    walk.stop()


def zaved_pictures(walk):
    main = walk.sign_in("zaved")
    walk.camera.shoot("main-window")
    fixed = fixed_load(walk, main)
    elective_load(walk, main)
    staff_and_additional_load(walk, main)
    reports(walk, main)
    walk.stop()
    return fixed


def closed_period_pictures(walk):
    # The history department's filling period has ended: a plan row refuses the group dialog.
    main = walk.sign_in("metodist")
    window, grid = open_fixed_load(walk, main, department="Кафедра истории и философии")
    plan = next(r for r in range(grid.rows()) if norm(cell_of(grid, r, "План / факт").name).lower().startswith("план"))
    cell_of(grid, plan, "Лабораторные").click()
    window.find("push button", "Добавить группу").press()
    walk.answer("OK", "period-refused")
    walk.camera.shoot("period-status-closed", rect=(0, 768 - 28, 520, 28))
    walk.stop()


def schedule_pictures(walk):
    main = walk.sign_in("admin")
    window = modal_from_main(walk, main, re.compile("^График распределения"))
    walk.chain(window, ["Полугодие:"])
    wait(lambda: walk.grid(window).rows() >= 1, "the departments' periods")
    walk.camera.shoot("schedule", window)
    walk.close_dialog(window)
    walk.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program_dir")
    parser.add_argument("password_file")
    parser.add_argument("pictures_dir")
    parser.add_argument("--only", nargs="*", help="take only these pictures (names without .png)")
    args = parser.parse_args()
    with open(args.password_file) as f:
        password = f.read().strip()
    os.makedirs(args.pictures_dir, exist_ok=True)
    camera = Camera(args.pictures_dir, args.only)
    # Ended from outside: the desktop and the program still end with it.
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, lambda received, _frame: sys.exit(128 + received))
    desktop = Desktop()
    walk = Walk(desktop, os.path.abspath(args.program_dir), password, camera)
    try:
        for part in (sign_in_pictures, zaved_pictures, closed_period_pictures, schedule_pictures):
            part(walk)
    except ShotError as error:
        camera.shoot_failure()
        print("guide-shots:", error, file=sys.stderr)
        return 1
    finally:
        walk.stop()
        desktop.close()
    print(f"guide-shots: {len(camera.taken)} pictures in {args.pictures_dir}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
