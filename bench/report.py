#!/usr/bin/env python3
"""Prints one table of the benchmark figures beside their targets.

Reads the JSON that each *_bench program wrote into --results, and first times the reference tools, lconvert and
msgfmt, on the catalogues that reference_data wrote into --reference-data, and messageformat's parse and validate on
the same project's messages.
"""

import argparse
import json
import pathlib
import re
import shutil
import statistics
import subprocess
import sys
import time

ROUNDS = 3  # the reference tools run this often; the median counts
SLACK = 1.3  # how far "about N times the time" may stray upwards


# The reference tools, each run on every file of a folder one after another.
def lconvert_command():
    found = shutil.which("lconvert") or "/usr/lib/qt6/bin/lconvert"
    return found if pathlib.Path(found).exists() else None


def time_tool(command, files, output):
    def one_round():
        start = time.perf_counter()
        for file in files:
            subprocess.run(command(file, output), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.perf_counter() - start

    return statistics.median(one_round() for _ in range(ROUNDS)) * 1000


def time_references(data):
    """Milliseconds for each tool over its 20 catalogues, or None where the tool is missing."""
    scratch = data / "scratch"
    scratch.mkdir(exist_ok=True)
    references = {}
    msgfmt = shutil.which("msgfmt")
    imported = sorted((data / "import").glob("*.po"))
    references["msgfmt"] = msgfmt and time_tool(lambda f, o: [msgfmt, "-o", o / "out.mo", f], imported, scratch)
    lconvert = lconvert_command()
    large = sorted((data / "large").glob("*.po"))
    references["lconvert"] = lconvert and time_tool(
        lambda f, o: [lconvert, "-i", f, "-o", o / "out.xlf"], large, scratch
    )
    references["messageformat"], messages = time_messageformat(data / "mf2_messages.json")
    return references, {"msgfmt": len(imported), "lconvert": len(large), "messageformat": messages}


def time_messageformat(messages):
    """Milliseconds of messageformat's parse and validate of every message of the large project, and their number;
    None while Node or the library is missing (`npm ci --prefix tests/consumers` installs it)."""
    node = shutil.which("node")
    modules = pathlib.Path(__file__).resolve().parent.parent / "tests/consumers/node_modules"
    if not node or not (modules / "messageformat").is_dir() or not messages.exists():
        return None, 0
    peer = pathlib.Path(__file__).with_name("mf2_peer.mjs")
    timed = json.loads(subprocess.run([node, peer, messages, modules], check=True, capture_output=True,
                                      text=True).stdout)
    return timed["ms"], timed["messages"]


# Reading the results.
def to_ms(value, unit):
    return value * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[unit]


def short_name(name):
    """The run's name without the settings Google Benchmark appends, such as "/process_time/real_time"."""
    parts = [p for p in name.split("/") if p not in ("process_time", "real_time", "manual_time")]
    return "/".join(p for p in parts if not re.match(r"(iterations|repeats|threads):", p))


# The programs in the order the table lists them, that of the layers; any other follows.
PROGRAMS = ["parser", "build", "compile_edit", "emitters", "importers", "readers", "colbin", "op_set", "document", "store",
            "kit", "editor", "overview", "tree", "glossary", "studio", "tools", "program"]


def program_order(path):
    program = path.name.split("_bench")[0]
    return (PROGRAMS.index(program) if program in PROGRAMS else len(PROGRAMS), program)


def read_results(folder):
    """(program, name, milliseconds or None, counters, error) for each run, in the order of PROGRAMS."""
    runs = []
    for path in sorted(folder.glob("*_bench.json"), key=program_order):
        program = path.stem.removesuffix("_bench")
        log = path.with_suffix(".log")
        if log.exists() and "Failed to match any benchmarks" in log.read_text(errors="replace"):
            continue  # the filter left nothing of this program to run
        try:
            benchmarks = json.loads(path.read_text())["benchmarks"]
        except (OSError, ValueError, KeyError):
            runs.append((program, "(no results)", None, {}, "the program failed: see its .log"))
            continue
        for run in benchmarks:
            if run.get("run_type", "iteration") != "iteration":
                continue
            error = run.get("error_message") if run.get("error_occurred") else None
            ms = None if error else to_ms(run["real_time"], run["time_unit"])
            runs.append((program, short_name(run["name"]), ms, run, error))
    for path in sorted(folder.glob("*_bench.log")):
        if not (folder / (path.stem + ".json")).exists():
            runs.append((path.stem.removesuffix("_bench"), "(no results)", None, {}, "the program failed: see its .log"))
    return merge_rounds(runs)


def merged_counter(name, values):
    """A counter over the rounds of a run: the smallest of a floor measured beside it, the largest of memory, sizes
    and how long or how often another writer waited or failed, whose targets hold for every round, else the median."""
    if name == "trigram_bytes":
        return min(values)
    if name.endswith("_bytes") or name.startswith("other_writer_"):
        return max(values)
    return statistics.median(values)


def merge_rounds(runs):
    """One run for each name that several rounds measured: its time the median of theirs, its counters as
    `merged_counter` takes them, the rounds' times in `round_times`. A failed round fails the run."""
    merged = {}
    for program, name, ms, run, error in runs:
        merged.setdefault((program, name), []).append((ms, run, error))
    result = []
    for (program, name), rounds in merged.items():
        failed = next((r for r in rounds if r[2]), None)
        if len(rounds) == 1 or failed:
            ms, run, error = failed or rounds[0]
            result.append((program, name, ms, run, error))
            continue
        run = dict(rounds[-1][1])
        for counter, value in run.items():
            values = [r[1].get(counter) for r in rounds]
            if isinstance(value, (int, float)) and not isinstance(value, bool) and all(
                    isinstance(v, (int, float)) for v in values):
                run[counter] = merged_counter(counter, values)
        run["round_times"] = [r[0] for r in rounds]
        result.append((program, name, statistics.median(run["round_times"]), run, None))
    return result


# The targets. Each check returns (measured text, target text, met: True, False or None when it cannot be told).
def below(limit_ms, why=""):
    def check(ms, _run, _context):
        return fmt_ms(ms), f"< {fmt_ms(limit_ms)}{why}", ms < limit_ms

    return check


def unmeasured(why):
    def check(ms, _run, _context):
        return fmt_ms(ms), why, None

    return check


def below_reference(tool, divisor, why):
    def check(ms, _run, context):
        reference = context["references"].get(tool)
        if reference is None:
            return fmt_ms(ms), f"{why} ({tool} is not installed)", None
        limit = reference / divisor
        return fmt_ms(ms), f"< {fmt_ms(limit)}: {why}", ms < limit

    return check


def faster_than_reference(tool, factor, why):
    """At least `factor` times faster than the tool measured in the same run."""
    def check(ms, _run, context):
        reference = context["references"].get(tool)
        if reference is None:
            return fmt_ms(ms), f"{why} ({tool} is not installed)", None
        return (f"{fmt_ms(ms)}, × {reference / ms:.2f} faster", f"≥ × {factor} faster than {tool}: {why}",
                reference >= factor * ms)

    return check


def neighbour_writers(ms, _run, context):
    median = context["writer_median"]
    return fmt_ms(ms), f"≤ 3 × the median writer ({fmt_ms(median)})", ms <= 3 * median


def counter_at_most(counter, limit, unit, why):
    def check(_ms, run, _context):
        value = run.get(counter)
        if value is None:
            return "–", why, None
        return f"{value:,.0f} {unit}".rstrip(), f"{f'≤ {limit:,} {unit}'.rstrip()}: {why}", value <= limit

    return check


def memory_at_most(counter, limit_mb, why):
    def check(_ms, run, _context):
        value = run.get(counter)
        if value is None:
            return "–", why, None
        return f"{value / 2**20:,.0f} MB", f"≤ {limit_mb:,} MB: {why}", value <= limit_mb * 2**20

    return check


def counter_shown(counter, unit):
    def check(_ms, run, _context):
        value = run.get(counter)
        return ("–" if value is None else f"{value:,.1f} {unit}"), "none stated", None

    return check


def counter_below(counter, limit, unit, why):
    def check(_ms, run, _context):
        value = run.get(counter)
        if value is None:
            return "–", why, None
        return f"{value:,.0f} {unit}", f"< {limit:,} {unit}: {why}", value < limit

    return check


def counter_against(counter, peer, factor, why):
    """The counter at most `factor` times a counter of the same run, such as a floor measured beside it."""
    def check(_ms, run, _context):
        if counter not in run or peer not in run:
            return "–", why, None
        ratio = run[counter] / max(run[peer], 1)
        return f"× {ratio:.2f}", f"≤ × {factor}: {why}", ratio <= factor

    return check


def counter_against_run(counter, other, factor, why, program="program"):
    """The counter at most `factor` times the same counter of another run of the same program, the real one unless it
    says."""
    def check(_ms, run, context):
        peer = context["runs"].get((program, other))
        if counter not in run or not peer or counter not in peer:
            return "–", why, None
        ratio = run[counter] / max(peer[counter], 1e-9)
        return f"× {ratio:.2f}", f"≤ × {factor}: {why}", ratio <= factor

    return check


def time_against_run(other, factor, why, program="program"):
    """The time at most `factor` times that of another run of the same program, the real one unless it says. Of runs in
    rounds, the median at most `factor` times the other's slowest round: a few milliseconds alike at both sizes differ
    by the machine's pace."""

    def check(ms, run, context):
        peer = context["times"].get((program, other))
        if not peer:
            return "–", why, None
        rounds = context["runs"][(program, other)].get("round_times")
        if rounds:
            return (f"× {ms / peer:.2f} (× {ms / max(rounds):.2f} of the slowest)",
                    f"≤ × {factor} of the slowest round: {why}", ms <= factor * max(rounds))
        return f"× {ms / peer:.2f}", f"≤ × {factor}: {why}", ms <= factor * peer

    return check


def after_batch_below(batch_ms, limit_ms, why):
    """The time less the file watcher's batch, which it counts from the change on disk, below `limit_ms`."""
    def check(ms, _run, _context):
        return f"{fmt_ms(ms - batch_ms)} after the batch", f"< {fmt_ms(limit_ms)}: {why}", ms - batch_ms < limit_ms

    return check


def time_against_bench(program, other, factor, why):
    """The time at most `factor` times that of another run of the same benchmark program; shown only without one."""

    def check(ms, _run, context):
        peer = context["times"].get((program, other))
        if not peer:
            return "–", why, None
        if factor is None:
            return f"× {ms / peer:.2f}", why, None
        return f"× {ms / peer:.2f}", f"≤ × {factor}: {why}", ms <= factor * peer

    return check


def flat(first, last):
    def check(_ms, run, _context):
        if first not in run or last not in run:
            return "–", "nearly flat", None
        ratio = run[last] / run[first]
        text = f"{run[first]:.1f} → {run[last]:.1f} ms a round"
        return text, f"nearly flat (last 20 ≤ {SLACK} × first 20)", ratio <= SLACK

    return check


# (program, short name, check) for each run that has a target, in the order of the issues.
TARGETS = [
    ("parser", "parse_project/mf2/10000", below(70, " on one thread")),
    ("parser", "parse_project/fluent/10000", below(80, " on one thread")),
    ("build", "build_project/mf2/keys:10000/locales:20", below(500, " on 8 cores")),
    ("build", "build_project/fluent/keys:10000/locales:20", below(500, " on 8 cores")),
    (
        "build",
        "build_project/mf2_to_xliff/keys:10000/locales:20",
        below_reference("lconvert", 5, "a fifth of lconvert's 20 catalogues"),
    ),
    ("emitters", "write_target/*", neighbour_writers),
    ("emitters", "write_every_target", below(10_000, " on 8 cores")),
    ("importers", "import_po_files/messages:10000", below_reference("msgfmt", 1, "msgfmt's 20 files")),
    ("colbin", "append_and_edit<Column<uint32_t>>/500000", below(1000)),
    ("colbin", "append_and_edit<PrefixColumn<uint32_t>>/500000", below(1000)),
    ("colbin", "append_and_edit<DeltaColumn<uint32_t>>/500000", below(1000)),
    ("op_set", "load_and_index", below(100)),
    ("document", "build_and_commit", below(1000)),
    ("document", "load_with_verification", below(300)),
    ("document", "apply_one_large_change", below(300)),
    ("document", "load_edit_save_rounds", flat("first_20_ms", "last_20_ms")),
    ("store", "first_sync/keys:10000", below(20_000)),
    ("store", "later_syncs/unchanged/keys:10000", below(50)),
    ("store", "later_syncs/one_key_edit/keys:10000", below(150)),
    ("store", "later_syncs/one_key_edit_every_file_hashed/keys:10000",
     below(150, ", every file hashed, as the window's syncs do")),
    ("store", "search/trigram/keys:10000", below(20)),
    ("editor", "keystroke/*", below(4, ", repaint included")),
    ("overview", "show_new_summary", below(50)),
    ("overview", "search_keystroke", below(16)),
    ("overview", "rebuild_rows", below(16, " (a filter click)")),
    ("tree", "tree_rows_after_one_change/projects:30",
     counter_at_most("rebuilt_projects", 1, "", "the rows of the changed member alone")),
    ("glossary", "filter_keystroke", unmeasured("filtering stays responsive (no figure stated)")),
    ("program", "launch/keys:10000",
     faster_than_reference("lconvert", 4, "from the start on one core until the 20 XLIFF files are written")),
    ("program", "first_sync/keys:10000", below(8000, " on 8 cores, the start of the window included")),
    ("program", "one_edit/keys:10000", below(150, ": a sync after a one-key edit; here from the keystroke, the save "
                                                   "included, with every file hashed")),
    ("program", "targets/one_edit/*", below(150, ": from the keystroke to the store, with ten targets")),
    ("program", "targets/one_edit_to_outputs/*",
     below(400, ": 150 ms after the window's 250 ms wait, from the keystroke to the edited locale's outputs")),
    ("program", "targets/files/one_edit/*", below(150, ": from the keystroke to the store, in files of 100 messages")),
    ("program", "targets/files/one_edit_to_outputs/*",
     below(400, ": 150 ms after the window's 250 ms wait, from the keystroke to the outputs, in files of 100 "
                "messages")),
    ("program", "targets/files/loaded/one_edit/*",
     below(150, ": from the keystroke to the store, in files of 100 messages, half the cores busy beside it")),
    ("program", "targets/files/loaded/one_edit_to_outputs/*",
     below(400, ": 150 ms after the window's 250 ms wait, from the keystroke to the outputs, half the cores busy "
                "beside it")),
    # Another program's edit of a source: the window's watcher gathers changes for 120 ms, then the compile writes
    # again what the key changed, beside the sync of the store.
    ("program", "targets/disk_edit_to_outputs/*",
     below(420, ": 300 ms after the watcher's 120 ms batch, from another program's write to the edited locale's "
                "outputs")),
    ("program", "targets/files/disk_edit_to_outputs/*",
     below(420, ": 300 ms after the watcher's 120 ms batch, from another program's write to the outputs, in files of "
                "100 messages")),
    ("program", "targets/files/loaded/disk_edit_to_outputs/*",
     below(420, ": 300 ms after the watcher's 120 ms batch, from another program's write to the outputs, half the "
                "cores busy beside it")),
    ("program", "targets/sqlite_handler/disk_edit_to_outputs/*",
     below(420, ": 300 ms after the watcher's 120 ms batch, from another program's write to the edited locale's "
                "outputs")),
    ("program", "targets/sqlite_handler/one_edit_to_outputs/*",
     below(400, ": 150 ms after the window's 250 ms wait, from the keystroke to the edited locale's outputs")),
    ("studio", "stall_during_compile_after_edit", counter_below("longest_stall_ms", 50, "ms", "the UI thread")),
    ("studio", "stall_under_outside_changes", counter_below("longest_stall_ms", 50, "ms", "the UI thread")),
]

# Rows of their own below a run: (program, name, what the row shows, check).
EXTRA_ROWS = [
    ("parser", "parse_project/mf2/10000", "against messageformat",
     faster_than_reference("messageformat", 3, "its parse and validate of the same messages in Node")),
    ("store", "later_syncs/one_key_edit/keys:10000", "growth of the database an edit",
     counter_at_most("db_bytes_per_edit", 10_000, "bytes", "a few KB")),
    ("store", "later_syncs/one_key_edit/keys:10000", "growth of the database an edit, after the first ten",
     counter_at_most("db_bytes_per_edit_after_10", 2_000, "bytes", "small")),
    ("program", "first_sync/keys:10000", "peak memory of the process until then",
     memory_at_most("peak_memory_bytes", 600, "VmHWM")),
    ("program", "first_sync/keys:10000", "memory once synced and idle",
     memory_at_most("idle_memory_bytes", 350, "VmRSS after 10 s")),
    ("program", "one_edit/keys:10000", "memory idle after the edits",
     memory_at_most("idle_memory_bytes", 350, "VmRSS")),
]
# The same rows for each project of the program's runs with ten targets, at the sizes it was measured at: beside busy
# processes, only the 40,000 keys in files, so that its CPU and edit have no peer at 10,000 keys.
for _prefix, _sizes in (("targets/", (10_000, 40_000)), ("targets/files/", (10_000, 40_000)),
                        ("targets/files/loaded/", (40_000,))):
    for _keys, _peak in ((10_000, 600), (40_000, 2_000)):
        if _keys not in _sizes:
            continue
        _sync = f"{_prefix}first_sync/keys:{_keys}"
        EXTRA_ROWS += [
            ("program", _sync, "CPU of the process until then", counter_shown("cpu_seconds", "s")),
            ("program", _sync, "peak memory of the process until then", memory_at_most("peak_memory_bytes", _peak,
                                                                                        "VmHWM")),
            ("program", _sync, "store against a bare trigram index of its texts",
             counter_against("store_bytes", "trigram_bytes", 3, "the index measured in the same run")),
            ("program", _sync, "write-ahead log once synced", memory_at_most("log_bytes", 64, "its file's size")),
            ("program", _sync, "longest wait of another writer beside it",
             counter_at_most("other_writer_wait_ms", 2_000, "ms", "a lock every 200 ms, 5 s busy timeout")),
            ("program", _sync, "failures of that writer", counter_at_most("other_writer_failures", 0, "", "none")),
        ]
        if _keys == 10_000:
            EXTRA_ROWS += [
                ("program", _sync, "memory once synced and idle",
                 memory_at_most("idle_memory_bytes", 350, "VmRSS after 10 s")),
                ("program", f"{_prefix}one_edit/keys:10000", "memory idle after the edits",
                 memory_at_most("idle_memory_bytes", 350, "VmRSS 10 s after the edits on disk")),
            ]
        elif 10_000 in _sizes:
            EXTRA_ROWS += [
                ("program", _sync, "CPU against 10,000 keys",
                 counter_against_run("cpu_seconds", f"{_prefix}first_sync/keys:10000", 4.4, "4 × the keys")),
                ("program", f"{_prefix}one_edit/keys:40000", "against 10,000 keys",
                 time_against_run(f"{_prefix}one_edit/keys:10000", 1, "no slower")),
            ]

# The first edit after opening, against the later ones.
for _prefix in ("", "targets/", "targets/files/"):
    for _keys in (10_000, 40_000):
        if not _prefix and _keys != 10_000:
            continue
        EXTRA_ROWS.append(("program", f"{_prefix}first_edit/keys:{_keys}", "against a later edit",
                           time_against_run(f"{_prefix}later_edit/keys:{_keys}", 1.5, "the first after opening")))
        if _prefix:
            EXTRA_ROWS.append(("program", f"{_prefix}first_edit_to_outputs/keys:{_keys}", "against a later edit",
                               time_against_run(f"{_prefix}later_edit_to_outputs/keys:{_keys}", 1.5,
                                                "the first after opening")))
            EXTRA_ROWS.append(("program", f"{_prefix}other_locale_first_disk_edit/keys:{_keys}",
                               "against its later edits",
                               time_against_run(f"{_prefix}other_locale_later_disk_edit/keys:{_keys}", 1.5,
                                                "the first disk edit of a locale nothing touched, once idle")))
            EXTRA_ROWS.append(("program", f"{_prefix}other_locale_after_quiet_disk_edit/keys:{_keys}",
                               "against its edits a second apart",
                               time_against_run(f"{_prefix}other_locale_later_disk_edit/keys:{_keys}", 1.5,
                                                "a disk edit of that locale after a quiet spell")))
            EXTRA_ROWS.append(("program", f"{_prefix}third_locale_after_quiet_disk_edit/keys:{_keys}",
                               "against the other locale's edits a second apart",
                               time_against_run(f"{_prefix}other_locale_later_disk_edit/keys:{_keys}", 1.5,
                                                "the first disk edit of a third locale after a quiet spell")))

# The same in the store alone: the first sync of an edit of a locale other than the one shown, once idle.
for _keys in (10_000, 40_000):
    EXTRA_ROWS.append(("store", f"first_edit_of_another_locale/keys:{_keys}", "its first edit against its later ones",
                       counter_against("first_ms", "later_median_ms", 1.5, "the first sync of its edit, once idle")))

# Search bounded by its answer: a user's queries over 100,000 keys in 20 locales, one thread.
EXTRA_ROWS += [
    ("store", "search_percentiles/keys:100000", "95th percentile of the queries",
     counter_at_most("p95_ms", 50, "ms", "one thread")),
    ("store", "search_percentiles/keys:100000", "slowest of the queries",
     counter_at_most("max_ms", 150, "ms", "one thread")),
]

# The build of the first edit after opening, readied for the window's locale once the first sync is done, against that
# of a later edit; and not readied, as before.
for _keys in (10_000, 40_000):
    _later = f"compile_after_edit/keys:{_keys}/after_quiet:0/messages_a_file:0/locales:20"
    for _readied in (1, 0):
        EXTRA_ROWS.append(("compile_edit", f"first_compile_after_opening/keys:{_keys}/readied:{_readied}",
                           "against a later edit's build",
                           time_against_bench("compile_edit", _later, 1.5 if _readied else None,
                                              "the first after opening" if _readied else "not readied: none stated")))

# Beside a first sync of 100,000 keys, another program that waits for the lock as SQLite's own busy handler does, which
# looks for it only every 100 ms once it has waited a moment; the first edit after opening that project too.
# The same on four cores that spinning processes keep at a load of 40.
for _prefix in ("targets/sqlite_handler/", "targets/sqlite_handler/loaded/"):
    _sync = f"{_prefix}first_sync/keys:100000"
    EXTRA_ROWS += [
        ("program", f"{_prefix}first_edit/keys:100000", "against a later edit",
         time_against_run(f"{_prefix}later_edit/keys:100000", 1.5, "the first after opening")),
        ("program", f"{_prefix}first_edit_to_outputs/keys:100000", "against a later edit",
         time_against_run(f"{_prefix}later_edit_to_outputs/keys:100000", 1.5, "the first after opening")),
        ("program", _sync, "CPU of the process until then", counter_shown("cpu_seconds", "s")),
        ("program", _sync, "load on the cores it ran on, the mean of a sample a second",
         counter_shown("core_load_mean", "")),
        ("program", _sync, "longest wait of another program with SQLite's own busy handler",
         counter_at_most("other_writer_wait_ms", 2_000, "ms", "a lock every 200 ms, 5 s busy timeout")),
        ("program", _sync, "failures of that program", counter_at_most("other_writer_failures", 0, "", "none")),
    ]

# A one-key edit on disk at 100,000 keys until every output is in place, the String Catalog and the table of every
# locale among them (481 MB together), beside what writing those files from memory and putting them in place takes
# this machine's disk in the same run, which the time holds too.
_every = "targets/sqlite_handler/disk_edit_to_every_output/keys:100000"
EXTRA_ROWS += [
    ("program", _every, "until every output is in place",
     after_batch_below(120, 300, "from the watcher's 120 ms batch, the disk's write of the files of every locale "
                                 "included")),
    ("program", _every, "the disk's own write of the files of every locale, from memory",
     counter_shown("every_locale_files_written_ms", "ms")),
]

# Projects beyond what the program serves: refused before their files are read, with nothing stored: a file too
# large, and a locale whose files hold together more than a locale's may.
for _project in ("keys-1000000", "keys-1000000-files", "file-222mb"):
    EXTRA_ROWS += [
        ("program", f"{_project}/refused", "until the window tells why it refuses the project",
         below(5_000, ": from the start, the retry that makes it lasting included")),
        ("program", f"{_project}/refused", "peak memory until then",
         memory_at_most("peak_memory_bytes", 300, "no file read whole")),
        ("program", f"{_project}/refused", "entries stored", counter_at_most("stored_entries", 0, "", "none")),
    ]

# The same entries in 200 locales of 2,000 keys as in 20 of 20,000: what a sync pays for each locale, its transactions
# and the pauses that leave the lock free between them, must not outweigh its entries.
EXTRA_ROWS.append(("program", "locales/200/first_sync/keys:2000", "against 20 locales of 20,000 keys",
                   time_against_run("locales/20/first_sync/keys:20000", 1.5, "the same entries")))
# A one-key edit on disk of one member of a workspace of 100, against the same among 10: an edit costs one project.
for _counter, _what in (("cpu_ms", "CPU of the process"), ("ui_thread_ms", "CPU of the UI thread")):
    EXTRA_ROWS.append(("studio", "workspace_edit/100", f"{_what} against 10 members",
                       counter_against_run(_counter, "workspace_edit/10", 1.3, "the same edit among 10 projects",
                                           program="studio")))
# The sidebar of a workspace of 30 projects after one member changed, against making every member's rows afresh.
EXTRA_ROWS.append(("tree", "tree_rows_after_one_change/projects:30", "against every member's rows made afresh",
                   time_against_run("tree_rows_fresh/projects:30", 0.1, "a thirtieth of the work, and the checks",
                                    program="tree")))

# 300,000 keys in one file a locale against the same keys in files of 100 messages: the memory an entry costs, and
# what an edit adds to it while it lasts, against the size of the file edited.
_sync = "targets/first_sync/keys:300000"
EXTRA_ROWS += [
    ("program", _sync, "peak memory an entry", counter_shown("peak_memory_per_entry_bytes", "bytes")),
    ("program", _sync, "peak memory an entry against the same keys in files",
     counter_against_run("peak_memory_per_entry_bytes", "targets/files/first_sync/keys:300000", 1.5,
                         "files of 100 messages")),
    ("program", "targets/one_edit/keys:300000", "memory an edit adds against the file's size",
     counter_against("edit_growth_bytes", "edited_file_bytes", 2, "the most above what it held before an edit")),
    ("program", "targets/files/first_sync/keys:300000", "peak memory an entry",
     counter_shown("peak_memory_per_entry_bytes", "bytes")),
]

# "About N times the time for N times the work": (program, larger run, smaller run, factor, what grows).
SCALING = [
    ("parser", "parse_project/mf2/10000", "parse_project/mf2/1000", 10, "keys"),
    ("importers", "scan_flat_i18next/keys:40000", "scan_flat_i18next/keys:10000", 4, "keys"),
    ("importers", "scan_flat_yaml/keys:40000", "scan_flat_yaml/keys:10000", 4, "keys"),
    ("importers", "read_open_quote/yaml/lines:40000", "read_open_quote/yaml/lines:10000", 4, "lines"),
    ("importers", "read_open_quote/ruby_i18n/lines:40000", "read_open_quote/ruby_i18n/lines:10000", 4, "lines"),
    ("importers", "read_open_quote/vue_i18n_yaml/lines:40000", "read_open_quote/vue_i18n_yaml/lines:10000", 4, "lines"),
    ("parser", "parse_project/fluent/10000", "parse_project/fluent/1000", 10, "keys"),
    ("build", "build_project/mf2/keys:10000/locales:20", "build_project/mf2/keys:1000/locales:20", 10, "keys"),
    ("build", "build_project/mf2/keys:10000/locales:40", "build_project/mf2/keys:10000/locales:20", 2, "locales"),
    ("build", "build_project/fluent/keys:10000/locales:20", "build_project/fluent/keys:1000/locales:20", 10, "keys"),
    ("build", "build_project/fluent/keys:10000/locales:40", "build_project/fluent/keys:10000/locales:20", 2, "locales"),
    ("colbin", "append_and_edit<Column<uint32_t>>/1000000", "append_and_edit<Column<uint32_t>>/500000", 2, "items"),
    (
        "colbin",
        "append_and_edit<PrefixColumn<uint32_t>>/1000000",
        "append_and_edit<PrefixColumn<uint32_t>>/500000",
        2,
        "items",
    ),
    (
        "colbin",
        "append_and_edit<DeltaColumn<uint32_t>>/1000000",
        "append_and_edit<DeltaColumn<uint32_t>>/500000",
        2,
        "items",
    ),
    ("store", "first_sync/keys:10000", "first_sync/keys:1000", 10, "keys"),
    ("store", "edit_new_locale_doc/keys:10000", "edit_new_locale_doc/keys:1000", 10, "keys"),
    ("kit", "scroll_list/200000", "scroll_list/1000", 1, "rows"),
    ("editor", "keystroke_and_text/40000", "keystroke_and_text/10000", 1, "lines"),
]


def matches(pattern, name):
    return pattern == name or (pattern.endswith("/*") and name.startswith(pattern[:-1]))


def fmt_ms(ms):
    if ms >= 1000:
        return f"{ms / 1000:.2f} s"
    if ms >= 10:
        return f"{ms:.0f} ms"
    if ms >= 1:
        return f"{ms:.1f} ms"
    return f"{ms * 1000:.0f} µs"


def verdict(met):
    return {True: "met", False: "**missed**", None: "–"}[met]


def build_rows(runs, references, counts):
    times = {(program, name): ms for program, name, ms, _, _ in runs}
    writers = [ms for program, name, ms, _, _ in runs if program == "emitters" and name.startswith("write_target/")]
    context = {
        "runs": {(program, name): run for program, name, _, run, _ in runs},
        "times": times,
        "references": references,
        "writer_median": statistics.median([ms for ms in writers if ms is not None] or [0]),
    }
    rows = []
    for tool, what in (("msgfmt", "compiles the 20 PO files one after another"),
                       ("lconvert", "converts the large project's 20 PO catalogues to XLIFF 1.2 one after another"),
                       ("messageformat", "parses and validates the large project's MF2 messages, one thread")):
        ms = references.get(tool)
        measured = "not installed" if ms is None else f"{fmt_ms(ms)} ({fmt_ms(ms / max(counts[tool], 1))} each)"
        rounds = "median of 5 rounds after one to warm up" if tool == "messageformat" else "median of 3 rounds"
        rows.append((f"{tool} {what}", measured, f"reference, {rounds}", "–"))

    for program, name, ms, run, error in runs:
        label = f"{program}: {name}" + (f" ({len(run['round_times'])} rounds)" if "round_times" in run else "")
        if error:
            rows.append((label, "failed", error, verdict(False)))
            continue
        check = next((c for p, pattern, c in TARGETS if p == program and matches(pattern, name)), None)
        if check:
            measured, target, met = check(ms, run, context)
            rows.append((label, measured, target, verdict(met)))
        else:
            rows.append((label, fmt_ms(ms), "none stated", verdict(None)))
        for p, extra_name, what, extra in EXTRA_ROWS:
            if (p, extra_name) == (program, name):
                measured, target, met = extra(ms, run, context)
                rows.append((f"{label}: {what}", measured, target, verdict(met)))
        for p, larger, smaller, factor, grows in SCALING:
            if (p, larger) == (program, name) and times.get((p, smaller)):
                ratio = ms / times[(p, smaller)]
                differing = [b for a, b in zip(larger.split("/"), smaller.split("/")) if a != b]
                rows.append((
                    f"{label} against {'/'.join(differing)}",
                    f"× {ratio:.1f}",
                    f"about × {factor}, the growth of the {grows}" if factor > 1 else f"no growth with the {grows}",
                    verdict(ratio <= factor * SLACK),
                ))
    return rows


def print_table(rows):
    header = ("Benchmark", "Measured", "Target", "")
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(4)]
    line = lambda cells: "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in rows:
        print(line(row))
    told = [row for row in rows if row[3] in ("met", "**missed**")]
    missed = [row for row in told if row[3] != "met"]
    print(f"\n{len(told) - len(missed)} of {len(told)} targets met.")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--results", type=pathlib.Path, required=True)
    parser.add_argument("--reference-data", type=pathlib.Path, required=True)
    arguments = parser.parse_args()
    references, counts = time_references(arguments.reference_data)
    print_table(build_rows(read_results(arguments.results), references, counts))


if __name__ == "__main__":
    sys.exit(main())
