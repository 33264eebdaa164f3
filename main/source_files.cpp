#include "source_files.h"

#include "open_video_filters.h"

#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

namespace {

// Names in the order a user expects: runs of digits by their value (clip2 before clip10),
// the rest without regard to case.
bool comes_before(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype a_end = i;
            qsizetype b_end = j;
            while (a_end < a.size() && a[a_end].isDigit())
                ++a_end;
            while (b_end < b.size() && b[b_end].isDigit())
                ++b_end;
            while (i + 1 < a_end && a[i] == u'0')
                ++i;
            while (j + 1 < b_end && b[j] == u'0')
                ++j;
            // Without leading zeros a longer number is a larger one.
            if (a_end - i != b_end - j)
                return a_end - i < b_end - j;
            if (const int order = QStringView(a)
                                      .sliced(i, a_end - i)
                                      .compare(QStringView(b).sliced(j, b_end - j));
                order != 0)
                return order < 0;
            i = a_end;
            j = b_end;
            continue;
        }
        const QChar a_char = a[i].toCaseFolded();
        const QChar b_char = b[j].toCaseFolded();
        if (a_char != b_char)
            return a_char < b_char;
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

} // namespace

QStringList expand_source_paths(const QStringList& paths) {
    QStringList files;
    for (const QString& path : paths) {
        if (!QFileInfo(path).isDir()) {
            files << path;
            continue;
        }
        QStringList found;
        QDirIterator entries(path, supported_file_patterns(), QDir::Files,
                             QDirIterator::Subdirectories);
        while (entries.hasNext())
            found << entries.next();
        std::sort(found.begin(), found.end(), comes_before);
        files << found;
    }
    return files;
}
