#pragma once

// The settings pages' layout: a scrolling page for each tab, grids with the pages' margins
// and spacing, gap columns between label/control pairs, and the hints of a control.

class QGridLayout;
class QTabWidget;
class QWidget;

// A page whose content stays at the top left when the page grows; returns its grid.
QGridLayout* add_settings_page(QTabWidget* tabs, const char* title);
// The grid of a page or a group, with the pages' margins and spacing.
QGridLayout* make_page_grid(QWidget* parent);
// A grid inside another, with the pages' spacing and no margins.
QGridLayout* make_inner_grid();
// A gap column of fixed width between two label/control pairs.
void add_column_gap(QGridLayout* grid, int column);
// The tool tip and the status bar's hint; none for a null hint.
void set_control_hint(QWidget* widget, const char* hint);
