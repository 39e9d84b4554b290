/*
 * Checks the text that goes into and out of the host: a page of variable lines read by ParsePage,
 * and the CSV table made from VariableReports. The CSV tests build their reports by hand, parsing
 * a variable and then setting outcome and values, so no PLC or serial line takes part. Header, row
 * and status come from the same list of reports, whose order is the order of the columns.
 * PlanCsvStart is tested apart, on what is known of a table that may already exist.
 */
#include "tools/host/presentation/csv_table.h"
#include "tools/host/model/page_file.h"

#include "dvp_driver.h"

#include <gtest/gtest.h>

namespace dvphost {
namespace {

TEST(PageFileTest, ReadsNamesVariablesAndComments)
{
    // Five lines give three variables: the comment line and the blank one give none, and CR LF
    // ends a line as well as LF.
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
    // 0xFFFF is the raw register word; the /i16 type makes it -1 in the row.
    named.values = {0xFFFF, 2};
    VariableReport failed;
    ASSERT_TRUE(ParseVariable(QStringLiteral("M0"), failed.variable, error));
    failed.outcome = VariableReport::Failed;
    const ReportStyle style;
    EXPECT_EQ(CsvHeader({named, failed}, style),
              QStringLiteral("time,started,status,\"a,\"\"b\"\"[0]\",\"a,\"\"b\"\"[1]\",M0"));
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(1777898400250, Qt::UTC);
    // M0 was parsed without a station, so the status names it as -1. The next -1 is the first
    // value of D0, and the row ends in a comma because the failed M0 keeps its empty cell.
    EXPECT_EQ(
        CsvRow(time.addMSecs(-250), time, {named, failed}, style),
        QStringLiteral("2026-05-04T12:40:00.250Z,2026-05-04T12:40:00.000Z,partial: -1,-1,2,"));
    EXPECT_EQ(CsvRow(QDateTime(), time, {named}, style),
              QStringLiteral("2026-05-04T12:40:00.250Z,,ok,-1,2"));
    MarkLinkLost(failed, QStringLiteral("connection closed"));
    EXPECT_EQ(RowStatus({named, failed}), QStringLiteral("link lost"));
}

TEST(CsvTableTest, APartialRowNamesTheStationsItMissed)
{
    QList<VariableReport> reports;
    QString error;
    for (const char *text : {"D0@4", "D0@1", "M0@2", "D1@4", "D5@3"}) {
        VariableReport report;
        EXPECT_TRUE(ParseVariable(QString::fromLatin1(text), report.variable, error));
        report.outcome = VariableReport::Values;
        reports.append(report);
    }
    EXPECT_EQ(RowStatus(reports), "ok");
    reports[0].outcome = VariableReport::Failed;
    EXPECT_EQ(RowStatus(reports), "partial: 4");
    // Stations come sorted and once each: reports 0 and 3 are both of station 4 and report 2 is of
    // station 2, which gives "2 4".
    reports[3].outcome = VariableReport::NotReadYet;
    reports[2].outcome = VariableReport::Stale;
    EXPECT_EQ(RowStatus(reports), "partial: 2 4");
    MarkLinkLost(reports[1], QStringLiteral("connection closed"));
    EXPECT_EQ(RowStatus(reports), "link lost");
}

TEST(CsvTableTest, AnAppendedTableGoesOnUnderItsOwnHeaderOnly)
{
    const QString header = QStringLiteral("time,started,status,speed,D0");
    const struct {
        const char *firstLine;
        bool holdsData;
        bool endsWithLineEnd;
        // An empty string in this list is an empty line, which ends the unfinished last line of
        // the table before rows follow.
        QStringList lines; // before the rows
        const char *refusal;
    } cases[] = {
        {"", false, true, {header}, ""},
        {"time,started,status,speed,D0", true, true, {}, ""},
        {"time,started,status,speed,D0\r", true, true, {}, ""}, // written on Windows
        {"time,started,status,speed,D0", true, false, {QString()}, ""},
        {"time,started,status,speed,D1", true, true, {}, "column 5 is \"D1\" there, \"D0\" here"},
        {"time,started,status,speed", true, true, {}, "column 5 is \"\" there, \"D0\" here"},
        {"12,13", true, false, {}, "column 1 is \"12\" there, \"time\" here"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.firstLine);
        const CsvStart start = PlanCsvStart(header, c.firstLine, c.holdsData, c.endsWithLineEnd);
        EXPECT_EQ(start.lines, c.lines);
        // contains() is true for an empty text, so a refusal where none is expected has to be
        // caught here.
        EXPECT_EQ(start.refusal.isEmpty(), QString(c.refusal).isEmpty());
        EXPECT_TRUE(start.refusal.contains(QString(c.refusal))) << start.refusal.toStdString();
    }
}

} // namespace
} // namespace dvphost
