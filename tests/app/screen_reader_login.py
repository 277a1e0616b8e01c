"""A login as a screen-reader user makes it, through the accessibility bus alone.

    screen_reader_login.py LOGIN PASSWORD

Finds the wizard among the bus's applications, reads every page's title and body, fills
the e-mail and the password through the fields' editable text, presses Suivant through its
action, hears the red message of a wrong password (the alert showing), then logs in to the
finished page and presses the End button. No X input event is sent. Prints what it read;
exits 1 with the reason on the first thing that is not as a customer needs it.
"""
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Atspi 2.46 marks the interface calls deprecated in favour of the same calls under other
# names that its Python bindings do not offer yet.
warnings.simplefilter("ignore", DeprecationWarning)

R = Atspi.Role
S = Atspi.StateType


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def pump(seconds, until=None):
    """Runs the bus's events for up to seconds; True once until() holds."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if until is not None:
            try:
                if until():
                    return True
            except GLib.Error:
                pass  # an object that went away meanwhile
        if time.monotonic() >= end:
            return False
        time.sleep(0.02)


def children(obj):
    return [obj.get_child_at_index(i) for i in range(obj.get_child_count())]


def has(obj, state):
    return obj.get_state_set().contains(state)


def wizard():
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        if app is not None and app.get_name() == "pellanor-launcher":
            return app
    return None


def items(frame, role=None, name=None):
    found = []
    for child in children(frame):
        if child is None or not has(child, S.SHOWING):
            continue
        if role is not None and child.get_role() != role:
            continue
        if name is not None and child.get_name() != name:
            continue
        found.append(child)
    return found


def one(frame, role, name=None):
    found = items(frame, role, name)
    return found[0] if found else None


def text_of(obj):
    if "Text" not in obj.get_interfaces():
        return obj.get_name()
    return Atspi.Text.get_text(obj, 0, Atspi.Text.get_character_count(obj))


def page(frame):
    """The page as read aloud: heading, then the body's labels."""
    heading = one(frame, R.HEADING)
    labels = [text_of(label) for label in items(frame, R.LABEL)
              if not label.get_relation_set() or not any(
                  r.get_relation_type() == Atspi.RelationType.LABEL_FOR for r in label.get_relation_set())]
    return (text_of(heading) if heading else "", " | ".join(labels))


def labelled_by(field):
    for relation in field.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            return relation.get_target(0).get_name()
    return None


def press(frame, caption):
    button = one(frame, R.PUSH_BUTTON, caption)
    if button is None:
        fail("no button %r on the page (buttons: %s)" % (
            caption, [b.get_name() for b in items(frame, R.PUSH_BUTTON)]))
    if not has(button, S.ENABLED):
        fail("%r is not enabled" % caption)
    if ("Action" not in button.get_interfaces() or Atspi.Action.get_n_actions(button) < 1 or
            Atspi.Action.get_action_name(button, 0) != "click"):
        fail("%r has no click action" % caption)
    if not Atspi.Action.do_action(button, 0):
        fail("%r refused its action" % caption)


def fill(frame, role, value):
    field = one(frame, role)
    if field is None:
        fail("no field of role %s" % role.value_nick)
    if not has(field, S.EDITABLE) or not has(field, S.ENABLED):
        fail("the %s field is not editable" % role.value_nick)
    if "EditableText" not in field.get_interfaces() or not Atspi.EditableText.set_text_contents(field, value):
        fail("the %s field refused the text" % role.value_nick)
    return field


def main():
    login, password = sys.argv[1], sys.argv[2]
    alerts = []
    focused = []

    def on_event(event):
        try:
            role = event.source.get_role()
            if event.type.startswith("object:state-changed:showing") and event.detail1 == 1 and role == R.ALERT:
                alerts.append(event.source.get_name())
            if event.type.startswith("object:state-changed:focused") and event.detail1 == 1:
                focused.append(role)
        except GLib.Error:
            pass

    listener = Atspi.EventListener.new(on_event)
    listener.register("object:state-changed:showing")
    listener.register("object:state-changed:focused")

    app = None
    if not pump(20, lambda: wizard() is not None):
        fail("the wizard is not on the accessibility bus")
    app = wizard()
    frame = app.get_child_at_index(0)
    if frame.get_role() != R.FRAME:
        fail("the window's role is %s, not frame" % frame.get_role().value_nick)
    print("window: %r" % frame.get_name(), flush=True)
    if frame.get_name() != "Installeur Pellanor":
        fail("the window is named %r" % frame.get_name())
    for state in (S.VISIBLE, S.SHOWING, S.ENABLED):
        if not has(frame, state):
            fail("the window is not %s" % state.value_nick)
    # Let the bridge learn about the listeners before anything is done.
    pump(0.5)

    pages = []

    def note_page():
        current = page(frame)
        if current[0] and (not pages or pages[-1] != current):
            pages.append(current)
            print("page: %r / %r" % current, flush=True)

    if not pump(10, lambda: one(frame, R.PASSWORD_TEXT) is not None):
        fail("no password field on the first page")
    note_page()
    heading, body = pages[-1]
    if heading != "Installation" or "mot de passe" not in body:
        fail("the login page reads %r / %r" % (heading, body))
    login_field = one(frame, R.ENTRY)
    password_field = one(frame, R.PASSWORD_TEXT)
    if labelled_by(login_field) != "Email" or labelled_by(password_field) != "Mot de passe":
        fail("the fields are labelled %r and %r" % (labelled_by(login_field), labelled_by(password_field)))

    # A wrong password: the message line is announced.
    fill(frame, R.ENTRY, login)
    fill(frame, R.PASSWORD_TEXT, "not the password")
    if not pump(5, lambda: text_of(one(frame, R.ENTRY)) == login and
                len(text_of(one(frame, R.PASSWORD_TEXT))) == len("not the password")):
        fail("the fields read %r and %r" % (text_of(one(frame, R.ENTRY)), text_of(one(frame, R.PASSWORD_TEXT))))
    if "not the password" in text_of(one(frame, R.PASSWORD_TEXT)):
        fail("the password field shows the password")
    press(frame, "Suivant")
    if not pump(20, lambda: alerts):
        fail("no alert was announced after a wrong password")
    print("alert: %r" % alerts[0], flush=True)
    if "incorrect" not in alerts[0]:
        fail("the alert says %r" % alerts[0])
    message = one(frame, R.ALERT)
    if message is None or text_of(message) != alerts[0]:
        fail("the red message line is not on the page")

    # The right password: through the installation to the finished page.
    if not Atspi.Component.grab_focus(one(frame, R.PASSWORD_TEXT)) or not pump(5, lambda: has(one(frame, R.PASSWORD_TEXT), S.FOCUSED)):
        fail("the password field does not take the focus")
    if not pump(5, lambda: R.PASSWORD_TEXT in focused):
        fail("no focus event for the password field")
    fill(frame, R.PASSWORD_TEXT, password)
    press(frame, "Suivant")
    progress_seen = []

    def finished():
        note_page()
        bar = one(frame, R.PROGRESS_BAR)
        if bar is not None:
            progress_seen.append((Atspi.Value.get_current_value(bar), Atspi.Value.get_minimum_value(bar),
                                  Atspi.Value.get_maximum_value(bar)))
        end = one(frame, R.PUSH_BUTTON, "Terminer")
        return end is not None and has(end, S.ENABLED)

    if not pump(60, finished):
        fail("the finished page never came (pages: %s)" % pages)
    note_page()
    if not progress_seen:
        fail("the progress bar was never read")
    if any(minimum != 0 or maximum != 100 for _, minimum, maximum in progress_seen):
        fail("the progress bar's range is not 0 to 100: %s" % progress_seen[:3])
    print("progress: %s" % sorted(set(v for v, _, _ in progress_seen)), flush=True)
    if pages[-1][0] != "L'installation est terminée":
        fail("the last page reads %r / %r" % pages[-1])
    press(frame, "Terminer")
    # The wizard leaves the bus as it closes.
    if not pump(20, lambda: wizard() is None):
        fail("the wizard did not close after End")
    print("closed", flush=True)


if __name__ == "__main__":
    main()
