/*
 * Opens the rectangle dialog with four numbers, works its spin boxes and buttons as a user would,
 * and reads the outcome from result() and the fields left, top, right and bottom. Those fields
 * start as the caller's values and take the spin boxes' values on OK, while Cancel leaves them as
 * they were.
 */
#include "KIVOVideoRectForm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

class rect_form_test : public QObject {
    Q_OBJECT
private slots:
    void shows_the_callers_values();
    void ok_returns_the_values_unchanged_data();
    void ok_returns_the_values_unchanged();
    void ok_takes_typed_values_even_without_enter();
    void cancel_leaves_the_values_alone();
};

void rect_form_test::shows_the_callers_values() {
    TKIVORectForm form(nullptr, 1, 2, 3, 4);
    QCOMPARE(form.windowTitle(), QString("Set Rectangle"));
    QCOMPARE(form.LeftSpinEdit->value(), 1);
    QCOMPARE(form.TopSpinEdit->value(), 2);
    QCOMPARE(form.RightSpinEdit->value(), 3);
    QCOMPARE(form.BottomSpinEdit->value(), 4);
}

// Each row lists left, top, right and bottom in the order the constructor takes them.
void rect_form_test::ok_returns_the_values_unchanged_data() {
    QTest::addColumn<QList<int>>("bands");
    QTest::newRow("zero") << QList<int>{0, 0, 0, 0};
    QTest::newRow("pad") << QList<int>{8, 16, 24, 32};
    // The page validates; the dialog must not clamp what it was given.
    QTest::newRow("outside any picture") << QList<int>{-4, 100000, 2, 65536};
}

void rect_form_test::ok_returns_the_values_unchanged() {
    QFETCH(QList<int>, bands);
    TKIVORectForm form(nullptr, bands[0], bands[1], bands[2], bands[3]);
    form.show();
    QTest::mouseClick(form.OkButton, Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QList<int>{form.left, form.top, form.right, form.bottom}), bands);
}

void rect_form_test::ok_takes_typed_values_even_without_enter() {
    TKIVORectForm form(nullptr, 0, 0, 0, 0);
    form.show();
    // The keys go to the line edit inside the spin box, with the old text selected so that "12"
    // replaces the 0 instead of joining it.
    QLineEdit* top_text = form.TopSpinEdit->findChild<QLineEdit*>();
    QVERIFY(top_text);
    top_text->selectAll();
    QTest::keyClicks(top_text, "12");
    form.RightSpinEdit->setValue(7);
    QTest::mouseClick(form.OkButton, Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE((QList<int>{form.left, form.top, form.right, form.bottom}), (QList<int>{0, 12, 7, 0}));
}

void rect_form_test::cancel_leaves_the_values_alone() {
    TKIVORectForm form(nullptr, 5, 6, 7, 8);
    form.show();
    // The spin boxes now differ from the fields, so a Cancel that copied them would show 50 and
    // 60.
    form.TopSpinEdit->setValue(60);
    form.LeftSpinEdit->setValue(50);
    QTest::mouseClick(form.CancelButton, Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE((QList<int>{form.left, form.top, form.right, form.bottom}), (QList<int>{5, 6, 7, 8}));
}

QTEST_MAIN(rect_form_test)
#include "rect_form_test.moc"
