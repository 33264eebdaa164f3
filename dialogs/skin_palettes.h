#pragma once

// The palette table of the program's skins: one row per skin, in the order of the skin
// table, giving the value of every role that skins/skin_template.qss names. A new skin is
// one row.

#include <QString>
#include <vector>

struct skin_role {
    const char* name;
    QString value; // a colour, a gradient, a length, or one of the template's choices
};

struct skin_palette {
    QString skin; // display name, as stored in "SkinName"
    std::vector<skin_role> roles;
};

// "Morden" first, "Exclusive" last.
const std::vector<skin_palette>& skin_palettes();
