// The window and its presentation pass: freeglut for the window and its loop, OpenGL for the
// picture. The textures it draws from and the X key events behind its key callbacks have files
// of their own (frame_textures.cpp, x_key_log.cpp).
#include "runtime/display/window.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <poll.h>

#include <cstdarg>
#include <cstdio>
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
    int32_t frame_texture = 0;  // handle of the texture made from the frame on screen
    // The texture of the picture the window shows: the one last swapped in. While the program
    // is paused, newer frames are drawn but not swapped, and this one is kept to paint an
    // exposed window again.
    int32_t shown_texture = 0;
    TriangleBatch batch;
    int32_t presentations = 0;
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

// A frame's texture drawn into the whole back buffer at `viewport`, black bands around it.
void draw_frame_texture(WindowState& state, FrameTexture& texture, const Viewport& viewport) {
    // Nothing here draws off screen, so the window is always the draw target.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set_drawing_mode(state.window_width, state.window_height);
    // The bands first: rounded up to whole pixels, the first one reaches into the frame's first
    // column, which the frame then paints over.
    if (viewport.bars != Bands::none) {
        const LetterboxBands bands = letterbox_bands(viewport, texture.width, texture.height,
                                                     state.window_width, state.window_height);
        add_band(viewport, bands.first);
        add_band(viewport, bands.second);
    }
    add_textured_rect(texture, viewport.smooth,
                      frame_rect_to_window(viewport, 0, 0, texture.width - 1, texture.height - 1),
                      0, 0, texture.width - 1, texture.height - 1);
    flush_triangles();
}

// The drawn frame becomes the window's picture; the texture of the picture it replaces goes.
void swap_in(WindowState& state) {
    glutSwapBuffers();
    ++state.swaps;
    if (state.shown_texture != 0 && state.shown_texture != state.frame_texture) {
        delete_frame_texture(state.shown_texture);
    }
    state.shown_texture = state.frame_texture;
}

void presentation_pass(WindowState& state) {
    // Read before the choice, so a frame finished meanwhile still counts as not presented.
    const int64_t latest = latest_frame_serial();
    const int32_t shown_before = frame_on_screen();
    const FrameChoice choice = take_frame_for_display();
    if (choice.slot < 0) return;
    const bool fullscreen_change = state.fullscreen.request && !state.reshape_requested;
    if (!presentation_needed(latest, presented_frame_serial(), choice.is_new, fullscreen_change,
                             state.reshape_pending)) {
        return;
    }
    const FramePicture frame = frame_picture(choice.slot);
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

    if (choice.slot != shown_before && state.frame_texture != 0) {
        // The picture on the window stays until the next swap replaces it.
        if (state.frame_texture != state.shown_texture) delete_frame_texture(state.frame_texture);
        state.frame_texture = 0;
    }
    if (choice.is_new || state.frame_texture == 0) state.frame_texture = upload_frame_texture(frame);
    if (state.frame_texture == 0) {
        show_alert("Invalid software_screen_hardware_frame!!");
        return;
    }
    FrameTexture* texture = find_frame_texture(state.frame_texture);
    if (texture == nullptr) {
        show_alert("Invalid software_screen_hardware_frame!");
        return;
    }
    // A window with no area (mid-reshape) shows nothing; the frame counts as not yet presented,
    // so the pass after the reshape draws it.
    if (viewport_is_empty(viewport)) return;

    draw_frame_texture(state, *texture, viewport);
    mark_presented(latest);
    ++state.presentations;
    // While paused the window keeps the last picture it swapped.
    if (!program_paused()) swap_in(state);
}

// An exposed window while paused: the picture it showed, painted again and swapped in, at the
// window's present size. The picture does not change; the newer frames wait for the pause to end.
void repaint_shown_picture(WindowState& state) {
    FrameTexture* texture = find_frame_texture(state.shown_texture);
    if (texture == nullptr) return;
    const Viewport viewport =
        compute_viewport(texture->width, texture->height, state.window_width, state.window_height,
                         state.fullscreen.mode, state.fullscreen.smooth);
    if (viewport_is_empty(viewport)) return;
    draw_frame_texture(state, *texture, viewport);
    glutSwapBuffers();
    ++state.repaints;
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
    if (state.window_open && platform::monotonic_ms() >= state.next_tick_ms) tick_redisplay(0);
    glutMainLoopEvent();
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
    const int64_t wait_ms = state.next_tick_ms - platform::monotonic_ms();
    if (wait_ms <= 0) return;
    pollfd connection{ConnectionNumber(state.x_display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(wait_ms));
}

void tick_redisplay(int) {
    WindowState& state = window_state();
    // A redisplay after the window is gone would be an error of the window library.
    if (!state.window_open) return;
    retire_dispatched_key_events();
    glutPostRedisplay();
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
    if (take_exposure() && program_paused()) repaint_shown_picture(state);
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
    report.repaints = state.repaints;
    report.framebuffer_objects = state.framebuffer_objects;
    return report;
}

void reset_window_state() { window_state().fullscreen = FullscreenSettings{}; }
