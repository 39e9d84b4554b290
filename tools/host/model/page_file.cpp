#include "tools/host/model/page_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace dvphost {

bool ParsePage(const QString &text, const QString &fileName, QList<Variable> &variables,
               QString &error)
{
    static const QRegularExpression namePattern(QStringLiteral("^[^\\s=,\"#]+$"));
    QList<Variable> parsed;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < int(lines.size()); ++i) {
        const QString where = QString("%1:%2: ").arg(fileName).arg(i + 1);
        QString line = lines.at(i);
        const int comment = int(line.indexOf(QLatin1Char('#')));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        QString label;
        QString variableText = line;
        const int equals = int(line.indexOf(QLatin1Char('=')));
        if (equals >= 0) {
            label = line.left(equals).trimmed();
            variableText = line.mid(equals + 1).trimmed();
            if (!namePattern.match(label).hasMatch()) {
                error = where
                    + QString("bad name \"%1\": a name has no blanks, '=', ',' or '\"'").arg(label);
                return false;
            }
            for (const Variable &earlier : std::as_const(parsed)) {
                if (earlier.label == label) {
                    error = where + QString("the name \"%1\" is given twice").arg(label);
                    return false;
                }
            }
        }
        Variable variable;
        if (!ParseVariable(variableText, variable, error)) {
            error = where + error;
            if (equals < 0)
                error += QStringLiteral("; a page line is VAR or NAME = VAR, as in "
                                        "speed = D200/f32");
            return false;
        }
        variable.label = label;
        parsed.append(variable);
    }
    if (parsed.isEmpty()) {
        error = QString("%1: no variables on the page").arg(fileName);
        return false;
    }
    variables = parsed;
    return true;
}

bool ReadPageFile(const QString &path, QList<Variable> &variables, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QString("--page \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return ParsePage(QString::fromUtf8(file.readAll()), path, variables, error);
}

} // namespace dvphost
