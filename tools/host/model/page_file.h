// --page FILE: the variables of a page, one a line, as an HMI's tag list
// holds them:
//   # the pump
//   speed = D200/f32
//   D100:4
// A name is any text without blanks, '=', ',', '"' or '#'.
#pragma once

#include "tools/host/model/plc_variable.h"

#include <QList>
#include <QString>

namespace dvphost {

// fileName only names the file in the sentence: "pump.page:3: ...".
bool ParsePage(const QString &text, const QString &fileName, QList<Variable> &variables,
               QString &error);
bool ReadPageFile(const QString &path, QList<Variable> &variables, QString &error);

} // namespace dvphost
