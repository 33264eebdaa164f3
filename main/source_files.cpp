/*
 * Turns the paths a user names into a flat list of files, and converts file names between raw
 * bytes and QString. expand_source_paths asks the file system about each path by its bytes, passes
 * a non-folder through and walks a folder, sorting its files with comes_before. path_from_bytes
 * steps through a name with utf8_length and escapes what that rejects; path_bytes turns escapes
 * back into bytes.
 */
#include "source_files.h"

#include "open_video_filters.h"

#include <QDirIterator>
#include <algorithm>
#include <filesystem>

namespace {

// Names in the order a user expects: runs of digits by their value (clip2 before clip10),
// the rest without regard to case.
bool comes_before(const QString& a, const QString& b) {
    // The two positions move separately because equal numbers may differ in width: clip007 and
    // clip7 tie, and std::sort may leave them in either order.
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
            // Stops at the last digit, so 000 still counts as 0. For clip007 against clip10 this
            // leaves 7 and 10, and one digit sorts before two.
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

// The length of the UTF-8 character that starts at `at`; 0 when none does.
qsizetype utf8_length(const QByteArray& text, qsizetype at) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    // The lead byte narrows only the second byte's range, which rules out overlong forms, encoded
    // surrogates (ED A0 and up) and values above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

constexpr char16_t ESCAPED_BYTE = 0xDC00;

} // namespace

QString path_from_bytes(const QByteArray& name) {
    QString path;
    qsizetype at = 0;
    while (at < name.size()) {
        if (const qsizetype length = utf8_length(name, at); length > 0) {
            path += QString::fromUtf8(name.constData() + at, length);
            at += length;
        } else {
            path += QChar(char16_t(ESCAPED_BYTE + static_cast<unsigned char>(name[at])));
            // Skips a single byte, so a valid character right after a bad one is still found: 61
            // FF 62 gives a, U+DCFF, b.
            ++at;
        }
    }
    return path;
}

QByteArray path_bytes(const QString& path) {
    QByteArray name;
    qsizetype start = 0;
    // Runs one step past the end so that the text after the last escape is added too.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        const bool escaped = i < path.size() && path[i].unicode() >= ESCAPED_BYTE + 0x80 &&
                             path[i].unicode() <= ESCAPED_BYTE + 0xFF;
        if (!escaped && i < path.size())
            continue;
        name += QStringView(path).sliced(start, i - start).toUtf8();
        if (escaped)
            name += char(path[i].unicode() - ESCAPED_BYTE);
        start = i + 1;
    }
    return name;
}

QStringList expand_source_paths(const QStringList& paths) {
    QStringList files;
    for (const QString& path : paths) {
        std::error_code error;
        // With the error code, a missing path does not throw but counts as no folder and stays in
        // the list.
        if (!std::filesystem::is_directory(path_bytes(path).toStdString(), error)) {
            files << path;
            continue;
        }
        QStringList found;
        QDirIterator entries(path, supported_file_patterns(), QDir::Files,
                             QDirIterator::Subdirectories);
        while (entries.hasNext())
            found << entries.next();
        // Sorted per folder, since QDirIterator promises no order and the user's own order of
        // paths must stay.
        std::sort(found.begin(), found.end(), comes_before);
        files << found;
    }
    return files;
}
