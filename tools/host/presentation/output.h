// Lines and JSON objects to standard output, flushed at once so that
// scripts reading a pipe see every pass as it ends. Each print says whether
// the output is still there: false once a reader such as `head` has closed it.
#pragma once

#include "tools/host/presentation/terminal_view.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dvphost {

bool PrintLines(const QStringList &lines);
bool PrintJson(const QByteArray &json);   // one line of JSON text
void PrintError(const QString &sentence); // "dvp-host: sentence" on standard error
bool OutputIsTerminal();
// What a regular file on standard output holds already (`>> pump.csv`):
// nothing for a terminal, a pipe or an empty file.
struct ExistingOutput {
    bool holdsData = false;
    QByteArray firstLine; // without its line end
    bool endsWithLineEnd = true;
};
ExistingOutput ReadExistingOutput();
// --csv: the header, or what the table already on the output needs before
// more rows; Refused (said on standard error) where its columns differ.
enum class CsvOpening { Open, Refused, Closed };
CsvOpening OpenCsvTable(const QString &header);
// Rows and columns of the terminal on standard output; 0 by 0 if none.
ScreenSize TerminalSize();
// A closed pipe shows as a failed write rather than a signal that kills the program.
void TakeClosedOutputAsAnError();

} // namespace dvphost
