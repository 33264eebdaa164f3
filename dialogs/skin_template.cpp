/*
 * Turns the template into a style sheet in two passes over the text. The first keeps or drops
 * conditional parts according to the palette, the second puts the palette's values in place of the
 * role names left in the kept text. Both run through replace_each and differ in their pattern and
 * in the function that supplies the replacement.
 */
#include "skin_template.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {

// `text` with every match of `pattern` replaced by what `replacement` makes of it.
template <typename Replacement>
QString replace_each(const QString& text, const QRegularExpression& pattern,
                     Replacement replacement) {
    // Copies the text between matches unchanged and adds the tail after the last one. Replacements
    // are not searched again.
    QString result;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& match : pattern.globalMatch(text)) {
        result += QStringView(text).mid(from, match.capturedStart() - from);
        result += replacement(match);
        from = match.capturedEnd();
    }
    result += QStringView(text).mid(from);
    return result;
}

} // namespace

QString skin_template() {
    QFile file(QStringLiteral(":/skins/skin_template.qss"));
    // Text mode turns CR LF into LF, which the pattern for conditional parts depends on. An
    // unreadable template gives an empty sheet, which apply_skin refuses.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString fill_skin_template(const QString& sheet_template, const skin_palette& palette) {
    QHash<QString, QString> values;
    for (const skin_role& role : palette.roles)
        values.insert(QString::fromLatin1(role.name), role.value);

    // A part runs to the first closing mark of the same name. Its content is not searched for
    // further parts, so parts cannot be nested.
    static const QRegularExpression part(
        QStringLiteral(R"(\{\{#([a-z_]+)(?:=([a-z]+))?\}\}\n(.*?)\{\{/\1\}\}\n)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString kept =
        replace_each(sheet_template, part, [&values](const QRegularExpressionMatch& match) {
            const auto value = values.constFind(match.captured(1));
            const bool given = value != values.cend();
            // A part with a choice needs exactly that value from the palette; one without a choice
            // is kept for any value given, even an empty one.
            const bool chosen = match.hasCaptured(2) ? given && *value == match.captured(2) : given;
            return chosen ? match.captured(3) : QString();
        });

    static const QRegularExpression role(QStringLiteral(R"(\{\{([a-z_]+)\}\})"));
    return replace_each(kept, role, [&values](const QRegularExpressionMatch& match) {
        // A role that the palette lacks stays in the sheet as its placeholder.
        return values.value(match.captured(1), match.captured(0));
    });
}
