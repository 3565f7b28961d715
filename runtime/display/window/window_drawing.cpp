#include "runtime/display/window/private/window_drawing.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>

#include <cstring>
#include <vector>

namespace {

// Textured triangles collected until the texture or filter changes.
struct TriangleBatch {
    FrameTexture* texture = nullptr;
    GLint filter = 0;
    std::vector<GLfloat> vertices;
    std::vector<GLfloat> coordinates;
};

struct DrawingState {
    bool drawing_mode_set = false;  // forgotten at every reshape
    // Copies a rectangle of the back buffer to the screen; null when the GL has no such call,
    // and every presentation then swaps the whole picture.
    PFNGLXCOPYSUBBUFFERMESAPROC copy_sub_buffer = nullptr;
    // The back buffer holds the whole last picture: only ever true while presenting by copying,
    // since a swap leaves the back buffer undefined.
    bool back_buffer_whole = false;
    bool back_buffer_refill = false;  // a swap left it undefined: the next pass draws it whole
    TriangleBatch batch;
};

DrawingState& drawing_state() {
    static DrawingState state;
    return state;
}

void set_drawing_mode(int32_t window_width, int32_t window_height) {
    DrawingState& state = drawing_state();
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
    TriangleBatch& batch = drawing_state().batch;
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
    TriangleBatch& batch = drawing_state().batch;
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
bool drawable_has_size(int32_t window_width, int32_t window_height) {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0) return false;
    unsigned width = 0, height = 0;
    glXQueryDrawable(display, drawable, GLX_WIDTH, &width);
    glXQueryDrawable(display, drawable, GLX_HEIGHT, &height);
    return static_cast<int32_t>(width) == window_width &&
           static_cast<int32_t>(height) == window_height;
}

void draw_picture(const PictureDrawing& drawing) {
    const Viewport& viewport = drawing.viewport;
    if (drawing.whole) {
        // No depth test is used, so only the colours need clearing.
        glClear(GL_COLOR_BUFFER_BIT);
        // The bands first: rounded up to whole pixels, the first one reaches into the frame's
        // first column, which the frame then paints over.
        if (viewport.bars != Bands::none) {
            const LetterboxBands bands =
                letterbox_bands(viewport, drawing.frame_width, drawing.frame_height,
                                drawing.window_width, drawing.window_height);
            add_band(viewport, bands.first);
            add_band(viewport, bands.second);
        }
    }
    const int32_t right = drawing.frame_width - 1, bottom = drawing.frame_height - 1;
    add_textured_rect(*drawing.texture, viewport.smooth,
                      frame_rect_to_window(viewport, 0, 0, right, bottom), 0, 0, right, bottom);
    flush_triangles();
}

}  // namespace

void find_partial_presentation() {
    DrawingState& state = drawing_state();
    state.copy_sub_buffer = nullptr;
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) return;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions == nullptr || std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr) {
        return;
    }
    state.copy_sub_buffer = reinterpret_cast<PFNGLXCOPYSUBBUFFERMESAPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

void forget_drawing_mode() { drawing_state().drawing_mode_set = false; }

bool back_buffer_needs_refill() { return drawing_state().back_buffer_refill; }

bool back_buffer_whole() { return drawing_state().back_buffer_whole; }

void forget_back_buffer() { drawing_state().back_buffer_whole = false; }

void draw_and_show_picture(const PictureDrawing& drawing) {
    DrawingState& state = drawing_state();
    set_drawing_mode(drawing.window_width, drawing.window_height);
    if (state.copy_sub_buffer == nullptr || drawing.size_settling ||
        !drawable_has_size(drawing.window_width, drawing.window_height)) {
        draw_picture(drawing);
        // A swap lets the GL take up a new window size. It leaves the back buffer undefined, so
        // the next pass draws the whole picture there again and presents it by copying.
        glutSwapBuffers();
        state.back_buffer_whole = false;
        state.back_buffer_refill = state.copy_sub_buffer != nullptr;
        return;
    }
    // A changed rectangle is drawn and shown alone; the rest of the back buffer already holds
    // the last picture.
    const PixelRect shown =
        drawing.whole ? PixelRect{0, 0, drawing.window_width - 1, drawing.window_height - 1}
                      : frame_rect_to_window(drawing.viewport, drawing.changed.left,
                                             drawing.changed.top, drawing.changed.right,
                                             drawing.changed.bottom);
    const GlRect target = gl_rect(shown, drawing.window_height);
    if (!drawing.whole) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(target.x, target.y, target.width, target.height);
    }
    draw_picture(drawing);
    if (!drawing.whole) glDisable(GL_SCISSOR_TEST);
    state.copy_sub_buffer(glXGetCurrentDisplay(), glXGetCurrentDrawable(), target.x, target.y,
                          target.width, target.height);
    state.back_buffer_whole = true;
    state.back_buffer_refill = false;
}
