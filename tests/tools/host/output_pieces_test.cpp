#include "tools/host/csv_table.h"
#include "tools/host/page_file.h"
#include "tools/host/terminal_view.h"

#include "dvp_driver.h"

#include <gtest/gtest.h>

namespace dvphost {
namespace {

QStringList Table(int lines)
{
    QStringList table{QStringLiteral("header")};
    for (int i = 0; i < lines; ++i)
        table.append(QString("line %1").arg(i));
    return table;
}

QString More(int hidden)
{
    return QString::fromUtf8("\xE2\x80\xA6 %1 more").arg(hidden);
}

TEST(TerminalViewTest, CutsTheTableToTheRowsAboveTheCursorKeepingTheHeader)
{
    const QString wide(25, QLatin1Char('x')); // three rows of 10 columns
    const QStringList withWide{QStringLiteral("header"), wide, QStringLiteral("a"),
                               QStringLiteral("b")};
    const struct {
        QStringList lines;
        ScreenSize screen;
        QStringList shown;
    } cases[] = {
        {Table(3), {5, 80}, Table(3)}, // 4 lines in the 4 rows above the cursor
        {Table(4), {5, 80}, {"header", "line 0", "line 1", More(2)}},
        {Table(5), {4, 80}, {"header", "line 0", More(4)}},
        {withWide, {7, 10}, withWide}, // 1 + 3 + 1 + 1 rows
        {withWide, {6, 10}, {"header", wide, More(2)}},
        {withWide, {5, 10}, {"header", More(3)}}, // the wide line and "more" take 4
        {Table(3), {1, 80}, {"header"}},          // no room at all: the header alone
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FitToScreen(cases[i].lines, 1, cases[i].screen), cases[i].shown);
    }
    EXPECT_EQ(ScreenRows(withWide, 10), 6);
    EXPECT_EQ(ScreenRows({QString(10, QLatin1Char('x')), QString()}, 10), 2);
}

TEST(PageFileTest, ReadsNamesVariablesAndComments)
{
    QList<Variable> variables;
    QString error;
    ASSERT_TRUE(ParsePage(QStringLiteral("# pump\r\n speed = D200/f32 # rpm\n\nD0:2@3\n"
                                         "tank.level=D10/i16\n"),
                          QStringLiteral("p"), variables, error))
        << error.toStdString();
    ASSERT_EQ(variables.size(), 3);
    EXPECT_EQ(variables.at(0).label, QStringLiteral("speed"));
    EXPECT_EQ(variables.at(0).type, ValueType::F32);
    EXPECT_EQ(variables.at(1).label, QString());
    EXPECT_EQ(variables.at(1).station, 3);
    EXPECT_EQ(variables.at(1).count, 2);
    EXPECT_EQ(variables.at(2).label, QStringLiteral("tank.level"));
}

TEST(CsvTableTest, QuotesOnlyWhatMustBeQuotedAndLeavesUnreadCellsEmpty)
{
    VariableReport named;
    QString error;
    ASSERT_TRUE(ParseVariable(QStringLiteral("D0:2/i16"), named.variable, error));
    named.variable.label = QStringLiteral("a,\"b\"");
    named.outcome = VariableReport::Values;
    named.values = {0xFFFF, 2};
    VariableReport failed;
    ASSERT_TRUE(ParseVariable(QStringLiteral("M0"), failed.variable, error));
    failed.outcome = VariableReport::Failed;
    const ReportStyle style;
    EXPECT_EQ(CsvHeader({named, failed}, style),
              QStringLiteral("time,\"a,\"\"b\"\"[0]\",\"a,\"\"b\"\"[1]\",M0"));
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(1777898400250, Qt::UTC);
    EXPECT_EQ(CsvRow(time, {named, failed}, style),
              QStringLiteral("2026-05-04T12:40:00.250Z,-1,2,"));
}

} // namespace
} // namespace dvphost
