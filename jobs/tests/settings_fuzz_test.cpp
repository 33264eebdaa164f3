// The parsers and the setting rules under a fixed-seed random driver: texts made of the
// numbers, separators and words that settings are typed with, at and past every limit,
// fed in random order into one job (settings_fuzz.h checks what they leave).

#include "settings_fuzz.h"
#include "settings_rules.h"

#include <gtest/gtest.h>
#include <iomanip>
#include <random>
#include <sstream>
#include <vector>

namespace {

// Neighbours lie on both sides of a limit: 8 and 9 for B frames, 31 and 32 for the quantisers,
// 2147483647 and 2147483648 for int. 2147483 times 1000 still fits an int and 2147484 times 1000
// does not; 4294967297 cut to 32 bits is 1, which would look valid.
constexpr const char* numbers[] = {
    "0",
    "1",
    "-1",
    "2",
    "3",
    "7",
    "8",
    "9",
    "31",
    "32",
    "99",
    "100",
    "255",
    "256",
    "277",
    "278",
    "1000",
    "8000",
    "16000",
    "32767",
    "2147483",
    "2147484",
    "-2147484",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "4294967296",
    "4294967297",
    "99999999999",
    "0.005",
    "0.01",
    "2.7",
    "1e300",
    "1e309",
    "-0",
    "29.97",
    "30000",
    "1001",
    "nan",
    "inf",
    "99999999999999999999",
    "-99999999999999999999",
};
// Joined to numbers, the sign and exponent characters make further numbers: "1", "e" and "8" give
// "1e8".
constexpr const char* separators[] = {"x", ";", ":", "/", ",", ".", " ", "-", "+", "e"};
// "%s%n" would matter to code that used a text as a printf format, and "\xff" is not valid UTF-8.
constexpr const char* words[] = {
    "off",
    "pal",
    "ntsc",
    "film",
    "cif",
    "vcd",
    "pal-dvd",
    "dv",
    "mpeg4",
    "mp2",
    "avi",
    "yuv420p",
    "epzs",
    "x1",
    "abc",
    "",
    "Red",
    "#FF0000",
    "2024-05-01 13:45:00",
    "00:00:05",
    "%s%n",
    "\xff",
    "ntsc-svcd",
};

// The distribution includes both of its ends, hence N - 1.
template <std::size_t N> const char* pick(std::mt19937& random, const char* const (&list)[N]) {
    return list[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

// Of ten shapes, three are rectangles, one is a size, one a fraction and five are chains of one to
// five tokens. No piece holds a zero byte, so a text cannot end its record early.
std::string random_text(std::mt19937& random) {
    const int shape = std::uniform_int_distribution<int>(0, 9)(random);
    if (shape < 3) // a rectangle
        return std::string(pick(random, numbers)) + ";" + pick(random, numbers) + ";" +
               pick(random, numbers) + ";" + pick(random, numbers);
    if (shape < 5) // a size or a fraction
        return std::string(pick(random, numbers)) + (shape == 3 ? "x" : "/") +
               pick(random, numbers);
    std::string text;
    const int tokens = std::uniform_int_distribution<int>(1, 5)(random);
    for (int i = 0; i < tokens; ++i) {
        const int kind = std::uniform_int_distribution<int>(0, 9)(random);
        text += kind < 5   ? pick(random, numbers)
                : kind < 8 ? pick(random, separators)
                           : pick(random, words);
    }
    return text;
}

std::string printable(const std::vector<uint8_t>& input) {
    std::ostringstream out;
    // int(byte) is needed because a uint8_t would be written as a character; the width lasts for
    // one output and is set again for each byte, so 10 becomes "0a".
    for (const uint8_t byte : input)
        out << std::hex << std::setw(2) << std::setfill('0') << int(byte);
    return out.str();
}

} // namespace

TEST(SettingsFuzz, RandomSettingsKeepEveryPromise) {
    // The standard fixes the engine's numbers but not how the distributions use them, so the
    // printed bytes are what repeats a failure under another standard library.
    std::mt19937 random(20261231);
    // The settings of the picture's geometry meet often, so that their sums are tried.
    std::vector<uint8_t> geometry;
    for (const char* name : {"size", "pad", "crop", "target"}) {
        const SettingRule* rule = find_setting_rule(name);
        ASSERT_NE(rule, nullptr);
        // The index serves as the selector byte: fuzz_settings takes it modulo the number of
        // targets, which leaves it unchanged. It has to fit in a byte.
        geometry.push_back(static_cast<uint8_t>(rule - setting_rules().data()));
    }
    int failures = 0;
    for (int round = 0; round < 20000 && failures < 5; ++round) {
        std::vector<uint8_t> input = {static_cast<uint8_t>(random())};
        const int records = std::uniform_int_distribution<int>(1, 6)(random);
        for (int i = 0; i < records; ++i) {
            const bool shaped = std::uniform_int_distribution<int>(0, 1)(random) == 0;
            input.push_back(shaped ? geometry[random() % geometry.size()]
                                   : static_cast<uint8_t>(random()));
            input.push_back(static_cast<uint8_t>(random() % 4));
            const std::string text = random_text(random);
            input.insert(input.end(), text.begin(), text.end());
            input.push_back(0);
        }
        const std::string broken = fuzz_settings(input);
        if (!broken.empty()) {
            ++failures;
            ADD_FAILURE() << broken << "\ninput: " << printable(input);
        }
    }
}
