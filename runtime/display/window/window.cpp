// The window and its presentation pass: freeglut for the window and its loop, OpenGL for the
// picture. The GL drawing, the textures it draws from and the X key events behind its key
// callbacks have files of their own (window_drawing.cpp, frame_textures.cpp, x_key_log.cpp).
#include "runtime/display/window/window.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "runtime/core/errors.h"
#include "runtime/core/signals.h"
#include "runtime/display/presenting.h"
#include "runtime/display/window/presentation.h"
#include "runtime/display/window/private/frame_textures.h"
#include "runtime/display/window/private/window_exposures.h"
#include "runtime/display/window/private/window_drawing.h"
#include "runtime/display/window/private/window_internal.h"
#include "runtime/display/window/private/window_manager.h"
#include "runtime/display/window/private/x_key_log.h"
#include "runtime/display/window/window_identity.h"
#include "runtime/input/key_intake.h"
#include "runtime/platform/platform.h"

namespace {

constexpr int32_t initial_width = 640;
constexpr int32_t initial_height = 400;
constexpr unsigned display_mode = GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH;
constexpr int64_t first_redisplay_ms = 8;
constexpr int32_t closed_window_sleep_ms = 16;

// Everything the window thread knows about the window and the frame it shows.
struct WindowState {
    int32_t window_width = initial_width, window_height = initial_height;
    int32_t previous_window_width = initial_width, previous_window_height = initial_height;
    int32_t frame_width = initial_width, frame_height = initial_height;
    int32_t previous_frame_width = initial_width, previous_frame_height = initial_height;
    bool reshape_pending = false;
    // The first reshape report has not come yet: a full-screen request waits for it.
    bool reshape_requested = true;
    // The hints tell the manager the window's size is fixed (not while full screen lasts).
    bool size_fixed = false;
    SizeKeeping size_keeping;  // what was asked of the manager while the size was wrong
    FullscreenSettings fullscreen;
    double display_rate = 60.0;
    // The redisplay timer, on the monotonic clock: the window library's own timers measure with
    // the time of day, and a step back of the system clock stalled them (and with them every
    // redisplay and every window event) for as long as the step, or for good.
    int64_t next_tick_ms = 0;
    // A reshape or full-screen request made inside a pass: the library carries it out at its
    // next turn, which the loop then takes without waiting.
    bool work_posted = false;
    Display* x_display = nullptr;  // the window library's connection, for waiting on its events
    bool presenting = false;
    bool window_open = false;
    int32_t frame_texture = 0;  // handle of the texture holding the picture last presented
    // The picture taken in last (its texture is frame_texture); the next one's changes are
    // found against its text, cell by cell, without comparing pixels.
    ShownFrame shown;
    int32_t shown_width = 0, shown_height = 0;
    bool framebuffer_objects = false;
};

WindowState& window_state() {
    static WindowState state;
    return state;
}

// What the passes did, for tests and the benchmarks.
struct PresentationCounts {
    int32_t presentations = 0;
    int32_t partial_presentations = 0;
    int32_t swaps = 0;
    int32_t repaints = 0;  // exposed windows painted again while paused
};

PresentationCounts& presentation_counts() {
    static PresentationCounts counts;
    return counts;
}

void ask_for_window_size(WindowState& state) {
    state.reshape_requested = true;
    glutReshapeWindow(state.frame_width, state.frame_height);
    glutPostRedisplay();
    state.work_posted = true;
}

// A windowed window is kept at the frame's size: its hints say so, and when a manager changed the
// size all the same (a maximize, a resize of its own) it is asked once to undo that.
void keep_window_at_frame_size(WindowState& state) {
    const bool other_size =
        window_needs_snap_back(state.fullscreen.mode, state.fullscreen.request, state.window_width,
                               state.window_height, state.frame_width, state.frame_height);
    const bool maximized = other_size && window_is_maximized();
    switch (keep_window_size(state.size_keeping, state.window_width, state.window_height,
                             state.frame_width, state.frame_height, maximized)) {
        case SizeAction::leave_maximized:
            leave_maximized_state();
            break;
        case SizeAction::ask_for_frame_size:
            ask_for_window_size(state);
            break;
        case SizeAction::none:
            break;
    }
    if (!other_size && !state.size_fixed) {
        fix_window_size(state.frame_width, state.frame_height);
        state.size_fixed = true;
    }
}

// Keeps the texture in step with a new picture; returns the rectangle of frame pixels that
// changed (the whole frame when it cannot tell).
PixelRect take_in_new_picture(WindowState& state, const Presentation& presentation, bool whole) {
    const FramePicture& frame = presentation.picture;
    const PixelRect all{0, 0, frame.width - 1, frame.height - 1};
    const bool same_size = state.shown_width == frame.width && state.shown_height == frame.height;
    // Smoothed scaling blends each pixel's neighbours into it: one more pixel all round.
    const PixelRect changed =
        same_size && presentation.new_picture
            ? changed_pixels(presentation.changed, presentation.text->columns,
                             presentation.text->cell_height, frame.width, frame.height, 1)
            : all;
    if (changed.right >= changed.left &&
        !update_frame_texture_rows(state.frame_texture, frame, changed.top, changed.bottom)) {
        if (state.frame_texture != 0) delete_frame_texture(state.frame_texture);
        state.frame_texture = upload_frame_texture(frame);
    }
    state.shown_width = frame.width;
    state.shown_height = frame.height;
    return whole ? all : changed;
}

void presentation_pass(WindowState& state) {
    const Presentation presentation = take_presentation(state.shown);
    if (!presentation.has_frame) return;
    const FramePicture& frame = presentation.picture;
    PresentationState situation;
    // While paused the window keeps the last picture it presented; an expose shows it again.
    situation.new_picture = presentation.new_picture;
    situation.exposed = take_exposure() || back_buffer_needs_refill();
    situation.fullscreen_change = state.fullscreen.request && !state.reshape_requested;
    situation.reshape_pending = state.reshape_pending;
    situation.back_buffer_whole = back_buffer_whole();
    const PresentationStep step = decide_presentation(situation);
    if (step == PresentationStep::nothing) {
        finish_presentation(presentation);
        return;
    }
    state.frame_width = frame.width;
    state.frame_height = frame.height;
    state.reshape_pending = false;

    // The window is kept at the frame's size.
    if (state.fullscreen.mode == FullscreenMode::windowed && !state.fullscreen.request) {
        state.previous_frame_width = frame.width;
        state.previous_frame_height = frame.height;
        keep_window_at_frame_size(state);
    }
    if (!state.reshape_requested && state.fullscreen.request) {
        switch (take_fullscreen_request(state.fullscreen)) {
            case FullscreenAction::leave_fullscreen:
                // freeglut leaves full screen and restores the earlier window first; the hints
                // fix the size again once the window is back at it.
                state.size_keeping = SizeKeeping{};
                ask_for_window_size(state);
                break;
            case FullscreenAction::enter_fullscreen:
                // A window of fixed size may not cover the screen.
                free_window_size();
                state.size_fixed = false;
                glutFullScreen();
                state.work_posted = true;
                break;
            case FullscreenAction::none:
                break;
        }
    }

    const Viewport viewport =
        compute_viewport(frame.width, frame.height, state.window_width, state.window_height,
                         state.fullscreen.mode, state.fullscreen.smooth);
    const bool whole = step == PresentationStep::whole_picture;
    const PixelRect changed = presentation.new_picture || state.frame_texture == 0
                                  ? take_in_new_picture(state, presentation, whole)
                                  : PixelRect{0, 0, frame.width - 1, frame.height - 1};
    if (state.frame_texture == 0) {
        show_alert("Invalid software_screen_hardware_frame!!");
        return;
    }
    FrameTexture* texture = find_frame_texture(state.frame_texture);
    if (texture == nullptr) {
        show_alert("Invalid software_screen_hardware_frame!");
        return;
    }
    // A window with no area (mid-reshape) shows nothing; the pass after the reshape draws it.
    if (viewport_is_empty(viewport)) {
        forget_back_buffer();
        return;
    }
    // A new frame that differs from the drawn one in no pixel leaves the screen as it is.
    if (!whole && changed.right < changed.left) {
        finish_presentation(presentation);
        return;
    }

    PictureDrawing drawing;
    drawing.texture = texture;
    drawing.viewport = viewport;
    drawing.frame_width = frame.width;
    drawing.frame_height = frame.height;
    drawing.window_width = state.window_width;
    drawing.window_height = state.window_height;
    drawing.whole = whole;
    drawing.changed = changed;
    drawing.size_settling = situation.reshape_pending || state.reshape_requested;
    draw_and_show_picture(drawing);
    finish_presentation(presentation);
    PresentationCounts& counts = presentation_counts();
    ++counts.presentations;
    if (!whole) ++counts.partial_presentations;
    if (presentation.paused) ++counts.repaints;
    ++counts.swaps;
}

// The builder's passes reach the window thread's wait through an eventfd beside the X
// connection. THREADING: set once by the window thread when the window opens; written to by the
// builder (housekeeping or program thread), read and drained by the window thread.
std::atomic<int> frame_notice_descriptor{-1};

void notice_frame_pass() {
    const int descriptor = frame_notice_descriptor.load();
    const uint64_t one = 1;
    // A full counter already wakes the window; nothing else can fail here.
    if (descriptor >= 0 && write(descriptor, &one, sizeof one) < 0) return;
}

void take_frame_notices() {
    uint64_t count = 0;
    if (read(frame_notice_descriptor.load(), &count, sizeof count) < 0) return;  // none waited
}

// Whether the redisplay timer has anything for a presentation pass: a new frame, a frame held
// back by a pause that has ended, an expose, a reshape or a full-screen change.
bool presentation_due(const WindowState& state) {
    if (presentation_waiting(state.shown) || exposure_pending() || state.reshape_pending) {
        return true;
    }
    if (back_buffer_needs_refill()) return true;
    return state.fullscreen.request && !state.reshape_requested;
}

// Whether a redisplay tick has anything to do: a presentation, or a pass that changed nothing
// to acknowledge. Without one the loop sleeps until an event or a builder pass.
bool tick_wanted(const WindowState& state) {
    return presentation_due(state) || frame_passes_unacknowledged();
}

// The mouse is registered with the window system but never read by this program.
void mouse_button(int, int, int, int) {}
void mouse_motion(int, int) {}
void mouse_wheel(int, int, int, int) {}

void window_closing() {
    window_state().window_open = false;
    request_close();
}

// freeglut's fatal errors (no display, no context) would otherwise exit through the C library
// from the window thread while the other threads run; they end the process the way a lost
// display does.
void window_system_failed(const char* format, va_list arguments) {
    char what[200];
    std::vsnprintf(what, sizeof what, format, arguments);
    platform::end_for_display_failure(what);
}

}  // namespace

void open_window(int argc, char** argv) {
    WindowState& state = window_state();
    glutInitErrorFunc(window_system_failed);
    // freeglut has a variant of glutInit that also takes the exit function only on another
    // platform; here exits go through window_system_failed instead.
    glutInit(&argc, argv);
    // A close request from the window manager only asks the runtime to shut down.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutInitDisplayMode(display_mode);
    glutInitWindowSize(initial_width, initial_height);
    if (glutGet(GLUT_DISPLAY_MODE_POSSIBLE) == 0) platform::exit_process(1);
    glutCreateWindow("Untitled");
    set_window_identity();
    fix_window_size(initial_width, initial_height);
    state.size_fixed = true;
    state.window_open = true;
    runtime_signals().window_created.store(1);

    const GLenum loader = glewInit();
    if (loader != GLEW_OK) {
        show_alert(reinterpret_cast<const char*>(glewGetErrorString(loader)));
    }
    state.framebuffer_objects = glewIsSupported("GL_EXT_framebuffer_object") != GL_FALSE;
    band_texture();
    record_key_events();
    watch_exposures();
    find_partial_presentation();
    frame_notice_descriptor.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    set_frame_notice(notice_frame_pass);

    glutDisplayFunc(present_frame);
    state.x_display = glXGetCurrentDisplay();
    state.next_tick_ms = platform::monotonic_ms() + first_redisplay_ms;
    glutKeyboardFunc(window_key_down);
    glutKeyboardUpFunc(window_key_up);
    glutSpecialFunc(window_special_down);
    glutSpecialUpFunc(window_special_up);
    glutMouseFunc(mouse_button);
    glutMotionFunc(mouse_motion);
    glutPassiveMotionFunc(mouse_motion);
    glutReshapeFunc(note_window_size);
    glutMouseWheelFunc(mouse_wheel);
    glutCloseFunc(window_closing);
    // Alt+Enter, recognised by the key intake, cycles this window's full-screen variants.
    set_key_intake_hooks(KeyIntakeHooks{cycle_fullscreen});
}

void open_window_and_run(int argc, char** argv) {
    open_window(argc, argv);
    // The window library's own loop would pace redisplays with its timers; this one takes the
    // library's events as they come and keeps the redisplay cadence on the monotonic clock.
    for (;;) {
        run_window_events();
        wait_for_window_events();
    }
}

void run_window_events() {
    WindowState& state = window_state();
    if (state.window_open && platform::monotonic_ms() >= state.next_tick_ms && tick_wanted(state)) {
        tick_redisplay(0);
    }
    glutMainLoopEvent();
    retire_dispatched_key_events();
}

void wait_for_window_events() {
    WindowState& state = window_state();
    // Once the window is gone there is nothing to wait for: the shutdown ends the process.
    if (!state.window_open || state.x_display == nullptr) {
        platform::sleep_ms(closed_window_sleep_ms);
        return;
    }
    if (state.work_posted) {
        state.work_posted = false;
        return;
    }
    // XPending also sends what is buffered, so the server sees every request before the wait.
    if (XPending(state.x_display) > 0) return;
    // A pass that comes after this look makes the notice readable, so the poll sees it.
    const int64_t wait_ms =
        tick_wanted(state) ? state.next_tick_ms - platform::monotonic_ms() : window_idle_wait_ms;
    if (wait_ms <= 0) return;
    std::array<pollfd, 2> watched{{{ConnectionNumber(state.x_display), POLLIN, 0},
                                   {frame_notice_descriptor.load(), POLLIN, 0}}};
    const nfds_t count = watched[1].fd >= 0 ? 2 : 1;
    if (poll(watched.data(), count, static_cast<int>(wait_ms)) > 0 &&
        (watched[1].revents & POLLIN) != 0) {
        take_frame_notices();
    }
}

void tick_redisplay(int) {
    WindowState& state = window_state();
    // A redisplay after the window is gone would be an error of the window library.
    if (!state.window_open) return;
    const int64_t tick_ms = platform::monotonic_ms();
    if (presentation_due(state)) {
        glutPostRedisplay();
    } else if (frame_passes_unacknowledged()) {
        // A builder pass that found nothing changed: the picture on the screen is already it.
        acknowledge_frame_passes();
    }
    state.next_tick_ms = tick_ms + redisplay_period_ms(state.display_rate);
}

void note_window_size(int width, int height) {
    WindowState& state = window_state();
    state.previous_window_width = state.window_width;
    state.previous_window_height = state.window_height;
    state.window_width = width;
    state.window_height = height;
    state.reshape_requested = false;
    state.reshape_pending = true;
    forget_drawing_mode();
}

void present_frame() {
    WindowState& state = window_state();
    if (state.presenting) return;
    state.presenting = true;
    presentation_pass(state);
    state.presenting = false;
}

void cycle_fullscreen() {
    WindowState& state = window_state();
    state.fullscreen = cycle_fullscreen_settings(state.fullscreen);
    // The picture changes size or filtering: the next frame may not build on the previous one.
    invalidate_frame_comparison();
}

WindowReport window_report() {
    const WindowState& state = window_state();
    WindowReport report;
    report.window_width = state.window_width;
    report.window_height = state.window_height;
    report.frame_width = state.frame_width;
    report.frame_height = state.frame_height;
    report.fullscreen = state.fullscreen;
    report.texture_uploads = frame_texture_uploads();
    const PresentationCounts& counts = presentation_counts();
    report.presentations = counts.presentations;
    report.swaps = counts.swaps;
    report.partial_presentations = counts.partial_presentations;
    report.repaints = counts.repaints;
    report.framebuffer_objects = state.framebuffer_objects;
    return report;
}

void reset_window_state() { window_state().fullscreen = FullscreenSettings{}; }
