// A line of fields that must fit a width: the least needed fields go whole,
// so that no word is ever cut in the middle. Pure.
#pragma once

#include <QList>
#include <QString>

namespace dvphost {

struct LineField {
    QString text;
    int rank = 0; // 0 stays longest; higher ranks go first, the last field of a rank first
};

// The fields that fit, in their order, two spaces apart. A lone field wider
// than the line is cut after its last whole word that fits.
QString FitFields(const QList<LineField> &fields, int width);

} // namespace dvphost
