#pragma once

// The process's limit of open files: at the usual soft limit of 1024 a window or command
// line with a long list would run out, while the hard limit is far higher.

// Raises the soft limit to the hard one; called at start-up.
void raise_open_file_limit();

// Whether the process has as many files open as it may, so that an open that has just
// failed is reported as that and not as a fault of the file.
bool open_file_limit_reached();
