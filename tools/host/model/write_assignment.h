// VAR=VALUE[,VALUE...]: values for consecutive elements from VAR on.
#pragma once

#include "tools/host/model/plc_variable.h"

#include <QString>
#include <QVector>

namespace dvphost {

struct WriteItem {
    Variable variable;      // count: the number of values
    QVector<qint64> values; // bit patterns, as ParseValue gives them
};

bool ParseAssignment(const QString &text, WriteItem &item, QString &error);

} // namespace dvphost
