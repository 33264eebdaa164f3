#pragma once

// The player's private events in SDL's event queue and its one-shot refresh timers. Events
// and timers carry the serial of the playback they concern, never a pointer, so one that
// outlives its playback is recognised and dropped.

#include <SDL2/SDL.h>
#include <cstdint>

namespace kivo::player {

enum class PlayerEvent { allocate_overlay, refresh, quit, resize };

// Starts SDL's timers and event queue once per process; false when SDL cannot start.
bool init_player_events();
uint32_t player_event_type(PlayerEvent event);
// The event a player event carries, or none of them for a foreign event.
bool decode_player_event(const SDL_Event& event, PlayerEvent& kind, uint64_t& serial);
void push_player_event(PlayerEvent event, uint64_t serial);
// Pushes a refresh event for the playback after `milliseconds`, once.
void arm_refresh(uint64_t serial, int milliseconds);

} // namespace kivo::player
