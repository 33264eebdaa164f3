#pragma once

// The job list's strip of 78 small icons, drawn by code. The converter thread animates a
// converting row through the busy frames and gives a finished row the idle icon.

#include <QIcon>
#include <QList>

constexpr int VIDEO_IMAGE_COUNT = 78;
constexpr int VIDEO_IMAGE_SIZE = 16;

// Index i is icon i of the strip; made on first use.
const QList<QIcon>& video_image_list();
