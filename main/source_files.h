#pragma once

// The files that a list of files and folders given by the user (dropped on the job list,
// given on the command line) stands for.

#include <QByteArray>
#include <QString>
#include <QStringList>

// A file stands for itself, whatever its name (the probe decides whether it becomes a job); a
// folder for its files that "All Supported Files" shows, at every depth, in the order of
// their names (numbers by their value: clip2 before clip10). Hidden files and folders, and
// folders reached through links, are left out.
QStringList expand_source_paths(const QStringList& paths);

// A file's name as the system gives it (any bytes) and as the window holds it: UTF-8, with
// each byte that is not part of a UTF-8 character kept as the lone surrogate U+DC80 + its
// value, so that every name comes back to the same bytes.
QString path_from_bytes(const QByteArray& name);
QByteArray path_bytes(const QString& path);
