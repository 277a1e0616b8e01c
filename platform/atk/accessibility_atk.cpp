// The accessibility module: the published ATK objects, the AT-SPI bridge and GLib's main
// context run on the launcher's event loop, behind the C interface of
// platform/accessibility_module.h. Loaded by the launcher only when a bus may run.
#include "platform/accessibility.h"
#include "platform/accessibility_module.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <gio/gio.h>
#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <vector>

namespace {

// --- The published objects ---------------------------------------------------------------

constexpr int kFrameId = -1;

// One published control. The object is created at the item's first appearance and kept when the
// item leaves the window, so an id that comes back gets the same object. The item is the last
// state published, against which the next one is compared.
struct Node {
  AtkObject* object = nullptr;
  AccessibleItem item;
  bool shown = false;
};

// The module's single state. ATK's callbacks receive just an object, so they find everything else
// here. Item ids share their number space with the frame (-1) and the root (-2), and 0 stands for
// "none" in labels and focus, so items must not use these three.
struct State {
  bool active = false;
  PlnAccessibilityHost host{};
  AccessibleActions actions;
  std::string applicationName;
  AtkObject* root = nullptr;
  AtkObject* frame = nullptr;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;
  std::map<int, Node> nodes;
  std::vector<int> shown;  // the frame's children, in reading order
  // Ids of pressed controls, queued by DoAction and emptied by RunActivations.
  std::deque<int> pendingActivations;
};

State& S() {
  static State state;
  return state;
}

const Node* FindNode(int id) {
  auto it = S().nodes.find(id);
  return it == S().nodes.end() ? nullptr : &it->second;
}

// Every object of ours is a PlnNode carrying the id of its item.
struct PlnNode {
  // Must stay the first member: GObject treats a pointer to the instance as a pointer to its
  // parent type.
  AtkObject parent;
  int id;
};
struct PlnNodeClass {
  AtkObjectClass parent_class;
};

GType pln_node_get_type();
#define PLN_NODE(o) (reinterpret_cast<PlnNode*>(o))

// The cast is unchecked, so the object must be of PlnNode's type or one derived from it.
int NodeId(gpointer object) { return PLN_NODE(object)->id; }

// Null for the root and the frame, which are not in the node map, so callers need a fallback for
// them.
const AccessibleItem* ItemOf(gpointer object) {
  const Node* node = FindNode(NodeId(object));
  return node ? &node->item : nullptr;
}

bool IsEntry(AccessibleRole role) { return role == AccessibleRole::Entry || role == AccessibleRole::PasswordText; }
bool HasText(AccessibleRole role) {
  return role == AccessibleRole::Heading || role == AccessibleRole::Label || role == AccessibleRole::Alert;
}
bool IsFocusable(AccessibleRole role) {
  return IsEntry(role) || role == AccessibleRole::PushButton || role == AccessibleRole::RadioButton;
}

// The text an object's Text interface shows.
std::string TextOf(gpointer object) {
  // An entry shows its content and everything else its caption; an object without an item gives
  // the empty text.
  const AccessibleItem* item = ItemOf(object);
  if (!item) return std::string();
  return IsEntry(item->role) ? item->text : item->name;
}

// The tree has three levels: the root holds the frame, the frame holds the items shown now, and
// those are leaves.
gint NChildren(AtkObject* object) {
  int id = NodeId(object);
  if (object == S().root) return S().frame ? 1 : 0;
  return id == kFrameId ? static_cast<gint>(S().shown.size()) : 0;
}

AtkObject* RefChild(AtkObject* object, gint index) {
  AtkObject* child = nullptr;
  if (object == S().root) {
    if (index == 0) child = S().frame;
  } else if (NodeId(object) == kFrameId && index >= 0 && index < static_cast<gint>(S().shown.size())) {
    child = S().nodes[S().shown[index]].object;
  }
  // The caller receives a reference of its own and releases it; without the extra one, that
  // release would take away the reference held in S().
  return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint IndexInParent(AtkObject* object) {
  if (object == S().root) return -1;
  if (object == S().frame) return 0;
  // The position has to match the one RefChild accepts: with items 3, 7 and 9 shown, id 7 gives 1.
  // An item not shown at present gives -1.
  int id = NodeId(object);
  for (size_t i = 0; i < S().shown.size(); ++i)
    if (S().shown[i] == id) return static_cast<gint>(i);
  return -1;
}

// Builds the set afresh from the stored item at each query, so it agrees with the last
// publication. Changes are announced separately, by Announce and Publish, which update the item
// first and then notify.
AtkStateSet* RefStateSet(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  if (object == S().root) return set;
  if (object == S().frame) {
    for (AtkStateType t : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING,
                           ATK_STATE_ACTIVE})
      atk_state_set_add_state(set, t);
    return set;
  }
  const Node* node = FindNode(NodeId(object));
  // An object whose id has no node is reported as gone rather than as a control without states.
  if (!node) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  const AccessibleItem& item = node->item;
  if (node->shown) {
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
  }
  if (item.enabled) {
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  }
  if (IsFocusable(item.role)) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  if (item.focused) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  if (IsEntry(item.role)) {
    atk_state_set_add_state(set, ATK_STATE_EDITABLE);
    atk_state_set_add_state(set, ATK_STATE_SINGLE_LINE);
  }
  if (item.role == AccessibleRole::RadioButton && item.checked) atk_state_set_add_state(set, ATK_STATE_CHECKED);
  if (item.role == AccessibleRole::Label || item.role == AccessibleRole::Heading ||
      item.role == AccessibleRole::Alert)
    atk_state_set_add_state(set, ATK_STATE_MULTI_LINE);
  return set;
}

G_DEFINE_TYPE(PlnNode, pln_node, ATK_TYPE_OBJECT)

void pln_node_init(PlnNode* self) { self->id = 0; }

// The derived types below leave their class setup empty and inherit these four functions, which
// tell root, frame and items apart by pointer or id.
void pln_node_class_init(PlnNodeClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = NChildren;
  atk->ref_child = RefChild;
  atk->get_index_in_parent = IndexInParent;
  atk->ref_state_set = RefStateSet;
}

// --- Interfaces ----------------------------------------------------------------------------

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
  // Items are stored in window pixels, and the window's place is added for screen coordinates. An
  // item at 20,40 in a window at 100,200 is at 120,240 on the screen and at 20,40 for the other
  // coordinate types. The frame itself is at 100,200 on the screen and at 0,0 otherwise.
  const State& s = S();
  int id = NodeId(component);
  int ox = 0, oy = 0, w = s.width, h = s.height;
  if (id != kFrameId) {
    const AccessibleItem* item = ItemOf(component);
    if (item) ox = item->x, oy = item->y, w = item->width, h = item->height;
  }
  const bool screen = type == ATK_XY_SCREEN;
  *x = ox + (screen ? s.x : 0);
  *y = oy + (screen ? s.y : 0);
  if (id == kFrameId && !screen) *x = *y = 0;
  *width = w;
  *height = h;
}

gboolean GrabFocus(AtkComponent* component) {
  const AccessibleItem* item = ItemOf(component);
  if (!item || !IsFocusable(item->role) || !S().actions.focus) return FALSE;
  // TRUE says that the request was passed on. The focused state seen by a screen reader changes
  // when the dialog next publishes its window.
  S().actions.focus(item->id);
  return TRUE;
}

void ComponentInit(AtkComponentIface* iface) {
  iface->get_extents = GetExtents;
  iface->grab_focus = GrabFocus;
}

gchar* GetText(AtkText* text, gint start, gint end) {
  // Offsets count characters, not bytes. For "Grüße", 5 characters in 7 bytes, the range 1 to 3
  // gives "rü". An end below 0 or past the text means its end, and a start past the end gives an
  // empty string. The result is newly allocated and freed by the caller.
  std::string all = TextOf(text);
  glong count = g_utf8_strlen(all.c_str(), -1);
  if (end < 0 || end > count) end = static_cast<gint>(count);
  if (start < 0) start = 0;
  if (start > end) start = end;
  return g_utf8_substring(all.c_str(), start, end);
}

gint GetCharacterCount(AtkText* text) { return static_cast<gint>(g_utf8_strlen(TextOf(text).c_str(), -1)); }

// Items carry no caret position, so an entry reports the end of its text.
gint GetCaretOffset(AtkText* text) {
  const AccessibleItem* item = ItemOf(text);
  return item && IsEntry(item->role) ? GetCharacterCount(text) : 0;
}

gunichar GetCharacterAtOffset(AtkText* text, gint offset) {
  std::string all = TextOf(text);
  // The end of the text is not a character: in a text of 5, offsets 0 to 4 are answered and 5
  // gives 0.
  if (offset < 0 || offset >= g_utf8_strlen(all.c_str(), -1)) return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(all.c_str(), offset));
}

void TextInit(AtkTextIface* iface) {
  iface->get_text = GetText;
  iface->get_character_count = GetCharacterCount;
  iface->get_caret_offset = GetCaretOffset;
  iface->get_character_at_offset = GetCharacterAtOffset;
}

// Passes the whole new text to the dialog and leaves the stored item alone; the change becomes
// visible, and is announced, when the dialog publishes it. Requests for a disabled entry are
// dropped.
void SetTextContents(AtkEditableText* text, const gchar* contents) {
  const AccessibleItem* item = ItemOf(text);
  if (item && item->enabled && S().actions.setText) S().actions.setText(item->id, contents ? contents : "");
}

// Builds the complete new text and sends it through SetTextContents. The position counts
// characters while the length counts bytes, a negative one meaning up to the zero byte. Inserting
// "öl" (2 characters, 3 bytes) into "Grüße" at position 3 goes in at byte 4, and the position
// moves on to 5.
void InsertText(AtkEditableText* text, const gchar* string, gint length, gint* position) {
  std::string all = TextOf(text);
  glong count = g_utf8_strlen(all.c_str(), -1);
  gint at = *position < 0 ? 0 : (*position > count ? static_cast<gint>(count) : *position);
  size_t byte = static_cast<size_t>(g_utf8_offset_to_pointer(all.c_str(), at) - all.c_str());
  std::string added = length < 0 ? std::string(string) : std::string(string, static_cast<size_t>(length));
  all.insert(byte, added);
  SetTextContents(text, all.c_str());
  *position = at + static_cast<gint>(g_utf8_strlen(added.c_str(), -1));
}

// The range is in characters and is turned into bytes before erasing: removing 2 to 4 from "Grüße"
// erases bytes 2 to 6 and leaves "Gre". A range that is empty after clamping sends nothing to the
// dialog.
void DeleteText(AtkEditableText* text, gint start, gint end) {
  std::string all = TextOf(text);
  glong count = g_utf8_strlen(all.c_str(), -1);
  if (end < 0 || end > count) end = static_cast<gint>(count);
  if (start < 0) start = 0;
  if (start >= end) return;
  const char* a = g_utf8_offset_to_pointer(all.c_str(), start);
  const char* b = g_utf8_offset_to_pointer(all.c_str(), end);
  all.erase(static_cast<size_t>(a - all.c_str()), static_cast<size_t>(b - a));
  SetTextContents(text, all.c_str());
}

void EditableTextInit(AtkEditableTextIface* iface) {
  iface->set_text_contents = SetTextContents;
  iface->insert_text = InsertText;
  iface->delete_text = DeleteText;
}

void RunActivations(void*) {
  while (!S().pendingActivations.empty()) {
    // The id leaves the queue before its action runs. An action may turn the event loop and enter
    // this function again, and the nested call must find the next id, not the same one.
    int id = S().pendingActivations.front();
    S().pendingActivations.pop_front();
    if (S().actions.activate) S().actions.activate(id);
  }
}

gboolean DoAction(AtkAction* action, gint index) {
  const AccessibleItem* item = ItemOf(action);
  if (!item || index != 0 || !item->enabled) return FALSE;
  // Run from the event loop once this call has been answered: a press may start work that
  // waits on the network while it keeps the window alive.
  S().pendingActivations.push_back(item->id);
  // Each press adds its own time-out, but the first to fire empties the queue, so a later one may
  // find nothing to do.
  S().host.add_timeout(0.0, RunActivations, nullptr);
  return TRUE;
}

gint GetNActions(AtkAction*) { return 1; }
const gchar* GetActionName(AtkAction*, gint index) { return index == 0 ? "click" : nullptr; }

void ActionInit(AtkActionIface* iface) {
  iface->do_action = DoAction;
  iface->get_n_actions = GetNActions;
  iface->get_name = GetActionName;
}

void GetValueAndText(AtkValue* value, gdouble* current, gchar** text) {
  const AccessibleItem* item = ItemOf(value);
  if (current) *current = item ? item->value : 0;
  // There is no wording for the value, so a caller that asks for one gets null and has to use the
  // number.
  if (text) *text = nullptr;
}

AtkRange* GetRange(AtkValue* value) {
  const AccessibleItem* item = ItemOf(value);
  return item ? atk_range_new(item->minimum, item->maximum, nullptr) : nullptr;
}

// Shared body of the three older getters; the member pointer selects which number of the item is
// read. The GValue must not have been initialised yet, since g_value_init sets its type here.
void LegacyValue(AtkValue* value, GValue* out, double AccessibleItem::*field) {
  const AccessibleItem* item = ItemOf(value);
  g_value_init(out, G_TYPE_DOUBLE);
  g_value_set_double(out, item ? item->*field : 0);
}
void CurrentValue(AtkValue* v, GValue* out) { LegacyValue(v, out, &AccessibleItem::value); }
void MinimumValue(AtkValue* v, GValue* out) { LegacyValue(v, out, &AccessibleItem::minimum); }
void MaximumValue(AtkValue* v, GValue* out) { LegacyValue(v, out, &AccessibleItem::maximum); }

void ValueInit(AtkValueIface* iface) {
  // Both the newer pair and the older getters are filled in, so a reader using either style gets
  // the same numbers. The macros silence the deprecation warnings for the older ones.
  iface->get_value_and_text = GetValueAndText;
  iface->get_range = GetRange;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  iface->get_current_value = CurrentValue;
  iface->get_minimum_value = MinimumValue;
  iface->get_maximum_value = MaximumValue;
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// One type per kind of control, so each advertises only the interfaces it has.
struct PlnText {
  // PlnNode comes first here and in the types below, which is what lets PLN_NODE read the id of
  // any of them.
  PlnNode parent;
};
struct PlnTextClass {
  PlnNodeClass parent_class;
};
// The macro defines pln_text_get_type and expects functions named pln_text_init and
// pln_text_class_init. The types after it follow the same pattern with other interfaces.
G_DEFINE_TYPE_WITH_CODE(PlnText, pln_text, pln_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, TextInit))
void pln_text_init(PlnText*) {}
void pln_text_class_init(PlnTextClass*) {}

struct PlnEntry {
  PlnNode parent;
};
struct PlnEntryClass {
  PlnNodeClass parent_class;
};
G_DEFINE_TYPE_WITH_CODE(PlnEntry, pln_entry, pln_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, TextInit)
                                G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, EditableTextInit))
void pln_entry_init(PlnEntry*) {}
void pln_entry_class_init(PlnEntryClass*) {}

struct PlnButton {
  PlnNode parent;
};
struct PlnButtonClass {
  PlnNodeClass parent_class;
};
// Serves push buttons and radio buttons alike; they differ in the role given by NewObject and in
// the checked state.
G_DEFINE_TYPE_WITH_CODE(PlnButton, pln_button, pln_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ActionInit))
void pln_button_init(PlnButton*) {}
void pln_button_class_init(PlnButtonClass*) {}

struct PlnProgress {
  PlnNode parent;
};
struct PlnProgressClass {
  PlnNodeClass parent_class;
};
G_DEFINE_TYPE_WITH_CODE(PlnProgress, pln_progress, pln_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, ValueInit))
void pln_progress_init(PlnProgress*) {}
void pln_progress_class_init(PlnProgressClass*) {}

struct PlnFrame {
  PlnNode parent;
};
struct PlnFrameClass {
  PlnNodeClass parent_class;
};
G_DEFINE_TYPE_WITH_CODE(PlnFrame, pln_frame, pln_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit))
void pln_frame_init(PlnFrame*) {}
void pln_frame_class_init(PlnFrameClass*) {}

AtkRole AtkRoleOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Heading: return ATK_ROLE_HEADING;
    case AccessibleRole::Label: return ATK_ROLE_LABEL;
    case AccessibleRole::Alert: return ATK_ROLE_ALERT;
    case AccessibleRole::Entry: return ATK_ROLE_ENTRY;
    case AccessibleRole::PasswordText: return ATK_ROLE_PASSWORD_TEXT;
    case AccessibleRole::PushButton: return ATK_ROLE_PUSH_BUTTON;
    case AccessibleRole::RadioButton: return ATK_ROLE_RADIO_BUTTON;
    case AccessibleRole::ProgressBar: return ATK_ROLE_PROGRESS_BAR;
  }
  // Reached by a number outside the enumeration, which is possible because the role crosses the C
  // interface as an int and ModulePublish casts it unchecked.
  return ATK_ROLE_UNKNOWN;
}

// Picks the type when an item first appears. A GObject keeps its type for life, and Publish does
// not ask again for a known id, so an id must keep its kind of role.
GType TypeOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Entry:
    case AccessibleRole::PasswordText: return pln_entry_get_type();
    case AccessibleRole::PushButton:
    case AccessibleRole::RadioButton: return pln_button_get_type();
    case AccessibleRole::ProgressBar: return pln_progress_get_type();
    default: return pln_text_get_type();
  }
}

AtkObject* NewObject(GType type, int id, AtkRole role, const std::string& name) {
  AtkObject* object = ATK_OBJECT(g_object_new(type, nullptr));
  // Set before the calls that follow, because the instance starts with id 0 and naming it can
  // notify listeners, which may then ask about the object. The reference returned belongs to the
  // caller.
  PLN_NODE(object)->id = id;
  atk_object_initialize(object, nullptr);
  atk_object_set_role(object, role);
  atk_object_set_name(object, name.c_str());
  return object;
}

// --- The toolkit's side of ATK: the root and the global event listeners -------------------

AtkObject* GetRoot() { return S().root; }
const gchar* GetToolkitName() { return "FLTK"; }
const gchar* GetToolkitVersion() { return "1.3"; }

// What removing a hook needs: GLib identifies it by signal and hook number together.
struct Listener {
  guint signal;
  gulong hook;
};
std::map<guint, Listener>& Listeners() {
  static std::map<guint, Listener> listeners;
  return listeners;
}

// "ATK:AtkObject:state-change" (or with a detail): an emission hook on that signal of
// every object of the type, which is how the bridge hears our events.
guint AddGlobalEventListener(GSignalEmissionHook listener, const gchar* eventType) {
  // "ATK:AtkObject:state-change" gives three parts and so no detail; a fourth part such as
  // "focused" limits the hook to that detail. The first part must be present but is not looked at.
  // A missing part, an unregistered type or an unknown signal gives 0, meaning that nothing was
  // installed.
  gchar** parts = g_strsplit(eventType, ":", 4);
  guint result = 0;
  if (parts[0] && parts[1] && parts[2]) {
    GType type = g_type_from_name(parts[1]);
    if (type) {
      // The signals of an interface (AtkWindow's) are looked up on its default vtable.
      if (G_TYPE_IS_INTERFACE(type)) g_type_default_interface_ref(type);
      else g_type_class_ref(type);
      // Comes after the reference taken above, because a type registers its signals when its class
      // or interface is set up; before that the lookup could find none.
      guint signal = g_signal_lookup(parts[2], type);
      if (signal) {
        GQuark detail = parts[3] ? g_quark_from_string(parts[3]) : 0;
        // The hook owns this copy of the event name, handed to the listener at each emission and
        // freed with the hook.
        gulong hook = g_signal_add_emission_hook(signal, detail, listener, g_strdup(eventType), g_free);
        static guint next = 0;
        // Counting starts at 1, which keeps 0 free as the failure result.
        result = ++next;
        Listeners()[result] = Listener{signal, hook};
      }
    }
  }
  g_strfreev(parts);
  return result;
}

void RemoveGlobalEventListener(guint id) {
  auto it = Listeners().find(id);
  if (it == Listeners().end()) return;
  g_signal_remove_emission_hook(it->second.signal, it->second.hook);
  Listeners().erase(it);
}

// --- GLib's main context on FLTK's loop ------------------------------------------------------

struct Pump {
  // The descriptors from the last query. The poll in the next round writes its results into them,
  // so they must stay untouched between preparing and checking.
  std::vector<GPollFD> fds;
  // Descriptors currently registered with the launcher's loop, kept so that each round changes
  // just the differences.
  std::set<int> watched;
  gint priority = 0;
  // True between a prepare and its matching check. The first round has nothing prepared, so it
  // skips straight to preparing.
  bool prepared = false;
};
Pump& ThePump() {
  static Pump pump;
  return pump;
}

void RunPump(void* = nullptr);
void OnDescriptor(int, void*) { RunPump(); }
void OnTimeout(void*) { RunPump(); }

// One round of GLib's loop (check what is ready, dispatch), then waits again: FLTK watches
// the descriptors GLib asks for and wakes at its time-out.
void RunPump(void*) {
  static bool running = false;
  // Dispatching can run code that publishes and so calls this function again. The nested call
  // returns at once, and the outer one prepares the next round afterwards, which takes in any
  // newly added work.
  if (running) return;
  running = true;
  Pump& p = ThePump();
  GMainContext* context = g_main_context_default();
  if (p.prepared) {
    // The toolkit says that something woke up, not what. This poll waits 0 ms and fills in the
    // results that the check reads; the cast relies on GPollFD having the layout of pollfd.
    if (!p.fds.empty()) poll(reinterpret_cast<pollfd*>(p.fds.data()), p.fds.size(), 0);
    if (g_main_context_check(context, p.priority, p.fds.data(), static_cast<gint>(p.fds.size())))
      g_main_context_dispatch(context);
    p.prepared = false;
  }
  g_main_context_prepare(context, &p.priority);
  gint timeout = -1;
  p.fds.resize(16);
  gint n = g_main_context_query(context, p.priority, &timeout, p.fds.data(), static_cast<gint>(p.fds.size()));
  // The query returns how many descriptors it wants even when they do not fit. With 20, the first
  // call returns 20 for 16 places and the second fills all 20; with 3, the vector is cut to 3
  // below.
  if (n > static_cast<gint>(p.fds.size())) {
    p.fds.resize(static_cast<size_t>(n));
    n = g_main_context_query(context, p.priority, &timeout, p.fds.data(), n);
  }
  p.fds.resize(static_cast<size_t>(n));
  p.prepared = true;
  // Several sources may ask for the same descriptor; the set registers it once. If 5 and 7 are
  // watched and 7 and 9 are wanted, 5 is removed, 9 is added and 7 is left alone.
  std::set<int> wanted;
  for (const GPollFD& f : p.fds) wanted.insert(f.fd);
  for (int fd : p.watched)
    if (!wanted.count(fd)) S().host.remove_fd(fd);
  for (int fd : wanted)
    if (!p.watched.count(fd)) S().host.add_fd(fd, OnDescriptor, nullptr);
  p.watched = wanted;
  // The earlier time-out is replaced, not joined by another. GLib's 250 ms become 0.25 seconds, 0
  // asks to be woken at the next turn of the loop, and -1 means no time-out, so then descriptors
  // alone wake the pump.
  S().host.remove_timeout(OnTimeout, nullptr);
  if (timeout >= 0) S().host.add_timeout(timeout / 1000.0, OnTimeout, nullptr);
  running = false;
}

// --- Is anyone listening? ---------------------------------------------------------------------

// The accessibility bus's launcher leaves its address on the root window (the launcher
// looked); otherwise it is reachable through the session bus, which is asked only when its
// address is known (no session bus is ever started for this).
bool AccessibilityBusRuns() {
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (off && std::strcmp(off, "1") == 0) return false;
  if (S().host.bus_on_root) return true;
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return false;
  GError* error = nullptr;
  // Opens a private connection rather than GLib's shared one, so that it can be closed again below
  // without disturbing other users.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  // Asks the bus daemon whether the name has an owner, which does not start the service behind it.
  // The wait is limited to 500 ms; an error or a time-out leaves the answer at FALSE.
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", "org.a11y.Bus"), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, 500, nullptr, &error);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_clear_error(&error);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return owned;
}

// --- Publishing --------------------------------------------------------------------------------

void NotifyState(AtkObject* object, AtkStateType state, bool on) {
  atk_object_notify_state_change(object, state, on ? TRUE : FALSE);
}

// Announces how an item differs from its earlier state. Publish has already stored the new state
// in the node, so a listener that asks back during a signal reads the new values. Focus is left
// out, since it concerns two items at once and Publish handles it at the end.
void Announce(Node& node, const AccessibleItem& old, bool wasShown) {
  AtkObject* o = node.object;
  const AccessibleItem& now = node.item;
  if (now.name != old.name) atk_object_set_name(o, now.name.c_str());
  // A changed text is reported as removed whole and inserted whole, without looking for the common
  // part: "ab" becoming "abc" sends a removal of 2 characters at 0, then an insertion of 3 at 0.
  // Empty sides send nothing.
  if (IsEntry(now.role) && now.text != old.text) {
    if (!old.text.empty())
      g_signal_emit_by_name(o, "text-remove", 0, static_cast<gint>(g_utf8_strlen(old.text.c_str(), -1)),
                            old.text.c_str());
    if (!now.text.empty())
      g_signal_emit_by_name(o, "text-insert", 0, static_cast<gint>(g_utf8_strlen(now.text.c_str(), -1)),
                            now.text.c_str());
  } else if (HasText(now.role) && now.name != old.name && node.shown) {
    if (!old.name.empty())
      g_signal_emit_by_name(o, "text-remove", 0, static_cast<gint>(g_utf8_strlen(old.name.c_str(), -1)),
                            old.name.c_str());
    if (!now.name.empty())
      g_signal_emit_by_name(o, "text-insert", 0, static_cast<gint>(g_utf8_strlen(now.name.c_str(), -1)),
                            now.name.c_str());
  }
  // Publish calls this for items in the window, so the difference here is one that has just
  // appeared. Those that left are announced in Publish itself.
  if (node.shown != wasShown) {
    NotifyState(o, ATK_STATE_VISIBLE, node.shown);
    NotifyState(o, ATK_STATE_SHOWING, node.shown);
  }
  if (now.enabled != old.enabled) {
    NotifyState(o, ATK_STATE_ENABLED, now.enabled);
    NotifyState(o, ATK_STATE_SENSITIVE, now.enabled);
  }
  if (now.checked != old.checked) NotifyState(o, ATK_STATE_CHECKED, now.checked);
  if (now.value != old.value && now.role == AccessibleRole::ProgressBar)
    g_object_notify(G_OBJECT(o), "accessible-value");
}


bool Start(const std::string& applicationName, AccessibleActions actions) {
  State& s = S();
  if (s.active) {
    s.actions = std::move(actions);
    return true;
  }
  if (!AccessibilityBusRuns()) return false;
  // Kept in the module's state before the bridge starts, so a request that comes in through it
  // finds its handlers.
  s.actions = std::move(actions);
  s.applicationName = applicationName;
  AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
  // These functions, the root and the frame must be in place before the bridge is initialised,
  // because it asks ATK for the root and registers its listeners through them.
  util->get_root = GetRoot;
  util->get_toolkit_name = GetToolkitName;
  util->get_toolkit_version = GetToolkitVersion;
  util->add_global_event_listener = AddGlobalEventListener;
  util->remove_global_event_listener = RemoveGlobalEventListener;
  s.root = NewObject(pln_node_get_type(), -2, ATK_ROLE_APPLICATION, applicationName);
  s.frame = NewObject(pln_frame_get_type(), kFrameId, ATK_ROLE_FRAME, "");
  atk_object_set_parent(s.frame, s.root);
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    // Without a bridge nobody will use the two objects, so their references are given back and
    // NChildren and GetRoot see null again.
    g_object_unref(s.frame);
    g_object_unref(s.root);
    s.frame = s.root = nullptr;
    return false;
  }
  s.active = true;
  // The first round registers GLib's descriptors and time-out with the launcher's loop; until then
  // nothing would wake the pump.
  RunPump();
  return true;
}

// Brings the published objects in line with the window in a fixed order: store the items and
// create missing objects, link labels, report what left, report what came, then announce changes
// and finally the focus. Each step updates the state before it emits, because a listener may query
// the tree from inside a signal.
void Publish(const std::string& title, int x, int y, int width, int height,
                 const std::vector<AccessibleItem>& items) {
  State& s = S();
  if (!s.active) return;
  s.x = x, s.y = y, s.width = width, s.height = height;
  if (title != s.title) {
    s.title = title;
    atk_object_set_name(s.frame, title.c_str());
  }
  std::vector<int> shown;
  std::vector<std::pair<int, AccessibleItem>> previous;
  std::map<int, bool> wasShown;
  // Taken before the loops below change the flags, since Announce and the additions need to know
  // who was visible in the last publication.
  for (auto& [id, node] : s.nodes) wasShown[id] = node.shown;
  for (const AccessibleItem& item : items) {
    auto it = s.nodes.find(item.id);
    if (it == s.nodes.end()) {
      Node node;
      node.item = item;
      node.object = NewObject(TypeOf(item.role), item.id, AtkRoleOf(item.role), item.name);
      atk_object_set_parent(node.object, s.frame);
      it = s.nodes.emplace(item.id, node).first;
      wasShown[item.id] = false;
      previous.emplace_back(item.id, AccessibleItem());
      // Role, enabled state and name are copied from the item itself, so a new object does not
      // announce them as changes. Its text, checked state and value are still compared with the
      // defaults: an entry that appears already filled in sends an insertion.
      previous.back().second.role = item.role;
      previous.back().second.enabled = item.enabled;
      previous.back().second.name = item.name;
    } else {
      // The old state is copied before it is overwritten; it is all Announce has to compare with.
      previous.emplace_back(item.id, it->second.item);
      it->second.item = item;
    }
    shown.push_back(item.id);
  }
  // Labels name their fields both ways, once both exist.
  for (const AccessibleItem& item : items) {
    // The label may be in this call or an earlier one, as its node stays either way. An unknown
    // label is skipped and tried again at the next publication.
    if (!item.labelledBy || !s.nodes.count(item.labelledBy)) continue;
    AtkObject* field = s.nodes[item.id].object;
    AtkObject* label = s.nodes[item.labelledBy].object;
    AtkRelationSet* relations = atk_object_ref_relation_set(field);
    bool has = atk_relation_set_contains_target(relations, ATK_RELATION_LABELLED_BY, label);
    g_object_unref(relations);
    if (!has) {
      atk_object_add_relationship(field, ATK_RELATION_LABELLED_BY, label);
      atk_object_add_relationship(label, ATK_RELATION_LABEL_FOR, field);
    }
  }
  // What left the window first, then what came, in reading order.
  std::vector<int> old = s.shown;
  // Runs from the end so that the remaining indices stay valid. Going from items 1, 2, 3, 4 to 1,
  // 4 reports index 2 and then index 1. Each item is erased from the shown list before its signal,
  // so the child count a listener reads already matches.
  for (size_t i = old.size(); i-- > 0;) {
    if (std::find(shown.begin(), shown.end(), old[i]) != shown.end()) continue;
    Node& node = s.nodes[old[i]];
    node.shown = false;
    // Forgotten here so that an item returning with the focus counts as newly focused and is
    // announced.
    if (node.item.focused) node.item.focused = false;
    s.shown.erase(s.shown.begin() + static_cast<long>(i));
    g_signal_emit_by_name(s.frame, "children-changed::remove", static_cast<guint>(i), node.object);
    NotifyState(node.object, ATK_STATE_SHOWING, false);
    NotifyState(node.object, ATK_STATE_VISIBLE, false);
  }
  // The complete new list is in place before the first addition is reported, so a listener can
  // fetch each reported index at once.
  s.shown = shown;
  for (size_t i = 0; i < shown.size(); ++i) {
    Node& node = s.nodes[shown[i]];
    node.shown = true;
    if (!wasShown[shown[i]]) g_signal_emit_by_name(s.frame, "children-changed::add", static_cast<guint>(i), node.object);
  }
  int focused = 0, wasFocused = 0;
  for (auto& [id, item] : previous) {
    Node& node = s.nodes[id];
    Announce(node, item, wasShown[id]);
    if (node.item.focused) focused = id;
    if (item.focused) wasFocused = id;
  }
  // The focus comes last, when names and texts are already up to date, with the loss before the
  // gain. An unchanged focus sends nothing, and 0 means that no item of this call has it.
  if (focused != wasFocused) {
    if (wasFocused) NotifyState(s.nodes[wasFocused].object, ATK_STATE_FOCUSED, false);
    if (focused) {
      NotifyState(s.nodes[focused].object, ATK_STATE_FOCUSED, true);
    }
  }
  // Gives GLib a round at once for work the signals have queued, and registers any descriptor or
  // time-out that work needs.
  RunPump();
}

void Stop() {
  State& s = S();
  if (!s.active) return;
  s.active = false;
  // The launcher's loop must stop calling into the pump before the bridge is taken down, so
  // time-outs and descriptors are withdrawn first.
  s.host.remove_timeout(RunActivations, nullptr);
  s.host.remove_timeout(OnTimeout, nullptr);
  for (int fd : ThePump().watched) s.host.remove_fd(fd);
  // Emptied so that a later start registers its descriptors again instead of taking them for
  // already watched.
  ThePump().watched.clear();
  atk_bridge_adaptor_cleanup();
}

// --- The C interface ---------------------------------------------------------------------------

int ModuleStart(const char* applicationName, const PlnAccessibilityHost* host) {
  // A module already running keeps its first host table and reports success.
  if (S().active) return 1;
  // Stored before Start, which reads bus_on_root to decide whether a bus runs and, through
  // RunPump, uses the descriptor and time-out callbacks.
  S().host = *host;
  const PlnAccessibilityHost h = *host;
  AccessibleActions actions;
  // Each action captures the copied table, not the caller's pointer, which need not outlive this
  // call.
  actions.setText = [h](int id, const std::string& utf8) { h.set_text(h.context, id, utf8.c_str()); };
  actions.activate = [h](int id) { h.activate(h.context, id); };
  actions.focus = [h](int id) { h.focus(h.context, id); };
  return Start(applicationName, std::move(actions)) ? 1 : 0;
}

void ModulePublish(const char* title, int x, int y, int width, int height, const PlnAccessibleItem* items,
                   int count) {
  // A negative count is treated as an empty window: the items shown before are then reported as
  // gone.
  std::vector<AccessibleItem> converted(static_cast<size_t>(count > 0 ? count : 0));
  for (size_t i = 0; i < converted.size(); ++i) {
    const PlnAccessibleItem& from = items[i];
    AccessibleItem& to = converted[i];
    to.id = from.id;
    to.role = static_cast<AccessibleRole>(from.role);
    // The strings are copied because the pointers end with this call while the nodes keep their
    // items; null becomes the empty text.
    to.name = from.name ? from.name : "";
    to.text = from.text ? from.text : "";
    to.labelledBy = from.labelled_by;
    to.focused = from.focused != 0, to.enabled = from.enabled != 0, to.checked = from.checked != 0;
    to.x = from.x, to.y = from.y, to.width = from.width, to.height = from.height;
    to.value = from.value, to.minimum = from.minimum, to.maximum = from.maximum;
  }
  Publish(title ? title : "", x, y, width, height, converted);
}

// Lives as long as the module is loaded, so the launcher may keep the pointer it is given.
const PlnAccessibilityModule kModule = {ModuleStart, ModulePublish, Stop};

}  // namespace

// C linkage keeps the name as dlsym looks it up, and default visibility exports it even when the
// module is built with hidden symbols. Another interface version gives null, which the launcher
// treats like an absent module.
extern "C" __attribute__((visibility("default"))) const PlnAccessibilityModule* pln_accessibility_module(
    int interfaceVersion) {
  return interfaceVersion == PLN_ACCESSIBILITY_INTERFACE ? &kModule : nullptr;
}
