"""Reads the accessible tree of one running program as a screen reader would, over AT-SPI.

    accessible_tree.py PID NAME              waits until an element called NAME shows, then checks the whole tree
    accessible_tree.py PID --dialog TITLE [NAME]   waits until a dialog called TITLE shows (holding an element called
                                             NAME) and holds the focus, then checks what it holds
    accessible_tree.py PID --gone TITLE      waits until no dialog called TITLE shows
    accessible_tree.py PID --list NAME       waits until an element called NAME shows, then prints the role and name of
                                             every showing interactive or focusable element, as "ROLE|NAME" lines
    accessible_tree.py PID --states NAME     the same with their states, as "ROLE|STATE STATE …|NAME" lines
    accessible_tree.py PID --table NAME      waits until a table called NAME shows, then prints its column headers as
                                             "header|NAME" lines and each cell as "cell|ROW|HEADER|NAME|CONTROL; …",
                                             with "astray|…" for a cell or control whose parent is not what holds it
    accessible_tree.py PID --parent NAME     waits until an element called NAME shows, then prints the role and name of
                                             what holds it, as "ROLE|NAME"
    accessible_tree.py PID --heard KEY …     presses each key in turn and prints what a screen reader hears of it:
                                             "heard|N|KEY|EVENT|ROLE|STATE STATE …|NAME" for each element that takes
                                             the focus, is selected or becomes the active descendant after the Nth
                                             key (from 0), or "silent|N|KEY"
    accessible_tree.py PID --shown TITLE [NAME]   waits until a dialog called TITLE (holding an element called NAME)
                                             shows and holds the focus, then prints "focus|ROLE|NAME" of what has it
                                             and "text|NAME" for each text it shows
    accessible_tree.py PID --where NAME [ROLE]   waits until an enabled element called NAME (or, for NAME ending in
        "*", whose name starts so), with the role ROLE (such as "push button"), can be seen and stays in place, then prints its centre on the screen as "X Y"

The check prints one line for every interactive or focusable element, and every dialog, that lacks a role or a name,
for every one named as another of its role is, and for every one whose states lack what its role needs, with
its place in the tree; then "checked N", and the name of the focused element after "focus", followed by
"in a dialog" if a modal holds it (for --dialog: if that dialog holds it). It exits 1 when what it waits for does not
come (or go) within two minutes, which a sanitized build on a busy machine can need.
"""

import subprocess
import sys
import time

import pyatspi

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_TEXT,
    pyatspi.ROLE_LIST_ITEM,
    pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_MENU,
    pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_CHECK_MENU_ITEM,
    pyatspi.ROLE_RADIO_MENU_ITEM,
    pyatspi.ROLE_TREE_ITEM,
    pyatspi.ROLE_TABLE_CELL,
    pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_SLIDER,
}

# Roles that say nothing of what an element does.
NO_ROLE = {pyatspi.ROLE_INVALID, pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL}


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def walk(node, place=""):
    """Every showing element below `node`, with its place: the roles and names on the way to it."""
    for child in node:
        if child is None:
            continue
        states = child.getState()
        if not states.contains(pyatspi.STATE_SHOWING):
            continue
        here = f"{place}/{child.getRoleName()}:{child.name}"
        yield child, states, here
        yield from walk(child, here)


def extents(element):
    box = element.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def inside(point, box):
    x, y, width, height = box
    return x <= point[0] < x + width and y <= point[1] < y + height


def called(element, name):
    """Whether the element is called `name`; a name that ends in "*" is the start of one, for a row whose name goes on
    with what it shows."""
    if name.endswith("*"):
        return (element.name or "").startswith(name[:-1])
    return element.name == name


def visible_centre(app, name, role):
    """The centre of the element, when nothing around it cuts it off (a list holds rows that are scrolled away)."""

    def search(node, around):
        for child in node:
            if child is None or not child.getState().contains(pyatspi.STATE_SHOWING):
                continue
            box = extents(child)
            if called(child, name) and (not role or child.getRoleName() == role):
                centre = (box[0] + box[2] // 2, box[1] + box[3] // 2)
                if child.getState().contains(pyatspi.STATE_ENABLED) and all(inside(centre, b) for b in around):
                    return centre
            found = search(child, around + [box] if box[2] > 0 and box[3] > 0 else around)
            if found:
                return found
        return None

    return search(app, [])


def named(app, name):
    return app is not None and any(element.name == name for element, _, _ in walk(app))


def dialog(app, title, holding="", roles=(pyatspi.ROLE_DIALOG,)):
    if app is None:
        return None
    return next((element for element, _, _ in walk(app)
                 if element.getRole() in roles and element.name == title
                 and (not holding or named(element, holding))), None)


def holds_focus(root):
    if root.getState().contains(pyatspi.STATE_FOCUSED):
        return True
    return any(states.contains(pyatspi.STATE_FOCUSED) for _, states, _ in walk(root))


def eventually(find, seconds=120):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if found := find():
                return found
        except Exception:  # the tree changes while it is read
            pass
        time.sleep(0.2)
    return None


# Roles that say an element can be checked: the bridge passes on no checkable state, so only the role can.
CHECKING = {pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_MENU_ITEM,
            pyatspi.ROLE_RADIO_MENU_ITEM}


def missing_states(element, states):
    """What the states of an element lack for its role."""
    role = element.getRole()
    if (states.contains(pyatspi.STATE_CHECKED) or states.contains(pyatspi.STATE_PRESSED)) and role not in CHECKING \
            and not states.contains(pyatspi.STATE_CHECKABLE):
        yield "checked, but neither its role nor its states say it can be"
    if role in (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON) and \
            not states.contains(pyatspi.STATE_FOCUSABLE):
        yield "not focusable"
    if role in (pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM) and \
            not states.contains(pyatspi.STATE_SELECTABLE):
        yield "not selectable"
    if role == pyatspi.ROLE_TABLE_CELL and element.parent is not None and \
            element.parent.parent is not None and element.parent.parent.getRole() == pyatspi.ROLE_TREE:
        # A row of a tree: a folder says whether it is open.
        if not states.contains(pyatspi.STATE_SELECTABLE) or not states.contains(pyatspi.STATE_FOCUSABLE):
            yield "a tree's row neither selectable nor focusable"
        if states.contains(pyatspi.STATE_EXPANDED) and not states.contains(pyatspi.STATE_EXPANDABLE):
            yield "expanded but not expandable"


def in_table_row(cell):
    row = cell.parent
    return row is not None and row.getRole() == pyatspi.ROLE_TABLE_ROW and row.parent is not None and \
        row.parent.getRole() == pyatspi.ROLE_TABLE


def check(find_root, inside_dialog):
    """Prints what `check_once` finds of the tree that `find_root` gives, read again from the start while the tree
    changes under the walk, as it does while a window lays itself out."""
    deadline = time.monotonic() + 60
    while True:
        try:
            lines = check_once(find_root(), inside_dialog)
            break
        except Exception:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.2)
    print("\n".join(lines))


def check_once(root, inside_dialog):
    lines = []
    checked = 0
    focus = ""
    in_dialog = False
    seen = {}
    if inside_dialog and root.getState().contains(pyatspi.STATE_FOCUSED):
        focus, in_dialog = root.name, True
    for element, states, place in walk(root):
        role = element.getRole()
        focusable = states.contains(pyatspi.STATE_FOCUSABLE)
        if states.contains(pyatspi.STATE_FOCUSED):
            focus = element.name
            in_dialog = inside_dialog or "/dialog:" in place
        if role == pyatspi.ROLE_DIALOG and not element.name.strip():
            lines.append(f"no name: {place}")
        if role not in INTERACTIVE and not focusable:
            continue
        if role == pyatspi.ROLE_TABLE_CELL and not focusable and in_table_row(element):
            # A cell of a table is read with its row and its header; the controls in it are what is checked.
            continue
        checked += 1
        if role in NO_ROLE:
            lines.append(f"no role: {place}")
        elif not element.name.strip():
            lines.append(f"no name: {place}")
        elif (role, element.name) in seen:
            # Two controls that a screen reader names alike cannot be told apart.
            lines.append(f"same name as {seen[(role, element.name)]}: {place}")
        seen.setdefault((role, element.name), place)
        for fault in missing_states(element, states):
            lines.append(f"{fault}: {place}")
    lines.append(f"checked {checked}")
    lines.append(f"focus {focus}" + (" in a dialog" if in_dialog else ""))
    return lines


def record_events(pid, keys):
    """Presses each key in turn, after a pause, and prints what the program announces meanwhile: one line per event,
    "focus|ROLE|NAME", "selection|ROLE|NAME" (the container whose selection changed: the selected element follows
    as "selected|ROLE|NAME") or "descendant|ROLE|NAME" (the active descendant)."""
    from gi.repository import GLib

    lines = []

    def described(element):
        return f"{element.getRoleName()}|{element.name}"

    def heard(event):
        try:
            if event.host_application is None or event.host_application.get_process_id() != pid:
                return
            if event.type.startswith("object:state-changed:focused") and event.detail1 == 1:
                lines.append("focus|" + described(event.source))
            elif event.type.startswith("object:active-descendant-changed"):
                lines.append("descendant|" + (described(event.any_data) if event.any_data else "|"))
            elif event.type.startswith("object:selection-changed"):
                lines.append("selection|" + described(event.source))
            elif event.type.startswith("object:state-changed:selected") and event.detail1 == 1:
                lines.append("selected|" + described(event.source))
        except Exception as error:  # the element is gone by the time it is read
            lines.append(f"unreadable|{error}")

    kinds = ["object:state-changed:focused", "object:state-changed:selected", "object:active-descendant-changed",
             "object:selection-changed"]
    pyatspi.Registry.registerEventListener(heard, *kinds)
    pending = list(keys)

    def next_key():
        if not pending:
            pyatspi.Registry.stop()
            return False
        lines.append("key|" + pending[0])
        subprocess.run(["xdotool", "key", pending.pop(0)], check=True)
        return True

    GLib.timeout_add(700, next_key)
    pyatspi.Registry.start()
    print("\n".join(lines))


def record_heard(pid, keys):
    """The lines of --heard: what each key makes the program announce, with the states of what it announces as they
    are when it is announced."""
    from gi.repository import GLib

    heard = []  # per key, its lines
    pending = list(keys)

    def hear(event):
        try:
            if not heard or event.host_application is None or event.host_application.get_process_id() != pid:
                return
            if event.type.startswith("object:state-changed:focused") and event.detail1 == 1:
                kind, element = "focus", event.source
            elif event.type.startswith("object:state-changed:selected") and event.detail1 == 1:
                kind, element = "selected", event.source
            elif event.type.startswith("object:active-descendant-changed") and event.any_data:
                kind, element = "descendant", event.any_data
            else:
                return
            heard[-1][1].append(f"{kind}|{element.getRoleName()}|{state_names(element.getState())}|{element.name}")
        except Exception as error:  # the element is gone by the time it is read
            heard[-1][1].append(f"unreadable|||{error}")

    pyatspi.Registry.registerEventListener(hear, "object:state-changed:focused", "object:state-changed:selected",
                                           "object:active-descendant-changed")

    def next_key():
        if not pending:
            pyatspi.Registry.stop()
            return False
        heard.append((pending[0], []))
        subprocess.run(["xdotool", "key", pending.pop(0)], check=True)
        return True

    GLib.timeout_add(700, next_key)
    pyatspi.Registry.start()
    for index, (key, lines) in enumerate(heard):
        print("\n".join(f"heard|{index}|{key}|{line}" for line in lines) if lines else f"silent|{index}|{key}")


def read_shown(pid, title, holding):
    """The lines of --shown: what has the focus in the dialog, and the texts the dialog shows beside it."""
    def focused():
        found = dialog(application(pid), title, holding)
        return found if found is not None and holds_focus(found) else None

    found = eventually(focused)
    if found is None:
        print(f"no dialog called {title} holds the focus", file=sys.stderr)
        sys.exit(1)
    deadline = time.monotonic() + 60
    while True:
        try:
            lines = []
            for element, states, _ in walk(found):
                if states.contains(pyatspi.STATE_FOCUSED):
                    lines.append(f"focus|{element.getRoleName()}|{element.name}")
                elif element.getRole() in (pyatspi.ROLE_STATIC, pyatspi.ROLE_LABEL, pyatspi.ROLE_HEADING):
                    lines.append(f"text|{element.name}")
            break
        except Exception:  # the tree changes while it is read
            if time.monotonic() > deadline:
                raise
            time.sleep(0.2)
    print("\n".join(lines))


def read_table(pid, name):
    """The lines of --table: a screen reader reads a cell under its column's header, which it asks the table for."""
    found = eventually(lambda: next((element for element, _, _ in walk(application(pid))
                                     if element.getRole() == pyatspi.ROLE_TABLE and element.name == name), None))
    if found is None:
        print(f"no table called {name} shows", file=sys.stderr)
        sys.exit(1)
    table = found.queryTable()
    lines = []
    headers = []
    for column in range(table.nColumns):
        header = table.getColumnHeader(column)
        headers.append(header.name if header is not None else "")
        lines.append(f"header|{headers[-1]}")
    for row in range(table.nRows):
        for column in range(table.nColumns):
            cell = table.getAccessibleAt(row, column)
            if cell is None:
                lines.append(f"astray|no cell at {row} {column}")
                continue
            controls = [child for child in cell if child is not None]
            lines.append(f"cell|{row}|{headers[column]}|{cell.name}|" + "; ".join(child.name for child in controls))
            if cell.parent is None or cell.parent.parent is None or cell.parent.parent.getRole() != pyatspi.ROLE_TABLE:
                lines.append(f"astray|{cell.name}")
            for child in controls:
                if child.parent is None or child.parent.getRole() != pyatspi.ROLE_TABLE_CELL or \
                        child.parent.name != cell.name:
                    lines.append(f"astray|{child.name}")
    print("\n".join(lines))


def state_names(states):
    """The states a screen reader is told of, by their names, in a fixed order."""
    return " ".join(sorted(pyatspi.stateToString(state) for state in states.getStates()))


def ancestors(element):
    while (element := element.parent) is not None:
        yield element


def focused_in(root):
    if root.getState().contains(pyatspi.STATE_FOCUSED):
        return root
    return next((element for element, states, _ in walk(root) if states.contains(pyatspi.STATE_FOCUSED)), None)


def pressable(element):
    try:
        action = element.queryAction()
    except NotImplementedError:
        return False
    return any(action.getName(i) in ("press", "Press") for i in range(action.nActions))


def tab_through(pid, title, roles=(pyatspi.ROLE_DIALOG,)):
    """Presses Tab round the dialog and prints, one a line, every control it never reached: "unreached|ROLE|NAME" for
    a focusable one, "no tab stop|ROLE|NAME" for one that a click works but the keyboard cannot reach. Then
    "reached N" with the number of controls it went through before it came back to the first."""
    found = eventually(lambda: dialog(application(pid), title, "", roles))
    if found is None:
        print(f"no dialog called {title} shows", file=sys.stderr)
        sys.exit(1)
    controls = [(element, states) for element, states, _ in walk(found)
                if states.contains(pyatspi.STATE_FOCUSABLE) or element.getRole() in INTERACTIVE]
    names = lambda element: (element.getRoleName(), element.name)
    focusable = [names(element) for element, states in controls if states.contains(pyatspi.STATE_FOCUSABLE)]
    reached = []
    for _ in range(len(focusable) + 2):
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        # The focus moves a moment later than the key is pressed.
        previous = reached[-1] if reached else None
        now = eventually(lambda: (lambda e: names(e) if e is not None and names(e) != previous else None)(
            focused_in(dialog(application(pid), title, "", roles))), 3)
        if now is None or (reached and now == reached[0]):
            break
        reached.append(now)
    for element, states in controls:
        # A control that is off takes no focus until it is on again.
        if not states.contains(pyatspi.STATE_FOCUSABLE) or not states.contains(pyatspi.STATE_ENABLED) or \
                names(element) in reached:
            continue
        # The rows of a tree that Tab reaches are the arrows' to reach.
        if any(names(steering) in reached for steering in ancestors(element) if steering.getRole() == pyatspi.ROLE_TREE):
            continue
        # So are the other members of a group of radios or tabs, which is one Tab stop.
        group = element.parent
        if element.getRole() in (pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PAGE_TAB) and group is not None and \
                any(names(member) in reached for member in group):
            continue
        print(f"unreached|{element.getRoleName()}|{element.name}")
    # The items of a list whose search field keeps the focus are the arrows' to reach: the list shows which one the
    # keys are on as its selected item.
    def list_of(element):
        return next((names(owner) for owner in ancestors(element) if owner.getRole() == pyatspi.ROLE_LIST), None)

    steered = {list_of(element) for element, states in controls
               if element.getRole() == pyatspi.ROLE_LIST_ITEM and states.contains(pyatspi.STATE_SELECTED)}
    steered.discard(None)
    # A control that shares its name with one that the keyboard reaches does the same, as a dialog's corner cross
    # does beside its Close button.
    for element, states in controls:
        if element.getRole() == pyatspi.ROLE_LIST_ITEM and states.contains(pyatspi.STATE_SELECTABLE) and \
                list_of(element) in steered:
            continue
        if not states.contains(pyatspi.STATE_FOCUSABLE) and pressable(element) and \
                not any(name == element.name for _, name in focusable):
            print(f"no tab stop|{element.getRoleName()}|{element.name}")
    print(f"reached {len(reached)}")


def main():
    pid = int(sys.argv[1])
    if sys.argv[2] == "--tab":
        tab_through(pid, sys.argv[3])
        return
    if sys.argv[2] == "--tab-window":
        tab_through(pid, sys.argv[3], (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW))
        return
    if sys.argv[2] == "--table":
        read_table(pid, sys.argv[3])
        return
    if sys.argv[2] == "--events":
        record_events(pid, sys.argv[3:])
        return
    if sys.argv[2] == "--heard":
        record_heard(pid, sys.argv[3:])
        return
    if sys.argv[2] == "--shown":
        read_shown(pid, sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else "")
        return
    if sys.argv[2] == "--where":
        role = sys.argv[4] if len(sys.argv) > 4 else ""
        places = []

        def settled():
            places.append(visible_centre(application(pid), sys.argv[3], role))
            return places[-1] is not None and places[-2:] == [places[-1]] * 2

        if not eventually(settled):
            print(f"no enabled element called {sys.argv[3]} can be seen", file=sys.stderr)
            sys.exit(1)
        print(*places[-1])
        return
    if sys.argv[2] in ("--list", "--states"):
        if not eventually(lambda: named(application(pid), sys.argv[3])):
            print(f"nothing called {sys.argv[3]} shows", file=sys.stderr)
            sys.exit(1)
        for element, states, _ in walk(application(pid)):
            if element.getRole() in INTERACTIVE or states.contains(pyatspi.STATE_FOCUSABLE):
                if sys.argv[2] == "--states":
                    print(f"{element.getRoleName()}|{state_names(states)}|{element.name}")
                else:
                    print(f"{element.getRoleName()}|{element.name}")
        return
    if sys.argv[2] == "--parent":
        found = eventually(lambda: next((element for element, _, _ in walk(application(pid) or [])
                                         if element.name == sys.argv[3]), None))
        if found is None:
            print(f"nothing called {sys.argv[3]} shows", file=sys.stderr)
            sys.exit(1)
        print(f"{found.parent.getRoleName()}|{found.parent.name}")
        return
    if sys.argv[2] == "--gone":
        gone = eventually(lambda: dialog(application(pid), sys.argv[3]) is None)
        sys.exit(0 if gone else 1)
    if sys.argv[2] == "--dialog":
        title, holding = sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else ""
        # The focus can come back a moment after the dialog shows, as after a folder dialog of the desktop's.
        def focused():
            found = dialog(application(pid), title, holding)
            return found if found is not None and holds_focus(found) else None

        found = eventually(focused) or dialog(application(pid), title, holding)
        if found is None:
            print(f"no dialog called {title} shows", file=sys.stderr)
            sys.exit(1)
        def again():
            now = dialog(application(pid), title, holding)
            return now if now is not None else found

        check(again, True)
        return
    name = sys.argv[2]
    if not eventually(lambda: named(application(pid), name)):
        print(f"nothing called {name} shows", file=sys.stderr)
        sys.exit(1)
    check(lambda: application(pid), False)


main()
