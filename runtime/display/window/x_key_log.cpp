// The window library speaks only of characters and its own special-key numbers; Xlib says which
// physical key and modifiers an event carries. This file joins the two.
#include "runtime/display/window/private/x_key_log.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "runtime/display/window/key_numbers.h"
#include "runtime/input/key_intake.h"

// Last: the header for hooking the connection's event conversion defines min and max.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

// freeglut reports a key only by its character or special-key number, and some keys not at all.
// The key events its own connection reads are recorded as Xlib converts them, each stamped with
// its place in the log in the event's pointer x, which freeglut hands to the callback (a
// connection of our own would see the same events, but not which one a callback stands for). The event's key symbol and state tell Return from Ctrl+M, and the events
// freeglut passes over (Pause, Break, the Shift+Tab press) are delivered in their place in the
// sequence. A release is delivered with the code its key's press gave, whatever the modifiers
// have become meanwhile, so no code is left held and no release is invented.

using EventConverter = Bool (*)(Display*, XEvent*, xEvent*);

struct RecordedKeyEvent {
    XKeyEvent event;  // as the server sent it
    uint32_t stamp;
};

struct KeyEventLog {
    Display* display = nullptr;
    EventConverter convert_press = nullptr, convert_release = nullptr;
    std::deque<RecordedKeyEvent> events;  // recorded and not yet retired, oldest first
    uint32_t next_stamp = 0;  // wraps; places are differences of stamps
    std::array<int32_t, 256> pressed_codes{};  // by X key code: what its press delivered, 0 none
};

KeyEventLog& key_event_log() {
    static KeyEventLog log;
    return log;
}

// Keys freeglut dispatches without a callback, delivered from the event itself.
struct UnreportedKey {
    KeySym symbol;
    int32_t code;
    int32_t code_with_ctrl;
};
constexpr auto unreported_keys = std::to_array<UnreportedKey>({
    {XK_Pause, key_pause, key_break},  // Ctrl+Pause is Break on PC keyboards
    {XK_Break, key_break, key_break},
    {XK_ISO_Left_Tab, 9, 9},  // Tab with Shift: X gives it no character
});

// Called by Xlib, with the connection locked, for every key event it reads: no Xlib calls here.
Bool record_key_event(Display* display, XEvent* event, xEvent* wire) {
    KeyEventLog& log = key_event_log();
    const EventConverter convert =
        (wire->u.u.type & 0x7F) == KeyPress ? log.convert_press : log.convert_release;
    if (convert(display, event, wire) == False) return False;
    const uint32_t stamp = log.next_stamp++;
    log.events.push_back({event->xkey, stamp});
    event->xkey.x = static_cast<int>(stamp);  // the key callbacks ignore the pointer otherwise
    return True;
}

}  // namespace

void record_key_events() {
    KeyEventLog& log = key_event_log();
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) return;
    log.convert_press = XESetWireToEvent(display, KeyPress, record_key_event);
    log.convert_release = XESetWireToEvent(display, KeyRelease, record_key_event);
    log.display = display;
}

namespace {

// X reports a held key's repeats as a release and a press at the same time; the intake is given
// the presses only.
bool repeat_follows(const XKeyEvent& release) {
    const std::deque<RecordedKeyEvent>& events = key_event_log().events;
    if (events.empty()) return false;
    const XKeyEvent& next = events.front().event;
    return next.type == KeyPress && next.keycode == release.keycode && next.time == release.time;
}

void deliver_code(int32_t code, bool down) {
    if (down) {
        handle_key_down(code);
    } else {
        handle_key_up(code);
    }
}

void deliver_key(const XKeyEvent& event, int32_t code) {
    int32_t& pressed = key_event_log().pressed_codes[event.keycode & 0xFF];
    if (code == 0) code = key_character_0;
    if (event.type == KeyPress) {
        pressed = code;
        handle_key_down(code);
        return;
    }
    if (repeat_follows(event)) return;
    if (pressed != 0) code = pressed;
    pressed = 0;
    handle_key_up(code);
}

void deliver_unreported(const XKeyEvent& event) {
    XKeyEvent copy = event;
    KeySym symbol = 0;
    char text[8];
    XLookupString(&copy, text, sizeof text, &symbol, nullptr);
    const KeySym base = XLookupKeysym(&copy, 0);
    for (const UnreportedKey& key : unreported_keys) {
        if (key.symbol != symbol && key.symbol != base) continue;
        deliver_key(event, (event.state & ControlMask) != 0 ? key.code_with_ctrl : key.code);
        return;
    }
}

// Retires the `count` oldest records: events freeglut dispatched without a callback.
void retire_passed_over(size_t count) {
    std::deque<RecordedKeyEvent>& events = key_event_log().events;
    for (size_t i = 0; i < count && !events.empty(); ++i) {
        const XKeyEvent event = events.front().event;
        events.pop_front();
        deliver_unreported(event);
    }
}

// In a key callback: the recorded event it reports, after the ones before it were retired.
std::optional<XKeyEvent> take_reported_event(int x) {
    std::deque<RecordedKeyEvent>& events = key_event_log().events;
    if (events.empty()) return std::nullopt;
    // Stamps rise by one along the log, so the event's place follows from the first one's.
    const auto stamp = static_cast<uint32_t>(x);
    const size_t place = stamp - events.front().stamp;
    if (place >= events.size() || events[place].stamp != stamp) return std::nullopt;
    retire_passed_over(place);
    const XKeyEvent event = events.front().event;
    events.pop_front();
    return event;
}

Bool count_key_event(Display*, XEvent* event, XPointer count) {
    if (event->type == KeyPress || event->type == KeyRelease) ++*reinterpret_cast<size_t*>(count);
    return False;  // looks at every queued event and takes none
}

}  // namespace

// Every recorded event no longer queued has been dispatched, and the ones left in the log had no
// callback.
void retire_dispatched_key_events() {
    KeyEventLog& log = key_event_log();
    if (log.display == nullptr || log.events.empty()) return;
    size_t queued = 0;
    XEvent unused;
    XCheckIfEvent(log.display, &unused, count_key_event, reinterpret_cast<XPointer>(&queued));
    if (log.events.size() > queued) retire_passed_over(log.events.size() - queued);
}

namespace {

bool is_ascii_letter(unsigned char character) {
    return (character | 0x20) >= 'a' && (character | 0x20) <= 'z';
}

// With Ctrl, X gives control codes that the character alone cannot tell apart (Return and Ctrl+M
// are both 13, Ctrl+8 is 127). The key's character without Ctrl can: a letter takes the intake's
// rule (upper case with Shift), any other key stays itself and the translation table's Ctrl
// column gives its control code.
int32_t character_key_code(const XKeyEvent& event, unsigned char reported) {
    if ((event.state & ControlMask) == 0) return key_code_from_character(reported, false, false);
    XKeyEvent without_ctrl = event;
    without_ctrl.state &= ~static_cast<unsigned>(ControlMask);
    char text[8];
    KeySym symbol = 0;
    const bool shift = (event.state & ShiftMask) != 0;
    if (XLookupString(&without_ctrl, text, sizeof text, &symbol, nullptr) != 1) {
        return key_code_from_character(reported, true, shift);
    }
    auto character = static_cast<unsigned char>(text[0]);
    if (is_ascii_letter(character)) {
        character = static_cast<unsigned char>(shift ? character & ~0x20 : character | 0x20);
    }
    return key_code_from_character(character, false, false);
}

// `stamp` is the x freeglut passes: the reported event's place in the log.
void report_character(unsigned char character, int stamp, int type) {
    const std::optional<XKeyEvent> event = take_reported_event(stamp);
    if (!event || event->type != type) {
        const int modifiers = glutGetModifiers();
        deliver_code(key_code_from_character(character, (modifiers & GLUT_ACTIVE_CTRL) != 0,
                                             (modifiers & GLUT_ACTIVE_SHIFT) != 0),
                     type == KeyPress);
        return;
    }
    deliver_key(*event, character_key_code(*event, character));
}

void report_special(int key, int stamp, int type) {
    const std::optional<XKeyEvent> event = take_reported_event(stamp);
    const int32_t code = key_code_from_special(key);
    if (code == 0) return;
    if (!event || event->type != type) {
        deliver_code(code, type == KeyPress);
        return;
    }
    deliver_key(*event, code);
}

}  // namespace

void window_key_down(unsigned char character, int x, int) {
    report_character(character, x, KeyPress);
}
void window_key_up(unsigned char character, int x, int) {
    report_character(character, x, KeyRelease);
}
void window_special_down(int key, int x, int) { report_special(key, x, KeyPress); }
void window_special_up(int key, int x, int) { report_special(key, x, KeyRelease); }
