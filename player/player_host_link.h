#pragma once

// How the player's threads reach the host the window registered.

#include "display_surface.h"

#include <string>

void present_surface(const DisplaySurface& surface);
void show_player_error(const std::string& text);
