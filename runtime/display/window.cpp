// The window and its presentation pass: freeglut for the window and its loop, OpenGL for the
// picture. The textures it draws from and the X key events behind its key callbacks have files
// of their own (frame_textures.cpp, x_key_log.cpp).
#include "runtime/display/window.h"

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
#include <cstring>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/signals.h"
#include "runtime/display/frames.h"
#include "runtime/display/presentation.h"
#include "runtime/display/private/frame_textures.h"
#include "runtime/display/private/window_exposures.h"
#include "runtime/display/private/window_internal.h"
#include "runtime/display/private/window_manager.h"
#include "runtime/display/private/x_key_log.h"
#include "runtime/display/window_identity.h"
#include "runtime/input/key_intake.h"
#include "runtime/platform/platform.h"

namespace {

constexpr int32_t initial_width = 640;
constexpr int32_t initial_height = 400;
constexpr unsigned display_mode = GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH;
constexpr int64_t first_redisplay_ms = 8;
constexpr int32_t closed_window_sleep_ms = 16;

// Textured triangles collected until the texture or filter changes.
struct TriangleBatch {
    FrameTexture* texture = nullptr;
    GLint filter = 0;
    std::vector<GLfloat> vertices;
    std::vector<GLfloat> coordinates;
};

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
    bool drawing_mode_set = false;  // forgotten at every reshape
    int32_t frame_texture = 0;  // handle of the texture holding the picture last presented
    // The frame drawn last, by serial, and a copy of its text: the next frame's changes are
    // found against it, cell by cell, without comparing pixels.
    int64_t drawn_serial = 0;
    FrameText drawn_text;
    int32_t drawn_width = 0, drawn_height = 0;
    // Copies a rectangle of the back buffer to the screen; null when the GL has no such call,
    // and every presentation then swaps the whole picture.
    PFNGLXCOPYSUBBUFFERMESAPROC copy_sub_buffer = nullptr;
    // The back buffer holds the whole last picture: only ever true while presenting by copying,
    // since a swap leaves the back buffer undefined.
    bool back_buffer_whole = false;
    bool back_buffer_refill = false;  // a swap left it undefined: the next pass draws it whole
    TriangleBatch batch;
    int32_t presentations = 0;
    int32_t partial_presentations = 0;
    int32_t swaps = 0;
    int32_t repaints = 0;  // exposed windows painted again while paused
    bool framebuffer_objects = false;
};

WindowState& window_state() {
    static WindowState state;
    return state;
}

// --- Drawing --------------------------------------------------------------------------------

void set_drawing_mode(int32_t window_width, int32_t window_height) {
    WindowState& state = window_state();
    if (state.drawing_mode_set) return;
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, window_width, 0.0, window_height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Window pixel (0, 0) is the top-left corner.
    glScalef(1.0f, -1.0f, 1.0f);
    glTranslatef(0.0f, static_cast<GLfloat>(-window_height), 0.0f);
    glViewport(0, 0, window_width, window_height);
    state.drawing_mode_set = true;
}

void flush_triangles() {
    TriangleBatch& batch = window_state().batch;
    if (batch.vertices.empty()) return;
    FrameTexture& texture = *batch.texture;
    glBindTexture(GL_TEXTURE_2D, texture.name);
    if (texture.min_filter != batch.filter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, batch.filter);
        texture.min_filter = batch.filter;
    }
    if (texture.mag_filter != batch.filter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, batch.filter);
        texture.mag_filter = batch.filter;
    }
    glVertexPointer(2, GL_FLOAT, 0, batch.vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, batch.coordinates.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch.vertices.size() / 2));
    glBindTexture(GL_TEXTURE_2D, 0);
    batch.vertices.clear();
    batch.coordinates.clear();
}

void make_room(std::vector<GLfloat>& values, size_t more) {
    if (values.size() + more > values.capacity()) values.reserve(values.capacity() * 2 + 96);
}

// Texture pixels (column0, row0)-(column1, row1) drawn into the window rectangle `target`.
void add_textured_rect(FrameTexture& texture, bool smooth, const PixelRect& target,
                       int32_t column0, int32_t row0, int32_t column1, int32_t row1) {
    TriangleBatch& batch = window_state().batch;
    const GLint filter = smooth || texture.kind == TextureKind::mipmapped ? GL_LINEAR : GL_NEAREST;
    if (batch.texture != &texture || batch.filter != filter) {
        flush_triangles();
        batch.texture = &texture;
        batch.filter = filter;
    }
    const auto x0 = static_cast<GLfloat>(target.left);
    const auto y0 = static_cast<GLfloat>(target.top);
    const auto x1 = static_cast<GLfloat>(target.right + 1);
    const auto y1 = static_cast<GLfloat>(target.bottom + 1);
    const auto tw = static_cast<GLfloat>(texture.texture_width);
    const auto th = static_cast<GLfloat>(texture.texture_height);
    const GLfloat s0 = (static_cast<GLfloat>(column0) + 0.01f) / tw;
    const GLfloat s1 = (static_cast<GLfloat>(column1) + 0.99f) / tw;
    const GLfloat t0 = (static_cast<GLfloat>(row0) + 0.01f) / th;
    const GLfloat t1 = (static_cast<GLfloat>(row1) + 0.99f) / th;
    make_room(batch.vertices, 12);
    make_room(batch.coordinates, 12);
    batch.vertices.insert(batch.vertices.end(), {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1});
    batch.coordinates.insert(batch.coordinates.end(),
                             {s0, t0, s1, t0, s1, t1, s0, t0, s1, t1, s0, t1});
}

// A rectangle of frame pixels drawn from the band texture's one black pixel.
void add_band(const Viewport& viewport, const PixelRect& band) {
    add_textured_rect(band_texture(), false,
                      frame_rect_to_window(viewport, band.left, band.top, band.right, band.bottom),
                      0, 0, 0, 0);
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

bool program_paused() { return (runtime_signals().pause_requested.load() & 1) != 0; }

// The window's pixel rectangle as the GL counts it: from the bottom-left corner.
struct GlRect {
    GLint x = 0, y = 0;
    GLsizei width = 0, height = 0;
};
GlRect gl_rect(const PixelRect& rect, int32_t window_height) {
    return GlRect{rect.left, window_height - 1 - rect.bottom, rect.right - rect.left + 1,
                  rect.bottom - rect.top + 1};
}

// A copy from the back buffer must lie inside the drawable; while a resize is on its way the
// window's recorded size and the drawable's may differ, and a whole swap is the safe way then.
bool drawable_has_window_size(const WindowState& state) {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0) return false;
    unsigned width = 0, height = 0;
    glXQueryDrawable(display, drawable, GLX_WIDTH, &width);
    glXQueryDrawable(display, drawable, GLX_HEIGHT, &height);
    return static_cast<int32_t>(width) == state.window_width &&
           static_cast<int32_t>(height) == state.window_height;
}

// Keeps the texture and the record of the drawn frame in step with a new frame; returns the
// rectangle of frame pixels that changed (the whole frame when it cannot tell). The frames'
// texts say which cells changed, so no pixel is compared.
PixelRect take_in_new_frame(WindowState& state, const FramePicture& frame, const FrameText& text,
                            bool whole) {
    const PixelRect all{0, 0, frame.width - 1, frame.height - 1};
    const bool same_size = state.drawn_width == frame.width && state.drawn_height == frame.height;
    // Smoothed scaling blends each pixel's neighbours into it: one more pixel all round.
    const PixelRect changed =
        same_size ? changed_pixels(changed_cells(state.drawn_text, text), text.columns,
                                   text.cell_height, frame.width, frame.height, 1)
                  : all;
    if (changed.right >= changed.left &&
        !update_frame_texture_rows(state.frame_texture, frame, changed.top, changed.bottom)) {
        if (state.frame_texture != 0) delete_frame_texture(state.frame_texture);
        state.frame_texture = upload_frame_texture(frame);
    }
    keep_frame_text(state.drawn_text, text);
    state.drawn_width = frame.width;
    state.drawn_height = frame.height;
    state.drawn_serial = frame.serial;
    return whole ? all : changed;
}

void presentation_pass(WindowState& state) {
    // Read before the choice, so a frame finished meanwhile still counts as not presented.
    const int64_t latest = latest_frame_serial();
    const FrameChoice choice = take_frame_for_display();
    if (choice.slot < 0) return;
    const FramePicture frame = frame_picture(choice.slot);
    // While paused the window keeps the last picture it presented; an expose shows it again.
    const bool paused = program_paused();
    PresentationState situation;
    situation.new_picture = frame.serial != state.drawn_serial && !paused;
    situation.exposed = take_exposure() || state.back_buffer_refill;
    situation.fullscreen_change = state.fullscreen.request && !state.reshape_requested;
    situation.reshape_pending = state.reshape_pending;
    situation.back_buffer_whole = state.back_buffer_whole;
    const PresentationStep step = decide_presentation(situation);
    if (step == PresentationStep::nothing) {
        mark_presented(latest);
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
    const PixelRect changed = situation.new_picture || state.frame_texture == 0
                                  ? take_in_new_frame(state, frame, frame_text(choice.slot), whole)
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
        state.back_buffer_whole = false;
        return;
    }
    // A new frame that differs from the drawn one in no pixel leaves the screen as it is.
    if (!whole && changed.right < changed.left) {
        mark_presented(latest);
        return;
    }

    set_drawing_mode(state.window_width, state.window_height);
    auto draw_picture = [&] {
        if (whole) {
            // No depth test is used, so only the colours need clearing.
            glClear(GL_COLOR_BUFFER_BIT);
            // The bands first: rounded up to whole pixels, the first one reaches into the
            // frame's first column, which the frame then paints over.
            if (viewport.bars != Bands::none) {
                const LetterboxBands bands = letterbox_bands(
                    viewport, frame.width, frame.height, state.window_width, state.window_height);
                add_band(viewport, bands.first);
                add_band(viewport, bands.second);
            }
        }
        add_textured_rect(*texture, viewport.smooth,
                          frame_rect_to_window(viewport, 0, 0, frame.width - 1, frame.height - 1),
                          0, 0, frame.width - 1, frame.height - 1);
        flush_triangles();
    };
    if (state.copy_sub_buffer == nullptr || situation.reshape_pending || state.reshape_requested ||
        !drawable_has_window_size(state)) {
        draw_picture();
        // A swap lets the GL take up a new window size. It leaves the back buffer undefined, so
        // the next pass draws the whole picture there again and presents it by copying.
        glutSwapBuffers();
        state.back_buffer_whole = false;
        state.back_buffer_refill = state.copy_sub_buffer != nullptr;
    } else {
        // A changed rectangle is drawn and shown alone; the rest of the back buffer already
        // holds the last picture.
        const PixelRect shown =
            whole ? PixelRect{0, 0, state.window_width - 1, state.window_height - 1}
                  : frame_rect_to_window(viewport, changed.left, changed.top, changed.right,
                                         changed.bottom);
        const GlRect target = gl_rect(shown, state.window_height);
        if (!whole) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(target.x, target.y, target.width, target.height);
        }
        draw_picture();
        if (!whole) glDisable(GL_SCISSOR_TEST);
        state.copy_sub_buffer(glXGetCurrentDisplay(), glXGetCurrentDrawable(), target.x, target.y,
                              target.width, target.height);
        state.back_buffer_whole = true;
        state.back_buffer_refill = false;
    }
    mark_presented(latest);
    ++state.presentations;
    if (!whole) ++state.partial_presentations;
    if (paused) ++state.repaints;
    ++state.swaps;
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
    if (frame_waiting() || exposure_pending() || state.reshape_pending) return true;
    if (state.back_buffer_refill) return true;
    if (state.fullscreen.request && !state.reshape_requested) return true;
    return !program_paused() && frame_picture(frame_on_screen()).serial != state.drawn_serial;
}

// Whether a redisplay tick has anything to do: a presentation, or a pass that changed nothing
// to acknowledge. Without one the loop sleeps until an event or a builder pass.
bool tick_wanted(const WindowState& state) {
    return presentation_due(state) || latest_frame_serial() != presented_frame_serial();
}

// The GL's call for presenting part of the back buffer, when it has one.
PFNGLXCOPYSUBBUFFERMESAPROC find_copy_sub_buffer() {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) return nullptr;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions == nullptr || std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<PFNGLXCOPYSUBBUFFERMESAPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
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
    state.copy_sub_buffer = find_copy_sub_buffer();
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
    if (presentation_due(state)) {
        glutPostRedisplay();
    } else if (latest_frame_serial() != presented_frame_serial()) {
        // A builder pass that found nothing changed: the picture on the screen is already it.
        mark_presented(latest_frame_serial());
    }
    platform::sleep_ms(4);
    state.next_tick_ms = platform::monotonic_ms() + redisplay_interval_ms(state.display_rate);
}

void note_window_size(int width, int height) {
    WindowState& state = window_state();
    state.previous_window_width = state.window_width;
    state.previous_window_height = state.window_height;
    state.window_width = width;
    state.window_height = height;
    state.reshape_requested = false;
    state.reshape_pending = true;
    state.drawing_mode_set = false;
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
    report.presentations = state.presentations;
    report.swaps = state.swaps;
    report.partial_presentations = state.partial_presentations;
    report.repaints = state.repaints;
    report.framebuffer_objects = state.framebuffer_objects;
    return report;
}

void reset_window_state() { window_state().fullscreen = FullscreenSettings{}; }
