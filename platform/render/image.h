// RGBA images in memory (rows top to bottom), PNG reading and writing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/math.h"

namespace platform {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, row 0 at the top

    Image() = default;
    Image(int w, int h, Color fill = Color(0, 0, 0, 0));

    bool empty() const { return width <= 0 || height <= 0; }
    // Pixel as 0..1 colour; outside the image reads transparent black.
    Color At(int x, int y) const;
    void Set(int x, int y, Color c);
};

// Writes a PNG; false (and a log line naming the file) when it cannot.
bool SavePng(const Image& image, const std::string& path);
// Reads a PNG (or any format stb_image knows) as RGBA; false and a log line when it cannot.
bool LoadImage(const std::string& path, Image& out);

}  // namespace platform
