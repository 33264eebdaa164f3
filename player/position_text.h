#pragma once

#include <string>

// "hh:mm:ss/hh:mm:ss" for a position and a duration in whole seconds.
std::string position_text(int position_seconds, int duration_seconds);
