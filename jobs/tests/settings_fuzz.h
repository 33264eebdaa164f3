#pragma once

// One fuzz input for the option parsers and the setting rules: a byte choosing the profile
// whose preset the job starts from, then records, each a byte choosing a parser or a setting,
// a byte saying how the setting gets its value (bit 0: as typed on the command line, else as
// its control holds it; bit 1: its box clear) and the text up to a zero byte. The records go
// in order into one job, as a user's edits or a command line's settings do.

#include "opt_block.h"

#include <cstdint>
#include <span>
#include <string>

// Runs the input and checks what each step leaves in the job; returns the first broken
// promise, or an empty text.
std::string fuzz_settings(std::span<const uint8_t> input);

// Every field a setting rule may write, as one text: two jobs with equal texts have the same
// settings.
std::string job_settings_snapshot(const _JOB_BLOCK& job);
