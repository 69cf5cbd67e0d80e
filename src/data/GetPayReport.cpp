/*
 * Appends the user's visibility fragments to each filter, so the shared statements return only the
 * rows that user may see.
 */
#include "GetPayReport.h"

#include "LoginUser.h"
#include "ReportStatements.h"

QString GetPayReportFor(const TLoginUser &user, const QString &getPayFilter, const QString &moneyFilter)
{
    return ReportStatements::GetPayReport(getPayFilter + user.RestrictGetPay(), moneyFilter + user.RestrictMoney());
}

QString SettlementsFor(const TLoginUser &user, qint64 getPayIndex)
{
    return ReportStatements::Settlements(getPayIndex, user.RestrictGetPay() + user.RestrictMoney());
}
