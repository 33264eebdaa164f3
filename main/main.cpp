// The desktop program: the main window over the conversion engine.

#include "KivoVideoMain.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(KIVO_TITLE));
    QApplication::setApplicationDisplayName(QString::fromLatin1(KIVO_TITLE));
    QApplication::setDesktopFileName(QStringLiteral("kivo-video-converter"));
    try {
        TKIVOVideoForm form;
        form.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("ERROR"), QString::fromUtf8(error.what()));
        return 1;
    }
}
