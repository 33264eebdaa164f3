#pragma once

// The plain glyphs of the tool bar's conversion commands, drawn in their button's text
// colour each time they are painted: every skin sets that colour to contrast with its bar,
// dark or light, where a fixed black glyph disappears on the dark ones.

#include <QIcon>

class QWidget;

enum class tool_glyph { play, pause, stop };

// The icon of `glyph` for `button`; black once the button is gone.
QIcon tool_glyph_icon(tool_glyph glyph, QWidget* button);
