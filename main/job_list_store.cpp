/*
 * Turns job records into JSON objects and back, and keeps the list of them in one file. A load
 * ends in one of three ways: no file gives an empty result, a file that cannot be used whole is
 * renamed through set_aside and reported in `problem`, and a good one just gives its jobs. Whether
 * that rename worked goes into `may_save`. Saving does not look at that flag itself, so the caller
 * has to respect it before it saves.
 */
#include "job_list_store.h"

#include "disk_sync.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>
#include <cstring>

namespace {

// Written by save and compared by load: with another text here, each list already on disk would
// count as damaged.
constexpr const char* FORMAT_NAME = "kivo-video-converter job list";

// Checks the shape once, so that record_of and checked_of can convert without asking: Qt turns a
// value of the wrong type into an empty string or false and reports nothing. An empty `fields`
// object passes, since all_of over nothing is true.
bool is_saved_job(const QJsonValue& value) {
    if (!value.isObject())
        return false;
    const QJsonObject job = value.toObject();
    if (!job.value(QStringLiteral("source")).isString() ||
        !job.value(QStringLiteral("checked")).isBool() ||
        !job.value(QStringLiteral("fields")).isObject())
        return false;
    const QJsonObject fields = job.value(QStringLiteral("fields")).toObject();
    return std::all_of(fields.begin(), fields.end(),
                       [](const QJsonValue& field) { return field.isString(); });
}

} // namespace

// A QJsonObject sorts its keys and holds one value for each, so the order of `record.fields` is
// not kept, and of a repeated name the last value stays.
QJsonObject saved_job(const _JOB_RECORD& record, bool checked) {
    QJsonObject fields;
    for (const auto& [name, value] : record.fields)
        fields.insert(QString::fromStdString(name), QString::fromStdString(value));
    return {{QStringLiteral("source"), QString::fromStdString(record.source)},
            {QStringLiteral("checked"), checked},
            {QStringLiteral("fields"), fields}};
}

// The fields come back in the order of their keys. An absent source or field object gives an empty
// string or no fields, not an error.
_JOB_RECORD record_of(const QJsonObject& saved) {
    _JOB_RECORD record;
    record.source = saved.value(QStringLiteral("source")).toString().toStdString();
    const QJsonObject fields = saved.value(QStringLiteral("fields")).toObject();
    for (auto field = fields.begin(); field != fields.end(); ++field)
        record.fields.emplace_back(field.key().toStdString(),
                                   field.value().toString().toStdString());
    return record;
}

bool checked_of(const QJsonObject& saved) {
    return saved.value(QStringLiteral("checked")).toBool();
}

TJobListStore::TJobListStore(QString file) : file_(std::move(file)) {}

QString TJobListStore::default_file() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kivo-video-converter/job-list.json");
}

// Although const, this can change the disk: a file it cannot use is renamed, so the next load
// finds none and starts with an empty list.
TJobListStore::loaded TJobListStore::load() const {
    loaded result;
    QFile input(file_);
    if (!input.exists())
        return result;
    // A list that is there but cannot be read (no read permission, a folder of that name)
    // still holds the user's jobs: set aside, never saved over.
    if (!input.open(QIODevice::ReadOnly)) {
        // set_aside runs while the message is put together. It gives the message its last sentence
        // and fills `may_save` through the reference.
        result.problem =
            QStringLiteral("The saved job list could not be read (%1). %2")
                .arg(input.errorString(), set_aside(QStringLiteral("unreadable"), result.may_save));
        return result;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(input.readAll(), &error);
    // Closed before set_aside may rename the file under it.
    input.close();
    // For a null document or an array this is an empty object, so the lookups below find nothing
    // and the test after them catches each case.
    const QJsonObject top = document.object();
    const QJsonValue version = top.value(QStringLiteral("version"));
    if (document.isNull() || !document.isObject() ||
        top.value(QStringLiteral("format")).toString() != QLatin1String(FORMAT_NAME) ||
        !version.isDouble() || !top.value(QStringLiteral("jobs")).isArray()) {
        // The parser has an error to tell only when it gave no document. Valid JSON of another
        // shape needs a reason of its own.
        const QString why = document.isNull() ? error.errorString()
                                              : QStringLiteral("it is no job list of this program");
        result.problem = QStringLiteral("The saved job list is damaged (%1). %2")
                             .arg(why, set_aside(QStringLiteral("damaged"), result.may_save));
        return result;
    }
    // Only a whole version number this program wrote is read; one past it is a newer
    // program's, anything else (2.5, 0) is no version at all.
    const double number = version.toDouble();
    if (number != std::floor(number) || number < 1) {
        result.problem =
            QStringLiteral("The saved job list is damaged (its version %1 is none of this "
                           "program). %2")
                .arg(QString::number(number),
                     set_aside(QStringLiteral("damaged"), result.may_save));
        return result;
    }
    // With VERSION at 1, a file saying 1 goes on to its jobs and one saying 2 stops here.
    if (number > VERSION) {
        result.problem = QStringLiteral("The saved job list was written by a newer version of "
                                        "the program. %1")
                             .arg(set_aside(QStringLiteral("newer"), result.may_save));
        return result;
    }
    int unreadable = 0;
    // One bad entry does not cost the others: of three jobs with one malformed, two are loaded and
    // the message counts 1. The whole file is then set aside, so the entry left out can still be
    // found in the renamed copy.
    for (const QJsonValue& job : top.value(QStringLiteral("jobs")).toArray()) {
        if (is_saved_job(job))
            result.jobs << job.toObject();
        else
            ++unreadable;
    }
    if (unreadable > 0)
        result.problem = QStringLiteral("%1 jobs of the saved job list could not be read. %2")
                             .arg(unreadable)
                             .arg(set_aside(QStringLiteral("damaged"), result.may_save));
    return result;
}

QString TJobListStore::save(const QList<QJsonObject>& jobs) const {
    const QFileInfo place(file_);
    if (!QDir().mkpath(place.absolutePath()))
        return QStringLiteral("the folder %1 cannot be made").arg(place.absolutePath());
    QJsonArray list;
    for (const QJsonObject& job : jobs)
        list.append(job);
    const QJsonObject top = {{QStringLiteral("format"), QLatin1String(FORMAT_NAME)},
                             {QStringLiteral("version"), VERSION},
                             {QStringLiteral("jobs"), list}};
    QSaveFile output(file_);
    if (!output.open(QIODevice::WriteOnly))
        return output.errorString();
    // The result of the write needs no test here: QSaveFile remembers a failed write, and commit
    // then refuses to replace the list.
    output.write(QJsonDocument(top).toJson(QJsonDocument::Compact));
    // On the disk before it takes the list's name, and the folder's entry after: a power cut
    // leaves the old list or the new one, never an empty one.
    if (!output.flush())
        return output.errorString();
    // Zero means synced; another value is taken as an errno number, which strerror puts into
    // words. Writing is cancelled, so the old list keeps its name.
    if (const int unsynced = sync_descriptor(output.handle())) {
        output.cancelWriting();
        return QString::fromLocal8Bit(std::strerror(unsynced));
    }
    if (!output.commit())
        return output.errorString();
    sync_folder_of(file_.toStdString());
    return {};
}

QString TJobListStore::set_aside(const QString& why, bool& moved) const {
    const QString aside =
        QStringLiteral("%1.%2-%3")
            .arg(file_, why,
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    // QFile::rename does not replace an existing file, so one that already has this name, which is
    // exact to the second, has to go first.
    QFile::remove(aside);
    QFile file(file_);
    moved = file.rename(aside);
    if (!moved)
        return QStringLiteral("It could not be set aside (%1) and is kept as it is; the list is "
                              "not saved in this session.")
            .arg(file.errorString());
    return QStringLiteral("It was set aside as %1.").arg(aside);
}

// Meant for a source that has already given no job: a folder gives RESULT_SOURCE_NOT_A_FILE, and
// the rest falls to RESULT_SOURCE_GONE, a link to nothing included, since QFileInfo follows links.
int missing_source_result(const QString& source) {
    const QFileInfo file(source);
    return file.exists() && !file.isFile() ? RESULT_SOURCE_NOT_A_FILE : RESULT_SOURCE_GONE;
}

QString missing_source_status(int result) {
    return result == RESULT_SOURCE_NOT_A_FILE ? QStringLiteral("Not a regular file")
                                              : QStringLiteral("Missing");
}
