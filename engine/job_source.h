#pragma once

// A job's sources. Job creation opens and analyses each one and keeps only its facts (the
// streams with their codec parameters, times, metadata and format, under the name the
// user gave) with the file closed; every conversion run opens the file again. So a list
// of thousands of jobs holds no file open and none of the data read while probing.

#include "opt_block.h"

#include <string>
#include <vector>

// Opens the file `name` as every source is opened: the library finds its format, with the
// open parameters of `settings` for the formats that take them (raw sound and pictures)
// and its generate-PTS setting. Null on failure, with the library's code in `error`. When
// `reader` is given, its reads end once that job's run has been stopped (see io_interrupt.h);
// else `interrupt`, when given, is the context's interrupt callback.
InputContextPtr open_source_file(const char* name, const _JOB_BLOCK* settings, int& error,
                                 const _JOB_BLOCK* reader = nullptr,
                                 const AVIOInterruptCB* interrupt = nullptr);

// The facts of an opened and analysed source, named `name`.
SourceFactsPtr source_facts(const AVFormatContext* opened, const char* name);

// The files the job reads (the names its inputs were opened with).
std::vector<std::string> job_sources(const _JOB_BLOCK* job);

// Opens every source of the job again into `opened_inputs`, noting each regular file's
// stamp. False, with `error_code` set, when one is gone, cannot be opened, or has other
// streams than its facts (a changed file); or when the process may open no further file.
bool open_job_sources(_JOB_BLOCK* job);

// The identity, size and last change of the regular file `name`; size -1 for anything else.
_SOURCE_STAMP source_stamp(const char* name);

// After a run that succeeded: result 46 when a source file the run opened has another size
// or change time now (cut or written to while it was read: the run converted part of it, or
// a mix). A file renamed into its place leaves the one that was read whole.
void check_sources_after_run(_JOB_BLOCK* job);
