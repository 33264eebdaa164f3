/*
 * Holds the pixels row by row from the top, so pixel x of row y is at y * width + x. The event
 * thread resizes and draws, then hands out copies through snapshot.
 */
#pragma once

// The event thread's drawing surface: the player's display area as 32-bit pixels.

#include "player_host.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The top byte is alpha, followed by red, green and blue.
constexpr uint32_t COLOR_BLACK = 0xff000000u;
constexpr uint32_t COLOR_WHITE = 0xffffffffu;
constexpr uint32_t COLOR_BLUE = 0xff0000ffu;

struct DisplaySurface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    // Negative sizes become 0, and the old picture is replaced by black.
    void resize(int new_width, int new_height) {
        width = std::max(new_width, 0);
        height = std::max(new_height, 0);
        pixels.assign(static_cast<size_t>(width) * height, COLOR_BLACK);
    }
    // Fills the part of the rectangle that lies on the surface.
    void fill_rect(int x, int y, int w, int h, uint32_t color) {
        const int left = std::max(x, 0), right = std::min(x + w, width);
        const int top = std::max(y, 0), bottom = std::min(y + h, height);
        for (int row = top; row < bottom; ++row)
            std::fill(pixels.begin() + static_cast<ptrdiff_t>(row) * width + left,
                      pixels.begin() + static_cast<ptrdiff_t>(row) * width + right, color);
    }
    // The pixels are copied, so later drawing leaves an image already handed out unchanged.
    std::shared_ptr<const PlayerImage> snapshot() const {
        auto image = std::make_shared<PlayerImage>();
        image->width = width;
        image->height = height;
        image->pixels = pixels;
        return image;
    }
};
