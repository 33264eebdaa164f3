#pragma once

// The about box of the main window's "About" entry.

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner);

    QLabel* Image1;
    QLabel* fcLabel3; // title
    QLabel* fcLabel1; // version
    QLabel* fcLabel2; // maker's notice
    QPushButton* BitBtn1;
};
