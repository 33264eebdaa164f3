// The controls of the settings: each rule of the table gets its controls, in the table's
// order, from the row the page builders (settings_pages_rows.cpp) give it.

#include "settings_pages.h"
#include "settings_pages_controls.h"
#include "settings_pages_layout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

// Every named control comes from here or copies these steps by hand, so `controls_` collects the
// controls in the order they are made. The new control has no parent yet; it gets one when its
// grid belongs to a widget.
template <typename Control> Control* TOutputPageControl::make(const char* name, const char* hint) {
    auto* control = new Control;
    control->setObjectName(QString::fromLatin1(name));
    set_control_hint(control, hint);
    controls_.push_back(control);
    return control;
}

// The page builders make these kinds of controls themselves.
template QLineEdit* TOutputPageControl::make<QLineEdit>(const char*, const char*);
// The template's body is visible in this file alone, so a kind that a page builder in another file
// makes needs an instantiation line here, or the link fails.
template QPushButton* TOutputPageControl::make<QPushButton>(const char*, const char*);
template QRadioButton* TOutputPageControl::make<QRadioButton>(const char*, const char*);

// The order matters. The page builders fill `rows` with the addresses of the control pointers,
// build_setting_controls creates the controls and sets those pointers, and the later steps use
// them. `rows` ends with the constructor, so nothing may keep a reference to one of its entries.
TOutputPageControl::TOutputPageControl(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("OutputPageControl"));
    setTabPosition(QTabWidget::South);
    setDocumentMode(false);
    SettingRows rows;
    build_general_page(rows);
    build_video_page(rows);
    build_audio_page(rows);
    build_advanced_video_page(rows);
    build_codec1_page(rows);
    build_codec2_page(rows);
    build_codec3_page(rows);
    build_setting_controls(rows);
    finish_setting_controls();
    connect_handlers();

    // Start-up state: every box clear but "Start Time: ", "Full Time" chosen, every partner
    // disabled but the start time, and the pad and crop edits disabled until a job shows.
    StartTimeCheckBox->setChecked(true);
    // Also clears "DurationCheckBox", because finish_setting_controls put both buttons into one
    // exclusive group.
    FullTimeCheckRadioBox->setChecked(true);
    apply_box_partner_rule();
    PadEdit->setEnabled(false);
    CropEdit->setEnabled(false);
}

// Walks the rules rather than the rows, so the order in which the page builders add rows does not
// matter. Names are compared by content, as the pointers come from different files. Of two rows
// naming one rule, the first is built.
void TOutputPageControl::build_setting_controls(const SettingRows& rows) {
    for (const SettingRule& rule : setting_rules()) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const SettingControls& entry) {
            return std::strcmp(entry.rule, rule.name) == 0;
        });
        // A rule without a row stops the construction, so a setting added to the table cannot go
        // without a control unnoticed.
        if (row == rows.end())
            throw std::logic_error(std::string("no control on the pages for the setting ") +
                                   rule.name);
        build_setting(rule, *row);
    }
    // The check in the other direction: a row whose rule was renamed or removed would otherwise be
    // left out silently.
    for (const SettingControls& row : rows)
        if (!find_setting_rule(row.rule))
            throw std::logic_error(std::string("controls on the pages for no setting: ") +
                                   row.rule);
}

// A setting normally fills two neighbouring cells: a caption, then the control. With row 3, column
// 0 and span 2, the caption goes to column 0 and the control covers columns 1 and 2 of row 3. Each
// variant holds the address of a control pointer, so the double dereference stores the new control
// where the rest of the class finds it.
void TOutputPageControl::build_setting(const SettingRule& rule, const SettingControls& row) {
    const char* label_hint = row.label_hint.value_or(row.hint);
    QAbstractButton* box = nullptr;
    // get_if gives null for a kind the variant does not hold. A row with neither a check box nor a
    // radio button leaves `box` null and gets a plain label below.
    if (auto* const* slot = std::get_if<QCheckBox**>(&row.box))
        box = ** slot = make_check(row.box_name, rule.label, label_hint);
    else if (auto* const* radio = std::get_if<QRadioButton**>(&row.box)) {
        auto* button = ** radio = make<QRadioButton>(row.box_name, label_hint);
        button->setText(QString::fromLatin1(rule.label));
        box = button;
    }
    const ControlPlace& place = row.place;
    // Such a setting takes one cell, at the place's own column, and has no partner box. Its row
    // should name no box, since this branch returns before a box would be laid out.
    if (auto* const* check = std::get_if<QCheckBox**>(&row.control)) {
        // The check box is the setting's control, captioned by the rule.
        **check = make_check(row.name, rule.label, row.hint);
        place.grid->addWidget(**check, place.row, place.column, 1, place.span, place.alignment);
        connect_setting(row, **check, nullptr);
        return;
    }

    QWidget* control = nullptr;
    if (auto* const* edit = std::get_if<QLineEdit**>(&row.control)) {
        // An edit with its own maker, of the same shape as make_time_edit, does not pass through
        // make(), so its name, hint and entry in `controls_` are set here.
        if (row.make_edit) {
            **edit = row.make_edit(nullptr);
            (**edit)->setObjectName(QString::fromLatin1(row.name));
            set_control_hint(**edit, row.hint);
            controls_.push_back(**edit);
        } else {
            **edit = make<QLineEdit>(row.name, row.hint);
        }
        // Zero leaves the edit's minimum width as its maker set it.
        if (row.min_width > 0)
            (**edit)->setMinimumWidth(row.min_width);
        control = **edit;
    } else if (auto* const* combo = std::get_if<QComboBox**>(&row.control)) {
        **combo = make_combo(row.name, row.editable, row.hint);
        (**combo)->setMinimumContentsLength(row.contents);
        control = **combo;
    } else if (auto* const* colours = std::get_if<TKIVOColorComboBox**>(&row.control)) {
        control = ** colours = make<TKIVOColorComboBox>(row.name, row.hint);
    } else if (auto* const* spin = std::get_if<TKIVOSpinEdit**>(&row.control)) {
        control = ** spin = make_spin(row.name, row.hint);
    } else if (auto* const* float_spin = std::get_if<TKIVOFloatSpinEdit**>(&row.control)) {
        control = ** float_spin = make_float_spin(row.name, row.hint);
    }
    // The cast gives both branches one type, as a button and a label pointer do not convert to
    // each other. The label is made just when there is no box, so no unused label enters
    // `controls_`.
    place.grid->addWidget(box ? static_cast<QWidget*>(box) : make_label(rule.label, label_hint),
                          place.row, place.column);
    // `control` is still null here for a kind without a branch above, so a new kind in the variant
    // needs its own branch.
    place.grid->addWidget(control, place.row, place.column + 1, 1, place.span, place.alignment);
    connect_setting(row, control, box);
}

QCheckBox* TOutputPageControl::make_check(const char* name, const char* caption, const char* hint) {
    auto* box = make<QCheckBox>(name, hint);
    box->setText(QString::fromLatin1(caption));
    return box;
}

// Labels get no object name, which is why they do not go through make().
QLabel* TOutputPageControl::make_label(const char* text, const char* hint) {
    auto* label = new QLabel(QString::fromLatin1(text));
    set_control_hint(label, hint);
    controls_.push_back(label);
    return label;
}

QGroupBox* TOutputPageControl::make_group(const char* title) {
    auto* group = new TKIVOGroupBox(QString::fromLatin1(title));
    controls_.push_back(group);
    return group;
}

TKIVOSpinEdit* TOutputPageControl::make_spin(const char* name, const char* hint) {
    return make<TKIVOSpinEdit>(name, hint);
}

TKIVOFloatSpinEdit* TOutputPageControl::make_float_spin(const char* name, const char* hint) {
    return make<TKIVOFloatSpinEdit>(name, hint);
}

QComboBox* TOutputPageControl::make_combo(const char* name, bool editable, const char* hint) {
    auto* combo = make<QComboBox>(name, hint);
    combo->setEditable(editable);
    // Without this, Qt would add a typed text to the list when the user presses Enter.
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    // Sizes the box by a count of characters instead of its longest item, so a long entry does not
    // widen the page.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // A default; build_setting replaces it with the count from the row.
    combo->setMinimumContentsLength(12);
    combo->setMaxVisibleItems(16);
    return combo;
}

// Uses the control pointers directly, so it must run after build_setting_controls has set them.
void TOutputPageControl::finish_setting_controls() {
    add_edit_button(PadEdit, QStringLiteral("Set Rectangle"));
    add_edit_button(CropEdit, QStringLiteral("Set Rectangle"));
    auto* duration_group = new QButtonGroup(this);
    duration_group->addButton(DurationCheckBox);
    duration_group->addButton(FullTimeCheckRadioBox);

    // A designed range binds the arrows but not typing. The value is set as well because the edit
    // starts at 0, outside 1 to 2.
    PassSpinEdit->set_designed_range(1, 2);
    PassSpinEdit->setValue(1);
    // Shown in kbit/s (and 1024-bit steps): kept to what fits the field once multiplied.
    for (TKIVOSpinEdit* spin : {MBSpinEdit, MaxbrSpinEdit, ToleranceSpinEdit})
        spin->setRange(INT_MIN / 1000, INT_MAX / 1000);
    // setRange also binds typed values. The upper limit is 2097151, and 2097151 x 1024 =
    // 2147482624 still fits an int, while 2097152 x 1024 would not.
    BufSizeSpinEdit->setRange(INT_MIN / 1024, INT_MAX / 1024);
    CRFSpinEdit->set_designed_range(0, 63);
    CRFSpinEdit->setDecimals(1);

    // No lower limit: the down arrow may go on below zero.
    SquishSpinEdit->set_designed_range(std::nullopt, 99.0);
    ScaleSpinEdit->set_designed_range(0.01, 255.0);
    // With the constructor's step of 0.1, the first click up from 0.01 would land on 0.11.
    ScaleSpinEdit->setSingleStep(0.01);
    ScaleSpinEdit->setValue(0.01);
    MaxDiffSpinEdit->set_designed_range(1, 31);
    MaxDiffSpinEdit->setValue(1);
    for (TKIVOSpinEdit* spin : {MaxScaleSpinEdit, MinScaleSpinEdit}) {
        spin->set_designed_range(1, 31);
        spin->setValue(1);
    }
    // Shown in quantiser units, kept in lagrange units (x 118) without a check.
    for (TKIVOSpinEdit* spin : {MaxLFSpinEdit, MinLFSpinEdit})
        spin->setRange(INT_MIN / 118, INT_MAX / 118);
}
