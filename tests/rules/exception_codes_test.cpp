#include "rules/exception_codes.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iterator>

namespace {

using dvp::ExceptionOutcome;

TEST(ExceptionCodes, OnlyThoseThatNoResendCanChangeAreFinal)
{
    for (int code : {0x01, 0x02, 0x03, 0x0A, 0x0B})
        EXPECT_TRUE(dvp::IsFinalException(code)) << code;
    for (int code : {0x00, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x7F, 0x100})
        EXPECT_FALSE(dvp::IsFinalException(code)) << code;
}

TEST(ExceptionCodes, EveryCodeOfTheTableHasItsNameAndOthersAreUnknown)
{
    EXPECT_STREQ(dvp::ExceptionName(0x02), "illegal data address");
    EXPECT_STREQ(dvp::ExceptionName(0x0B), "gateway target failed to respond");
    EXPECT_STREQ(dvp::ExceptionName(0x09), "unknown");
    EXPECT_STREQ(dvp::ExceptionName(0x7F), "unknown");
}

#ifdef DVP_README
// README.md lists the table row by row: "| 02 | illegal data address | final |".
TEST(ExceptionCodes, TheReadmeListsTheTable)
{
    QFile readme(QStringLiteral(DVP_README));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(readme.readAll());
    const QRegularExpression row(
        QStringLiteral(R"(^\| ([0-9A-F]{2}) \| ([^|]+) \| (final|resent)\b[^|]*\|$)"),
        QRegularExpression::MultilineOption);
    QStringList listed;
    for (auto match = row.globalMatch(text); match.hasNext();) {
        const auto found = match.next();
        listed << found.captured(1) + ' ' + found.captured(2).trimmed() + ' ' + found.captured(3);
    }
    QStringList table;
    for (const dvp::ExceptionCode &code : dvp::kExceptionCodes)
        table << QString("%1 %2 %3")
                     .arg(code.code, 2, 16, QLatin1Char('0'))
                     .toUpper()
                     .arg(QLatin1String(code.name),
                          code.outcome == ExceptionOutcome::Final ? QStringLiteral("final")
                                                                  : QStringLiteral("resent"));
    EXPECT_EQ(listed, table);
}
#endif

} // namespace
