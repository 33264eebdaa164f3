/*
 * Splits each count of seconds by division and remainder: 3725 and 7200 give "01:02:05/02:00:00".
 */
#include "position_text.h"

#include <cstdio>

std::string position_text(int v, int m) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d/%02d:%02d:%02d", v / 3600, (v % 3600) / 60,
                  v % 60, m / 3600, (m % 3600) / 60, m % 60);
    return text;
}
