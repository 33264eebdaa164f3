/*
 * Builds the whole about box in the constructor: a heading row with icon and title, then version,
 * notice and button below each other. Nothing changes after that; a click on the button accepts
 * the dialog and so ends it. The widgets are created without a parent and get the dialog as theirs
 * through the layouts, so they are deleted together with it.
 */
#include "KIVOAboutForm.h"

#include "program_icon.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner) {
    // The style sheet below selects on this name; changing one without the other loses the white
    // box.
    setObjectName("AboutForm");
    setWindowTitle("About KIVO AVI WMV MOV VOB to WMA Converter");
    // The box stays white under every skin: its own sheet outranks the application's.
    setStyleSheet("#AboutForm { background: white; }"
                  "#AboutForm QLabel { color: black; background: transparent; }");

    Image1 = new QLabel;
    Image1->setObjectName("Image1");
    Image1->setPixmap(program_icon().pixmap(32, 32));
    Image1->setFixedSize(32, 32);

    fcLabel3 = new QLabel("KIVO AVI WMV MOV VOB to WMA Converter");
    fcLabel3->setObjectName("fcLabel3");
    fcLabel3->setAlignment(Qt::AlignCenter);
    fcLabel3->setWordWrap(true);
    QFont title_font("Century Schoolbook");
    // Where the named font is not installed, the hint steers Qt to another serif one.
    title_font.setStyleHint(QFont::Serif);
    title_font.setPixelSize(24);
    title_font.setBold(true);
    fcLabel3->setFont(title_font);
    // A wrapping label may be squeezed very narrow; this width keeps the title down to a few
    // lines.
    fcLabel3->setMinimumWidth(340);

    // An application without a version shows "Version 1.0".
    fcLabel1 = new QLabel(QString("Version %1")
                              .arg(QCoreApplication::applicationVersion().isEmpty()
                                       ? QStringLiteral("1.0")
                                       : QCoreApplication::applicationVersion()));
    fcLabel1->setObjectName("fcLabel1");
    fcLabel1->setAlignment(Qt::AlignCenter);
    QFont version_font("Arial");
    version_font.setStyleHint(QFont::SansSerif);
    version_font.setBold(true);
    fcLabel1->setFont(version_font);

    fcLabel2 = new QLabel("Copyright (C) KIVOSOFT. All rights reserved.");
    fcLabel2->setObjectName("fcLabel2");
    fcLabel2->setAlignment(Qt::AlignCenter);

    BitBtn1 = new QPushButton("Close");
    BitBtn1->setObjectName("BitBtn1");
    // As the default button it also answers the Enter key.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(Image1, 0, Qt::AlignTop);
    heading->addWidget(fcLabel3, 1);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(7, 16, 12, 12);
    form->setSpacing(6);
    form->addLayout(heading);
    form->addWidget(fcLabel1);
    form->addWidget(fcLabel2);
    // Takes up the spare height when the box is enlarged, which keeps the button at the bottom
    // edge.
    form->addStretch(1);
    form->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    setMinimumSize(305, 174);
}
