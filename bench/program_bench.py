#!/usr/bin/env python3
"""Times the real program on the large project, in a private X server and with an empty home folder of its own.

Measures, from the process's own /proc entries and its store, in one run:
  first_sync   from the start of the program until the store holds every entry of the project, with the peak
               memory of the process until then and its memory once the window has been idle for a while;
  one_edit     from a keystroke in the window's source editor until the store holds the edited entry: the save
               and the sync of the store, beside which the compile starts 250 ms after the keystroke, the median
               of a few edits.
Writes them as Google Benchmark's JSON, so that report.py reads them like the other programs' results.

Usage: program_bench.py --program PATH --project FOLDER --out FILE.json
"""

import argparse
import json
import os
import pathlib
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

IDLE_SECONDS = 10  # how long the window is left alone after the sync before its memory is read
EDITS = 5
TIMEOUT = 600  # a first sync on a busy machine may be slow, but not this slow
LOCALE = "de"  # the locale of the file that the window shows and the edits go to
KEY = "account-item-0"  # the first message of that file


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


def write_session(home, project):
    settings = {
        "layout": {"window_bounds": {"x": 0, "y": 0, "width": 1200, "height": 800}},
        "session": {
            "open_projects": [
                {"root_dir": str(project), "active_doc": {"kind": "source", "path": str(project / f"locales/{LOCALE}/ui.mf2")}}
            ],
            "active_project": str(project),
        },
    }
    folder = home / ".config/tarvelin"
    folder.mkdir(parents=True)
    (folder / "gui_settings.json").write_text(json.dumps(settings))


def run_entry(name, ms, **counters):
    return {"name": name, "run_type": "iteration", "iterations": 1, "real_time": ms, "cpu_time": ms,
            "time_unit": "ms", **counters}


def measure(program, source_project, scratch):
    home = scratch / "home"
    project = home / "project"
    shutil.copytree(source_project, project)
    write_session(home, project)
    database = home / "data/tarvelin.db"
    entries = len(list((project / "locales").iterdir())) * 10_000
    display = Display()
    try:
        started = time.monotonic()
        # A little below this script's priority: the compile after an edit fills every core, and would otherwise
        # keep the polling below from seeing the edit stored until it ends.
        process = subprocess.Popen([str(program)], cwd=home, env=program_environment(home, display),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=lambda: os.nice(5))
        try:
            wait_for(lambda: stored(database, "SELECT count(*) FROM entries") == entries, "the first sync", process)
            first_sync = (time.monotonic() - started) * 1000
            peak = memory_kb(process.pid, "VmHWM") * 1024
            time.sleep(IDLE_SECONDS)
            idle = memory_kb(process.pid, "VmRSS") * 1024

            window = display.window(process.pid, process)
            # Through the entries' unique index: a scan of all 200,000 rows, beside the compile that follows the edit,
            # once added tens of milliseconds to what was measured.
            query = ("SELECT raw_body FROM entries WHERE project_id = (SELECT min(id) FROM projects) AND locale = ? "
                     "AND entry_kind = 'message' AND entry_key = ?")
            times = []
            for edit in range(EDITS):
                before = stored(database, query, (LOCALE, KEY))
                # The end of the file's first line, which ends the first message.
                display.xdotool("mousemove", "--window", window, "--sync", "700", "300", "click", "1")
                display.xdotool("windowfocus", "--sync", window, "sleep", "0.3", "key", "ctrl+Home", "End")
                time.sleep(0.5)
                typed = time.monotonic()
                display.xdotool("windowfocus", "--sync", window, "key", "x")
                wait_for(lambda: stored(database, query, (LOCALE, KEY)) not in (None, before), "the edit", process,
                         interval=0.005)
                times.append((time.monotonic() - typed) * 1000)
                time.sleep(1)
            # Left alone as long as after the first sync, so that both read what an idle window keeps.
            time.sleep(IDLE_SECONDS)
            idle_after_edits = memory_kb(process.pid, "VmRSS") * 1024
        finally:
            process.terminate()
            process.wait(timeout=60)
    finally:
        display.close()
    return [
        run_entry("first_sync/keys:10000", first_sync, peak_memory_bytes=peak, idle_memory_bytes=idle),
        run_entry("one_edit/keys:10000", statistics.median(times), idle_memory_bytes=idle_after_edits),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", type=pathlib.Path, required=True)
    parser.add_argument("--project", type=pathlib.Path, required=True)
    parser.add_argument("--out", type=pathlib.Path, required=True)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"program_bench: {tool} is not installed", file=sys.stderr)
            return 1
    with tempfile.TemporaryDirectory(prefix="program_bench") as scratch:
        benchmarks = measure(args.program.resolve(), args.project.resolve(), pathlib.Path(scratch))
    args.out.write_text(json.dumps({"context": {"load_avg": list(os.getloadavg())}, "benchmarks": benchmarks},
                                   indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
