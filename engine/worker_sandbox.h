#pragma once

// What a worker gives up before it reads its source: it may open no socket and start no
// program (a seccomp filter), and, where the kernel has Landlock, it may read only its source
// and what the libraries need, and write only in its output's folder (and in the working
// folder, where two-pass statistics files go). A damaged or hostile file can then make a
// library misbehave, but not reach the network or the user's other files.

#include "worker_job.h"

#include <string>
#include <vector>

struct _SANDBOX_RULES {
    std::vector<std::string> read_paths;    // files and folders (with all below them) to read
    std::vector<std::string> write_folders; // folders to create, write, replace and remove files in
    std::vector<std::string> write_files;   // devices and pipes written as they are
};

// The paths one job needs: its source, its output's folder (made when missing, as the run
// would; a two-pass job's statistics sit there too), and what the libraries read while they
// run.
_SANDBOX_RULES worker_sandbox_rules(const _WORKER_JOB& job);

struct _SANDBOX_STATE {
    bool filter = false;   // sockets and new programs refused
    bool landlock = false; // files fenced
    int landlock_abi = 0;  // the kernel's Landlock version; 0: none
};

// Enters the sandbox for the rest of the process's life, every thread started later with it.
// A kernel without Landlock leaves the files open; that is said on the library's log.
_SANDBOX_STATE enter_worker_sandbox(const _SANDBOX_RULES& rules);
