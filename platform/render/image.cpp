/*
 * Keeps pictures as tightly packed 8-bit RGBA and converts to and from 0..1 colours one pixel at a
 * time. Files go through stb, whose decoder is built here for PNG and JPEG only. Saving and
 * loading report failure by a log line and a false result.
 */
#include "platform/render/image.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

// Static so other parts of the program may carry their own copy of stb.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace platform {

namespace {
// Clamping comes first so that out-of-range colours saturate instead of wrapping; 0.5 becomes
// 127.5 and rounds to 128.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

// A negative size counts as 0, which leaves an empty image with no bytes.
Image::Image(int w, int h, Color fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const uint8_t px[4] = {ToByte(fill.x), ToByte(fill.y), ToByte(fill.z), ToByte(fill.w)};
    for (size_t i = 0; i < rgba.size(); i += 4) std::copy(px, px + 4, rgba.begin() + static_cast<long>(i));
}

Color Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color(0, 0, 0, 0);
    const uint8_t* p =
        &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

void Image::Set(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    p[0] = ToByte(c.x);
    p[1] = ToByte(c.y);
    p[2] = ToByte(c.z);
    p[3] = ToByte(c.w);
}

bool SavePng(const Image& image, const std::string& path) {
    // The fields are public, so the size may no longer match the bytes; stb would then read past
    // the buffer.
    if (image.empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        LogError("SavePng: no image to write to " + path);
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        LogError("SavePng: could not write " + path);
        return false;
    }
    return true;
}

bool LoadImage(const std::string& path, Image& out) {
    int w = 0, h = 0, channels = 0;
    // The last argument makes stb expand every file to four channels.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        LogError("LoadImage: could not read " + path + ": " + stbi_failure_reason());
        return false;
    }
    // `out` is touched only after decoding succeeded, so a failed load keeps the caller's old
    // picture.
    out.width = w;
    out.height = h;
    out.rgba.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    return true;
}

}  // namespace platform
