/*
 * Records the latest picture, the number of pictures and the error texts under one mutex, so that
 * the player's threads can report while a test reads.
 */
#pragma once

// A host that keeps what the player hands it, for tests without widgets.

#include "player_host.h"

#include <mutex>

namespace kivo::test {

class TestHost : public PlayerHost {
public:
    void present(std::shared_ptr<const PlayerImage> image) override {
        std::lock_guard guard(lock_);
        last_ = std::move(image);
        ++presented_;
    }
    void show_error(const std::string& text) override {
        std::lock_guard guard(lock_);
        errors_.push_back(text);
    }
    std::shared_ptr<const PlayerImage> last_image() const {
        // The returned pointer shares ownership, so the picture stays valid after a later
        // present() replaces it.
        std::lock_guard guard(lock_);
        return last_;
    }
    int presented() const {
        std::lock_guard guard(lock_);
        return presented_;
    }
    std::vector<std::string> errors() const {
        std::lock_guard guard(lock_);
        return errors_;
    }

private:
    mutable std::mutex lock_;
    std::shared_ptr<const PlayerImage> last_;
    int presented_ = 0;
    std::vector<std::string> errors_;
};

} // namespace kivo::test
