// The preview's volume reaches the sound the device gets: SDL's disk driver writes it to a file.

#include "Kivovideoplayer.h"
#include "player_fixtures.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

using namespace kivo::test;
using namespace std::chrono_literals;

namespace {

const std::string device_file =
    (std::filesystem::temp_directory_path() / ("kivo-volume-" + std::to_string(getpid()) + ".raw"))
        .string();

// The loudest sample of what the device got.
int peak_of_device_file() {
    std::ifstream in(device_file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    int peak = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                 static_cast<uint8_t>(bytes[i + 1]) << 8);
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

// Plays the clip at the volume until the device has had a second of it.
int played_peak(int volume) {
    player_set_volume(volume);
    EXPECT_TRUE(player_open(stereo_wav(), 0, 0));
    const auto played = [] {
        std::error_code error;
        return std::filesystem::file_size(device_file, error) >= 44100 * 4 && !error;
    };
    EXPECT_TRUE(wait_until(played));
    player_close();
    return peak_of_device_file();
}

TEST(PlayerVolume, TheDeviceGetsTheSoundAtTheChosenVolume) {
    const int full = played_peak(100);
    EXPECT_GT(full, 1000);
    EXPECT_NEAR(played_peak(50), full / 2, full / 100 + 1);
    EXPECT_NEAR(played_peak(10), full / 10, full / 100 + 1);
    EXPECT_EQ(played_peak(0), 0);
    player_set_volume(250);
    EXPECT_EQ(player_volume(), 100);
    std::filesystem::remove(device_file);
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", device_file.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
