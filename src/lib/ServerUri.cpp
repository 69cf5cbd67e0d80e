/*
 * Splits a PostgreSQL connection URI into the settings Qt's QPSQL driver takes, and rewrites such
 * URIs for display or for another database. Parse decodes the URI's host, port, user, password and
 * path, lets query parameters override them, and keeps every other parameter as a libpq keyword
 * option; Apply passes Parse's result to a QSqlDatabase and adds a connect timeout. The remaining
 * helpers choose the SQL dialect and the case of table names from the driver name.
 */
#include "ServerUri.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace ServerUri {

namespace {

// Free functions have no QObject context, so messages are translated under the fixed context
// "ServerUri".
QString tr(const char *text)
{
    return QCoreApplication::translate("ServerUri", text);
}

// libpq's quoting of a keyword value: backslash and quote escaped, the whole in quotes.
QString quotedOption(QString value)
{
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled again: it's becomes 'it\'s'.
    value.replace(u'\\', u"\\\\"_s);
    value.replace(u'\'', u"\\'"_s);
    return u'\'' + value + u'\'';
}

} // namespace

bool IsServerUri(const QString &text)
{
    // Leading and trailing spaces are ignored and the scheme is compared without regard to case.
    const QString t = text.trimmed();
    return t.startsWith(u"postgresql://"_s, Qt::CaseInsensitive) || t.startsWith(u"postgres://"_s, Qt::CaseInsensitive);
}

bool Parse(const QString &uri, TAddress *address, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!IsServerUri(uri))
        return fail(tr("不是 PostgreSQL 连接地址（应以 postgresql:// 开头）：%1").arg(Display(uri)));
    // StrictMode makes QUrl refuse malformed input instead of correcting it.
    const QUrl url(uri.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return fail(tr("PostgreSQL 连接地址写得不对：%1").arg(Display(uri)));
    TAddress a;
    a.host = url.host(QUrl::FullyDecoded);
    a.port = url.port(-1);
    a.user = url.userName(QUrl::FullyDecoded);
    a.password = url.password(QUrl::FullyDecoded);
    QString path = url.path(QUrl::FullyDecoded);
    // The leading slash of the path is dropped, so "/ledger" names the database "ledger".
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    a.database = path;
    QStringList options;
    const QUrlQuery query(url);
    // Query items are taken in order, so a later item overrides an earlier one and the values read
    // from the authority and path.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == u"host"_s) {
            a.host = value;
        } else if (key == u"port"_s) {
            bool ok = false;
            a.port = value.toInt(&ok);
            // The port must be a whole number from 1 to 65535.
            if (!ok || a.port <= 0 || a.port > 65535)
                return fail(tr("PostgreSQL 连接地址中的端口不对：%1").arg(value));
        } else if (key == u"dbname"_s) {
            a.database = value;
        } else if (key == u"user"_s) {
            a.user = value;
        } else if (key == u"password"_s) {
            a.password = value;
        } else if (key.isEmpty() || key.contains(QRegularExpression(u"[^a-z_]"_s))) {
            return fail(tr("PostgreSQL 连接地址中有无效的参数：%1").arg(key));
        } else {
            options << key + u'=' + quotedOption(value);
        }
    }
    // A database is required, from the path or from dbname.
    if (a.database.isEmpty())
        return fail(tr("PostgreSQL 连接地址没有指定数据库：%1").arg(Display(uri)));
    a.options = options.join(u';');
    if (address)
        *address = a;
    return true;
}

bool Apply(QSqlDatabase &db, const QString &uri, QString *error)
{
    TAddress a;
    if (!Parse(uri, &a, error))
        return false;
    db.setHostName(a.host);
    db.setPort(a.port);
    db.setDatabaseName(a.database);
    db.setUserName(a.user);
    db.setPassword(a.password);
    // A server that does not answer is told about within seconds, not minutes.
    QString options = a.options;
    // The timeout is added only when the URI names none: "sslmode='require'" becomes
    // "sslmode='require';connect_timeout=10".
    if (!options.contains(u"connect_timeout="_s))
        options += (options.isEmpty() ? QString() : u";"_s) + u"connect_timeout=10"_s;
    db.setConnectOptions(options);
    return true;
}

QString Display(const QString &uri)
{
    QUrl url(uri.trimmed());
    // A URL that does not parse is shown as given, only trimmed.
    if (!url.isValid())
        return uri.trimmed();
    // The password is removed from both places a URI can carry it, the user part and the query.
    url.setPassword(QString());
    QUrlQuery query(url);
    if (query.hasQueryItem(u"password"_s)) {
        query.removeAllQueryItems(u"password"_s);
        url.setQuery(query);
    }
    return url.toString(QUrl::PrettyDecoded);
}

QString WithDatabase(const QString &uri, const QString &database)
{
    QUrl url(uri.trimmed());
    // Host, port and other parameters stay; a dbname item is dropped so the new path is the only
    // name left.
    url.setPath(u'/' + database);
    QUrlQuery query(url);
    if (query.hasQueryItem(u"dbname"_s)) {
        query.removeAllQueryItems(u"dbname"_s);
        url.setQuery(query);
    }
    return url.toString(QUrl::FullyEncoded);
}

bool IsServer(const QSqlDatabase &db)
{
    return db.driverName() == u"QPSQL"_s;
}

QSqlRecord TableRecord(const QSqlDatabase &db, const QString &table)
{
    // Names are lowered on a server before asking for the columns.
    return db.record(IsServer(db) ? table.toLower() : table);
}

JetSql::Dialect DialectOf(const QSqlDatabase &db)
{
    return IsServer(db) ? JetSql::Dialect::PostgreSQL : JetSql::Dialect::SQLite;
}

} // namespace ServerUri
