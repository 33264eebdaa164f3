#pragma once

// The saved job list: one versioned file under the user's data folder
// ($XDG_DATA_HOME/kivo-video-converter/job-list.json), written whole into a temporary file
// that is synced to the disk and then takes its name, so that a crash or a power cut leaves
// either the old list or the new one. A
// file that cannot be read, or that a newer version of the program wrote, is set aside under
// another name and the user is told; it is never read over or lost.

#include "job_record.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// One job of the list: its record and its check box.
QJsonObject saved_job(const _JOB_RECORD& record, bool checked);
_JOB_RECORD record_of(const QJsonObject& saved);
bool checked_of(const QJsonObject& saved);

class TJobListStore {
public:
    static constexpr int VERSION = 1;

    explicit TJobListStore(QString file = default_file());
    static QString default_file();
    const QString& file() const { return file_; }

    struct loaded {
        QList<QJsonObject> jobs;
        // For the user when the file was set aside (damaged, newer, or with jobs that could
        // not be read); empty when it was read whole or there was none.
        QString problem;
        // False when such a file could not be set aside: it must not be written over.
        bool may_save = true;
    };
    loaded load() const;
    // Empty, or the system's reason the list could not be written.
    QString save(const QList<QJsonObject>& jobs) const;

private:
    // Renames the file out of the way ("job-list.json.damaged-20260131-101500"); the part of
    // the message that says where it went, or that it could not be moved.
    QString set_aside(const QString& why, bool& moved) const;

    QString file_;
};
