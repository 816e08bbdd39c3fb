#include "store/database.h"

#include <sqlite3.h>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QUuid>
#include <QVariant>
#include <algorithm>

#include "store/app_error.h"
#include "store/schema.h"
#include "store/sql_list.h"

QString sqliteError(sqlite3* db) {
    return QObject::tr("Ошибка базы данных: %1").arg(QString::fromUtf8(sqlite3_errmsg(db)));
}

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db) {
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, nullptr) !=
        SQLITE_OK) {
        const QString message = sqliteError(m_db);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw AppError(message);
    }
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

Statement& Statement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindUtf8(int index, QByteArrayView utf8) {
    sqlite3_bind_text(m_stmt, index, utf8.data() ? utf8.data() : "", int(utf8.size()),
                      SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, qint64 value) {
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Statement& Statement::bindAll(const QStringList& texts) {
    for (int i = 0; i < texts.size(); ++i) bind(i + 1, texts[i]);
    return *this;
}

void Statement::run() {
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    sqlite3_reset(m_stmt);
    if (rc != SQLITE_DONE) throw AppError(sqliteError(m_db));
}

Database::Database() : m_connectionName(QUuid::createUuid().toString()) {}

Database::~Database() {
    closeAllLists();
    if (m_handle && !sqlite3_get_autocommit(m_handle))
        sqlite3_exec(m_handle, "rollback", nullptr, nullptr, nullptr);
    m_handle = nullptr;
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

void Database::setFileName(const QString& path) { m_fileName = path; }

sqlite3* Database::handle() {
    if (!m_handle) connect();
    beginIfNeeded();
    return m_handle;
}

void Database::connect() {
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase("QSQLITE", m_connectionName);
    db.setDatabaseName(m_fileName);
    if (!db.open())
        throw AppError(QObject::tr("Не удалось открыть базу данных %1: %2")
                           .arg(m_fileName, db.lastError().text()));
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0 ||
        !*static_cast<sqlite3* const*>(h.constData()))
        throw AppError(QObject::tr("Драйвер SQLite не дал соединения с базой %1").arg(m_fileName));
    m_handle = *static_cast<sqlite3* const*>(h.constData());
    // A new or empty file gets its tables; "if not exists" leaves existing ones alone.
    for (const QString& sql : schemaStatements()) Statement(m_handle, sql).run();
}

void Database::beginIfNeeded() {
    if (sqlite3_get_autocommit(m_handle)) Statement(m_handle, "begin").run();
}

void Database::exec(const QString& sql, const QStringList& texts) {
    Statement(handle(), sql).bindAll(texts).run();
}

Statement Database::prepare(const QString& sql) { return Statement(handle(), sql); }

void Database::transact(const std::function<void()>& body) {
    try {
        body();
        commit();
    } catch (...) {
        rollback();
        throw;
    }
}

void Database::commit() {
    closeAllLists();
    if (m_handle && !sqlite3_get_autocommit(m_handle)) Statement(m_handle, "commit").run();
    m_closedSinceCommit.clear();
}

void Database::listClosed(SqlList* list) {
    if (std::find(m_closedSinceCommit.begin(), m_closedSinceCommit.end(), list) ==
        m_closedSinceCommit.end())
        m_closedSinceCommit.push_back(list);
}

void Database::rollback() {
    // What the windows showed before the failed action: the lists open now and those the
    // action closed on its way.
    std::vector<SqlList*> wereOpen = std::exchange(m_closedSinceCommit, {});
    std::copy_if(m_lists.begin(), m_lists.end(), std::back_inserter(wereOpen),
                 [](SqlList* l) { return l->isOpen(); });
    closeAllLists();
    m_closedSinceCommit.clear();
    if (m_handle && !sqlite3_get_autocommit(m_handle))
        sqlite3_exec(m_handle, "rollback", nullptr, nullptr, nullptr);
    // The windows look as before the failed action: what was open is read again.
    for (SqlList* list : wereOpen) {
        try {
            list->open();
        } catch (const AppError&) {
        }
    }
}

void Database::dataOpen1() const {
    if (m_dataOpen) m_dataOpen();
}

void Database::detach(SqlList* list) {
    std::erase(m_lists, list);
    std::erase(m_closedSinceCommit, list);
}

void Database::closeAllLists() {
    for (SqlList* list : m_lists) list->close();
}
