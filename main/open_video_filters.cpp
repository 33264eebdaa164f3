/*
 * Keeps one constant table of file-type filters and serves it in three forms: the raw entries, the
 * name filters a Qt file dialog takes, and the bare patterns of the first entry. The table
 * separates patterns with semicolons, and Qt's form, with spaces, is built from it on each call.
 */
#include "open_video_filters.h"

namespace {
// "*.h261" appears twice in the first entry and in the h264 entry; both stay as they are.
// After the first entry's old patterns come the containers of today that the library reads.
constexpr _OPEN_FILTER filters[] = {
    {"All Supported Files",
     "*.mpg;*.mpeg;*.mpa;*.dat;*.vob;*.wma;*.wmv;*.asf;*.wav;*.au;*.aiff;*.rm;*.ra;*.ram;*.rmvb;"
     "*.yuv;*.m4v;*.h261;*.h264;*.h261;*.ac3;*.nut;*.mp4;*.m4a;*.aac;*.ogg;*.mp3;*.mp2;*.mjpg;"
     "*.mjpeg;*.swf;*.mov;*.qt;*.dv;*.dif;*.avi;*.gif;*.3gp;*.3g2;*.psp;"
     "*.mkv;*.mka;*.webm;*.flv;*.f4v;*.ts;*.m2ts;*.mts;*.m2t;*.m2v;*.ogv;*.oga;*.opus;*.flac;"
     "*.aif;*.m4b;*.mxf;*.wv;*.amr;*.caf;*.hevc;*.264;*.265"},
    {"MPEG Files(*.mpg;*.mpeg;*.mpa;*.dat;*.vob)", "*.mpg;*.mpeg;*.mpa;*.dat;*.vob"},
    {"Windows Media Files(*.wma;*.wmv;*.asf)", "*.wma;*.wmv;*.asf"},
    {"Wav Files(*.wav;*.au;*.aiff)", "*.wav;*.au;*.aiff"},
    {"PSP Video Files(*.psp)", "*.psp"},
    {"Real Media Files(*.rm;*.ra;*.ram;*.rmvb)", "*.rm;*.ra;*.ram;*.rmvb"},
    {"Raw Video Files(*.yuv)", "*.yuv"},
    {"Raw MPEG4 Files(*.m4v)", "*.m4v"},
    {"Raw h264 Video Files(*.h261;*.h264)", "*.h261;*.h264"},
    {"Raw h261 Files(*.h261)", "*.h261"},
    {"Raw AC3 Files(*.ac3)", "*.ac3"},
    {"NUT Files(*.nut)", "*.nut"},
    {"MPEG-4 Files(*.mp4)", "*.mp4"},
    {"MPEG-4 Audio Files(*.m4a;*.mp4)", "*.m4a;*.mp4"},
    {"AAC Files(*.aac)", "*.aac"},
    {"OGG Vorbis Files(*.ogg)", "*.ogg"},
    {"MP3 Files(*.mp3)", "*.mp3"},
    {"MP2 Files(*.mp2)", "*.mp2"},
    {"MJPEG Video Files(*.mjpg;*.mjpeg)", "*.mjpg;*.mjpeg"},
    {"Macromedia Flash Files(*.swf)", "*.swf"},
    {"QuickTime Files(*.mov;*.qt)", "*.mov;*.qt"},
    {"DV Video Files(*.dv;*.dif)", "*.dv;*.dif"},
    {"AVI Files(*.avi)", "*.avi"},
    {"Animated GIF Files(*.gif)", "*.gif"},
    {"3GPP Files(*.3gp)", "*.3gp;*.3g2"},
    {"All Files(*.*)", "*.*"},
};
} // namespace

// The span points into the constant table, so it stays valid for the whole run.
std::span<const _OPEN_FILTER> open_video_filters() {
    return filters;
}

// Rebuilds each label from its name and its patterns: "Wav Files(*.wav;*.au;*.aiff)" becomes "Wav
// Files (*.wav *.au *.aiff)".
QStringList open_video_name_filters() {
    QStringList result;
    for (const _OPEN_FILTER& filter : filters) {
        QString name = QString::fromLatin1(filter.name);
        // The patterns written in the name are cut off, since Qt reads them from the brackets
        // added below. "All Supported Files" has no bracket and stays whole.
        if (const qsizetype open = name.indexOf(QLatin1Char('(')); open > 0)
            name.truncate(open);
        // "*.*" would hide files without a full stop; "*" is what every file matches.
        QString patterns =
            QString::fromLatin1(filter.patterns).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (patterns == QLatin1String("*.*"))
            patterns = QStringLiteral("*");
        // The brackets show the real patterns, so the 3GPP entry lists *.3g2 although its name
        // does not.
        result << QStringLiteral("%1 (%2)").arg(name.trimmed(), patterns);
    }
    return result;
}

// Relies on the entry for all supported files staying first in the table. Repeated patterns are
// returned as often as they stand there.
QStringList supported_file_patterns() {
    return QString::fromLatin1(filters[0].patterns).split(QLatin1Char(';'));
}
