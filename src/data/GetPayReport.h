#pragma once

#include <QString>

struct TLoginUser;

// The statements of the receivable/payable report and of the editor's settlement list as a
// user sees them; the frame, the editor and the admin tool run these very texts.

// The report for its two filter fragments (GetPayFilter, MoneyFilter). Without the review right
// a user sees his own receivables and payables, settled by his own vouchers only.
QString GetPayReportFor(const TLoginUser &user, const QString &getPayFilter, const QString &moneyFilter);

// The settlements of one receivable/payable. Without the review right a user sees them only on
// a receivable/payable he entered, and only those he entered himself; the running total and
// the outstanding balance still count every settlement.
QString SettlementsFor(const TLoginUser &user, qint64 getPayIndex);
