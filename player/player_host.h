#pragma once

// What the preview player needs from the window that shows it: somewhere to hand each
// finished picture and a way to show an error message on the user-interface thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One finished frame of the player's display area; pixels are 0xffRRGGBB, row after row.
struct PlayerImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

class PlayerHost {
public:
    virtual ~PlayerHost() = default;
    // Called on the player's event thread with the latest picture.
    virtual void present(std::shared_ptr<const PlayerImage> image) = 0;
    // Called on a player thread; the host shows the text on its user-interface thread.
    virtual void show_error(const std::string& text) = 0;
};
