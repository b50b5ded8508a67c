"""What a screen reader sees of gon65537 over at-spi: the frame, the names of both lists, the
label of the result list, the button's Press action with its key binding Alt+B in at-spi's form
filling the result list with 2029 lines, each press announced ("object:announcement" with
"2029 Zeilen berechnet") and told in the result list's description, the current result line read
when the list gets the focus, also again, and the x-coordinate line's description. Exits 0 when
all holds, 1 with the reason otherwise."""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

CAPTION = "65537-Eck Berechnung"


def fail(reason):
    print("FAIL: " + reason, file=sys.stderr)
    sys.exit(1)


def find(root, match, depth=0):
    if root is None or depth > 8:
        return None
    if match(root):
        return root
    for i in range(root.childCount):
        # The lists' rows are not searched: thousands of them.
        if root.getRoleName() == "list":
            break
        found = find(root.getChildAtIndex(i), match, depth + 1)
        if found is not None:
            return found
    return None


def frame_of_program(timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            for window in app:
                if window is not None and window.name == CAPTION:
                    return window
        time.sleep(0.2)
    fail("no window '%s' on the accessibility bus" % CAPTION)


def run_loop(seconds):
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()


frame = frame_of_program(20)
if frame.getRole() != pyatspi.ROLE_FRAME:
    fail("the window's role is %s, not frame" % frame.getRoleName())

lists = []
find(frame, lambda a: a.getRole() == pyatspi.ROLE_LIST and lists.append(a) and False)
names = sorted(a.name for a in lists)
if names != ["Berechnungsskript", "Hilfsgrößen a"]:
    fail("list names %r" % names)
script = next(a for a in lists if a.name == "Berechnungsskript")
results = next(a for a in lists if a.name == "Hilfsgrößen a")
print("lists: %r, script list has %d rows" % (names, script.childCount))
if script.childCount != 6093:
    fail("the script list has %d rows" % script.childCount)

# At start the script list has the focus, and its current line (the first) is what a screen
# reader reads.
first = script.getChildAtIndex(0)
end = time.monotonic() + 5
while not first.getState().contains(pyatspi.STATE_FOCUSED) and time.monotonic() < end:
    run_loop(0.1)
if not first.getState().contains(pyatspi.STATE_FOCUSED):
    fail("at start the script list's first line %r is not focused" % first.name)
print("at start the focused line is %r" % first.name)

label = find(frame, lambda a: a.getRole() == pyatspi.ROLE_LABEL and a.name == "Hilfsgrößen a")
if label is None:
    fail("no label 'Hilfsgrößen a'")
targets = [r.getTarget(i) for r in label.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABEL_FOR
           for i in range(r.getNTargets())]
if not any(t.name == "Hilfsgrößen a" and t.getRole() == pyatspi.ROLE_LIST for t in targets):
    fail("the label is no label for the result list: %r" % [(t.name, t.getRoleName()) for t in targets])
print("label 'Hilfsgrößen a' labels the result list")

button = find(frame, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == "Berechnung")
if button is None:
    fail("no button 'Berechnung'")
action = button.queryAction()
press = [i for i in range(action.nActions) if action.getName(i) == "Press"]
if not press:
    fail("the button has no Press action: %r" % [action.getName(i) for i in range(action.nActions)])
binding = action.getKeyBinding(press[0])
print("button key binding: %r" % binding)
if binding != ";;<Alt>b":
    fail("the button's key binding is %r, not the accelerator ';;<Alt>b'" % binding)

described = []
pyatspi.Registry.registerEventListener(
    lambda e: described.append(e.source.name), "object:property-change:accessible-description")
announcements = []
pyatspi.Registry.registerEventListener(lambda e: announcements.append(e.any_data), "object:announcement")
TOLD = "2029 Zeilen berechnet"
for attempt in (1, 2):
    before, before_announced = len(described), len(announcements)
    action.doAction(press[0])
    end = time.monotonic() + 10
    while (results.childCount != 2029 or TOLD not in announcements[before_announced:]) and time.monotonic() < end:
        run_loop(0.1)
    run_loop(0.5)  # let the change signals arrive
    if results.childCount != 2029:
        fail("press %d: the result list has %d rows" % (attempt, results.childCount))
    if TOLD not in announcements[before_announced:]:
        fail("press %d: no announcement %r, only %r" % (attempt, TOLD, announcements[before_announced:]))
    if "Hilfsgrößen a" not in described[before:]:
        fail("press %d: no description change of the result list: %r" % (attempt, described[before:]))
    if results.description != TOLD:
        fail("press %d: the result list's description is %r" % (attempt, results.description))
    print("press %d: %d rows, announced %r, description '%s'" % (attempt, results.childCount, TOLD, results.description))

# The focus into the result list: the current line is read, the first time and again.
focused = []
pyatspi.Registry.registerEventListener(
    lambda e: e.detail1 == 1 and focused.append((e.source.getRoleName(), e.source.name)), "object:state-changed:focused")
for attempt in (1, 2):
    # From the script list, as a user tabs: Tab from the button to the script list, then Tab.
    button.queryComponent().grabFocus()
    run_loop(0.3)
    subprocess.run(["xdotool", "key", "Tab"], check=True)
    run_loop(0.3)
    before = len(focused)
    subprocess.run(["xdotool", "key", "Tab"], check=True)
    end = time.monotonic() + 5
    while not any(name.startswith("a 1 = ") for _, name in focused[before:]) and time.monotonic() < end:
        run_loop(0.1)
    if not any(name.startswith("a 1 = ") for _, name in focused[before:]):
        fail("focus %d into the result list: the current line was not focused: %r (before: %r)" % (attempt, focused[before:], focused[:before]))
    print("focus %d into the result list: %r" % (attempt, [f for f in focused[before:] if f[1].startswith("a 1 = ")][0]))

# The x-coordinate line keeps its text; its description gives the exact cosine and the number of
# right digits (worked out just after the list is painted).
x_line = results.getChildAtIndex(2028)
end = time.monotonic() + 10
while "richtige Stellen" not in (x_line.description or "") and time.monotonic() < end:
    run_loop(0.1)
if not x_line.name.startswith("x-Koordinate P8192 = 0"):
    fail("the last line reads %r" % x_line.name)
if not x_line.description.startswith("cos(2π·8192/65537) = 0") or not x_line.description.endswith(" richtige Stellen"):
    fail("the x-coordinate line's description is %r" % x_line.description)
print("x-coordinate line %r: description %r" % (x_line.name, x_line.description))
print("PASS")
