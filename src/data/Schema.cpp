/*
 * Defines the schema of a data set, as an SQLite file or a PostgreSQL database, and creates,
 * upgrades and inspects it. allObjects lists every table and index with the version that added it,
 * and Current joins that list with allSteps into one Definition. CreateStatements turns the
 * Definition into DDL, with ServerDdl rewriting each statement for a server. Upgrade creates each
 * newer version's objects and runs its step inside one transaction. Inspect compares a
 * connection's header, version, objects, columns and relations with the Definition, checks
 * integrity when asked, and fills a Report. Each connection opened here gets a unique name and is
 * removed once its handles are gone.
 */
#include "Schema.h"

#include "ServerUri.h"
#include "Totals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;

namespace Schema {

namespace {

QString tr(const char *text)
{
    // Every message in this file uses the "Schema" translation context, whatever function asks for
    // it.
    return QCoreApplication::translate("Schema", text);
}

QString uniqueConnectionName(const QString &stem)
{
    // The counter is shared and atomic, so threads creating or probing at the same time still get
    // distinct names. Qt keeps connections by name for the whole process, and reusing a name would
    // replace a connection that is still in use.
    static std::atomic<int> counter{0};
    return stem + QString::number(++counter);
}

// A date column: yyyy-MM-dd text and nothing else, so comparisons on whole days hold.
QString dateColumn(const QString &name)
{
    // For "MoneyDate" this gives MoneyDate TEXT NOT NULL CHECK (MoneyDate GLOB '...'), with the
    // column named twice. ServerDdl matches exactly this shape and turns it into a DATE column.
    return name + u" TEXT NOT NULL CHECK (" + name
           + u" GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]')";
}

Object table(const QString &name, const QString &sql, int since = 1)
{
    // A table is listed as its own table, so Inspect and expectedShape can read that field the
    // same way for tables and indexes.
    return { ObjectType::Table, name, name, sql, since };
}

Object index(const QString &name, const QString &on, const QString &sql, int since = 1)
{
    // `on` names the table the index belongs to. Inspect shows it when the index is missing or
    // differs.
    return { ObjectType::Index, name, on, sql, since };
}

// The objects of every version, in creation order.
QList<Object> allObjects()
{
    // Every free-text column ends with this: never NULL, empty by default and compared without
    // case. ServerDdl maps NOCASE to the qy_nocase collation on a server.
    const QString text = u" TEXT NOT NULL DEFAULT '' COLLATE NOCASE"_s;
    // Version-1 objects keep `since` at 1. Their order matters: Book comes before the tables that
    // reference it, and GetPayRecord before MoneyRecord, because CreateStatements runs the
    // statements in list order.
    QList<Object> objects = {
        table(u"Book"_s,
            u"CREATE TABLE Book ("
            "BookIndex INTEGER PRIMARY KEY AUTOINCREMENT,"
            "BookName TEXT NOT NULL COLLATE NOCASE UNIQUE CHECK (BookName <> ''),"
            "BookKind"_s
                + text + u",BookAdmin"_s + text + u')'),

        table(u"GetPayRecord"_s,
            u"CREATE TABLE GetPayRecord ("
            "GetPayIndex INTEGER PRIMARY KEY AUTOINCREMENT,"
            "GetPaySerial TEXT NOT NULL COLLATE NOCASE UNIQUE,"
            "GetPayKind TEXT NOT NULL CHECK (GetPayKind IN ('待收记账','待付记账')),"_s
                + dateColumn(u"GetPayDate"_s)
                + u",GetPayBook TEXT COLLATE NOCASE REFERENCES Book(BookName) ON DELETE CASCADE ON UPDATE CASCADE,"
                  "GetPayUser"_s
                + text + u",GetPaySum REAL NOT NULL DEFAULT 0,GetPayClerk"_s + text + u",GetPayReason"_s + text
                + u",GetPayRemark"_s + text + u",GetPayAdmin"_s + text + u')'),

        table(u"MoneyRecord"_s,
            u"CREATE TABLE MoneyRecord ("
            "MoneyIndex INTEGER PRIMARY KEY AUTOINCREMENT,"
            "MoneySerial TEXT NOT NULL COLLATE NOCASE UNIQUE,"
            "MoneyKind TEXT NOT NULL CHECK (MoneyKind IN ('财务收入','财务支出')),"_s
                + dateColumn(u"MoneyDate"_s)
                + u",MoneyBook TEXT COLLATE NOCASE REFERENCES Book(BookName) ON DELETE CASCADE ON UPDATE CASCADE,"
                  "MoneyUser"_s
                + text + u",MoneySum REAL NOT NULL DEFAULT 0,MoneyReason"_s + text + u",MoneyClerk"_s + text
                + u",MoneyPay"_s + text + u",MoneyRemark"_s + text + u",MoneyAdmin"_s + text
                + u",MoneyGetPay INTEGER REFERENCES GetPayRecord(GetPayIndex) ON DELETE CASCADE)"_s),

        table(u"LoginUser"_s,
            u"CREATE TABLE LoginUser ("
            "UserIndex INTEGER PRIMARY KEY AUTOINCREMENT,"
            "UserName TEXT NOT NULL COLLATE NOCASE UNIQUE CHECK (UserName <> ''),"
            "UserKey TEXT NOT NULL DEFAULT '',"
            "UserCheck BOOLEAN NOT NULL DEFAULT 0,"
            "UserCreate BOOLEAN NOT NULL DEFAULT 0,"
            "UserModify BOOLEAN NOT NULL DEFAULT 0,"
            "UserDelete BOOLEAN NOT NULL DEFAULT 0,"
            "UserRestore BOOLEAN NOT NULL DEFAULT 0,"
            "UserSetting BOOLEAN NOT NULL DEFAULT 0)"_s),

        table(u"Parameter"_s,
            u"CREATE TABLE Parameter ("
            "ParameterIndex INTEGER PRIMARY KEY AUTOINCREMENT,"
            "ParameterName TEXT NOT NULL COLLATE NOCASE,"
            "ParameterValue TEXT NOT NULL COLLATE NOCASE)"_s),

        // The running order, the date filters, the book balances, the settlements and the
        // per-user restriction. Kind and amount ride along so that balances and period sums
        // are read from the index alone.
        index(u"MoneyRecordDate"_s, u"MoneyRecord"_s,
            u"CREATE INDEX MoneyRecordDate ON MoneyRecord (MoneyDate, MoneyIndex, MoneyKind, MoneySum)"_s),
        index(u"MoneyRecordBook"_s, u"MoneyRecord"_s,
            u"CREATE INDEX MoneyRecordBook ON MoneyRecord (MoneyBook, MoneyDate, MoneyKind, MoneySum)"_s),
        index(u"MoneyRecordGetPay"_s, u"MoneyRecord"_s,
            u"CREATE INDEX MoneyRecordGetPay ON MoneyRecord (MoneyGetPay, MoneyDate, MoneyKind, MoneySum)"_s),
        index(u"MoneyRecordUser"_s, u"MoneyRecord"_s, u"CREATE INDEX MoneyRecordUser ON MoneyRecord (MoneyUser)"_s),
        index(u"MoneyRecordAdmin"_s, u"MoneyRecord"_s,
            u"CREATE INDEX MoneyRecordAdmin ON MoneyRecord (MoneyAdmin, MoneyDate, MoneyKind, MoneySum)"_s),
        index(u"GetPayRecordDate"_s, u"GetPayRecord"_s,
            u"CREATE INDEX GetPayRecordDate ON GetPayRecord (GetPayDate, GetPayKind, GetPaySum)"_s),
        index(
            u"GetPayRecordBook"_s, u"GetPayRecord"_s, u"CREATE INDEX GetPayRecordBook ON GetPayRecord (GetPayBook)"_s),
        index(
            u"GetPayRecordUser"_s, u"GetPayRecord"_s, u"CREATE INDEX GetPayRecordUser ON GetPayRecord (GetPayUser)"_s),
        index(u"GetPayRecordAdmin"_s, u"GetPayRecord"_s,
            u"CREATE INDEX GetPayRecordAdmin ON GetPayRecord (GetPayAdmin)"_s),
        index(u"BookAdmin"_s, u"Book"_s, u"CREATE INDEX BookAdmin ON Book (BookAdmin)"_s),
        index(u"ParameterNameValue"_s, u"Parameter"_s,
            u"CREATE INDEX ParameterNameValue ON Parameter (ParameterName, ParameterValue)"_s),
    };
    // Version 2: running totals per month, so that sums up to a date need not read every
    // earlier voucher.
    objects += Totals::Objects(2);
    // Version 3: the trade numbers of imported bills, so that a bill imported twice adds
    // nothing; a voucher's deletion takes its trade number with it.
    objects += {
        table(u"ImportRecord"_s,
            u"CREATE TABLE ImportRecord ("
            "ImportIndex INTEGER PRIMARY KEY AUTOINCREMENT,"
            "ImportSource TEXT NOT NULL,"
            "ImportTrade TEXT NOT NULL,"
            "ImportMoney INTEGER NOT NULL REFERENCES MoneyRecord(MoneyIndex) ON DELETE CASCADE,"
            "UNIQUE (ImportSource, ImportTrade))"_s,
            3),
        index(u"ImportRecordMoney"_s, u"ImportRecord"_s,
            u"CREATE INDEX ImportRecordMoney ON ImportRecord (ImportMoney)"_s, 3),
    };
    // Later versions only append, so the list stays a valid creation order for any version and
    // objectsOf can filter it by `since` alone.
    return objects;
}

// Step N takes a file from version N to N + 1; the list grows by one entry per version.
QList<UpgradeStep> allSteps()
{
    // Upgrade finds entries by `from`. The step from 1 runs Totals::Fill after the objects whose
    // since is 2 have been created. The step from 2 has no function, because creating the
    // version-3 objects is all it needs. A missing entry makes Upgrade fail.
    return {
        {1, &Totals::Fill},
        {2, {}},
    };
}

} // namespace

// Rewrites a file's CREATE statement for the server by applying an ordered list of
// regular-expression replacements to the whole text. Traced on "BookIndex INTEGER PRIMARY KEY
// AUTOINCREMENT": the second rule gives "BookIndex BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY
// KEY". If the plain INTEGER rule ran first, the AUTOINCREMENT rule would no longer match. The \1
// back-reference in the date rule matches only a CHECK on its own column, the form dateColumn
// writes.
QString ServerDdl(const QString &sql)
{
    // The rules are compiled once, on the first call.
    static const struct
    {
        QRegularExpression from;
        QString to;
    } rules[] = {
        // A date column is a date; the file's check on its text form has nothing to do there.
        { QRegularExpression(u"(\\w+) TEXT NOT NULL CHECK \\(\\1 GLOB '[^']*'\\)"_s), u"\\1 DATE NOT NULL"_s },
        { QRegularExpression(u"\\bINTEGER PRIMARY KEY AUTOINCREMENT\\b"_s, QRegularExpression::CaseInsensitiveOption),
            u"BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"_s },
        { QRegularExpression(u"\\bINTEGER\\b"_s, QRegularExpression::CaseInsensitiveOption), u"BIGINT"_s },
        { QRegularExpression(u"\\bREAL\\b"_s, QRegularExpression::CaseInsensitiveOption), u"DOUBLE PRECISION"_s },
        // Rights read as 0/1 on both engines.
        { QRegularExpression(u"\\bBOOLEAN\\b"_s, QRegularExpression::CaseInsensitiveOption), u"SMALLINT"_s },
        { QRegularExpression(u"\\bCOLLATE NOCASE\\b"_s, QRegularExpression::CaseInsensitiveOption),
            u"COLLATE qy_nocase"_s },
        { QRegularExpression(u"\\bCOLLATE BINARY\\b"_s, QRegularExpression::CaseInsensitiveOption),
            u"COLLATE \"C\""_s },
    };
    QString out = sql;
    // Each rule works on the output of the rule before it. So "MoneySum REAL NOT NULL DEFAULT 0"
    // becomes "MoneySum DOUBLE PRECISION NOT NULL DEFAULT 0", and "COLLATE NOCASE" becomes
    // "COLLATE qy_nocase".
    for (const auto &rule : rules)
        out.replace(rule.from, rule.to);
    return out;
}

// CreateStatements puts this statement first, because every translated text column names qy_nocase
// and cannot be created before the collation exists.
QStringList ServerSetup()
{
    // Names compare without case, as Jet and the file's NOCASE do; a deterministic collation
    // cannot, an ICU one at strength 2 can (and keeps uniqueness case-blind too).
    return { u"CREATE COLLATION qy_nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false)"_s };
}

QStringList ServerStatements(const Object &object)
{
    // An object that carries its own server statements uses them unchanged; any other object gets
    // its file statement translated. expectedShape takes the last statement in this list as the
    // one that creates the object.
    return object.serverSql.isEmpty() ? QStringList { ServerDdl(object.sql) } : object.serverSql;
}

bool IsServer(const QSqlDatabase &db)
{
    return ServerUri::IsServer(db);
}

QString TypeName(ObjectType type)
{
    // These words match the type column of sqlite_master and of kServerObjects, which Inspect
    // compares against.
    switch (type) {
    case ObjectType::Table:
        return u"table"_s;
    case ObjectType::Index:
        return u"index"_s;
    case ObjectType::Trigger:
        return u"trigger"_s;
    case ObjectType::View:
        return u"view"_s;
    }
    // Reached only for a value outside the four enumerators.
    return QString();
}

QList<Object> Definition::objectsOf(int fileVersion) const
{
    // Keeps only the objects a data set of that version already has. A stored version of 0 counts
    // as 1. For version 2, ImportRecord and ImportRecordMoney (since 3) are left out.
    QList<Object> list;
    for (const Object &o : objects) {
        if (o.since <= std::max(fileVersion, 1))
            list.append(o);
    }
    return list;
}

const Definition &Current()
{
    // Built on first use only; later calls return the same Definition.
    static const Definition definition { Version, allObjects(), allSteps() };
    return definition;
}

const QList<Table> &Tables()
{
    // Lists, by name, the columns Inspect requires in each table and the tables countRows counts.
    // A table may hold more columns than are listed.
    static const QList<Table> tables = {
        {u"Book"_s, {u"BookIndex"_s, u"BookName"_s, u"BookKind"_s, u"BookAdmin"_s}},
        {u"MoneyRecord"_s,
         {u"MoneyIndex"_s, u"MoneySerial"_s, u"MoneyKind"_s, u"MoneyDate"_s, u"MoneyBook"_s, u"MoneyUser"_s,
          u"MoneySum"_s, u"MoneyReason"_s, u"MoneyClerk"_s, u"MoneyPay"_s, u"MoneyRemark"_s, u"MoneyAdmin"_s,
          u"MoneyGetPay"_s}},
        {u"GetPayRecord"_s,
         {u"GetPayIndex"_s, u"GetPaySerial"_s, u"GetPayKind"_s, u"GetPayDate"_s, u"GetPayBook"_s, u"GetPayUser"_s,
          u"GetPaySum"_s, u"GetPayClerk"_s, u"GetPayReason"_s, u"GetPayRemark"_s, u"GetPayAdmin"_s}},
        {u"LoginUser"_s,
         {u"UserName"_s, u"UserKey"_s, u"UserCheck"_s, u"UserCreate"_s, u"UserModify"_s, u"UserDelete"_s,
          u"UserRestore"_s, u"UserSetting"_s}},
        {u"Parameter"_s, {u"ParameterName"_s, u"ParameterValue"_s}},
    };
    return tables;
}

bool IsDateField(const QString &fieldName)
{
    // The comparison ignores case, so "moneydate" also counts as a date field.
    return fieldName.compare(u"MoneyDate"_s, Qt::CaseInsensitive) == 0
           || fieldName.compare(u"GetPayDate"_s, Qt::CaseInsensitive) == 0;
}

QStringList CreateStatements(const Definition &definition, bool server)
{
    QStringList statements;
    if (server)
        statements << ServerSetup();
    for (const Object &o : definition.objects) {
        if (server)
            statements << ServerStatements(o);
        else
            statements << o.sql;
    }
    if (server) {
        // The table gets exactly one row, so versionStatement's UPDATE without a WHERE clause
        // changes just that row.
        statements << u"CREATE TABLE "_s + QLatin1StringView(VersionTable)
                + u" (ApplicationId BIGINT NOT NULL, Version BIGINT NOT NULL)"_s
                   << u"INSERT INTO "_s + QLatin1StringView(VersionTable) + u" VALUES ("_s
                + QString::number(ApplicationId) + u", "_s + QString::number(definition.version) + u')';
        return statements;
    }
    // Inspect refuses a nonzero application_id that differs from ApplicationId. user_version is
    // the value storedVersion reads and Upgrade raises.
    statements << u"PRAGMA application_id = "_s + QString::number(ApplicationId)
               << u"PRAGMA user_version = "_s + QString::number(definition.version);
    return statements;
}

QStringList StarterReasons()
{
    // The starter values of the first Parameter list; addStarterRows writes each value as one row
    // under that list's name.
    return {u"销售收入"_s, u"服务收入"_s, u"其他收入"_s, u"进货支出"_s, u"房租"_s, u"水电费"_s,
            u"工资"_s,     u"办公用品"_s, u"交通费"_s,   u"餐饮费"_s,   u"其他支出"_s};
}

QStringList StarterClerks()
{
    return {u"本人"_s};
}

QStringList StarterPayMethods()
{
    return {u"现金"_s, u"银行转账"_s, u"微信支付"_s, u"支付宝"_s, u"刷卡"_s};
}

namespace {

// The reserved users, the starter input lists and one book of a new data set.
bool addStarterRows(const QSqlDatabase &db, QString *error)
{
    // One query serves every insert. Each row is prepared again, so one row's bound values never
    // carry over to the next.
    QSqlQuery q(db);
    QString problem;
    // `problem` also acts as a stop flag. Once a statement fails, every later run, addUser and
    // addParameters call does nothing, and only the first error is kept.
    const auto run = [&](const QString &sql) {
        if (problem.isEmpty() && !q.exec(sql))
            problem = q.lastError().text() + u" ["_s + sql + u']';
    };
    const auto addUser = [&](const QString &user, bool all) {
        if (!problem.isEmpty())
            return;
        // After the name come four placeholders: UserCheck, UserDelete, UserRestore and
        // UserSetting. UserCreate and UserModify are fixed at 1, so the second user can create and
        // modify records but gets none of the other four rights.
        q.prepare(u"INSERT INTO LoginUser (UserName, UserKey, UserCheck, UserCreate, UserModify, UserDelete,"
                  " UserRestore, UserSetting) VALUES (?, '', ?, 1, 1, ?, ?, ?)"_s);
        q.addBindValue(user);
        for (int i = 0; i < 4; ++i)
            q.addBindValue(all ? 1 : 0);
        if (!q.exec())
            problem = q.lastError().text();
    };
    // The first user gets every right, and the book added at the end names this user as its
    // BookAdmin.
    addUser(u"管理员"_s, true);
    addUser(u"出纳"_s, false);

    const auto addParameters = [&](const QString &list, const QStringList &values) {
        for (const QString &v : values) {
            if (!problem.isEmpty())
                return;
            q.prepare(u"INSERT INTO Parameter (ParameterName, ParameterValue) VALUES (?, ?)"_s);
            q.addBindValue(list);
            q.addBindValue(v);
            if (!q.exec())
                problem = q.lastError().text();
        }
    };
    addParameters(u"收支种类"_s, StarterReasons());
    addParameters(u"业务员"_s, StarterClerks());
    addParameters(u"支付方式"_s, StarterPayMethods());
    run(u"INSERT INTO Book (BookName, BookKind, BookAdmin) VALUES ('日常账簿', '现金', '管理员')"_s);
    // On failure the first error goes into `error`; on success `error` is left untouched. The
    // callers pass their own `problem` and test it afterwards.
    if (!problem.isEmpty() && error)
        *error = problem;
    return problem.isEmpty();
}

} // namespace

bool CreateData(const QString &target, QString *error)
{
    // The form of the target decides: a server URI goes to CreateServerData, and anything else is
    // treated as a file name.
    return ServerUri::IsServerUri(target) ? CreateServerData(target, error) : CreateDataFile(target, error);
}

bool CreateServerData(const QString &uri, QString *error)
{
    // The inner block ends every QSqlDatabase and QSqlQuery handle before removeDatabase runs. Qt
    // needs that to remove the connection cleanly.
    const QString name = uniqueConnectionName(u"qy-create-"_s);
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        if (ServerUri::Apply(db, uri, &problem)) {
            QSqlQuery q(db);
            if (!db.open()) {
                problem = db.lastError().text();
            } else if (!q.exec(u"SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()"_s) || !q.next()) {
                problem = q.lastError().text();
            } else if (q.value(0).toLongLong() > 0) {
                problem = tr("数据库中已经有数据表，不会改动它");
            } else if (!db.transaction()) {
                problem = db.lastError().text();
            } else {
                // Releases the count query's result before the schema statements run on the same
                // connection.
                q.finish();
                // The && short-circuits: starter rows are added only after every CREATE succeeds,
                // and commit runs only after the rows are in. A failed commit also fills
                // `problem`, so the rollback covers every failure.
                if (RunStatements(db, CreateStatements(Current(), true), &problem) && addStarterRows(db, &problem)
                    && !db.commit())
                    problem = db.lastError().text();
                if (!problem.isEmpty())
                    db.rollback();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!problem.isEmpty()) {
        if (error)
            *error = tr("无法在 %1 建立数据：%2").arg(ServerUri::Display(uri), problem);
        return false;
    }
    return true;
}

bool CreateDataFile(const QString &fileName, QString *error)
{
    // Stores the text and returns false, so each early exit takes one line.
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QFileInfo info(fileName);
    // Never overwrites anything: an existing file is refused, even an empty one.
    if (info.exists())
        return fail(tr("文件已经存在，不会覆盖：%1").arg(fileName));
    if (!info.absoluteDir().exists())
        return fail(tr("文件夹不存在：%1").arg(info.absolutePath()));

    const QString name = uniqueConnectionName(u"qy-create-"_s);
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(info.absoluteFilePath());
        if (!db.open()) {
            problem = db.lastError().text();
        } else {
            QSqlQuery q(db);
            const auto run = [&](const QString &sql) {
                if (!problem.isEmpty())
                    return;
                if (!q.exec(sql))
                    problem = q.lastError().text() + u" ["_s + sql + u']';
            };
            // Set before BEGIN, because SQLite does not change this setting inside an open
            // transaction.
            run(u"PRAGMA foreign_keys = ON"_s);
            run(u"BEGIN"_s);
            // Called with its default arguments. The last statements it returns set the file's id
            // and version inside the same transaction.
            for (const QString &sql : CreateStatements())
                run(sql);

            // addStarterRows reports its error through `problem`, which turns the COMMIT below
            // into a no-op through `run`.
            if (problem.isEmpty())
                addStarterRows(db, &problem);
            run(u"COMMIT"_s);
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!problem.isEmpty()) {
        // A failed creation leaves nothing behind: the half-made file and any rollback journal
        // next to it are deleted.
        QFile::remove(info.absoluteFilePath());
        QFile::remove(info.absoluteFilePath() + u"-journal"_s);
        return fail(tr("无法创建数据文件 %1：%2").arg(fileName, problem));
    }
    return true;
}

bool RunStatements(const QSqlDatabase &db, const QStringList &statements, QString *error)
{
    // Runs the statements in order and stops at the first failure. The error carries the engine's
    // text and the failed statement in brackets. No transaction is opened here, so the caller's
    // transaction decides what a failure undoes.
    QSqlQuery q(db);
    for (const QString &sql : statements) {
        if (!q.exec(sql)) {
            if (error)
                *error = q.lastError().text() + u" ["_s + sql + u']';
            return false;
        }
    }
    return true;
}

namespace {

// `lock`: on a server, hold the version row until the transaction ends (a file's BEGIN
// IMMEDIATE does that for the whole file).
int storedVersion(const QSqlDatabase &db, bool *ok, bool lock = false)
{
    QSqlQuery q(db);
    *ok = q.exec(IsServer(db) ? u"SELECT Version FROM "_s + QLatin1StringView(VersionTable)
                          + (lock ? u" FOR UPDATE"_s : QString())
                              : u"PRAGMA user_version"_s)
        && q.next();
    return *ok ? q.value(0).toInt() : 0;
}

QString versionStatement(const QSqlDatabase &db, int version)
{
    // Sets the version on every row of the version table; CreateStatements gives that table
    // exactly one row.
    if (IsServer(db))
        return u"UPDATE "_s + QLatin1StringView(VersionTable) + u" SET Version = "_s + QString::number(version);
    return u"PRAGMA user_version = "_s + QString::number(version);
}

} // namespace

bool Upgrade(const QSqlDatabase &db, QString *error, int *upgradedFrom, const Definition &definition)
{
    // `upgradedFrom` stays 0 unless an upgrade is committed.
    if (upgradedFrom)
        *upgradedFrom = 0;
    bool ok = false;
    // An unlocked first read lets a data set that is already current return at once, without
    // opening a transaction.
    const int before = storedVersion(db, &ok);
    if (ok && before >= definition.version)
        return true;

    QSqlQuery q(db);
    const bool server = IsServer(db);
    // The write lock first, then the version again: another program may have upgraded the
    // file meanwhile.
    if (!q.exec(server ? u"BEGIN"_s : u"BEGIN IMMEDIATE"_s)) {
        if (error)
            *error = tr("数据文件无法从版本 %1 升级到版本 %2：%3").arg(before).arg(definition.version).arg(q.lastError().text());
        return false;
    }
    QString problem;
    // The version is read again under the lock, and this second value decides everything below.
    const int from = storedVersion(db, &ok, true);
    if (!ok) {
        problem = tr("读不出数据文件的版本");
    } else if (from < definition.version) {
        // Traced for a version-1 file with definition.version 3. Step 1 creates the objects whose
        // since is 2 and runs Totals::Fill. Step 2 creates ImportRecord and ImportRecordMoney and
        // has no function to run. The version is then set to 3. A stored version of 0 also starts
        // at step 1.
        for (int step = std::max(from, 1); step < definition.version && problem.isEmpty(); ++step) {
            QStringList creates;
            for (const Object &o : definition.objects) {
                if (o.since == step + 1)
                    creates << (server ? ServerStatements(o) : QStringList { o.sql });
            }
            // The new objects are created before the step's function runs, so the function can
            // fill tables of the version it leads to.
            if (!RunStatements(db, creates, &problem))
                break;
            const auto found = std::find_if(definition.steps.cbegin(), definition.steps.cend(),
                [step](const UpgradeStep &s) { return s.from == step; });
            if (found == definition.steps.cend())
                problem = tr("没有从版本 %1 升级的步骤").arg(step);
            else if (found->run && !found->run(db, &problem) && problem.isEmpty())
                problem = tr("从版本 %1 升级失败").arg(step);
        }
        // The version is written last, inside the transaction, so it advances only together with
        // every object and row the steps made.
        if (problem.isEmpty())
            RunStatements(db, { versionStatement(db, definition.version) }, &problem);
    }
    // If another program had already upgraded, `from` is current, the loop is skipped, and an
    // empty transaction is committed; the function returns true and upgradedFrom stays 0.
    if (problem.isEmpty() && q.exec(u"COMMIT"_s)) {
        if (upgradedFrom && from < definition.version)
            *upgradedFrom = from;
        return true;
    }
    // With no earlier problem, the failure was the COMMIT itself.
    if (problem.isEmpty())
        problem = q.lastError().text();
    q.exec(u"ROLLBACK"_s);
    if (error)
        *error = tr("数据文件无法从版本 %1 升级到版本 %2：%3").arg(from).arg(definition.version).arg(problem);
    return false;
}

namespace {

// The engine's primary result code of a failed statement (Qt passes the extended code on).
int primaryCode(const QSqlError &error)
{
    bool ok = false;
    // nativeErrorCode is text. A value that does not parse gives -1, which matches no case in
    // classify.
    const int code = error.nativeErrorCode().toInt(&ok);
    // The low byte is the primary code; extended code 776, for example, gives 776 & 0xFF = 8.
    return ok ? (code & 0xFF) : -1;
}

constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteNotADb = 26;
// 8 | (3 << 8) = 8 | 768 = 776. Its primary code is 8, so classify must test this extended value
// before it switches on the primary code.
constexpr int kSqliteReadOnlyRollback = kSqliteReadOnly | (3 << 8);

// A failed read, told apart by what the person has to do about it.
void classify(Report &report, const QSqlError &error, const QString &file)
{
    const auto add = [&report](Health h, const QString &text) {
        // Only the first problem sets the health; later ones add their text without changing it.
        if (report.problems.isEmpty())
            report.health = h;
        report.problems << text;
    };
    bool extendedOk = false;
    const int extended = error.nativeErrorCode().toInt(&extendedOk);
    // Uses the engine's own words when the driver passes them on, and Qt's full error text
    // otherwise.
    const QString words = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    // This code appears on a read-only connection, such as InspectFile's, that cannot roll back a
    // journal left behind by an interrupted write.
    if (extendedOk && extended == kSqliteReadOnlyRollback) {
        add(Health::NeedsRecovery,
            tr("数据文件上次没有写完（程序或电脑中途停止），旁边留下了恢复日志 %1-journal。"
               "以可写入的方式打开一次就会恢复（qybook-admin check 会自动恢复），然后再检查。"
               "请不要删除这个日志文件。")
                .arg(QFileInfo(file).fileName()));
        return;
    }
    switch (primaryCode(error)) {
    case kSqliteBusy:
    case kSqliteLocked:
        add(Health::Busy, tr("数据文件正在被另一个程序使用并锁定（可能正在写入），请稍候再试，或先关闭那个程序。"));
        return;
    case kSqliteNotADb:
        add(Health::NotDataFile, tr("不是青柚流水帐的数据文件（%1）").arg(words));
        return;
    case kSqliteCorrupt:
        add(Health::Damaged, tr("数据文件已损坏：%1").arg(words));
        return;
    case kSqliteCantOpen:
        add(Health::Unreadable, tr("无法打开数据文件：%1").arg(words));
        return;
    default:
        add(Health::Unreadable, tr("无法读取数据文件：%1").arg(words));
        return;
    }
}

// The file behind the main database of a connection; empty for a database in memory.
QString mainFile(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (q.exec(u"PRAGMA database_list"_s)) {
        while (q.next()) {
            if (q.value(1).toString() == u"main"_s)
                return q.value(2).toString();
        }
    }
    return QString();
}

// SQLite keeps a CREATE statement as it was given, up to blanks and the case of its first
// words; compare the way it does.
QString normalized(const QString &sql)
{
    // "CREATE  INDEX X\n ON T (a)" and "create index x on t (a)" both become "create index x on t
    // (a)". Case is lowered across the whole text, names and literals included.
    return sql.simplified().toLower();
}

void countRows(const QSqlDatabase &db, Report &report)
{
    QSqlQuery q(db);
    for (const Table &t : Tables()) {
        // A table whose count fails is simply left out of rowCounts.
        if (q.exec(u"SELECT count(*) FROM "_s + t.name) && q.next())
            report.rowCounts.append({ t.name, q.value(0).toLongLong() });
    }
}

QString describe(const QString &type, const QString &name, const QString &table)
{
    if (type == u"trigger"_s)
        return tr("触发器 %1（数据表 %2）").arg(name, table);
    if (type == u"view"_s)
        return tr("视图 %1").arg(name);
    if (type == u"index"_s)
        return tr("索引 %1（数据表 %2）").arg(name, table);
    // Any type other than trigger, view or index is described as a table.
    return tr("数据表 %1").arg(name);
}

// Shortens an integrity report: its first lines, each cut, and how many there were.
QString shortened(const QStringList &lines)
{
    QStringList kept;
    // Traced: five lines of 150 characters keep the first three, each cut to 100 characters plus
    // "…" and joined by "; ", followed by a note that there were five.
    for (const QString &line : lines.mid(0, 3))
        kept << (line.size() > 100 ? line.left(100) + u'…' : line);
    QString text = kept.join(u"; "_s);
    if (lines.size() > 3)
        text += tr("（共 %1 条）").arg(lines.size());
    return text;
}


// A server database's schema objects as sqlite_master lists a file's: type, name, table, and
// no statement (the server keeps its own form of it).
const QString kServerObjects = u"SELECT 'table', tablename, tablename, '' FROM pg_tables WHERE schemaname = current_schema()"
    " UNION ALL SELECT 'view', viewname, viewname, '' FROM pg_views WHERE schemaname = current_schema()"
    " UNION ALL SELECT 'index', i.relname, t.relname, '' FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid"
    " JOIN pg_class t ON t.oid = x.indrelid JOIN pg_namespace n ON n.oid = t.relnamespace"
    " WHERE n.nspname = current_schema() AND NOT EXISTS (SELECT 1 FROM pg_constraint c WHERE c.conindid = x.indexrelid)"
    " UNION ALL SELECT 'trigger', g.tgname, t.relname, '' FROM pg_trigger g JOIN pg_class t ON t.oid = g.tgrelid"
    " JOIN pg_namespace n ON n.oid = t.relnamespace WHERE n.nspname = current_schema() AND NOT g.tgisinternal"_s;

// What a server database must have beyond the names of its objects, read from the statements
// that make them: each column's type, whether it may be empty, its default and its collation;
// the unique indexes with their columns and collations (the engine names those of a UNIQUE
// clause itself, so they are told by what they cover); the triggers on their tables, enabled.
struct ServerColumn
{
    // The spelling used in messages; the maps key columns by lower-case name instead.
    QString name; // as the definition spells it
    // defaultValue is "identity" for an identity column, the literal as written for other columns,
    // and empty when there is none. collation stays empty for non-text columns.
    QString type, defaultValue, collation; // collation of text only: "default" when none is named
    // A primary key column counts as not null even when it does not say so.
    bool notNull = false;
};

// "name" or "\"C\"": a collation as the catalog names it.
QString collationName(const QString &word)
{
    QString n = word;
    // "\"C\"" gives C, keeping its case as the catalog stores it. An unquoted name is lowered, as
    // the server folds it, so "qy_nocase" stays "qy_nocase".
    if (n.startsWith(u'"') && n.endsWith(u'"') && n.size() >= 2)
        return n.mid(1, n.size() - 2);
    return n.toLower();
}

// The parts of a list at its top level: "a TEXT CHECK (x IN ('a,b')), b" gives two.
QStringList topLevelParts(const QString &list)
{
    QStringList parts;
    int depth = 0;
    bool quoted = false;
    QString current;
    for (const QChar c : list) {
        // Each single quote toggles `quoted`, so brackets and commas inside string literals are
        // ignored. A doubled quote inside a literal toggles twice and leaves the state unchanged.
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u'(')
            ++depth;
        if (!quoted && c == u')')
            --depth;
        // Only a comma outside every bracket and string splits the list; the comma itself is
        // dropped and each part is trimmed.
        if (!quoted && depth == 0 && c == u',') {
            parts << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // An empty trailing part is dropped, so "a, b," gives two parts.
    if (!current.trimmed().isEmpty())
        parts << current.trimmed();
    return parts;
}

// The text between the first "(" and its ")".
QString parenthesized(const QString &text)
{
    // With no "(" the index is -1 and the loop never runs, so the result is empty; the same
    // happens when the bracket never closes.
    const qsizetype open = text.indexOf(u'(');
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = open; open >= 0 && i < text.size(); ++i) {
        if (text.at(i) == u'\'')
            quoted = !quoted;
        if (quoted)
            continue;
        if (text.at(i) == u'(')
            ++depth;
        else if (text.at(i) == u')' && --depth == 0)
            return text.mid(open + 1, i - open - 1);
    }
    return QString();
}

// A column of an index with its collation, if it has one.
QString indexColumn(const QString &column, const QString &collation)
{
    // ("bookname", "qy_nocase") gives "bookname qy_nocase". A column without a collation, such as
    // a number column, stays bare.
    return collation.isEmpty() ? column : column + u' ' + collation;
}

// A unique index as "table (column collation, ...)", the form both sides are compared in.
QString uniqueKey(const QString &table, const QStringList &columns)
{
    // Only the table name is lowered here, because the callers already pass lower-case column
    // names. "Book" with {"bookname qy_nocase"} gives "book (bookname qy_nocase)".
    return table.toLower() + u" ("_s + columns.join(u", "_s) + u')';
}

struct ServerShape
{
    QHash<QString, QMap<QString, ServerColumn>> tables; // by lower-case table, then column
    // The engine names the indexes of UNIQUE clauses itself, so unique indexes are matched by
    // these keys, not by name.
    QStringList uniques; // uniqueKey forms
    // The other indexes keep the names the definition gave them, so they are matched by name.
    QHash<QString, QString> indexes; // the other indexes: lower-case name -> uniqueKey form
    QHash<QString, QString> triggers; // lower-case name -> lower-case table
};

// The shape the definition gives a server database of `objects`.
ServerShape expectedShape(const QList<Object> &objects)
{
    // `word` splits a column part into its name and the rest. `typeEnd` cuts the rest at the first
    // constraint keyword, leaving the type. `defaultValue` takes a quoted string or a number after
    // DEFAULT. `onTable` finds an index's table.
    static const QRegularExpression word(u"^(\\S+)\\s*(.*)$"_s, QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression typeEnd(
        u"\\s+(NOT|NULL|DEFAULT|COLLATE|UNIQUE|CHECK|REFERENCES|PRIMARY|GENERATED|CONSTRAINT)\\b.*$"_s,
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression defaultValue(u"\\bDEFAULT\\s+('[^']*'|[-0-9.]+)"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression collate(u"\\bCOLLATE\\s+(\"[^\"]+\"|\\w+)"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression onTable(u"\\bON\\s+(\\w+)\\s*\\("_s, QRegularExpression::CaseInsensitiveOption);
    ServerShape shape;
    // The collation of each column, for index columns that name none.
    const auto indexColumns = [&shape](const QString &table, const QString &list) {
        QStringList columns;
        for (const QString &part : topLevelParts(list)) {
            const QString column = part.section(u' ', 0, 0).toLower();
            const auto named = collate.match(part);
            const ServerColumn c = shape.tables.value(table.toLower()).value(column);
            columns << indexColumn(column, named.hasMatch() ? collationName(named.captured(1)) : c.collation);
        }
        return columns;
    };
    for (const Object &o : objects) {
        const QString sql = ServerStatements(o).constLast();
        if (o.type == ObjectType::Table) {
            QMap<QString, ServerColumn> &columns = shape.tables[o.name.toLower()];
            QStringList tableUniques;
            // Traced on Book's server form. "BookIndex BIGINT GENERATED BY DEFAULT AS IDENTITY
            // PRIMARY KEY" gives type bigint, not null, default identity and the key "book
            // (bookindex)". "BookName TEXT NOT NULL COLLATE qy_nocase UNIQUE CHECK (...)" gives
            // type text, collation qy_nocase and the key "book (bookname qy_nocase)".
            for (const QString &part : topLevelParts(parenthesized(sql))) {
                // A table-level UNIQUE (...) clause adds its column list as one key. Other table
                // constraints are skipped, since they are neither columns nor unique keys.
                if (part.startsWith(u"UNIQUE"_s, Qt::CaseInsensitive)) {
                    tableUniques << parenthesized(part);
                    continue;
                }
                if (part.startsWith(u"CHECK"_s, Qt::CaseInsensitive) || part.startsWith(u"PRIMARY"_s, Qt::CaseInsensitive)
                    || part.startsWith(u"FOREIGN"_s, Qt::CaseInsensitive)
                    || part.startsWith(u"CONSTRAINT"_s, Qt::CaseInsensitive))
                    continue;
                const auto m = word.match(part);
                const QString name = m.captured(1).toLower();
                const QString rest = m.captured(2);
                const QString upper = rest.toUpper();
                ServerColumn c;
                c.name = m.captured(1);
                // "DOUBLE PRECISION NOT NULL DEFAULT 0" gives "double precision", the spelling
                // format_type uses in the catalog.
                c.type = QString(rest).remove(typeEnd).trimmed().toLower();
                const bool key = upper.contains(u"PRIMARY KEY"_s);
                c.notNull = key || upper.contains(u"NOT NULL"_s);
                // An identity column's default is always "identity", matching the way
                // compareServerShape reads attidentity.
                if (upper.contains(u"AS IDENTITY"_s))
                    c.defaultValue = u"identity"_s;
                else if (const auto d = defaultValue.match(rest); d.hasMatch())
                    c.defaultValue = d.captured(1);
                // Only text columns carry a collation. A text column that names none is expected
                // to show "default" in the catalog.
                if (c.type == u"text"_s) {
                    const auto named = collate.match(rest);
                    c.collation = named.hasMatch() ? collationName(named.captured(1)) : u"default"_s;
                }
                columns.insert(name, c);
                // A column-level UNIQUE or PRIMARY KEY becomes a one-column unique key.
                if (key || upper.contains(QRegularExpression(u"\\bUNIQUE\\b"_s)))
                    tableUniques << name;
            }
            // Keys are built after all of the table's columns are known, so a table-level UNIQUE
            // can name a column declared after it.
            for (const QString &u : std::as_const(tableUniques))
                shape.uniques << uniqueKey(o.name, indexColumns(o.name, u));
        } else if (o.type == ObjectType::Index && sql.startsWith(u"CREATE UNIQUE INDEX"_s, Qt::CaseInsensitive)) {
            const auto on = onTable.match(sql);
            QString key = uniqueKey(on.captured(1), indexColumns(on.captured(1), parenthesized(sql.mid(on.capturedStart()))));
            // compareServerShape adds the same suffix to its own key for such an index, so the two
            // keys can match.
            if (sql.contains(u"NULLS NOT DISTINCT"_s, Qt::CaseInsensitive))
                key += u" NULLS NOT DISTINCT"_s;
            shape.uniques << key;
        } else if (o.type == ObjectType::Index) {
            const auto on = onTable.match(sql);
            shape.indexes.insert(o.name.toLower(),
                uniqueKey(on.captured(1), indexColumns(on.captured(1), parenthesized(sql.mid(on.capturedStart())))));
        } else if (o.type == ObjectType::Trigger) {
            shape.triggers.insert(o.name.toLower(), o.table.toLower());
        }
    }
    return shape;
}

// A default as the catalog spells it ("''::text", "'0'::double precision") in the definition's
// words ("''", "0").
QString plainDefault(const QString &expression)
{
    // Traced: "''::text" loses its cast and stays "''". "'0'::double precision" becomes "'0'",
    // then "0", the definition's spelling. Only a trailing cast of lower-case letters and spaces
    // is removed.
    static const QRegularExpression cast(u"::[a-z ]+$"_s);
    QString d = expression;
    d.remove(cast);
    static const QRegularExpression quotedNumber(u"^'([-0-9.]+)'$"_s);
    if (const auto m = quotedNumber.match(d); m.hasMatch())
        d = m.captured(1);
    return d;
}

QString shownDefault(const ServerColumn &c)
{
    if (c.defaultValue == u"identity"_s)
        return tr("自动编号");
    return c.defaultValue.isEmpty() ? tr("无默认值") : tr("默认值 %1").arg(c.defaultValue);
}

QString shownColumn(const ServerColumn &c)
{
    // The found column and the expected column both pass through this, so a change message shows
    // them in the same form.
    QStringList words { c.type };
    if (!c.collation.isEmpty() && c.collation != u"default"_s)
        words << tr("排序规则 %1").arg(c.collation);
    words << (c.notNull ? tr("不可为空") : tr("可为空")) << shownDefault(c);
    return words.join(u"，"_s);
}

// A table's name as the definition spells it.
QString spelled(const QList<Object> &objects, const QString &table)
{
    // Messages use the definition's spelling, such as "MoneyRecord", not the catalog's lower-case
    // name. A table not in the definition is returned as given.
    for (const Object &o : objects) {
        if (o.type == ObjectType::Table && o.name.compare(table, Qt::CaseInsensitive) == 0)
            return o.name;
    }
    return table;
}

// What the server database holds against what the definition gives `objects`: one line per
// difference. `changed` gets definitions that differ, `missing` what is not there.
void compareServerShape(const QSqlDatabase &db, const QList<Object> &objects, QStringList *changed, QStringList *missing,
    QStringList *notes)
{
    // Compares in three passes: columns, then indexes, then triggers. A failed catalog query adds
    // one line to `changed` and ends the comparison, skipping the later passes.
    const ServerShape expected = expectedShape(objects);
    QSqlQuery q(db);
    if (!q.exec(u"SELECT lower(c.relname), lower(a.attname), format_type(a.atttypid, a.atttypmod), a.attnotnull,"
                " coalesce(pg_get_expr(d.adbin, d.adrelid), ''), a.attidentity, coalesce(co.collname, '')"
                " FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid"
                " JOIN pg_namespace n ON n.oid = c.relnamespace"
                " LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum"
                " LEFT JOIN pg_collation co ON co.oid = a.attcollation"
                " WHERE n.nspname = current_schema() AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped"_s)) {
        *changed << tr("无法读取数据库的字段定义：%1").arg(q.lastError().text());
        return;
    }
    QHash<QString, QMap<QString, ServerColumn>> found;
    while (q.next()) {
        ServerColumn c;
        c.type = q.value(2).toString();
        c.notNull = q.value(3).toBool();
        // attidentity is empty for an ordinary column, so any other value marks an identity
        // column, whatever its default expression.
        c.defaultValue = q.value(5).toString().isEmpty() ? plainDefault(q.value(4).toString()) : u"identity"_s;
        // Only text columns keep a collation, as in expectedShape, so a number column never
        // differs by collation.
        if (c.type == u"text"_s)
            c.collation = q.value(6).toString();
        found[q.value(0).toString()].insert(q.value(1).toString(), c);
    }
    // Tables and columns that are missing are left to Inspect, so each absence is reported only
    // once.
    for (auto t = expected.tables.cbegin(); t != expected.tables.cend(); ++t) {
        const auto there = found.constFind(t.key());
        if (there == found.cend())
            continue; // a missing table is told by name
        for (auto c = t->cbegin(); c != t->cend(); ++c) {
            const auto column = there->constFind(c.key());
            if (column == there->cend())
                continue; // a missing column is told with the table's columns
            if (column->type != c->type || column->notNull != c->notNull || column->defaultValue != c->defaultValue
                || column->collation != c->collation) {
                *changed << tr("数据表 %1 的字段 %2 被改动过：现在是 %3，本程序的定义是 %4")
                                .arg(spelled(objects, t.key()), c->name, shownColumn(*column), shownColumn(*c));
            }
        }
    }

    // Returns one row per index column, ordered by table, index and position, so one index's rows
    // arrive together. An expression column has no pg_attribute row and shows as "?". A unique
    // index with a WHERE clause does not count as unique.
    if (!q.exec(u"SELECT lower(t.relname), i.oid, k.ord, coalesce(lower(a.attname), '?'), coalesce(co.collname, ''),"
                " x.indnullsnotdistinct, x.indisunique AND x.indpred IS NULL, lower(i.relname)"
                " FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid"
                " JOIN pg_namespace n ON n.oid = t.relnamespace"
                " CROSS JOIN LATERAL unnest(x.indkey::int2[], x.indcollation::oid[]) WITH ORDINALITY AS k(attnum, coll, ord)"
                " LEFT JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum"
                " LEFT JOIN pg_collation co ON co.oid = k.coll"
                " WHERE n.nspname = current_schema()"
                " ORDER BY t.relname, i.oid, k.ord"_s)) {
        *changed << tr("无法读取数据库的索引定义：%1").arg(q.lastError().text());
        return;
    }
    QStringList uniques;
    QHash<QString, QString> indexes;
    QString table, indexName;
    qint64 index = -1;
    QStringList columns;
    bool nullsEqual = false, unique = false;
    // Finishes the index collected so far: a unique index adds its key to `uniques`, and every
    // index is stored in `indexes` by name. `index` starts at -1, so the call on the first row
    // only clears the empty column list.
    const auto close = [&] {
        if (index >= 0 && unique)
            uniques << uniqueKey(table, columns) + (nullsEqual ? u" NULLS NOT DISTINCT"_s : QString());
        if (index >= 0)
            indexes.insert(indexName, uniqueKey(table, columns));
        columns.clear();
    };
    while (q.next()) {
        if (q.value(1).toLongLong() != index) {
            close();
            table = q.value(0).toString();
            index = q.value(1).toLongLong();
            nullsEqual = q.value(5).toBool();
            unique = q.value(6).toBool();
            indexName = q.value(7).toString();
        }
        columns << indexColumn(q.value(3).toString(), q.value(4).toString());
    }
    // The last index has no following row to close it, so it is closed here.
    close();
    for (const QString &u : expected.uniques) {
        // A unique key is reported missing only when its table exists; the table is the key's
        // first word. A missing table is reported by name in Inspect.
        if (!uniques.contains(u) && found.contains(u.section(u' ', 0, 0)))
            *missing << tr("缺少唯一索引：数据表 %1，同一个值可能被写入两次")
                            .arg(spelled(objects, u.section(u' ', 0, 0)) + u' ' + u.section(u' ', 1));
    }
    // The others only make reads faster: told, not refused, as in a file.
    for (auto i = expected.indexes.cbegin(); i != expected.indexes.cend(); ++i) {
        // A missing index is reported by name in Inspect. Here an index is noted only when it
        // exists with different columns or collations.
        const auto there = indexes.constFind(i.key());
        if (there != indexes.cend() && *there != *i)
            *notes << tr("索引 %1 与本程序的定义不同：%2，本程序的定义是 %3").arg(i.key(), *there, *i);
    }

    if (!q.exec(u"SELECT lower(g.tgname), lower(t.relname), g.tgenabled FROM pg_trigger g"
                " JOIN pg_class t ON t.oid = g.tgrelid JOIN pg_namespace n ON n.oid = t.relnamespace"
                " WHERE n.nspname = current_schema() AND NOT g.tgisinternal"_s)) {
        *changed << tr("无法读取数据库的触发器：%1").arg(q.lastError().text());
        return;
    }
    while (q.next()) {
        const QString name = q.value(0).toString(), on = q.value(1).toString();
        const auto own = expected.triggers.constFind(name);
        // Only this program's triggers are checked here; Inspect reports any others from
        // kServerObjects.
        if (own == expected.triggers.cend())
            continue; // told as a foreign trigger
        if (*own != on)
            *changed << tr("触发器 %1 在数据表 %2 上，本程序的定义是数据表 %3").arg(name, on, *own);
        else if (q.value(2).toString() == u"D"_s)
            *changed << tr("触发器 %1（数据表 %2）已停用，累计数不会随单据更新").arg(name, on);
    }
}

// The foreign keys of a table: the column, the table it refers to and what a delete there does.
struct ForeignKey
{
    // onDelete is "CASCADE" for a cascading delete. On a server, any other delete action reads as
    // an empty string.
    QString column, parent, onDelete;
};
QList<ForeignKey> foreignKeys(const QSqlDatabase &db, const QString &table)
{
    QList<ForeignKey> keys;
    QSqlQuery q(db);
    if (IsServer(db)) {
        // Uses only the first column of each constraint (conkey[1]). The definition's table names
        // are unquoted, so the server stores them in lower case, hence lower(?).
        q.prepare(u"SELECT a.attname, p.relname, CASE c.confdeltype WHEN 'c' THEN 'CASCADE' ELSE '' END"
                  " FROM pg_constraint c JOIN pg_class t ON t.oid = c.conrelid JOIN pg_class p ON p.oid = c.confrelid"
                  " JOIN pg_namespace n ON n.oid = t.relnamespace"
                  " JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = c.conkey[1]"
                  " WHERE c.contype = 'f' AND n.nspname = current_schema() AND t.relname = lower(?)"_s);
        q.addBindValue(table);
        if (q.exec()) {
            while (q.next())
                keys.append({ q.value(0).toString(), q.value(1).toString(), q.value(2).toString() });
        }
        return keys;
    }
    if (q.exec(u"PRAGMA foreign_key_list("_s + table + u')')) {
        while (q.next()) {
            const QSqlRecord rec = q.record();
            keys.append({ q.value(rec.indexOf(u"from"_s)).toString(), q.value(rec.indexOf(u"table"_s)).toString(),
                q.value(rec.indexOf(u"on_delete"_s)).toString() });
        }
    }
    return keys;
}

// What a server database says about itself: our version table, or why it is not ours.
bool inspectServerHeader(const QSqlDatabase &db, Report &report)
{
    QSqlQuery q(db);
    if (!q.exec(u"SELECT ApplicationId, Version FROM "_s + QLatin1StringView(VersionTable)) || !q.next()) {
        // When the version table cannot be read, the table list separates a database without that
        // table from one that simply failed to read.
        const bool missing = !db.tables().contains(QString::fromLatin1(VersionTable).toLower(), Qt::CaseInsensitive);
        report.health = missing ? Health::NotDataFile : Health::Unreadable;
        report.problems << (missing ? tr("不是青柚流水帐的数据库（没有 %1 表）").arg(QLatin1StringView(VersionTable))
                                    : tr("无法读取数据库：%1").arg(q.lastError().text()));
        return false;
    }
    const qint64 appId = q.value(0).toLongLong();
    // The version is recorded before the id check, so it is set even when the id turns out wrong.
    report.version = q.value(1).toInt();
    if (appId != ApplicationId) {
        report.health = Health::NotDataFile;
        report.problems << tr("不是青柚流水帐的数据库（application_id %1）").arg(appId);
        return false;
    }
    return true;
}

} // namespace

Report Inspect(const QSqlDatabase &db, Depth depth, const Definition &definition)
{
    // Runs its checks in order, and many of them end the report early: header and id, version, the
    // objects, the columns, on a server the catalog shape, then the cascading relations. Deeper
    // levels add integrity and orphan scans on a file, and row counts at Full. The health is that
    // of the first problem added, so the order of the checks decides which kind leads.
    Report report;
    const auto add = [&report](Health h, const QString &text) {
        if (report.problems.isEmpty())
            report.health = h;
        report.problems << text;
    };
    const bool server = IsServer(db);
    // Empty for a database in memory, which skips the header check below.
    const QString file = server ? QString() : mainFile(db);
    QSqlQuery q(db);
    bool ok = false;
    if (server) {
        if (!inspectServerHeader(db, report))
            return report;
        ok = true;
    }

    // The first read: anything that is not an SQLite database, or cannot be read now, fails
    // here. On a connection that may write, it also rolls back a journal left by a crash.
    if (!server && (!q.exec(u"PRAGMA application_id"_s) || !q.next())) {
        // classify sorts the failure into something a person can act on: busy, not a data file,
        // damaged, unreadable, or needing recovery.
        classify(report, q.lastError(), file);
        return report;
    }
    // A server has already passed inspectServerHeader, so its id is taken as this program's.
    const int appId = server ? ApplicationId : q.value(0).toInt();
    if (!file.isEmpty()) {
        // SQLite opens an empty file as an empty database, so an empty file has to be caught by
        // its size. Any other file must begin with SQLite's 16-byte header text, closing zero byte
        // included.
        QFile f(file);
        QByteArray header;
        if (f.open(QIODevice::ReadOnly))
            header = f.read(16);
        if (f.size() == 0) {
            add(Health::NotDataFile, tr("不是青柚流水帐的数据文件（文件是空的）"));
            return report;
        }
        if (header != QByteArray("SQLite format 3\0", 16)) {
            add(Health::NotDataFile, tr("不是青柚流水帐的数据文件（不是 SQLite 数据库）"));
            return report;
        }
    }
    // An application_id of 0, meaning it was never set, passes on to the other checks.
    if (appId != 0 && appId != ApplicationId) {
        add(Health::NotDataFile, tr("不是青柚流水帐的数据文件（application_id %1）").arg(appId));
        return report;
    }

    if (!server)
        report.version = storedVersion(db, &ok);
    if (report.version > definition.version) {
        add(Health::Newer,
            tr("数据文件由更新版本的程序创建（文件的版本是 %1，本程序只能使用版本 %2 及以前的文件），"
               "请用新版本的青柚流水帐打开它。")
                .arg(report.version)
                .arg(definition.version));
        return report;
    }

    // The schema is ours alone: anything we do not create may change or delete rows behind
    // the program's back. Indexes only make reads faster, so a person's own are tolerated.
    if (!q.exec(server ? kServerObjects : u"SELECT type, name, tbl_name, sql FROM sqlite_master"_s)) {
        classify(report, q.lastError(), file);
        return report;
    }
    // Only the objects of the data set's own version are expected, so an older file is not faulted
    // for lacking objects Upgrade would add.
    const QList<Object> expected = definition.objectsOf(report.version);
    QList<const Object *> found;
    QStringList foreign;
    while (q.next()) {
        const QString type = q.value(0).toString();
        const QString name = q.value(1).toString();
        const QString table = q.value(2).toString();
        const QString sql = q.value(3).toString();
        // Names beginning with sqlite_ belong to the engine itself, such as the sqlite_sequence
        // table that AUTOINCREMENT keeps.
        if (name.startsWith(u"sqlite_"_s, Qt::CaseInsensitive))
            continue; // the engine's own
        if (server && type == u"table"_s && name.compare(QLatin1StringView(VersionTable), Qt::CaseInsensitive) == 0)
            continue; // the version's place
        // Objects match by type and by name, ignoring case.
        const auto own = std::find_if(expected.cbegin(), expected.cend(), [&](const Object &o) {
            return TypeName(o.type) == type && o.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (own == expected.cend()) {
            if (type == u"index"_s)
                report.notes << tr("另外建立的%1：不是本程序建立的，可以保留").arg(describe(type, name, table));
            else
                foreign
                    << tr("外来的%1：不是本程序建立的，可能在写入时改动或删除数据").arg(describe(type, name, table));
            continue;
        }
        // `found` holds addresses of elements of `expected`. The loop below walks the same list by
        // reference, so contains(&o) finds them.
        found << &*own;
        // Tables are checked by their columns below, and server objects by compareServerShape
        // because the server keeps its own form of each statement. Only a file's indexes, triggers
        // and views are compared by text.
        if (own->type == ObjectType::Table || server || normalized(own->sql) == normalized(sql))
            continue;
        if (own->type == ObjectType::Index)
            report.notes << tr("%1 与本程序的定义不同").arg(describe(type, name, table));
        else
            foreign << tr("%1 被改动过，与本程序的定义不同").arg(describe(type, name, table));
    }
    QStringList missing;
    for (const Object &o : expected) {
        if (found.contains(&o))
            continue;
        const QString type = TypeName(o.type);
        // A missing table makes the data set unusable; a missing trigger or view makes it
        // incomplete.
        if (o.type == ObjectType::Table)
            add(Health::NotDataFile, tr("缺少数据表 %1").arg(o.name));
        else if (o.type == ObjectType::Index && server && o.sql.startsWith(u"CREATE UNIQUE"_s, Qt::CaseInsensitive))
            continue; // told with what it covers below
        else if (o.type == ObjectType::Index)
            report.notes << tr("缺少%1，查询会慢一些").arg(describe(type, o.name, o.table));
        else
            missing << tr("缺少%1").arg(describe(type, o.name, o.table));
    }
    for (const QString &f : std::as_const(foreign))
        add(Health::Foreign, f);
    for (const QString &m : std::as_const(missing))
        add(Health::Incomplete, m);

    // Columns are looked up by name. A table whose record is empty is skipped, since its absence
    // was reported above.
    for (const Table &t : Tables()) {
        const QSqlRecord rec = ServerUri::TableRecord(db, t.name);
        if (rec.isEmpty())
            continue; // told above
        for (const QString &c : t.columns) {
            if (rec.indexOf(c) < 0)
                add(Health::NotDataFile, tr("数据表 %1 缺少字段 %2").arg(t.name, c));
        }
    }
    if (server) {
        // The names alone do not show a column of another type or a unique index that went.
        QStringList changed, lacking;
        compareServerShape(db, expected, &changed, &lacking, &report.notes);
        for (const QString &c : std::as_const(changed))
            add(Health::Foreign, c);
        for (const QString &m : std::as_const(lacking))
            add(Health::Incomplete, m);
    }
    // The relation and integrity checks below assume the objects and columns are in place, so any
    // problem so far ends the report.
    if (!report.problems.isEmpty())
        return report;

    // The relations the program relies on to delete vouchers with their book and settlements
    // with their receivable or payable.
    struct Relation
    {
        QString table, column, parent;
    };
    const QList<Relation> relations = {{u"MoneyRecord"_s, u"MoneyBook"_s, u"Book"_s},
                                       {u"GetPayRecord"_s, u"GetPayBook"_s, u"Book"_s},
                                       {u"MoneyRecord"_s, u"MoneyGetPay"_s, u"GetPayRecord"_s}};
    // A relation counts only with the right column, parent table and a cascading delete; a key
    // without CASCADE counts as missing.
    for (const Relation &r : relations) {
        bool present = false;
        for (const ForeignKey &k : foreignKeys(db, r.table)) {
            if (k.column.compare(r.column, Qt::CaseInsensitive) == 0 && k.parent.compare(r.parent, Qt::CaseInsensitive) == 0
                && k.onDelete == u"CASCADE"_s)
                present = true;
        }
        if (!present)
            add(Health::Incomplete, tr("缺少关系：%1.%2 → %3（级联删除）").arg(r.table, r.column, r.parent));
    }
    // On a file this setting belongs to the connection. InspectFile turns it on; a caller passing
    // its own connection must have done the same.
    if (!server && q.exec(u"PRAGMA foreign_keys"_s) && q.next() && q.value(0).toInt() != 1)
        add(Health::Incomplete, tr("连接没有启用外键约束"));
    if (report.version < definition.version)
        report.notes << tr("数据文件的版本是 %1，以可写入的方式打开时会升级到版本 %2")
                            .arg(report.version)
                            .arg(definition.version);
    // Depth::Open stops here, and so does any report that already has a problem.
    if (depth == Depth::Open || !report.problems.isEmpty())
        return report;
    if (server) {
        // The server keeps its pages and relations itself; what is left to tell is the size.
        if (depth == Depth::Full)
            countRows(db, report);
        return report;
    }

    // Every page and row: the time this takes grows with the file, so only where a person
    // asked for it or a copy is about to be trusted.
    QStringList integrity;
    if (q.exec(depth == Depth::Full ? u"PRAGMA integrity_check"_s : u"PRAGMA quick_check"_s)) {
        while (q.next())
            integrity << q.value(0).toString();
    }
    // Checked after the rows are read, because a busy or damaged file can fail while its rows are
    // read as well as at exec.
    if (q.lastError().isValid()) {
        classify(report, q.lastError(), file);
        return report;
    }
    // A healthy file returns exactly one row, "ok"; any other output is the list of faults found.
    if (integrity != QStringList { u"ok"_s }) {
        add(Health::Damaged, tr("数据文件已损坏：%1").arg(shortened(integrity)));
        return report;
    }
    int orphans = 0;
    QString firstOrphan;
    // Each row is a row whose key points at no parent. All are counted, and the first is kept as
    // table and rowid for the message.
    if (q.exec(u"PRAGMA foreign_key_check"_s)) {
        while (q.next()) {
            if (orphans++ == 0)
                firstOrphan = q.value(0).toString() + u" rowid "_s + q.value(1).toString();
        }
    }
    if (q.lastError().isValid())
        classify(report, q.lastError(), file);
    else if (orphans > 0)
        add(Health::Damaged, tr("有 %1 行违反外键约束（第一行：%2）").arg(orphans).arg(firstOrphan));
    // Row counts come only at Full depth and only for a report without problems.
    if (depth == Depth::Full && report.ok())
        countRows(db, report);
    return report;
}

Report InspectFile(const QString &fileName, Depth depth, int busyTimeoutMs)
{
    // Opens a connection of its own to a file or server, inspects it and removes the connection,
    // so the caller's connections are not touched. A missing file is reported as Missing instead
    // of as an open failure.
    Report report;
    if (ServerUri::IsServerUri(fileName)) {
        const QString name = uniqueConnectionName(u"qy-probe-"_s);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
            QString why;
            if (!ServerUri::Apply(db, fileName, &why) || !db.open()) {
                report.health = Health::Unreadable;
                // Apply's reason is shown first; when Apply gave none, the open itself failed.
                report.problems << tr("无法连接数据库：%1").arg(why.isEmpty() ? db.lastError().text() : why);
            } else {
                report = Inspect(db, depth);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return report;
    }
    if (!QFileInfo(fileName).isFile()) {
        report.health = Health::Missing;
        report.problems << tr("文件不存在：%1").arg(fileName);
        return report;
    }
    const QString name = uniqueConnectionName(u"qy-probe-"_s);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(fileName);
        // The file is opened read-only, so inspecting never changes it; that is why a journal left
        // by an interrupted write reaches classify instead of being rolled back. The busy timeout
        // lets a read wait up to busyTimeoutMs for another program's lock before it counts as
        // busy.
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT="_s + QString::number(busyTimeoutMs));
        if (!db.open()) {
            report.health = Health::Unreadable;
            report.problems << tr("无法打开数据文件：%1").arg(db.lastError().text());
        } else {
            // Turned on so that Inspect's foreign_keys check judges the file, not this
            // connection's default; the result is not checked.
            QSqlQuery(db).exec(u"PRAGMA foreign_keys = ON"_s);
            report = Inspect(db, depth);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return report;
}

bool IsDataFile(const QString &fileName, QString *error)
{
    // Quick depth: integrity is checked with quick_check, and rows are not counted.
    const Report report = InspectFile(fileName, Depth::Quick);
    if (!report.ok() && error)
        *error = tr("不能使用 %1：%2").arg(fileName, report.problems.join(u"；"_s));
    return report.ok();
}

} // namespace Schema
