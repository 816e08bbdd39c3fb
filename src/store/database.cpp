#include "store/database.h"

#include <algorithm>

#include "store/app_error.h"
#include "store/backend.h"
#include "store/sql_list.h"

Statement::Statement(std::unique_ptr<store::BackendStatement> engine)
    : m_engine(std::move(engine)) {}

Statement::~Statement() = default;

Statement::Statement(Statement&& other) noexcept = default;

Statement& Statement::bind(int index, const QString& text) {
    m_engine->bindText(index, text.toUtf8());
    return *this;
}

Statement& Statement::bindUtf8(int index, QByteArrayView utf8) {
    m_engine->bindText(index, utf8);
    return *this;
}

Statement& Statement::bind(int index, qint64 value) {
    m_engine->bindInt(index, value);
    return *this;
}

Statement& Statement::bindAll(const QStringList& texts) {
    for (int i = 0; i < texts.size(); ++i) bind(i + 1, texts[i]);
    return *this;
}

void Statement::run() { m_engine->run(); }

Statement& Statement::setBatched(bool batched) {
    m_engine->setBatched(batched);
    return *this;
}

void Statement::flush() { m_engine->flush(); }

Database::LockWatch::LockWatch(Database& db, LockWatcher watcher)
    : m_db(db), m_previous(std::exchange(db.m_lockWatcher, std::move(watcher))) {}

Database::LockWatch::~LockWatch() { m_db.m_lockWatcher = std::move(m_previous); }

Database::Database() = default;

Database::~Database() {
    closeAllLists();
    if (m_backend && m_backend->isConnected()) m_backend->rollback();
    m_backend.reset();
}

void Database::setFileName(const QString& path) {
    ConnectionSettings settings;
    settings.fileName = path;
    setConnection(settings);
}

void Database::setConnection(const ConnectionSettings& settings) {
    if (m_backend) {
        closeAllLists();
        if (m_backend->isConnected()) m_backend->rollback();
        m_backend.reset();
    }
    m_settings = settings;
    m_refusal.clear();
    m_backedUpOn = {};
}

bool Database::isConnected() const { return m_backend && m_backend->isConnected(); }

store::Backend& Database::backend() {
    if (!m_refusal.isEmpty()) throw AppError(m_refusal);
    if (!m_backend)
        m_backend = m_settings.isPostgres() ? store::makePostgresBackend(*this, m_settings.conninfo)
                                            : store::makeSqliteBackend(*this, m_settings.fileName);
    if (!m_backend->isConnected()) m_backend->connect();
    // A statement that failed outside a unit spoilt the transaction on PostgreSQL (its
    // changes are lost with it); the next action starts afresh.
    if (m_transactDepth == 0 && m_backend->transactionFailed()) m_backend->rollback();
    if (!m_backend->inTransaction()) {
        m_backend->begin();
        m_wrote = false;
    }
    return *m_backend;
}

void Database::exec(const QString& sql, const QStringList& texts) {
    prepare(sql).bindAll(texts).run();
}

Statement Database::prepare(const QString& sql) {
    store::Backend& engine = backend();
    if (!m_wrote) backUpForTheDay();
    Statement statement(engine.prepare(sql));
    m_wrote = true;
    return statement;
}

void Database::backUp(backups::Reason reason) {
    if (isPostgres()) return;
    const QString path = backups::placeFor(fileName(), reason, QDateTime::currentDateTime());
    if (path.isEmpty()) return;
    backend().copyTo(path);
    backups::prune(fileName());
    // Made before the day's first write, this copy is the day's copy as well.
    if (m_dailyBackups) m_backedUpOn = QDate::currentDate();
}

void Database::backUpForTheDay() {
    if (!m_dailyBackups || isPostgres()) return;
    const QDate today = QDate::currentDate();
    if (m_backedUpOn == today) return;
    if (!backups::madeOn(fileName(), today, backups::Reason::Daily)) backUp(backups::Reason::Daily);
    m_backedUpOn = today;
}

void Database::lockFor(const QString& key) {
    if (!isPostgres()) return;
    // Two 32-bit keys: the program's own class of locks, and the thing locked.
    exec(QStringLiteral("select pg_advisory_xact_lock(1280072013, hashtext(?))"), {key});
}

void Database::transact(const std::function<void()>& body) {
    m_lockGivenUp = false;
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(++d) {}
        ~Depth() { --depth; }
    } depth(m_transactDepth);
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
    if (m_backend && m_backend->isConnected() && m_backend->inTransaction()) m_backend->commit();
    m_wrote = false;
    m_closedSinceCommit.clear();
    m_lockGivenUp = false;
}

void Database::listClosed(SqlList* list) {
    if (std::find(m_closedSinceCommit.begin(), m_closedSinceCommit.end(), list) ==
        m_closedSinceCommit.end())
        m_closedSinceCommit.push_back(list);
}

void Database::readingDone() {
    if (!isPostgres() || m_wrote || !m_backend || !m_backend->isConnected() ||
        !m_backend->inTransaction())
        return;
    // A list that failed to read spoilt a transaction that had only read: it ends here,
    // and the next action starts afresh rather than meeting the failure again.
    if (m_backend->transactionFailed()) {
        m_backend->rollback();
        return;
    }
    if (std::any_of(m_lists.begin(), m_lists.end(), [](SqlList* l) { return !l->atEnd(); })) return;
    // Only reads happened: ending the transaction loses nothing and frees the server's
    // snapshot while the user looks at the rows.
    try {
        m_backend->commit();
    } catch (const AppError&) {
        m_backend->rollback();
    }
}

void Database::rollback() {
    // What the windows showed before the failed action: the lists open now and those the
    // action closed on its way.
    std::vector<SqlList*> wereOpen = std::exchange(m_closedSinceCommit, {});
    std::copy_if(m_lists.begin(), m_lists.end(), std::back_inserter(wereOpen),
                 [](SqlList* l) { return l->isOpen(); });
    closeAllLists();
    m_closedSinceCommit.clear();
    if (m_backend && m_backend->isConnected()) m_backend->rollback();
    m_wrote = false;
    m_lockGivenUp = false;
    // The windows look as before the failed action: what was open is read again.
    for (SqlList* list : wereOpen) {
        try {
            list->open();
        } catch (const AppError&) {
        }
    }
}

void Database::closedWhile(const std::function<void()>& whileClosed) {
    std::vector<SqlList*> wereOpen;
    std::copy_if(m_lists.begin(), m_lists.end(), std::back_inserter(wereOpen),
                 [](SqlList* l) { return l->isOpen(); });
    const QString refusal = m_refusal;
    setConnection(ConnectionSettings(m_settings));
    m_refusal = refusal;
    const auto reopen = [&] {
        for (SqlList* list : wereOpen) {
            try {
                list->open();
            } catch (const AppError&) {
            }
        }
    };
    try {
        whileClosed();
    } catch (...) {
        reopen();
        throw;
    }
    reopen();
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
