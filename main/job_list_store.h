#pragma once

// The saved job list: one versioned file under the user's data folder
// ($XDG_DATA_HOME/kivo-video-converter/job-list.json), written whole into a temporary file
// that is synced to the disk and then takes its name, so that a crash or a power cut leaves
// either the old list or the new one. A file that cannot be opened or read as a list, whose
// version is none this program knows, or that a newer version wrote, is set aside under
// another name and the user is told; it is never read over or lost.

#include "job_record.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// One job of the list: its record and its check box.
QJsonObject saved_job(const _JOB_RECORD& record, bool checked);
_JOB_RECORD record_of(const QJsonObject& saved);
bool checked_of(const QJsonObject& saved);

// Why a saved job's source gave no job: it is gone (the source-gone result), or it is there
// but no regular file (a device, a folder); and the status its row shows for that.
int missing_source_result(const QString& source);
QString missing_source_status(int result);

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
