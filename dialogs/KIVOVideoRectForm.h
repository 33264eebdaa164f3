#pragma once

// "Set Rectangle": edits the four band sizes of the pad and crop settings. The caller
// passes the current values, runs the dialog modally and, on OK, reads `left`, `top`,
// `right` and `bottom` back.

#include <QDialog>

class QPushButton;
class QSpinBox;

class TKIVORectForm : public QDialog {
    Q_OBJECT
public:
    TKIVORectForm(QWidget* owner, int left, int top, int right, int bottom);

    int left;
    int top;
    int right;
    int bottom;

    QSpinBox* TopSpinEdit;
    QSpinBox* LeftSpinEdit;
    QSpinBox* RightSpinEdit;
    QSpinBox* BottomSpinEdit;
    QPushButton* OkButton;
    QPushButton* CancelButton;

public slots:
    void OkButtonClick();

private:
    void FormCreate();
};
