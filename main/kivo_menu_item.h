#pragma once

// A menu entry that carries a job and the index of one of its source's streams: the entries
// of the stream-choice submenus.

#include "opt_block.h"

#include <QAction>

class TKIVOMenuItem final : public QAction {
    Q_OBJECT
public:
    TKIVOMenuItem(const QString& caption, QObject* owner) : QAction(caption, owner) {}

    _JOB_BLOCK* job = nullptr;
    int stream_index = 0;
};
