#include "tools/host/presentation/csv_table.h"
#include "tools/host/model/page_file.h"

#include "dvp_driver.h"

#include <gtest/gtest.h>

namespace dvphost {
namespace {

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
              QStringLiteral("time,started,status,\"a,\"\"b\"\"[0]\",\"a,\"\"b\"\"[1]\",M0"));
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(1777898400250, Qt::UTC);
    EXPECT_EQ(CsvRow(time.addMSecs(-250), time, {named, failed}, style),
              QStringLiteral("2026-05-04T12:40:00.250Z,2026-05-04T12:40:00.000Z,partial,-1,2,"));
    EXPECT_EQ(CsvRow(QDateTime(), time, {named}, style),
              QStringLiteral("2026-05-04T12:40:00.250Z,,ok,-1,2"));
    MarkLinkLost(failed, QStringLiteral("connection closed"));
    EXPECT_EQ(RowStatus({named, failed}), QStringLiteral("link lost"));
}

} // namespace
} // namespace dvphost
