#include "store/database.h"

#include <QRegularExpression>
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

qint64 Statement::changedRows() const { return m_engine->changedRows(); }

Statement& Statement::setBatched(bool batched) {
    m_engine->setBatched(batched);
    return *this;
}

void Statement::flush() { m_engine->flush(); }

namespace {

// Every unit's end, counted across the program's connections: the last committed unit
// that wrote, and the last unit that failed and was rolled back.
quint64 g_units = 0;
quint64 g_lastCommit = 0;
quint64 g_lastFailure = 0;

}  // namespace

static Database::ServerWaitPrompt& serverWaitPrompt() {
    static Database::ServerWaitPrompt prompt;
    return prompt;
}

quint64 Database::unitMark() { return g_units; }

void Database::setServerWaitPrompt(ServerWaitPrompt prompt) {
    serverWaitPrompt() = std::move(prompt);
}

bool Database::serverWaiting(qint64 waitedMs) {
    const ServerWaitPrompt& prompt = serverWaitPrompt();
    if (!prompt.waiting || m_inLockWait) return true;
    // The prompt lets the event loop run: nothing may use the connection meanwhile.
    m_inLockWait = true;
    bool goOn = true;
    try {
        goOn = prompt.waiting(waitedMs);
    } catch (...) {
        goOn = false;
    }
    m_inLockWait = false;
    return goOn;
}

void Database::serverWaitDone() {
    if (serverWaitPrompt().done) serverWaitPrompt().done();
}

QString Database::failureTextSince(quint64 mark, const std::exception& e) {
    if (g_lastCommit <= mark || g_lastFailure > g_lastCommit) return failureText(e);
    const auto* error = dynamic_cast<const AppError*>(&e);
    const QString cause = error ? error->cause() : failureText(e);
    return QObject::tr("Действие выполнено: изменения записаны в базу данных. Но после этого "
                       "списки не удалось прочитать заново, и окна могут показывать данные до "
                       "изменения. Повторять действие не нужно; нажмите F5 («Обновить»), "
                       "чтобы прочитать списки снова. Причина: %1")
        .arg(cause);
}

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
        try {
            m_backend->begin();
        } catch (const AppError&) {
            // The first action after a server restart finds the connection gone; nothing of
            // this unit has run yet, so it connects again once, without a word.
            if (!m_backend->connectionLost()) throw;
            m_backend->rollback();
            m_backend->connect();
            m_backend->begin();
        }
        m_wrote = false;
        m_written.clear();
        noteOthers(m_backend->othersChanged());
    }
    return *m_backend;
}

void Database::noteOthers(const QStringList& tables) {
    for (const QString& table : tables)
        if (!m_othersChanged.contains(table)) m_othersChanged << table;
}

void Database::pollOthersChanged() {
    // SQLite's counter is read at the start of a unit only: asking it between units would
    // lock the file for a moment every time.
    if (isPostgres() && m_backend && m_backend->isConnected() && m_transactDepth == 0)
        noteOthers(m_backend->othersChanged());
}

void Database::rereadLists(const QStringList& tables) {
    const bool all = tables.isEmpty() || tables.contains(QString());
    // A transaction that has only read still sees the database as it was when it began
    // (SQLite keeps it until the next commit): it ends first, losing nothing.
    if (m_transactDepth == 0 && !m_wrote && m_backend && m_backend->isConnected() &&
        m_backend->inTransaction() &&
        std::all_of(m_lists.begin(), m_lists.end(), [](SqlList* l) { return l->atEnd(); })) {
        try {
            m_backend->commit();
        } catch (const AppError&) {
            m_backend->rollback();
        }
    }
    QString failure;
    // A list may go while another is read (a window closing): the set is taken first.
    const std::vector<SqlList*> lists = m_lists;
    for (SqlList* list : lists) {
        if (std::find(m_lists.begin(), m_lists.end(), list) == m_lists.end()) continue;
        if (!list->isOpen() || (!all && !list->shows(tables))) continue;
        try {
            list->reread();
        } catch (const AppError& e) {
            if (failure.isEmpty()) failure = e.message();
        }
    }
    if (!failure.isEmpty()) throw AppError(failure);
}

void Database::exec(const QString& sql, const QStringList& texts) {
    prepare(sql).bindAll(texts).run();
}

Statement Database::prepare(const QString& sql) {
    store::Backend& engine = backend();
    if (!m_wrote) backUpForTheDay();
    Statement statement(engine.prepare(sql));
    m_wrote = true;
    // The table a statement writes, announced to the other programs at the commit.
    static const QRegularExpression writes(
        QStringLiteral("^\\s*(?:insert\\s+into|update|delete\\s+from)\\s+\"?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString table = writes.match(sql).captured(1).toLower();
    if (!table.isEmpty() && !m_written.contains(table)) m_written << table;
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
        g_lastFailure = ++g_units;
        rollback();
        throw;
    }
}

void Database::commit() {
    closeAllLists();
    if (m_backend && m_backend->isConnected() && m_backend->inTransaction()) {
        if (!m_written.isEmpty()) m_backend->announce(std::exchange(m_written, {}));
        m_backend->commit();
        if (m_wrote) g_lastCommit = ++g_units;
    }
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
    // Within a unit its reads and writes stay one transaction, whatever it has done so far.
    // On SQLite too a transaction that has only read ends here: it would keep the file's
    // read lock, and another program could commit nothing until the next action.
    if (m_transactDepth > 0 || m_wrote || !m_backend || !m_backend->isConnected() ||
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
    m_written.clear();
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
