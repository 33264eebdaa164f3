/*
 * Builds the table once by filling the single template with each palette, then answers name
 * lookups from it. Lookups share find_skin, whose pointers stay valid because the table never
 * changes after it is built. Applying a skin puts its sheet on the application. The start-up
 * default and the gauge look are fixed rules that do not consult the table.
 */
#include "skin_table.h"

#include "skin_palettes.h"
#include "skin_template.h"

#include <QApplication>
#include <QStyleFactory>
#include <mutex>

const std::vector<skin_entry>& skin_table() {
    // Filled on the first call; the language makes other threads calling at that moment wait until
    // it is complete.
    static const std::vector<skin_entry> table = [] {
        const QString sheet_template = skin_template();
        std::vector<skin_entry> entries;
        for (const skin_palette& palette : skin_palettes())
            entries.push_back({palette.skin, fill_skin_template(sheet_template, palette)});
        return entries;
    }();
    return table;
}

QStringList skin_names() {
    QStringList names;
    for (const auto& entry : skin_table())
        names << entry.name;
    return names;
}

// "morden" finds "Morden"; callers must expect null for an unknown name.
static const skin_entry* find_skin(const QString& name) {
    for (const auto& entry : skin_table())
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

QString find_skin_name(const QString& name) {
    const skin_entry* entry = find_skin(name);
    return entry ? entry->name : QString();
}

QString default_skin_for_tick(std::uint64_t tick) {
    // Tick 7 leaves 1 and gives "Green Morph"; tick 8 leaves 2 and gives "Morden".
    return tick % 3 == 1 ? QStringLiteral("Green Morph") : QStringLiteral("Morden");
}

QString skin_style_sheet(const QString& name) {
    const skin_entry* entry = find_skin(name);
    return entry ? entry->style_sheet : QString();
}

bool apply_skin(const skin_entry& skin) {
    const QString& sheet = skin.style_sheet;
    // Setting an empty sheet would remove the current skin, so it is refused, as is a call made
    // before the application object exists.
    if (sheet.isEmpty() || !qApp)
        return false;
    // The sheets are drawn over Fusion so that every desktop shows the same skin.
    static std::once_flag fusion_set;
    // Done once, ahead of the first sheet; later changes of skin replace the sheet alone.
    std::call_once(fusion_set, [] { QApplication::setStyle(QStyleFactory::create("Fusion")); });
    qApp->setStyleSheet(sheet);
    return true;
}

bool apply_skin(const QString& name) {
    const skin_entry* entry = find_skin(name);
    return entry && apply_skin(*entry);
}

QString row_gauge_skin_for(const QString& name) {
    const bool status_look = name.compare("Morden", Qt::CaseInsensitive) == 0 ||
                             name.compare("Progressive Blue", Qt::CaseInsensitive) == 0;
    return status_look ? QStringLiteral("statusgauge") : QStringLiteral("gauge");
}
