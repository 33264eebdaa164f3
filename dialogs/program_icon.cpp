/*
 * Gathers four sizes of the picture from the resources into one icon.
 */
#include "program_icon.h"

QIcon program_icon() {
    QIcon icon;
    for (int size : {16, 32, 48, 256})
        icon.addFile(QString(":/icons/kivo-video-converter-%1.png").arg(size), QSize(size, size));
    return icon;
}
