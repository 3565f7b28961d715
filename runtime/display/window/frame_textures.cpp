/*
 * Keeps OpenGL textures for whole frames in a fixed table of four slots, handed out as 1-based
 * handles where 0 means no texture. An upload first tries the frame at its own size, then a copy
 * padded to power-of-two sides, then mipmaps built at frame size, and records which one worked in
 * the slot. Row updates rewrite part of an exact-size texture in place, and a separate 1 x 1 black
 * texture is made on first request. All calls share one table and need a current GL context.
 */
#include "runtime/display/window/private/frame_textures.h"

#include <GL/glu.h>

#include <array>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/display/window/presentation.h"

namespace {

// At most two frames have textures at once (while paused, the one on the window and the newest
// one drawn), so a few entries are plenty.
constexpr size_t texture_table_size = 4;

// Slot i answers to handle i + 1. padding_scratch only grows, so later padded uploads reuse its
// memory, and uploads counts every full upload and every row update.
struct TextureTable {
    std::array<FrameTexture, texture_table_size> textures;
    FrameTexture band;  // 1 x 1 black
    std::vector<uint32_t> padding_scratch;
    int32_t uploads = 0;
};

// A function-local static, so the table is built on first use rather than at program start.
TextureTable& texture_table() {
    static TextureTable table;
    return table;
}

// glGetError hands back one flag per call, so the loop empties them all and the check after
// glTexImage2D sees only that call's errors.
void drain_gl_errors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

}  // namespace

// Handle 4 gives slot 3; handle 0, handle 5 and the handle of a free slot all give nullptr.
FrameTexture* find_frame_texture(int32_t handle) {
    TextureTable& state = texture_table();
    if (handle < 1 || handle > static_cast<int32_t>(texture_table_size)) return nullptr;
    FrameTexture& texture = state.textures[static_cast<size_t>(handle - 1)];
    return texture.in_use ? &texture : nullptr;
}

// An unknown handle raises an alert and changes nothing; resetting the slot marks it free for the
// next upload.
void delete_frame_texture(int32_t handle) {
    FrameTexture* texture = find_frame_texture(handle);
    if (texture == nullptr) {
        show_alert("free_hardware_img: image does not exist");
        return;
    }
    glDeleteTextures(1, &texture->name);
    *texture = FrameTexture{};
}

// Takes the lowest free slot and returns 0, creating nothing, when all four are in use.
int32_t upload_frame_texture(const FramePicture& frame) {
    TextureTable& state = texture_table();
    size_t index = 0;
    while (index < texture_table_size && state.textures[index].in_use) ++index;
    if (index == texture_table_size) return 0;
    FrameTexture& texture = state.textures[index];
    // The slot starts as an exact texture whose texture size equals the frame size; the fallbacks
    // below overwrite kind and size.
    texture = FrameTexture{true, frame.width, frame.height, 0, TextureKind::exact, frame.width,
                           frame.height, 0, 0};

    glGenTextures(1, &texture.name);
    glBindTexture(GL_TEXTURE_2D, texture.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    drain_gl_errors();
    // The frame's 0xAARRGGBB words are BGRA bytes in memory.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame.width, frame.height, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, frame.pixels);
    // If the driver refuses the frame's size, a padded copy is tried. For example, 640 x 400 pads
    // to 1024 x 512, so the scratch holds 524288 words, while width and height keep the frame
    // size.
    if (glGetError() != GL_NO_ERROR) {
        const int32_t padded_width = next_power_of_two(frame.width);
        const int32_t padded_height = next_power_of_two(frame.height);
        const size_t padded_size =
            static_cast<size_t>(padded_width) * static_cast<size_t>(padded_height);
        if (state.padding_scratch.size() < padded_size) state.padding_scratch.resize(padded_size);
        pad_frame_pixels(frame.pixels, frame.width, frame.height,
                         state.padding_scratch.data(), padded_width, padded_height);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, padded_width, padded_height, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, state.padding_scratch.data());
        if (glGetError() == GL_NO_ERROR) {
            texture.kind = TextureKind::padded;
            texture.texture_width = padded_width;
            texture.texture_height = padded_height;
        } else {
            // As a last resort, mipmaps are built at frame size. A failure is reported with the GL
            // error if there is one, otherwise the GLU code, and the handle is still returned.
            texture.kind = TextureKind::mipmapped;
            const GLint built = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, frame.width,
                                                  frame.height, GL_BGRA, GL_UNSIGNED_BYTE,
                                                  frame.pixels);
            if (built != 0) {
                const GLenum error = glGetError();
                show_alert("gluBuild2DMipmaps failed");
                show_alert_number(error != GL_NO_ERROR ? static_cast<int32_t>(error) : built);
            }
        }
    }
    // Unbinding keeps later GL calls from touching this texture.
    glBindTexture(GL_TEXTURE_2D, 0);
    ++state.uploads;
    // Adding 1 keeps 0 free to mean that no slot was found.
    return static_cast<int32_t>(index) + 1;
}

// Rows top..bottom inclusive are rewritten. Only an exact texture of the frame's size qualifies,
// since padded and mipmapped ones are stored differently. For example, top 16 and bottom 31 send
// 16 rows starting at pixels + 16 * width.
bool update_frame_texture_rows(int32_t handle, const FramePicture& frame, int32_t top,
                               int32_t bottom) {
    FrameTexture* texture = find_frame_texture(handle);
    if (texture == nullptr || texture->kind != TextureKind::exact ||
        texture->width != frame.width || texture->height != frame.height || top < 0 ||
        bottom >= frame.height || bottom < top) {
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, texture->name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, frame.width, bottom - top + 1, GL_BGRA,
                    GL_UNSIGNED_BYTE, frame.pixels + static_cast<size_t>(top) * frame.width);
    glBindTexture(GL_TEXTURE_2D, 0);
    ++texture_table().uploads;
    return true;
}

// Made on the first call and kept after that. It sits outside the slots, so it takes no handle.
FrameTexture& band_texture() {
    FrameTexture& band = texture_table().band;
    if (band.in_use) return band;
    const uint32_t black = 0;
    band = FrameTexture{true, 1, 1, 0, TextureKind::exact, 1, 1, 0, 0};
    glGenTextures(1, &band.name);
    glBindTexture(GL_TEXTURE_2D, band.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &black);
    glBindTexture(GL_TEXTURE_2D, 0);
    return band;
}

// Grows by one with each upload or row update.
int32_t frame_texture_uploads() { return texture_table().uploads; }
