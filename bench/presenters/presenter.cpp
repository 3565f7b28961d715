// The window, picture and pacing the minimal presenters share; each program keeps only the part
// that makes it different: when it draws, what it uploads and how it presents.
#include "bench/presenters/presenter.h"

#include <GL/freeglut.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace presenter {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t lit_colour = 0x555555;  // the game's dark grey on black
// Lighter than the page's marks, so the counter's cells stand out from them.
constexpr uint32_t counter_colour = 0xAAAAAA;

// Everything the presenter functions share, reached through state(). pixels is the picture the
// texture is uploaded from, the window size follows reshapes, and next_tick_ms with interval_ms
// drive the tick schedule.
struct PresenterState {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(frame_width * frame_height, 0);
    GLuint texture = 0;
    bool fullscreen = false;
    int window_width = frame_width, window_height = frame_height;
    const char* method = "swap";
    // Set by the first present at final size; frames and ready_at count from then, so the end
    // report covers only frames after the ready line.
    bool ready = false;
    Clock::time_point ready_at;
    int64_t frames = 0;
    // Absolute due time in steady-clock milliseconds, moved on by interval_ms each tick rather
    // than from when the tick ran, so lateness does not accumulate.
    double next_tick_ms = 0;
    double interval_ms = 0;
    void (*tick)() = nullptr;
};

// A function-local static, built on first use, so any function can reach the state regardless of
// initialization order.
PresenterState& state() {
    static PresenterState presenter_state;
    return presenter_state;
}

// THREADING: written by the SIGTERM handler, read by the timer callback on the main thread.
std::atomic<bool> stop_requested{false};

// Only stores the flag; the printing and the exit happen in on_timer on the main thread at the
// next tick.
void request_stop(int) { stop_requested.store(true); }

double now_ms() {
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// A page of text-like marks, so the picture is not one colour.
void draw_starting_picture() {
    uint32_t* pixels = state().pixels.data();
    // Rows 48 to 351 only, so the top rows, where the counter is drawn, stay black from the
    // vector's zero fill.
    for (int y = 3 * 16; y < 22 * 16; ++y) {
        for (int x = 0; x < frame_width; ++x) {
            // Column 7 of each 8-pixel cell and rows 12 to 15 of each 16-pixel row stay dark like
            // glyph spacing; the modulo-5 test scatters lit pixels over the rest.
            const bool lit = (x % 8) != 7 && (y % 16) < 12 && ((x * 7 + y * 13 + x / 8 * 5) % 5) == 0;
            pixels[y * frame_width + x] = lit ? lit_colour : 0;
        }
    }
}

// Keeps the size for at_final_size and window_rect_of, and sets the viewport to the whole window
// so the frame-pixel projection stretches to it.
void note_reshape(int width, int height) {
    state().window_width = width;
    state().window_height = height;
    glViewport(0, 0, width, height);
}

// The ready line waits for this, so a present made before the window reaches 640x400, or the
// screen's size with --fullscreen, is not counted.
bool at_final_size() {
    const PresenterState& s = state();
    if (!s.fullscreen) return s.window_width == frame_width && s.window_height == frame_height;
    return s.window_width == glutGet(GLUT_SCREEN_WIDTH) &&
           s.window_height == glutGet(GLUT_SCREEN_HEIGHT);
}

void schedule_tick();

void on_timer(int) {
    PresenterState& s = state();
    // With no ready line yet, the report gives zero seconds.
    if (stop_requested.load()) {
        const double seconds =
            s.ready ? std::chrono::duration<double>(Clock::now() - s.ready_at).count() : 0.0;
        std::printf("presented %lld frames in %.3f s\n", static_cast<long long>(s.frames), seconds);
        std::fflush(stdout);
        // Straight out: the window library's own teardown has nothing to keep.
        _exit(0);
    }
    s.tick();
    schedule_tick();
}

void schedule_tick() {
    PresenterState& s = state();
    const double now = now_ms();
    // Example at a 33.3 ms interval: a tick that ran 5 ms late schedules the next about 28.3 ms
    // later, so the cadence holds.
    s.next_tick_ms += s.interval_ms;
    // Far behind (the program was held up): start the schedule again rather than catch up.
    if (s.next_tick_ms < now - s.interval_ms) s.next_tick_ms = now;
    // glutTimerFunc takes whole milliseconds, so the delay is rounded up (33.33 ms waits 34); a
    // due time already passed gives zero.
    const double delay_ms = std::max(0.0, std::ceil(s.next_tick_ms - now));
    glutTimerFunc(static_cast<unsigned>(delay_ms), on_timer, 0);
}

}  // namespace

void open_window(int argc, char** argv, const char* title, void (*display)()) {
    PresenterState& s = state();
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--fullscreen") == 0) s.fullscreen = true;
    }
    // glutInit comes before any other GLUT call, and the GL calls below need the context that
    // glutCreateWindow makes current.
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(frame_width, frame_height);
    // Beside the game's window (placed at 16,16 by the probe), so neither covers the other.
    glutInitWindowPosition(680, 16);
    glutCreateWindow(title);
    // Only a request; the window reaches screen size later through a reshape, which at_final_size
    // waits for.
    if (s.fullscreen) glutFullScreen();

    draw_starting_picture();
    glGenTextures(1, &s.texture);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // A row length of the frame's width lets upload_rect pass a pointer into the middle of the
    // picture and have each row read at a stride of 640 pixels.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, frame_width);
    // On a little-endian machine, GL_BGRA with unsigned bytes reads each 0x00RRGGBB word as blue,
    // green, red, alpha; the alpha is zero, but blending is disabled below.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame_width, frame_height, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, s.pixels.data());
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Frame pixels, top-left origin; the viewport scales them to the window.
    glOrtho(0.0, frame_width, frame_height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glutReshapeFunc(note_reshape);
    glutDisplayFunc(display);
}

uint32_t* picture() { return state().pixels.data(); }

// One cell per bit, highest of the 11 first: cells is 88 / 8 = 11, so the value 5 lights the last
// cell and the third from last.
void draw_counter(uint32_t value) {
    uint32_t* pixels = state().pixels.data();
    const int cells = counter_rect.width / 8;
    for (int cell = 0; cell < cells; ++cell) {
        const bool lit = ((value >> (cells - 1 - cell)) & 1u) != 0;
        for (int y = 0; y < counter_rect.height; ++y) {
            for (int x = 0; x < 8; ++x) {
                // A lit cell gets a block from x 1 to 6 and y 2 to 12; every pixel of the
                // rectangle is rewritten, so a cell that goes dark is cleared.
                const bool mark = lit && x > 0 && x < 7 && y > 1 && y < 13;
                pixels[(counter_rect.y + y) * frame_width + counter_rect.x + cell * 8 + x] =
                    mark ? counter_colour : 0;
            }
        }
    }
}

void upload_whole_picture() { upload_rect({0, 0, frame_width, frame_height}); }

void upload_rect(FrameRect rect) {
    // The unpack row length is the frame's width, so the rectangle is read in place.
    const uint32_t* first = state().pixels.data() + rect.y * frame_width + rect.x;
    glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x, rect.y, rect.width, rect.height, GL_BGRA,
                    GL_UNSIGNED_BYTE, first);
}

// Texture coordinates 0 to 1 put the whole texture on a quad of frame pixels, and the projection
// puts its top-left at the window's top-left.
void draw_picture() {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(static_cast<float>(frame_width), 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(static_cast<float>(frame_width), static_cast<float>(frame_height));
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, static_cast<float>(frame_height));
    glEnd();
}

// Rounds left and top down and right and bottom up, then flips y. Example in a 1280x800 window:
// counter_rect becomes x 496, y 800 - 64 = 736, width 176, height 32.
WindowRect window_rect_of(FrameRect rect) {
    const PresenterState& s = state();
    const int left = rect.x * s.window_width / frame_width;
    const int right =
        ((rect.x + rect.width) * s.window_width + frame_width - 1) / frame_width;
    const int top = rect.y * s.window_height / frame_height;
    const int bottom =
        ((rect.y + rect.height) * s.window_height + frame_height - 1) / frame_height;
    return {left, s.window_height - bottom, right - left, bottom - top};
}

WindowRect whole_window() { return {0, 0, state().window_width, state().window_height}; }

void set_method(const char* method) { state().method = method; }

// Presents made before the ready line are not counted in frames.
void note_presented() {
    PresenterState& s = state();
    if (s.ready) {
        ++s.frames;
        return;
    }
    if (!at_final_size()) return;
    s.ready = true;
    s.ready_at = Clock::now();
    std::printf("ready %dx%d %s\n", s.window_width, s.window_height, s.method);
    std::fflush(stdout);
}

// Installs the SIGTERM handler before the first tick; next_tick_ms starts at now, so the first
// tick comes one interval later.
void run_every(double interval_ms, void (*tick)()) {
    PresenterState& s = state();
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    s.interval_ms = interval_ms;
    s.tick = tick;
    s.next_tick_ms = now_ms();
    schedule_tick();
}

// GLUT's loop runs every callback from here on; the paced programs end through the exit in
// on_timer.
void run() { glutMainLoop(); }

}  // namespace presenter
