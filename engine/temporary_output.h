#pragma once

// The hidden name an output is written under until it is complete, next to its final name:
// ".<name>.<pid>-<host>-<tag>.kivo-part". The writer's process and host are in the name, so
// that a later run can tell the file of a killed run from one still being written.

#include <cstdint>
#include <string>
#include <sys/types.h>

// The temporary name of `final_name` for the writer `pid` on `host` (letters and digits only;
// this host when empty), with `tag` (48 bits are used) telling apart several of one writer.
// A long final name is shortened in the hidden name, which stays within a file name's limit.
std::string temporary_output_name(const std::string& final_name, pid_t pid, uint64_t tag,
                                  const std::string& host = {});

// Removes the temporary outputs in `folder` that nobody will finish: those whose writer on
// this host has ended, and those of any writer not written to for a day.
void remove_abandoned_outputs(const std::string& folder);

// Removes the temporary outputs that the writer `pid` on this host has made of `final_name`:
// those of a worker that died before it could say the name it wrote under.
void remove_temporary_outputs(const std::string& final_name, pid_t pid);

// The writer whose process id goes into this process's temporary names: this process, or the
// converter that started it as a worker, whose end a later run sees at once.
pid_t output_writer();
void set_output_writer(pid_t pid);
