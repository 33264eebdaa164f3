#pragma once

// A job as the saved job list keeps it: the source's name and every setting of its block as
// a text, so that the job can be made again from the source at the next start with the same
// profile, settings, output name, stream choices and result. FFmpeg only, no Qt.

#include "opt_block.h"

#include <string>
#include <utility>
#include <vector>

struct _JOB_RECORD {
    std::string source; // the name the user gave
    // Each setting that differs from a freshly reset block, by its field name.
    std::vector<std::pair<std::string, std::string>> fields;
};

_JOB_RECORD job_record(const _JOB_BLOCK& job);

// Gives every setting of the job its value from the record, or a freshly reset block's
// value when the record does not hold it; the source-side parts of the block (its streams,
// its times) stay as job creation made them. A job that was converting when the record was
// taken is waiting again. Returns the names of the record's fields that could not be taken
// (an unknown name, a value that is not one); those keep the fresh block's value.
std::vector<std::string> restore_job_fields(_JOB_BLOCK& job, const _JOB_RECORD& record);
