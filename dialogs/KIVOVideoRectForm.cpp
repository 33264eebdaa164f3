#include "KIVOVideoRectForm.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <limits>

namespace {

// The four edits lie around the middle like the bands around a picture: top and bottom
// centred, left and right beside each other; each label ends just before its edit.
QSpinBox* make_band_edit(QWidget* form, const char* name, const char* label_text, int x, int y) {
    auto* edit = new QSpinBox(form);
    edit->setObjectName(name);
    // The settings page validates the values; the dialog itself sets no limits.
    edit->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    edit->setSingleStep(1);
    edit->setGeometry(x, y, 67, 24);
    auto* label = new QLabel(label_text, form);
    label->setBuddy(edit);
    label->adjustSize();
    label->move(x - 5 - label->width(), y + (edit->height() - label->height()) / 2);
    return edit;
}

QPushButton* make_button(QWidget* form, const char* name, const char* text, int x) {
    auto* button = new QPushButton(text, form);
    button->setObjectName(name);
    button->setGeometry(x, 176, 81, 28);
    return button;
}

} // namespace

TKIVORectForm::TKIVORectForm(QWidget* owner, int left, int top, int right, int bottom)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), left(left),
      top(top), right(right), bottom(bottom) {
    setObjectName("KIVORectForm");
    setWindowTitle("Set Rectangle");
    setFixedSize(257, 240);

    TopSpinEdit = make_band_edit(this, "TopSpinEdit", "Top:", 94, 30);
    LeftSpinEdit = make_band_edit(this, "LeftSpinEdit", "Left:", 46, 70);
    RightSpinEdit = make_band_edit(this, "RightSpinEdit", "Right:", 182, 70);
    BottomSpinEdit = make_band_edit(this, "BottomSpinEdit", "Bottom:", 94, 118);
    OkButton = make_button(this, "OkButton", "OK", 37);
    OkButton->setDefault(true);
    CancelButton = make_button(this, "CancelButton", "Cancel", 139);

    connect(OkButton, &QPushButton::clicked, this, &TKIVORectForm::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(TopSpinEdit, LeftSpinEdit);
    setTabOrder(LeftSpinEdit, RightSpinEdit);
    setTabOrder(RightSpinEdit, BottomSpinEdit);
    setTabOrder(BottomSpinEdit, OkButton);
    setTabOrder(OkButton, CancelButton);
    FormCreate();
}

void TKIVORectForm::FormCreate() {
    TopSpinEdit->setValue(top);
    BottomSpinEdit->setValue(bottom);
    LeftSpinEdit->setValue(left);
    RightSpinEdit->setValue(right);
}

void TKIVORectForm::OkButtonClick() {
    // A value still being typed counts as entered.
    for (QSpinBox* edit : {TopSpinEdit, BottomSpinEdit, LeftSpinEdit, RightSpinEdit})
        edit->interpretText();
    top = TopSpinEdit->value();
    bottom = BottomSpinEdit->value();
    left = LeftSpinEdit->value();
    right = RightSpinEdit->value();
    accept();
}
