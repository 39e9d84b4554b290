#include "tools/host/presentation/fitted_fields.h"

#include <QStringList>

namespace dvphost {

namespace {

const QLatin1String kSeparator("  ");

int JoinedWidth(const QList<LineField> &fields)
{
    int width = 0;
    for (const LineField &field : fields)
        width += int(field.text.size()) + (width > 0 ? int(kSeparator.size()) : 0);
    return width;
}

// Where the most needed field alone is too wide: its whole words that fit.
QString WholeWords(const QString &text, int width)
{
    if (text.size() <= width)
        return text;
    const int space = int(text.lastIndexOf(QLatin1Char(' '), width));
    QString cut = space > 0 ? text.left(space) : text.left(width);
    while (cut.endsWith(QLatin1Char(' ')) || cut.endsWith(QLatin1Char(',')))
        cut.chop(1);
    return cut;
}

} // namespace

QString FitFields(const QList<LineField> &fields, int width)
{
    QList<LineField> kept;
    for (const LineField &field : fields) {
        if (!field.text.isEmpty())
            kept.append(field);
    }
    while (kept.size() > 1 && JoinedWidth(kept) > width) {
        int dropped = 0;
        for (int i = 1; i < int(kept.size()); ++i) {
            if (kept.at(i).rank >= kept.at(dropped).rank)
                dropped = i;
        }
        kept.removeAt(dropped);
    }
    QStringList texts;
    for (const LineField &field : kept)
        texts.append(field.text);
    return WholeWords(texts.join(kSeparator), qMax(width, 0));
}

} // namespace dvphost
