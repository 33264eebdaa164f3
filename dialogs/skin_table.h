#pragma once

// The program's skins: 13 Qt style sheets, one per display name, each the skins' template
// filled from the skin's palette row, applied to the whole application at once. The main
// window chooses one at start-up and the skin chooser switches between them.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct skin_entry {
    QString name;        // display name, as stored in "SkinName"
    QString style_sheet; // the sheet's text
};

// The skin table in its fixed order ("Morden" first, "Exclusive" last).
const std::vector<skin_entry>& skin_table();
QStringList skin_names();

// The table's spelling of `name`, compared ignoring case; empty when no skin has that name.
QString find_skin_name(const QString& name);

// The start-up default when no stored name matches: tick count modulo 3, 0 or 2 give
// "Morden", 1 gives "Green Morph".
QString default_skin_for_tick(std::uint64_t tick);

// The style sheet text of a skin; empty for an unknown name.
QString skin_style_sheet(const QString& name);

// Sets the skin's sheet on the running QApplication, which restyles every window at once.
// An unknown name, or an entry without a sheet, changes nothing and returns false.
bool apply_skin(const QString& name);
bool apply_skin(const skin_entry& skin);

// The look of the progress gauge inside job list rows for a skin: "statusgauge" for
// "Morden" and "Progressive Blue" (ignoring case), "gauge" for every other name.
QString row_gauge_skin_for(const QString& name);
