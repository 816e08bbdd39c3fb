#include "store/database.h"

#include <sqlite3.h>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QUuid>
#include <QVariant>
#include <algorithm>

#include "store/app_error.h"
#include "store/schema.h"
#include "store/sql_list.h"

namespace {

QString tr(const char* text) { return QObject::tr(text); }

QString databasePath(sqlite3* db) {
    const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}

// What the user reads first: the cause in words one can act on.
QString causeText(int code, const QString& engineText, const QString& file) {
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return tr("Файл базы данных «%1» занят другой программой. Закройте программу, "
                      "которая с ним работает (или дождитесь конца её работы), и повторите "
                      "действие.")
                .arg(file);
        case SQLITE_READONLY:
            return tr("В файл базы данных «%1» нельзя записать: он или его папка открыты только "
                      "для чтения. Проверьте права на запись и повторите действие.")
                .arg(file);
        case SQLITE_NOTADB:
            return tr("Файл «%1» не является базой данных программы (SQLite) или повреждён. "
                      "Проверьте, тот ли файл лежит рядом с программой.")
                .arg(file);
        case SQLITE_CORRUPT:
            return tr("Файл базы данных «%1» повреждён. Восстановите его из резервной копии.")
                .arg(file);
        case SQLITE_FULL:
            return tr("Для базы данных «%1» не хватило места на диске. Освободите место и "
                      "повторите действие.")
                .arg(file);
        case SQLITE_CANTOPEN:
            return tr("Не удалось открыть файл базы данных «%1». Проверьте, что его папка есть "
                      "и доступна для записи.")
                .arg(file);
        case SQLITE_IOERR:
            return tr("Ошибка чтения или записи файла базы данных «%1» (диск или сеть). "
                      "Повторите действие; если ошибка повторится, проверьте диск.")
                .arg(file);
        case SQLITE_NOMEM:
            return tr(
                "Не хватило памяти для работы с базой данных. Закройте другие программы "
                "и повторите действие.");
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return tr("Нет доступа к файлу базы данных «%1».").arg(file);
        case SQLITE_TOOBIG:
            return tr("Значение слишком велико для записи в базу данных.");
        case SQLITE_INTERRUPT:
            return tr("Действие с базой данных прервано.");
        default:
            break;
    }
    if (engineText.startsWith(QLatin1String("no such table")) ||
        engineText.startsWith(QLatin1String("no such column")) ||
        engineText.contains(QLatin1String("has no column named"))) {
        return tr("В базе данных «%1» нет таблицы или колонки, которую ждёт программа: файл от "
                  "другой программы или другой её версии.")
            .arg(file);
    }
    return tr("Ошибка базы данных.");
}

}  // namespace

QString databaseErrorText(int extendedCode, const QString& engineText, const QString& fileName) {
    const QString cause = causeText(extendedCode, engineText, QDir::toNativeSeparators(fileName));
    return engineText.isEmpty() ? cause : cause + QStringLiteral(" (") + engineText + ')';
}

QString sqliteError(sqlite3* db) {
    return databaseErrorText(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)),
                             databasePath(db));
}

Statement::Statement(sqlite3* db, const QString& sql, const Database* owner)
    : m_db(db), m_owner(owner) {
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
    : m_db(other.m_db), m_owner(other.m_owner), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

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
    // A write that met the lock at a cache spill went on in memory; the unit cannot
    // be committed, so it ends here rather than meeting the lock again and again.
    if (m_owner && m_owner->lockWaitGivenUp())
        throw AppError(databaseErrorText(SQLITE_BUSY, QStringLiteral("database is locked"),
                                         databasePath(m_db)));
}

Database::LockWatch::LockWatch(Database& db, LockWatcher watcher)
    : m_db(db), m_previous(std::exchange(db.m_lockWatcher, std::move(watcher))) {}

Database::LockWatch::~LockWatch() { m_db.m_lockWatcher = std::move(m_previous); }

int Database::onBusy(void* self, int count) {
    auto* d = static_cast<Database*>(self);
    if (d->m_lockGivenUp || d->m_inLockWait) return 0;
    // SQLite's count does not always start again for the next wait within a statement;
    // a pause since the last call means a new wait.
    if (count == 0 || !d->m_lockWait.isValid() ||
        d->m_lockWait.elapsed() - d->m_lastLockPoll > 4 * kLockPollMs)
        d->m_lockWait.start();
    const qint64 waited = d->m_lockWait.elapsed();
    bool goOn = waited < kLockWaitMs;
    if (d->m_lockWatcher) {
        d->m_inLockWait = true;
        try {
            goOn = d->m_lockWatcher(waited);
        } catch (...) {
            goOn = false;
        }
        d->m_inLockWait = false;
    }
    if (!goOn) {
        // Only a write goes on past a refused lock (in memory, at a cache spill); a
        // read fails at once, and the next one may wait again.
        d->m_lockGivenUp = sqlite3_txn_state(d->m_handle, "main") == SQLITE_TXN_WRITE;
        return 0;
    }
    sqlite3_sleep(kLockPollMs);
    d->m_lastLockPoll = d->m_lockWait.elapsed();
    return 1;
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
    if (!db.open()) {
        const QSqlError error = db.lastError();
        bool known = false;
        const int code = error.nativeErrorCode().toInt(&known);
        throw AppError(databaseErrorText(known ? code : SQLITE_CANTOPEN, error.text(),
                                         QFileInfo(m_fileName).absoluteFilePath()));
    }
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0 ||
        !*static_cast<sqlite3* const*>(h.constData()))
        throw AppError(QObject::tr("Драйвер SQLite не дал соединения с базой %1").arg(m_fileName));
    m_handle = *static_cast<sqlite3* const*>(h.constData());
    sqlite3_busy_handler(m_handle, &Database::onBusy, this);
    // A new or empty file gets its tables; "if not exists" leaves existing ones alone.
    for (const QString& sql : schemaStatements()) Statement(m_handle, sql).run();
}

void Database::beginIfNeeded() {
    if (sqlite3_get_autocommit(m_handle)) Statement(m_handle, "begin").run();
}

void Database::exec(const QString& sql, const QStringList& texts) {
    Statement(handle(), sql, this).bindAll(texts).run();
}

Statement Database::prepare(const QString& sql) { return Statement(handle(), sql, this); }

void Database::transact(const std::function<void()>& body) {
    m_lockGivenUp = false;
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
    m_lockGivenUp = false;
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
    m_lockGivenUp = false;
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
