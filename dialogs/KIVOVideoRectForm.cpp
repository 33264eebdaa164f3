#include "KIVOVideoRectForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <limits>

namespace {

// One band: its label right beside its spin edit.
QHBoxLayout* make_band(QSpinBox*& edit_out, const char* name, const char* label_text) {
    auto* edit = new QSpinBox;
    edit->setObjectName(name);
    // The settings page validates the values; the dialog itself sets no limits.
    edit->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    edit->setSingleStep(1);
    edit->setMinimumWidth(67);
    edit->setMaximumWidth(80);
    auto* label = new QLabel(label_text);
    label->setBuddy(edit);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* band = new QHBoxLayout;
    band->setSpacing(6);
    band->addWidget(label, 1);
    band->addWidget(edit);
    edit_out = edit;
    return band;
}

} // namespace

TKIVORectForm::TKIVORectForm(QWidget* owner, int left, int top, int right, int bottom)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), left(left),
      top(top), right(right), bottom(bottom) {
    setObjectName("KIVORectForm");
    setWindowTitle("Set Rectangle");

    // Top and Bottom centred over and under Left and Right, as the bands lie around a picture.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(18);
    grid->addLayout(make_band(TopSpinEdit, "TopSpinEdit", "Top:"), 0, 0, 1, 2, Qt::AlignHCenter);
    grid->addLayout(make_band(LeftSpinEdit, "LeftSpinEdit", "Left:"), 1, 0);
    grid->addLayout(make_band(RightSpinEdit, "RightSpinEdit", "Right:"), 1, 1);
    grid->addLayout(make_band(BottomSpinEdit, "BottomSpinEdit", "Bottom:"), 2, 0, 1, 2,
                    Qt::AlignHCenter);

    OkButton = new QPushButton("OK");
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    CancelButton = new QPushButton("Cancel");
    CancelButton->setObjectName("CancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addSpacing(12);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(16, 20, 16, 16);
    form->addLayout(grid);
    form->addStretch(1);
    form->addSpacing(20);
    form->addLayout(buttons);
    form->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumSize(257, 240);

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
