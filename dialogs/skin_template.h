#pragma once

// The skins' one style sheet, filled from a skin's palette row.

#include "skin_palettes.h"

#include <QString>

// The template compiled into the program (skins/skin_template.qss).
QString skin_template();

// The sheet of one skin: "{{role}}" becomes the value the row gives that role; a part from
// "{{#role=choice}}" to "{{/role}}" stays when the row's role has that choice, and one from
// "{{#role}}" to "{{/role}}" when the row gives the role at all (the marks stand on lines of
// their own). A role the row does not give stays "{{role}}" in the sheet.
QString fill_skin_template(const QString& sheet_template, const skin_palette& palette);
