#pragma once

// What a block derives from its settings before each run, wherever the run takes place: the
// pad colour in the encoder's colour space, the quantiser matrices from their texts, the
// named options in the codec settings; and the run's figures back at zero.

#include "opt_block.h"

void prepare_run_settings(_JOB_BLOCK* job);
