// The window's GL textures: a small table of frame textures, addressed by handle (index + 1, 0
// none), and the one-pixel black texture the letterbox bands are drawn from. Window thread only,
// with the window's GL context current.
#pragma once

#include <GL/glew.h>

#include <cstdint>

#include "runtime/display/presenting.h"

// How a frame's texture was made: at the frame's own size, padded to powers of two (the GL
// refused the exact size), or as a mipmap chain (the GL refused both).
enum class TextureKind { exact, padded, mipmapped };

struct FrameTexture {
    bool in_use = false;
    int32_t width = 0, height = 0;  // of the frame
    GLuint name = 0;
    TextureKind kind = TextureKind::exact;
    int32_t texture_width = 0, texture_height = 0;  // for texture coordinates
    GLint min_filter = 0, mag_filter = 0;           // last set on it; 0 none yet
};

// The texture of a handle; nullptr for a handle not in use.
FrameTexture* find_frame_texture(int32_t handle);
// Frees a handle's texture; an "Alert" box for a handle not in use.
void delete_frame_texture(int32_t handle);
// Uploads a frame; returns its handle, or 0 when the table has no room.
int32_t upload_frame_texture(const FramePicture& frame);
// Replaces rows `top` to `bottom` of a texture made at the frame's own size with the frame's;
// false (nothing done) when the handle is not in use or its texture is of another kind or size.
bool update_frame_texture_rows(int32_t handle, const FramePicture& frame, int32_t top,
                               int32_t bottom);
// The band texture, made on first use.
FrameTexture& band_texture();
// Frame textures uploaded since start-up.
int32_t frame_texture_uploads();
