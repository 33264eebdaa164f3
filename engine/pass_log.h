#pragma once

// The two-pass statistics of a job, one file per output stream, hidden beside the job's
// output: ".<name>.kivo-2pass-<stream>.log" in the output's folder. Pass 1 and pass 2 of
// one output meet there, and jobs of other outputs never share them.

#include <string>

// The statistics file of stream `stream` of the output `output_name`.
std::string pass_log_name(const std::string& output_name, int stream);

// Removes the statistics of `streams` streams of `output_name`, with the files an encoder
// keeps beside its own (x264's macroblock-tree and partial files).
void remove_pass_logs(const std::string& output_name, int streams);
