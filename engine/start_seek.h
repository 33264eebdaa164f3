#pragma once

#include "opt_block.h"

// Positions input 0 for the job's start offset and sets `start_cut_time` and the input's
// timestamp offset: the loop decodes from a key picture at or before the offset and
// discards what comes before it, so every format starts at the asked time.
void seek_to_start(_JOB_BLOCK* job);
