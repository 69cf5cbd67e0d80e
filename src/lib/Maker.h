#pragma once

#include <QString>

// Where the program's makers are found: the main window's help menu and the support line of
// printed reports.
namespace Maker {

inline QString HomePage()
{
    return QStringLiteral("https://www.qybook.example/");
}

inline QString SupportEmail()
{
    return QStringLiteral("support@qybook.example");
}

} // namespace Maker
