#pragma once

// The progress of a run: its line, built from the figures of its output streams, handed to
// the run's control, and the final statistics line.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _PROGRESS_VIDEO {
    int frame_number = 0;
    bool psnr = false;
    std::array<uint64_t, 3> error = {}; // squared error of Y, U, V
    int width = 0;
    int height = 0;
};

struct _PROGRESS_FIGURES {
    int64_t total_size = 0;               // bytes written to the first output file
    std::optional<_PROGRESS_VIDEO> video; // the first video output stream, if any
    std::vector<double> stream_times;     // written time of every output stream, seconds
};

struct TranscodeRun;

// Reports the run's progress line, at most every half second, and with `is_last` the last
// line and the final statistics.
void report_progress(TranscodeRun& run, bool is_last);

// -10 log10(x); infinity for 0.
double psnr(double x);

// "Frame:%5d [L][PSNR=Y:.. U:.. V:.. *:.. ]Size:%8.0fKB Time:%0.1f Bitrate:%6.1fKbits/s";
// `output_time` receives the time the line shows.
std::string build_progress_text(const _PROGRESS_FIGURES& figures, bool is_last,
                                double* output_time);
