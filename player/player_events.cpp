#include "player_events.h"

#include <mutex>

namespace kivo::player {

namespace {

constexpr int EVENT_KINDS = 4;
uint32_t first_event_type = 0;

void* serial_word(uint64_t serial) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(serial));
}

Uint32 push_refresh(Uint32, void* serial) {
    push_player_event(PlayerEvent::refresh, reinterpret_cast<uintptr_t>(serial));
    return 0;
}

} // namespace

bool init_player_events() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        // The window owns the process's signals; SDL must not turn them into quit events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0)
            return;
        const Uint32 first = SDL_RegisterEvents(EVENT_KINDS);
        if (first == static_cast<Uint32>(-1))
            return;
        first_event_type = first;
        ready = true;
    });
    return ready;
}

uint32_t player_event_type(PlayerEvent event) {
    return first_event_type + static_cast<uint32_t>(event);
}

bool decode_player_event(const SDL_Event& event, PlayerEvent& kind, uint64_t& serial) {
    if (first_event_type == 0 || event.type < first_event_type ||
        event.type >= first_event_type + EVENT_KINDS)
        return false;
    kind = static_cast<PlayerEvent>(event.type - first_event_type);
    serial = reinterpret_cast<uintptr_t>(event.user.data1);
    return true;
}

void push_player_event(PlayerEvent event, uint64_t serial) {
    SDL_Event e{};
    e.type = player_event_type(event);
    e.user.data1 = serial_word(serial);
    SDL_PushEvent(&e);
}

void arm_refresh(uint64_t serial, int milliseconds) {
    SDL_AddTimer(static_cast<Uint32>(milliseconds), push_refresh, serial_word(serial));
}

} // namespace kivo::player
