#!/usr/bin/env python3
"""Times the real program on the large project, in a private X server and with an empty home folder of its own.

Measures, from the process's own /proc entries and its store, in one run:
  first_sync   from the start of the program until the store holds every entry of the project, with the peak
               memory of the process until then and its memory once the window has been idle for a while;
  one_edit     from a keystroke in the window's source editor until the store holds the edited entry: the save
               and the sync of the store, beside which the compile starts 250 ms after the keystroke, the median
               of a few edits; first_edit the first of them after opening, later_edit the median of the others,
               with the most that the process's memory grew above what it held before an edit while it lasted.
With targets, also the time from the keystroke until every output of the edited locale is written again
(one_edit_to_outputs), the same from another program's edit of the file on disk (disk_edit_to_outputs), and until
the files of every locale are written again too (disk_edit_to_every_output), beside the time this script takes to write
those files again from memory and put them in place once the program has ended, the disk's own share of it
(every_locale_files_written_ms), the first and the later such edits of a locale that nothing touched before, once the
window is idle (other_locale_first_disk_edit, other_locale_later_disk_edit), one more of that locale after a quiet spell
(other_locale_after_quiet_disk_edit), the first edit of a third locale after another (third_locale_after_quiet_disk_edit),
and for the first sync the CPU time of the process, the sizes of the store and
of its write-ahead log once synced, the size of a bare trigram index of the same texts made in the same run, how long
another writer, taking the write lock every 200 ms beside the sync, waited for it at most and how often it failed, and
the longest the write lock was held with no gap in which another connection found it free.
With --launch, only the time from the start of the program until every output is written (launch), on one core:
the project's target against a tool that writes the same catalogues.
With --refused, only the time from the start of the program until it tells why it refuses a project beyond its limits,
with its peak memory until then.
With --busy N, N processes that only spin keep as many cores busy beside the program for the whole run; with --load N,
as many as keep the load on the cores this script may use at N. Each run gives the load it had on those cores.
Writes them as Google Benchmark's JSON, so that report.py reads them like the other programs' results; the runs are
added to those that FILE.json holds already.

Usage: program_bench.py --program PATH --project FOLDER --out FILE.json [--keys N --edited FILE --name PREFIX
                        --busy N --launch]
"""

import argparse
import json
import os
import pathlib
import re
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

IDLE_SECONDS = 10  # how long the window is left alone after the sync before its memory is read
# Well past the two seconds after which an idle window lets go of what it keeps for the next edit.
QUIET_SECONDS = 6
EDITS = 5
# A first sync of 100,000 keys in 20 locales on four cores at a load of 40, where its writer has a tenth of a core, may be
# slow, but not this slow.
TIMEOUT = 3600
# A little below this script's priority: the compile after an edit fills every core, and would otherwise keep the
# polling below from seeing the edit stored until it ends.
PROGRAM_NICE = 5
LOCALE = "de"  # the locale of the file that the window shows and the edits go to


def memory_kb(pid, field):
    """VmRSS or VmHWM (the peak of VmRSS) of the process, in KB."""
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    raise RuntimeError(f"no {field} for process {pid}")


def stored(database, query, args=()):
    """The first column of the query's first row, or None while the store is missing or busy."""
    if not database.exists():
        return None
    try:
        connection = sqlite3.connect(f"file:{database}?mode=ro", uri=True, timeout=5)
        try:
            row = connection.execute(query, args).fetchone()
        finally:
            connection.close()
    except sqlite3.Error:
        return None
    return row[0] if row else None


def wait_for(condition, what, process, interval=0.02):
    deadline = time.monotonic() + TIMEOUT
    while not condition():
        if process.poll() is not None:
            raise RuntimeError(f"the program ended with {process.returncode} while waiting for {what}")
        if time.monotonic() > deadline:
            raise RuntimeError(f"gave up waiting for {what}")
        time.sleep(interval)


class Display:
    """A private X server, as the end-to-end tests use."""

    def __init__(self):
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"],
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            text=True,
        )
        self.name = ":" + self.server.stdout.readline().strip()

    def xdotool(self, *arguments):
        return subprocess.run(
            ["xdotool", *arguments], env={**os.environ, "DISPLAY": self.name}, capture_output=True, text=True
        ).stdout

    def window(self, pid, process):
        found = []

        def shown():
            found[:] = self.xdotool("search", "--onlyvisible", "--pid", str(pid), "--class", "tarvelin").split()
            return any(self.xdotool("getwindowname", window).strip().endswith("— Tarvelin") for window in found)

        wait_for(shown, "the window", process)
        return next(w for w in found if self.xdotool("getwindowname", w).strip().endswith("— Tarvelin"))

    def close(self):
        self.server.terminate()
        self.server.wait()


def program_environment(home, display):
    environment = {
        name: value
        for name, value in os.environ.items()
        if not name.startswith(("XDG_", "DBUS_", "WAYLAND_", "QT_")) and name not in ("DISPLAY", "HOME")
    }
    environment.update(
        HOME=str(home),
        DISPLAY=display.name,
        QT_QPA_PLATFORM="xcb",
        TARVELIN_DATA_DIR=str(home / "data"),
        TARVELIN_LOCK_DIR=str(home / "locks"),
    )
    return environment


def write_session(home, project, edited):
    settings = {
        "layout": {"window_bounds": {"x": 0, "y": 0, "width": 1200, "height": 800}},
        "session": {
            "open_projects": [{"root_dir": str(project), "active_doc": {"kind": "source", "path": str(project / edited)}}],
            "active_project": str(project),
        },
    }
    folder = home / ".config/tarvelin"
    folder.mkdir(parents=True)
    (folder / "gui_settings.json").write_text(json.dumps(settings))


def run_entry(name, ms, **counters):
    return {"name": name, "run_type": "iteration", "iterations": 1, "real_time": ms, "cpu_time": ms,
            "time_unit": "ms", **counters}


def reset_peak(pid):
    """Starts the process's VmHWM again from its VmRSS now, which it returns: the peak of what follows, alone."""
    pathlib.Path(f"/proc/{pid}/clear_refs").write_text("5")
    return memory_kb(pid, "VmRSS") * 1024


def cpu_seconds(pid):
    """User and system time of the process and its finished threads."""
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class OtherWriter(threading.Thread):
    """Another program writing the store beside the first sync, as the assistant's tools or a second window do: it
    takes the write lock every 200 ms, waiting for it at most 5 s, and gives it back at once. It looks for the lock
    every millisecond, as the program's own connections do; with `sqlite_handler` it waits as SQLite's own busy
    handler does, as a program of another kind would."""

    def __init__(self, database, sqlite_handler=False):
        super().__init__(daemon=True)
        self.database = database
        self.sqlite_handler = sqlite_handler
        self.stop = threading.Event()
        self.longest_wait = 0.0
        self.failures = 0
        self.attempts = 0
        self.errors = []
        self.waits = []
        self.started = time.monotonic()
        # The program's own connection, open all along, which keeps the log from going with the last other one.
        self.holder = None

    def close(self):
        if self.holder:
            self.holder.close()
            self.holder = None

    def run(self):
        while not self.stop.wait(0.2):
            if not self.database.exists():
                continue
            if not self.holder:
                self.holder = sqlite3.connect(f"file:{self.database}?mode=ro", uri=True, check_same_thread=False)
                self.holder.execute("SELECT count(*) FROM sqlite_master").fetchone()
            asked = time.monotonic()
            try:
                connection = sqlite3.connect(self.database, timeout=5 if self.sqlite_handler else 0,
                                             isolation_level=None)
                try:
                    self.take_lock(connection, asked)
                    connection.execute("ROLLBACK")
                finally:
                    connection.close()
            except sqlite3.Error as error:
                self.failures += 1
                self.errors.append(f"{asked - self.started:.1f} s: {error}")
            self.attempts += 1
            self.longest_wait = max(self.longest_wait, time.monotonic() - asked)
            self.waits.append((round(asked - self.started, 1), round(time.monotonic() - asked, 2)))

    def take_lock(self, connection, asked):
        while True:
            try:
                connection.execute("BEGIN IMMEDIATE")
                return
            except sqlite3.OperationalError as error:
                if self.sqlite_handler or "locked" not in str(error) or time.monotonic() - asked >= 5:
                    raise
                time.sleep(0.001)


class LockWatch(threading.Thread):
    """How long the write lock is held with no gap: it asks for the lock every few milliseconds without waiting, and
    keeps the longest time between two that found it free. A program that waits as SQLite's own busy handler does
    looks again only every 100 ms, so a hold without a gap of that length is what it may wait for."""

    def __init__(self, database):
        super().__init__(daemon=True)
        self.database = database
        self.stop = threading.Event()
        self.longest_hold = 0.0

    def run(self):
        connection = None
        last_free = None
        while not self.stop.wait(0.002):
            if not self.database.exists():
                continue
            try:
                connection = connection or sqlite3.connect(self.database, timeout=0, isolation_level=None,
                                                           check_same_thread=False)
                connection.execute("BEGIN IMMEDIATE")
                connection.execute("ROLLBACK")
            except sqlite3.OperationalError:
                continue
            now = time.monotonic()
            if last_free is not None:
                self.longest_hold = max(self.longest_hold, now - last_free)
            last_free = now
        if connection:
            connection.close()


class CoreLoad(threading.Thread):
    """The load on the cores this script may run on, as the kernel counts it for the load average: the tasks that run
    or wait to, of every process, the program's among them, sampled every second. With a `target`, it holds the load
    there by starting or stopping processes that only spin, at the program's priority, as a build beside it would
    run: the program's own threads come and go through a sync, so a fixed number of them made a load that moved with
    the program's."""

    def __init__(self, target=0):
        super().__init__(daemon=True)
        self.cores = os.sched_getaffinity(0)
        self.target = target
        self.stop = threading.Event()
        self.samples = []
        self.spinning = []

    def runnable(self):
        count = 0
        for process in os.listdir("/proc"):
            if not process.isdigit():
                continue
            # A process or thread may end between the listing and the read.
            try:
                tasks = os.listdir(f"/proc/{process}/task")
            except OSError:
                continue
            for task in tasks:
                try:
                    fields = pathlib.Path(f"/proc/{process}/task/{task}/stat").read_text().rsplit(")", 1)[1].split()
                except (OSError, IndexError):
                    continue
                # The state, then the core it last ran on, the 39th field of the whole line.
                if fields[0] in ("R", "D") and int(fields[36]) in self.cores:
                    count += 1
        return count

    def spin(self, processes):
        for _ in range(processes):
            self.spinning.append(subprocess.Popen([sys.executable, "-c", "while True: pass"],
                                                  preexec_fn=lambda: os.nice(PROGRAM_NICE)))

    def run(self):
        self.spin(self.target)
        while not self.stop.wait(1):
            load = self.runnable()
            self.samples.append(load)
            if not self.target:
                continue
            if load < self.target:
                self.spin(self.target - load)
            for _ in range(min(load - self.target, len(self.spinning))):
                self.spinning.pop().kill()

    def close(self):
        self.stop.set()
        self.join()
        for process in self.spinning:
            process.kill()
            process.wait()

    def counters(self):
        if not self.samples:
            return {}
        return {"core_load_mean": statistics.mean(self.samples), "core_load_max": max(self.samples),
                "cores": len(self.cores)}


def trigram_floor(database, scratch):
    """The size of a bare trigram index of the store's message texts, the floor that a store's size is held to."""
    floor = scratch / "trigram.db"
    connection = sqlite3.connect(floor)
    try:
        connection.execute("CREATE VIRTUAL TABLE texts USING fts5(content, tokenize = 'trigram')")
        connection.execute("ATTACH DATABASE ? AS store", (f"file:{database}?mode=ro",))
        connection.execute("INSERT INTO texts (content) SELECT raw_body FROM store.entries")
        connection.commit()
        connection.execute("DETACH DATABASE store")
        connection.execute("VACUUM")
    finally:
        connection.close()
    return floor.stat().st_size


def output_times(project, stamp="st_mtime_ns"):
    """The modification time of each output, or another of its times, without the files that a write in progress has
    not renamed yet."""
    times = {}
    for path in (project / "out").rglob("*"):
        if path.name.startswith("."):
            continue
        try:
            if path.is_file():
                times[path] = getattr(path.stat(), stamp)
        except FileNotFoundError:
            pass
    return times


def android_qualifier(locale):
    """The locale as an Android resource folder names it: de, pt-rBR, b+zh+Hans."""
    parts = locale.split("-")
    if len(parts) == 1:
        return locale
    if len(parts) == 2 and (len(parts[1]) == 2 or parts[1].isdigit()):
        return f"{parts[0]}-r{parts[1]}"
    return "b+" + "+".join(parts)


def names_locale(relative, locale):
    """Whether an output's path below the outputs names the locale, and not only one that begins with it, as de-AT
    begins with de: as a folder or a file's name, or as Android's resource folder does."""
    tag = re.escape(locale)
    return bool(re.search(rf"/{tag}(?![-_A-Za-z0-9])", str(relative)) or f"{locale}." in relative.name or
                re.search(rf"_{tag}(?![-_A-Za-z0-9])", relative.name) or
                f"/values-{android_qualifier(locale)}/" in f"/{relative.parent}/")


def modified(path):
    """The modification time of a file, or 0 once it is gone."""
    try:
        return path.stat().st_mtime_ns
    except FileNotFoundError:
        return 0


def awaited_outputs(project, locale):
    """The outputs of the locale, each with its modification time now. Every output of the edited locale is written
    again; those of the others are left alone. Only those are looked at: walking every output, 4 ms of a core each 5 ms,
    loaded the machine beside the compile that it times."""
    return {path: written for path, written in output_times(project).items()
            if names_locale(path.relative_to(project / "out"), locale)}


def changed_since(project, since):
    """The outputs put in place since `since` (a time of the clock the file system stamps with), each with when: a
    rename sets the time of the change of the file it moves, which its writing set before."""
    return {path: placed for path, placed in output_times(project, "st_ctime_ns").items() if placed > since}


def last_output_placed(project, since, process):
    """How long after `since` the last output that an edit writes again was put in place, in milliseconds: once none
    has been for a second. Looked for every 50 ms, so as not to load the machine that the write runs on."""
    changed, quiet_since = {}, time.monotonic()
    while time.monotonic() - quiet_since < 1:
        if process.poll() is not None:
            raise RuntimeError(f"the program ended with {process.returncode} while writing the outputs of an edit")
        now = changed_since(project, since)
        if now != changed:
            changed, quiet_since = now, time.monotonic()
        time.sleep(0.05)
    return (max(changed.values()) - since) / 1e6, changed


def target_holds_one_file(project, output):
    """Whether the output is the only file of its target, whose folder is the first below the outputs: a file of every
    locale."""
    folder = project / "out" / output.relative_to(project / "out").parts[0]
    return sum(1 for path in folder.rglob("*") if path.is_file() and not path.name.startswith(".")) == 1


def edits_on_disk(source, outputs_of, process, every=False, count=EDITS):
    """Edits of the file by another program, as a formatter, a sync tool or a `git pull` makes them: one message's text
    changed and the file replaced by a rename, `count` times. Gives for each the time from the rename until every output
    of the file's locale is written again, the window's file watcher, its batch and the compile included; with `every`,
    also the time until the last output it writes again is in place, and which of those are files of every locale."""
    project = source.parents[2]
    locale = source.parent.name
    original = source.read_text()
    first_line, rest = original.split("\n", 1)
    delays, every_delays, shared = [], [], []
    for edit in range(count):
        awaited = outputs_of(project, locale)
        written = source.with_name(f".{source.name}.bench")
        written.write_text(f"{first_line} disk{edit}\n{rest}")
        changed = time.monotonic()
        changed_at = time.time_ns()
        os.replace(written, source)
        wait_for(lambda: all(modified(path) != before for path, before in awaited.items()), "the outputs of an edit "
                 "on disk", process, interval=0.005)
        delays.append((time.monotonic() - changed) * 1000)
        if every:
            last, placed = last_output_placed(project, changed_at, process)
            every_delays.append(last)
            shared = shared or [path for path in placed if target_holds_one_file(project, path)]
        else:
            time.sleep(1)
    return (delays, every_delays, shared) if every else delays


def disk_writes(paths):
    """The time it takes to write each file again from memory, a megabyte at a time, all of them side by side as the
    program writes them, and to put each in place of itself by a rename, as the program does: the disk's share of an
    edit that writes them, EDITS times a second apart as the edits were. Their texts stay as they were."""
    texts = {path: path.read_bytes() for path in paths}

    def write(path):
        beside = path.with_name(f".{path.name}.bench")
        with open(beside, "wb", buffering=0) as file:
            view = memoryview(texts[path])
            for at in range(0, len(view), 1 << 20):
                file.write(view[at:at + (1 << 20)])
        os.replace(beside, path)

    times = []
    for _ in range(EDITS):
        started = time.monotonic()
        writers = [threading.Thread(target=write, args=(path,)) for path in paths]
        for writer in writers:
            writer.start()
        for writer in writers:
            writer.join()
        times.append((time.monotonic() - started) * 1000)
        time.sleep(1)
    return times


def launch_time(program, source_project, scratch, edited):
    """Milliseconds from the start of the program, on one core, until each locale of the project has its output."""
    home = scratch / "home"
    project = home / "project"
    shutil.copytree(source_project, project)
    write_session(home, project, edited)
    locales = len(list((project / "locales").iterdir()))
    core = max(os.sched_getaffinity(0))
    display = Display()
    try:
        started = time.monotonic()
        process = subprocess.Popen([str(program)], cwd=home, env=program_environment(home, display),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   preexec_fn=lambda: os.sched_setaffinity(0, {core}))
        try:
            wait_for(lambda: len(output_times(project)) == locales, "the outputs", process, interval=0.002)
            return (time.monotonic() - started) * 1000
        finally:
            process.terminate()
            process.wait(timeout=60)
    finally:
        display.close()


def refusal(program, source_project, scratch, edited, screenshot):
    """A project beyond what the program serves: the milliseconds from the start of the program until it has told why
    it refused the project, with its peak memory until then and the entries it stored, which should be none."""
    home = scratch / "home"
    project = home / "project"
    shutil.copytree(source_project, project)
    write_session(home, project, edited)
    log = scratch / "program.log"
    display = Display()
    try:
        started = time.monotonic()
        # The sync's failure is a warning of its log, which goes to standard output.
        with log.open("w") as written:
            process = subprocess.Popen([str(program)], cwd=home,
                                       env={**program_environment(home, display), "SPDLOG_LEVEL": "warn"},
                                       stdout=written, stderr=subprocess.STDOUT, preexec_fn=lambda: os.nice(PROGRAM_NICE))
        try:
            # The sync's failure, which the window shows once its retry failed too.
            wait_for(lambda: log.read_text().count("background database sync failed") >= 2, "the refusal", process)
            told = (time.monotonic() - started) * 1000
            peak = memory_kb(process.pid, "VmHWM") * 1024
            if screenshot:
                time.sleep(2)
                subprocess.run(["import", "-display", display.name, "-window", "root", str(screenshot)], check=True)
            entries = stored(home / "data/tarvelin.db", "SELECT count(*) FROM entries") or 0
            reason = next(line for line in log.read_text().splitlines() if "background database sync failed" in line)
        finally:
            process.terminate()
            process.wait(timeout=60)
    finally:
        display.close()
    return [run_entry("refused", told, peak_memory_bytes=peak, stored_entries=entries, reason=reason)]


def measure(program, source_project, scratch, keys, edited, sqlite_handler=False):
    home = scratch / "home"
    project = home / "project"
    shutil.copytree(source_project, project)
    write_session(home, project, edited)
    database = home / "data/tarvelin.db"
    entries = len(list((project / "locales").iterdir())) * keys
    locale = pathlib.Path(edited).parts[1]
    key = (project / edited).read_text().split(" =", 1)[0]
    has_outputs = "[[targets]]" in (project / "tarvelin.toml").read_text()
    display = Display()
    writer = OtherWriter(database, sqlite_handler)
    watch = LockWatch(database)
    try:
        started = time.monotonic()
        process = subprocess.Popen([str(program)], cwd=home, env=program_environment(home, display),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=lambda: os.nice(PROGRAM_NICE))
        writer.start()
        watch.start()
        try:
            # Done once the search documents and memory pairs that follow a locale's rows are written too.
            wait_for(lambda: stored(database, "SELECT count(*) FROM entries") == entries and
                     stored(database, "SELECT count(*) FROM sync_follow_ups") in (0, None), "the first sync", process)
            first_sync = (time.monotonic() - started) * 1000
            sync_cpu = cpu_seconds(process.pid)
            writer.stop.set()
            writer.join()
            watch.stop.set()
            watch.join()
            # What the sync leaves of its log once it has ended, which may take a moment after its last rows, while
            # the other program still holds the store open: the last connection to close would remove the log.
            time.sleep(2)
            log = database.with_name(database.name + "-wal")
            log_bytes = log.stat().st_size if log.exists() else 0
            writer.close()
            peak = memory_kb(process.pid, "VmHWM") * 1024
            time.sleep(IDLE_SECONDS)
            idle = memory_kb(process.pid, "VmRSS") * 1024
            store_bytes = database.stat().st_size

            window = display.window(process.pid, process)
            # Through the entries' unique index: a scan of all 200,000 rows, beside the compile that follows the edit,
            # once added tens of milliseconds to what was measured.
            query = ("SELECT raw_body FROM entries WHERE project_id = (SELECT min(id) FROM projects) AND locale = ? "
                     "AND entry_kind = 'message' AND entry_key = ?")
            times, output_delays, edit_growths = [], [], []
            for edit in range(EDITS):
                before = stored(database, query, (locale, key))
                # The end of the file's first line, which ends the first message.
                display.xdotool("mousemove", "--window", window, "--sync", "700", "300", "click", "1")
                display.xdotool("windowfocus", "--sync", window, "sleep", "0.3", "key", "ctrl+Home", "End")
                time.sleep(0.5)
                awaited = awaited_outputs(project, locale) if has_outputs else {}
                before_edit = reset_peak(process.pid)
                typed = time.monotonic()
                display.xdotool("windowfocus", "--sync", window, "key", "x")
                wait_for(lambda: stored(database, query, (locale, key)) not in (None, before), "the edit", process,
                         interval=0.005)
                times.append((time.monotonic() - typed) * 1000)
                if awaited:
                    wait_for(lambda: all(modified(path) != written for path, written in awaited.items()),
                             "the outputs", process, interval=0.005)
                    output_delays.append((time.monotonic() - typed) * 1000)
                time.sleep(1)
                edit_growths.append(memory_kb(process.pid, "VmHWM") * 1024 - before_edit)
            disk_delays, every_delays, shared = (edits_on_disk(project / edited, awaited_outputs, process, every=True)
                                                 if has_outputs else ([], [], []))
            # Left alone as long as after the first sync, so that both read what an idle window keeps.
            time.sleep(IDLE_SECONDS)
            idle_after_edits = memory_kb(process.pid, "VmRSS") * 1024
            # Then another program edits a locale that neither the window nor the edits above touched, once the window
            # has let go of what it keeps when idle: its first edit against its later ones.
            other_delays, after_quiet, third_after_quiet = [], [], []
            if has_outputs:
                others = [folder for folder in sorted((project / "locales").iterdir(), reverse=True)
                          if folder.name != locale and (folder / pathlib.Path(edited).name).exists()]
                other = others[0]
                other_delays = edits_on_disk(other / pathlib.Path(edited).name, awaited_outputs, process)
                # Then once more after a quiet spell, in which the window lets go of what it keeps but of the shown
                # locale and the one edited last.
                time.sleep(QUIET_SECONDS)
                after_quiet = edits_on_disk(other / pathlib.Path(edited).name, awaited_outputs, process, count=1)
                # And after another, the first edit of a locale that nothing touched, which nothing kept readies.
                if len(others) > 1:
                    time.sleep(QUIET_SECONDS)
                    third_after_quiet = edits_on_disk(others[1] / pathlib.Path(edited).name, awaited_outputs,
                                                      process, count=1)
        finally:
            writer.stop.set()
            watch.stop.set()
            writer.close()
            process.terminate()
            process.wait(timeout=60)
        shared_writes = disk_writes(shared) if shared else []
        floor = trigram_floor(database, scratch)
    finally:
        display.close()
    label = f"keys:{keys}"
    runs = [
        run_entry(f"first_sync/{label}", first_sync, peak_memory_bytes=peak, idle_memory_bytes=idle,
                  peak_memory_per_entry_bytes=peak / entries,
                  cpu_seconds=sync_cpu, store_bytes=store_bytes, log_bytes=log_bytes, trigram_bytes=floor,
                  other_writer_wait_ms=writer.longest_wait * 1000, other_writer_failures=writer.failures,
                  other_writer_attempts=writer.attempts, other_writer_errors=writer.errors,
                  lock_held_ms=watch.longest_hold * 1000,
                  other_writer_waits=[wait for wait in writer.waits if wait[1] > 0.5]),
        run_entry(f"one_edit/{label}", statistics.median(times), idle_memory_bytes=idle_after_edits,
                  edit_growth_bytes=max(edit_growths), edit_growths_bytes=edit_growths,
                  edited_file_bytes=(project / edited).stat().st_size),
        # The first edit after opening, against the median of the later ones, which find what it left.
        run_entry(f"first_edit/{label}", times[0]),
        run_entry(f"later_edit/{label}", statistics.median(times[1:])),
    ]
    if disk_delays:
        # The first of them comes after the window's edits, so all are later edits.
        runs.append(run_entry(f"disk_edit_to_outputs/{label}", statistics.median(disk_delays),
                              longest_ms=max(disk_delays)))
    if shared_writes:
        runs.append(run_entry(f"disk_edit_to_every_output/{label}", statistics.median(every_delays),
                              longest_ms=max(every_delays),
                              every_locale_files_written_ms=statistics.median(shared_writes),
                              every_locale_files_bytes=sum(path.stat().st_size for path in shared)))
    if other_delays:
        runs.append(run_entry(f"other_locale_first_disk_edit/{label}", other_delays[0]))
        runs.append(run_entry(f"other_locale_later_disk_edit/{label}", statistics.median(other_delays[1:])))
    if after_quiet:
        runs.append(run_entry(f"other_locale_after_quiet_disk_edit/{label}", after_quiet[0]))
    if third_after_quiet:
        runs.append(run_entry(f"third_locale_after_quiet_disk_edit/{label}", third_after_quiet[0]))
    if output_delays:
        runs.append(run_entry(f"one_edit_to_outputs/{label}", statistics.median(output_delays)))
        runs.append(run_entry(f"first_edit_to_outputs/{label}", output_delays[0]))
        runs.append(run_entry(f"later_edit_to_outputs/{label}", statistics.median(output_delays[1:])))
    return runs


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", type=pathlib.Path, required=True)
    parser.add_argument("--project", type=pathlib.Path, required=True)
    parser.add_argument("--out", type=pathlib.Path, required=True)
    parser.add_argument("--keys", type=int, default=10_000, help="the messages of each locale")
    parser.add_argument("--edited", default=f"locales/{LOCALE}/ui.mf2",
                        help="the file that the window shows and the edits go to, below the project")
    parser.add_argument("--name", default="", help="put before each run's name, such as targets/")
    parser.add_argument("--sqlite-handler", action="store_true",
                        help="the other writer waits for the lock as SQLite's own busy handler does")
    parser.add_argument("--busy", type=int, default=0, help="processes that spin beside the program: a loaded machine")
    parser.add_argument("--load", type=int, default=0,
                        help="processes that spin beside the program, as many as hold the load on this script's cores "
                             "at N")
    parser.add_argument("--launch", action="store_true",
                        help="time only the start of the program until every output is written, on one core")
    parser.add_argument("--refused", action="store_true",
                        help="time only how soon the program tells why it refuses a project beyond its limits")
    parser.add_argument("--screenshot", type=pathlib.Path, help="with --refused, the window once it has told")
    parser.add_argument("--keep-store", type=pathlib.Path,
                        help="copy the store that the run leaves here, to look into its tables afterwards")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"program_bench: {tool} is not installed", file=sys.stderr)
            return 1
    # At the program's own priority, as a build beside it would run: spinning at a higher one, they left the program a
    # third of the share that the same load gives it on a user's machine.
    spinning = [subprocess.Popen([sys.executable, "-c", "while True: pass"], preexec_fn=lambda: os.nice(PROGRAM_NICE))
                for _ in range(args.busy)]
    load = CoreLoad(args.load)
    load.start()
    try:
        with tempfile.TemporaryDirectory(prefix="program_bench") as scratch:
            if args.launch:
                ms = launch_time(args.program.resolve(), args.project.resolve(), pathlib.Path(scratch), args.edited)
                benchmarks = [run_entry(f"launch/keys:{args.keys}", ms)]
            elif args.refused:
                benchmarks = refusal(args.program.resolve(), args.project.resolve(), pathlib.Path(scratch),
                                     args.edited, args.screenshot)
            else:
                benchmarks = measure(args.program.resolve(), args.project.resolve(), pathlib.Path(scratch),
                                     args.keys, args.edited, args.sqlite_handler)
            if args.keep_store:
                shutil.copyfile(pathlib.Path(scratch) / "home/data/tarvelin.db", args.keep_store)
    finally:
        load.close()
        for process in spinning:
            process.kill()
            process.wait()
    for run in benchmarks:
        run["name"] = args.name + run["name"]
        run.update(load.counters())
    # The runs of several projects go into one file, each with the load average at its end.
    for run in benchmarks:
        run["load_avg"] = list(os.getloadavg())
    written = json.loads(args.out.read_text()) if args.out.exists() else {"context": {}, "benchmarks": []}
    written["context"]["load_avg"] = list(os.getloadavg())
    written["benchmarks"] += benchmarks
    args.out.write_text(json.dumps(written, indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
