// PostgreSQL through libpq: a database the firm's estimators share.
//
// The program's statements are written once, with ? for each parameter, and run on both
// engines; here the marks become $1..$n. Every value travels as text. A text bound to a
// number column (ffirm, fgroup, fproject, ...) that is empty goes as NULL: SQLite keeps ''
// there and PostgreSQL refuses it, and either way the list shows an empty cell and no key
// matches it. Lists read through a server-side cursor, a chunk at a time.
//
// A batched statement's runs go out in libpq's pipeline mode, their answers read a
// thousand at a time: a price list of 100,000 records takes a hundred round trips to the
// server rather than 100,000. Anything else on the connection first reads the answers
// still due and leaves the pipeline (drain); the first failure among them stays the
// unit's failure, thrown by every later call, until the unit is rolled back.

#include <libpq-fe.h>
#include <poll.h>
#include <QScopeGuard>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <functional>
#include <vector>

#include "store/app_error.h"
#include "store/backend.h"
#include "store/connection_settings.h"
#include "store/database.h"
#include "store/schema.h"

namespace {

QString tr(const char* text) { return QObject::tr(text); }

// The conflict of two estimators' actions, as every such failure reads.
QString conflictText() {
    return tr(
        "Действие не выполнено: в это же время другой пользователь изменял те же данные. "
        "Ничего не изменено; повторите действие.");
}

// libpq never reports a password back, but a text that holds one is not shown anyway.
QString withoutSecrets(const QString& text) { return withoutPasswords(text).trimmed(); }

// A certificate fault of a TLS connection (hostssl, sslmode=verify-ca/verify-full), told as
// such, naming the file to check; empty for any other fault. libpq says it only in words.
QString certificateText(const QString& engineText, const QString& where,
                        const QString& rootCert) {
    static const QRegularExpression missing(
        QStringLiteral("root certificate file \"([^\"]*)\" does not exist"));
    static const QRegularExpression mismatch(QStringLiteral(
        "server certificate for \"([^\"]*)\"(?: \\(and \\d+ other names?\\))? does not match "
        "host name \"([^\"]*)\""));
    const QString file = rootCert.isEmpty() ? QStringLiteral("root.crt") : rootCert;
    if (const QRegularExpressionMatch m = missing.match(engineText); m.hasMatch())
        return tr("Не найден корневой сертификат для проверки сервера базы данных (%1): нет "
                  "файла «%2». Положите в этот файл сертификат, которым подписан сертификат "
                  "сервера (его даёт администратор), или укажите путь к нему в sslrootcert "
                  "раздела [database] файла zelmo.ini.")
            .arg(where, m.captured(1));
    if (const QRegularExpressionMatch m = mismatch.match(engineText); m.hasMatch())
        return tr("Сертификат сервера базы данных (%1) выдан на имя «%2», а подключение идёт по "
                  "адресу «%3». Укажите в host раздела [database] файла zelmo.ini имя, на "
                  "которое выдан сертификат, или обратитесь к администратору.")
            .arg(where, m.captured(1), m.captured(2));
    if (engineText.contains(QLatin1String("certificate verify failed")) ||
        engineText.contains(QLatin1String("self-signed certificate")) ||
        engineText.contains(QLatin1String("unable to get local issuer certificate")))
        return tr("Сертификат сервера базы данных (%1) не прошёл проверку: он не подписан "
                  "сертификатом из файла «%2» (или срок его действия истёк). Проверьте этот "
                  "файл (sslrootcert раздела [database] файла zelmo.ini) или обратитесь к "
                  "администратору.")
            .arg(where, file);
    if (engineText.contains(QLatin1String("certificate")) &&
        (engineText.contains(QLatin1String("could not load")) ||
         engineText.contains(QLatin1String("could not read")) ||
         engineText.contains(QLatin1String("private key"))))
        return tr("Не удалось прочитать сертификат или ключ для подключения к серверу базы "
                  "данных (%1). Проверьте файлы, указанные в sslrootcert, sslcert и sslkey "
                  "раздела [database] файла zelmo.ini (корневой сертификат: «%2»).")
            .arg(where, file);
    if (engineText.contains(QLatin1String("server does not support SSL")))
        return tr("Сервер базы данных (%1) не принимает защищённые подключения (SSL), а "
                  "настройки требуют их (sslmode). Обратитесь к администратору: на сервере "
                  "нужно ssl=on и сертификат сервера.")
            .arg(where);
    return {};
}

QString causeText(const QString& state, const QString& engineText, const QString& where,
                  const QString& rootCert = {}) {
    const QString cls = state.left(2);
    if (state == QLatin1String("40P01") || state == QLatin1String("40001") ||
        state == QLatin1String("55P03"))
        return conflictText();
    if (cls == QLatin1String("08") || state == QLatin1String("57P01") ||
        state == QLatin1String("57P02") || state == QLatin1String("57P03"))
        return tr("Связь с сервером базы данных (%1) прервалась. Действие отменено, в базе ничего "
                  "не изменилось; повторите его, программа подключится заново.")
            .arg(where);
    if (state == QLatin1String("28P01") || state == QLatin1String("28000"))
        return tr("Сервер базы данных (%1) не принял имя пользователя или пароль. Пароль "
                  "записывается в файл паролей PostgreSQL (.pgpass) или в файл служб "
                  "(pg_service.conf), не в настройки программы; проверьте его или обратитесь к "
                  "администратору.")
            .arg(where);
    if (state == QLatin1String("3D000"))
        return tr("На сервере нет базы данных, указанной в настройках (%1). Проверьте раздел "
                  "[database] файла zelmo.ini или обратитесь к администратору.")
            .arg(where);
    if (state == QLatin1String("53100"))
        return tr("На сервере базы данных (%1) не хватило места на диске. Действие отменено; "
                  "сообщите администратору.")
            .arg(where);
    if (state == QLatin1String("53300"))
        return tr("Сервер базы данных (%1) не принимает больше подключений. Повторите позже или "
                  "обратитесь к администратору.")
            .arg(where);
    if (cls == QLatin1String("53"))
        return tr("Серверу базы данных (%1) не хватило ресурсов. Повторите действие позже.")
            .arg(where);
    if (state == QLatin1String("42501"))
        return tr("Нет прав на это действие с базой данных (%1). Обратитесь к администратору "
                  "базы данных.")
            .arg(where);
    if (state == QLatin1String("22001"))
        return tr("Значение слишком длинное для поля базы данных.");
    if (state == QLatin1String("22P02") || state == QLatin1String("22003"))
        return tr("Значение не подходит для числового поля базы данных.");
    if (state == QLatin1String("42P01") || state == QLatin1String("42703"))
        return tr("В базе данных (%1) нет таблицы или колонки, которую ждёт программа: база от "
                  "другой программы или другой её версии.")
            .arg(where);
    if (state == QLatin1String("57014")) return tr("Действие с базой данных прервано.");
    if (state.isEmpty()) {
        // The connection itself failed; libpq says why only in words.
        if (const QString certificate = certificateText(engineText, where, rootCert);
            !certificate.isEmpty())
            return certificate;
        if (engineText.contains(QLatin1String("password")) ||
            engineText.contains(QLatin1String("authentication")))
            return causeText(QStringLiteral("28P01"), engineText, where);
        if (engineText.contains(QLatin1String("database \"")) &&
            engineText.contains(QLatin1String("does not exist")))
            return causeText(QStringLiteral("3D000"), engineText, where);
        if (engineText.contains(QLatin1String("role \"")) &&
            engineText.contains(QLatin1String("does not exist")))
            return tr("Сервер базы данных (%1) не знает пользователя, указанного в настройках. "
                      "Проверьте user в разделе [database] файла zelmo.ini или обратитесь к "
                      "администратору.")
                .arg(where);
        if (engineText.contains(QLatin1String("service")) &&
            engineText.contains(QLatin1String("not found")))
            return tr("Служба PostgreSQL, указанная в настройках (%1), не описана в файле служб "
                      "(pg_service.conf). Проверьте её имя или обратитесь к администратору.")
                .arg(where);
        return tr("Не удалось подключиться к серверу базы данных (%1): сервер не отвечает или "
                  "недоступен по сети. Проверьте, что сервер работает и адрес в разделе "
                  "[database] файла zelmo.ini верен, и повторите действие.")
            .arg(where);
    }
    return tr("Ошибка базы данных (%1).").arg(where);
}

}  // namespace

QString postgresErrorText(const QString& sqlState, const QString& engineText,
                          const QString& where, const QString& rootCert) {
    const QString engine = withoutSecrets(engineText);
    const QString cause = causeText(sqlState, engine, where, rootCert);
    return engine.isEmpty() ? cause : cause + QStringLiteral(" (") + engine + ')';
}

namespace store {

// ? marks, outside quoted texts, names and comments, become $1..$n.
QByteArray postgresText(const QString& sql) {
    QString out;
    out.reserve(sql.size() + 16);
    int number = 0;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            out += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
        } else if (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? sql.size() : end;
            out += sql.mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'?') {
            out += u'$' + QString::number(++number);
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

namespace {

bool isNumberType(Oid type) {
    // int8, int2, int4, oid, float4, float8, numeric
    return type == 20 || type == 21 || type == 23 || type == 26 || type == 700 || type == 701 ||
           type == 1700;
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

Result wrap(PGresult* r) { return Result(r, &PQclear); }

bool succeeded(const PGresult* r) {
    const ExecStatusType s = PQresultStatus(r);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// Bound values of a statement: texts, NULL for an empty text bound to a number.
struct Parameters {
    std::vector<QByteArray> values;
    std::vector<bool> isNull;
    std::vector<Oid> types;

    void resize(int n) {
        values.resize(n);
        isNull.assign(n, false);
    }
    void set(int index, QByteArrayView utf8) {
        if (index < 1 || index > int(values.size())) return;
        values[index - 1] = utf8.toByteArray();
        isNull[index - 1] =
            utf8.isEmpty() && index - 1 < int(types.size()) && isNumberType(types[index - 1]);
    }
    std::vector<const char*> pointers() const {
        std::vector<const char*> p(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            p[i] = isNull[i] ? nullptr : values[i].constData();
        return p;
    }
};

}  // namespace

class PostgresBackend : public Backend {
  public:
    PostgresBackend(Database& owner, const QString& conninfo)
        : m_owner(owner), m_conninfo(conninfo) {
        ConnectionSettings s;
        s.driver = DatabaseDriver::Postgres;
        s.conninfo = conninfo;
        try {
            m_where = s.caption();
        } catch (const AppError&) {
            m_where = QStringLiteral("PostgreSQL");
        }
    }
    ~PostgresBackend() override {
        if (m_conn) PQfinish(m_conn);
        if (m_listener) PQfinish(m_listener);
    }

    // Other programs' commits are heard on a connection of its own, so that waiting
    // notifications never mix with the answers of the working connection.
    QStringList othersChanged() override {
        if (!m_listener || PQstatus(m_listener) != CONNECTION_OK) {
            if (m_listenerTried.isValid() && m_listenerTried.elapsed() < 30000) return {};
            m_listenerTried.start();
            if (m_listener) PQfinish(m_listener);
            m_listener = PQconnectdb(m_conninfo.toUtf8().constData());
            Result r = wrap(PQstatus(m_listener) == CONNECTION_OK
                                ? PQexec(m_listener, "listen zelmo_changes")
                                : nullptr);
            if (!r || !succeeded(r.get())) {
                PQfinish(m_listener);
                m_listener = nullptr;
                return {};
            }
            // Whatever changed while nobody listened (the server restarted): every list is
            // read again. The first time, the lists are being read anyway.
            if (!std::exchange(m_listenedBefore, true)) return {};
            return {QString()};
        }
        QStringList tables;
        if (!PQconsumeInput(m_listener)) return tables;
        const int own = m_conn ? PQbackendPID(m_conn) : 0;
        while (PGnotify* n = PQnotifies(m_listener)) {
            const QString table = QString::fromUtf8(n->extra);
            if (n->be_pid != own && !tables.contains(table)) tables << table;
            PQfreemem(n);
        }
        return tables;
    }

    void announce(const QStringList& tables) override {
        // A spoilt unit is not committed; its commit says why.
        if (transactionFailed()) return;
        drain();
        for (const QString& table : tables) {
            const QByteArray name = table.toUtf8();
            const char* values[] = {name.constData()};
            Result r = call([&](PGconn* c) {
                return PQsendQueryParams(c, "select pg_notify('zelmo_changes', $1)", 1, nullptr,
                                         values, nullptr, nullptr, 0);
            });
            if (!succeeded(r.get())) fail(r.get());
        }
    }

    bool isConnected() const override { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }

    // The file libpq checks the server's certificate against: sslrootcert, or the
    // PGSSLROOTCERT variable, or root.crt in the user's PostgreSQL folder.
    QString rootCertificate() const {
        char* error = nullptr;
        PQconninfoOption* options = PQconninfoParse(m_conninfo.toUtf8().constData(), &error);
        PQfreemem(error);
        QString file;
        for (PQconninfoOption* o = options; o && o->keyword; ++o)
            if (qstrcmp(o->keyword, "sslrootcert") == 0 && o->val) file = QString::fromUtf8(o->val);
        if (options) PQconninfoFree(options);
        if (file.isEmpty()) file = qEnvironmentVariable("PGSSLROOTCERT");
        if (file.isEmpty())
#ifdef Q_OS_WIN
            file = qEnvironmentVariable("APPDATA") + QStringLiteral("\\postgresql\\root.crt");
#else
            file = QDir::homePath() + QStringLiteral("/.postgresql/root.crt");
#endif
        return QDir::toNativeSeparators(file);
    }

    void connect() override {
        if (m_conn) PQfinish(m_conn);
        m_conn = PQconnectdb(m_conninfo.toUtf8().constData());
        if (PQstatus(m_conn) != CONNECTION_OK) {
            const QString why = QString::fromUtf8(PQerrorMessage(m_conn));
            PQfinish(m_conn);
            m_conn = nullptr;
            throw AppError(postgresErrorText(QString(), why, m_where, rootCertificate()));
        }
        PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);
        PQsetClientEncoding(m_conn, "UTF8");
        ++m_connections;
        m_statements = 0;
        m_stale.clear();
        m_pipeline = false;
        m_queued = 0;
        m_failure.clear();
        m_gaveUp = false;
        // A lock another estimator holds is waited for this long, then the action ends with
        // a message rather than leaving the window frozen.
        run("set lock_timeout = '30s'");
        createTables();
    }

    bool inTransaction() override {
        if (!m_conn) return false;
        const PGTransactionStatusType s = PQtransactionStatus(m_conn);
        return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
    }
    bool transactionFailed() override {
        settle();
        return !m_failure.isEmpty() || (m_conn && PQtransactionStatus(m_conn) == PQTRANS_INERROR);
    }
    void begin() override {
        run("begin");
        ++m_generation;
    }
    void commit() override {
        drain();
        // The server answers "commit" of a spoilt transaction by rolling it back, without
        // an error; that must not pass for a stored change.
        if (transactionFailed()) {
            rollback();
            throw AppError(
                tr("Изменения не записаны: одна из команд этого действия не "
                   "выполнилась, и всё действие отменено. Повторите его."));
        }
        Result r = call([](PGconn* c) { return PQsendQuery(c, "commit"); });
        if (!succeeded(r.get())) {
            // The server may have stored the unit and lost the connection before its answer
            // came: the outcome is unknown, and "nothing was changed" could be untrue.
            if (lostConnection(r.get()))
                throw AppError(tr("Связь с сервером базы данных (%1) прервалась в момент "
                                  "записи изменений. Неизвестно, успел ли сервер их записать. "
                                  "Нажмите F5 («Обновить»), когда сервер будет доступен, и "
                                  "проверьте по спискам, есть ли изменения этого действия; "
                                  "повторяйте его, только если их нет. (%2)")
                                   .arg(m_where, engineText(r.get())));
            fail(r.get());
        }
        ++m_generation;
        dropStale();
    }
    bool connectionLost() const override { return m_conn && PQstatus(m_conn) != CONNECTION_OK; }
    void rollback() noexcept override {
        ++m_generation;
        settle();
        m_failure.clear();
        if (!m_conn) return;
        if (PQstatus(m_conn) != CONNECTION_OK) {
            // The server has rolled the unit back; the next action connects again.
            PQfinish(m_conn);
            m_conn = nullptr;
            return;
        }
        if (inTransaction()) PQclear(PQexec(m_conn, "rollback"));
        dropStale();
    }

    std::unique_ptr<BackendStatement> prepare(const QString& sql) override;
    std::unique_ptr<RowCursor> query(const QString& sql, const QStringList& texts) override;

    std::optional<bool> probe(const QString& sql, const QStringList& texts,
                              std::optional<qint64> lastParameter) override {
        drain();
        // A failure must not spoil the transaction: it is asked under a savepoint.
        const bool guarded = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
        if (guarded) run("savepoint zelmo_probe");
        QStringList values = texts;
        if (lastParameter) values << QString::number(*lastParameter);
        Parameters p;
        p.resize(int(values.size()));
        for (int i = 0; i < values.size(); ++i) p.values[i] = values[i].toUtf8();
        const auto pointers = p.pointers();
        const QByteArray text = postgresText(sql);
        Result r = call([&](PGconn* c) {
            return PQsendQueryParams(c, text.constData(), int(pointers.size()), nullptr,
                                     pointers.data(), nullptr, nullptr, 0);
        });
        std::optional<bool> answer;
        if (PQresultStatus(r.get()) == PGRES_TUPLES_OK) answer = PQntuples(r.get()) > 0;
        if (guarded)
            run(answer ? "release savepoint zelmo_probe" : "rollback to savepoint zelmo_probe");
        return answer;
    }

    bool tableExists(const QString& table) override {
        return probe(QStringLiteral("select 1 where to_regclass(?) is not null"), {table},
                     std::nullopt)
            .value_or(false);
    }

    // Runs a text without parameters; throws AppError.
    Result run(const char* sql) {
        drain();
        Result r = call([&](PGconn* c) { return PQsendQuery(c, sql); });
        if (!succeeded(r.get())) fail(r.get());
        return r;
    }

    // Sends a command (send is one of libpq's PQsend... calls) and waits for its answer
    // without freezing the windows: after a second the owner shows how long the server has
    // kept the action waiting and lets the user stop it; stopping it, or the client-side
    // limit, sends libpq's cancel request. A server that does not even answer that within
    // kGiveUpMs is given up: the connection is closed (the server rolls the unit back) and
    // the next action connects again. Returns the command's result (its first failure),
    // or none when the connection is gone.
    Result call(const std::function<int(PGconn*)>& send) {
        m_stopped.clear();
        if (!m_conn || !send(m_conn)) return wrap(nullptr);
        Result answer = wrap(nullptr);
        QElapsedTimer waited;
        waited.start();
        qint64 cancelledAt = -1;
        const auto waitDone = qScopeGuard([&] {
            if (waited.elapsed() >= kWaitShownMs) m_owner.serverWaitDone();
        });
        for (;;) {
            while (PQisBusy(m_conn)) {
                if (!PQconsumeInput(m_conn)) break;
                if (!PQisBusy(m_conn)) break;
                pollfd socket{PQsocket(m_conn), POLLIN, 0};
                ::poll(&socket, 1, 50);
                const qint64 ms = waited.elapsed();
                if (ms < kWaitShownMs) continue;
                const bool goOn = m_owner.serverWaiting(ms);
                if (cancelledAt < 0 && (!goOn || ms >= m_owner.serverWaitLimitMs())) {
                    m_stopped = goOn ? tr("Сервер базы данных (%1) не ответил за %2 с, и действие "
                                          "прервано; изменения этого действия не записаны. "
                                          "Повторите его позже; если так будет снова, сообщите "
                                          "администратору (предел ожидания задаёт server_wait "
                                          "в разделе [database] файла zelmo.ini).")
                                           .arg(m_where)
                                           .arg(m_owner.serverWaitLimitMs() / 1000)
                                     : tr("Действие прервано: ожидание сервера базы данных (%1) "
                                          "остановлено. Изменения этого действия не записаны.")
                                           .arg(m_where);
                    cancelledAt = ms;
                    if (PGcancel* cancel = PQgetCancel(m_conn)) {
                        char error[256];
                        PQcancel(cancel, error, sizeof error);
                        PQfreeCancel(cancel);
                    }
                } else if (cancelledAt >= 0 && ms - cancelledAt > kGiveUpMs) {
                    // Not even the cancel request is answered: the server stands still.
                    m_gaveUp = true;
                    PQfinish(m_conn);
                    m_conn = nullptr;
                    m_pipeline = false;
                    return wrap(nullptr);
                }
            }
            PGresult* r = PQgetResult(m_conn);
            if (!r) break;
            if (!answer || (succeeded(answer.get()) && !succeeded(r)))
                answer = wrap(r);
            else
                PQclear(r);
            if (PQstatus(m_conn) != CONNECTION_OK) break;
        }
        return answer;
    }

    // Queues a run of a prepared statement in the pipeline; every kBatchRuns runs their
    // answers are read. Throws the unit's failure.
    void queue(const QByteArray& statement, const std::vector<const char*>& values) {
        if (!m_failure.isEmpty()) throw AppError(m_failure);
        if (!m_pipeline) {
            if (!PQenterPipelineMode(m_conn)) fail(nullptr);
            m_pipeline = true;
        }
        if (!PQsendQueryPrepared(m_conn, statement.constData(), int(values.size()), values.data(),
                                 nullptr, nullptr, 0)) {
            m_failure = failureText(nullptr);
            drain();
        }
        if (++m_queued >= kBatchRuns) drain();
    }

    // Reads the answers of the queued runs and leaves the pipeline, so that the connection
    // can be used as usual; throws the unit's failure.
    void drain() {
        settle();
        if (!m_failure.isEmpty()) throw AppError(m_failure);
    }

    // drain() that keeps the failure for the next call instead of throwing it.
    void settle() noexcept {
        if (!m_pipeline) return;
        m_pipeline = false;
        m_queued = 0;
        bool synced = false;
        if (PQstatus(m_conn) == CONNECTION_OK && PQpipelineSync(m_conn)) {
            // Each run answers with its result and an empty one; the sync ends the answers.
            // Runs after a failed one are answered "aborted" and change nothing.
            int empty = 0;
            while (!synced && empty < 2 && PQstatus(m_conn) == CONNECTION_OK) {
                Result r = wrap(PQgetResult(m_conn));
                if (!r) {
                    ++empty;
                    continue;
                }
                empty = 0;
                const ExecStatusType status = PQresultStatus(r.get());
                if (status == PGRES_PIPELINE_SYNC)
                    synced = true;
                else if (status != PGRES_PIPELINE_ABORTED && !succeeded(r.get()))
                    keepFailure(r.get());
            }
        }
        if (!synced) keepFailure(nullptr);
        if (!PQexitPipelineMode(m_conn)) keepFailure(nullptr);
    }

    [[noreturn]] void fail(const PGresult* r) {
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        if (!m_stopped.isEmpty() && state && qstrcmp(state, "57014") == 0)
            throw AppError(m_stopped);
        if (std::exchange(m_gaveUp, false))
            throw AppError(tr("Сервер базы данных (%1) не отвечает, и действие прервано: связь "
                              "с ним закрыта, изменения этого действия не записаны. Следующее "
                              "действие подключится заново.")
                               .arg(m_where),
                           tr("сервер базы данных (%1) не отвечает").arg(m_where));
        const QString message = failureText(r);
        // A lost connection is told apart: a re-reading after a committed unit says the
        // change is stored, not the "nothing was changed" of a failed unit.
        if (lostConnection(r))
            throw AppError(message, tr("связь с сервером базы данных (%1) прервалась (%2)")
                                        .arg(m_where, engineText(r)));
        throw AppError(message);
    }

    // The failure means the connection is gone (or the server is going away).
    bool lostConnection(const PGresult* r) const {
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const QString code = state ? QString::fromLatin1(state) : QString();
        if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
            code == QLatin1String("57P02") || code == QLatin1String("57P03"))
            return true;
        return code.isEmpty() && (!m_conn || PQstatus(m_conn) != CONNECTION_OK);
    }

    QString engineText(const PGresult* r) const {
        const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        QString text = primary ? QString::fromUtf8(primary)
                       : r     ? QString::fromUtf8(PQresultErrorMessage(r))
                               : QString();
        if (text.trimmed().isEmpty() && m_conn) text = QString::fromUtf8(PQerrorMessage(m_conn));
        return text.section(u'\n', 0, 0).trimmed();
    }

    QString failureText(const PGresult* r) const {
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        // The server's own sentence, without "ERROR:" and the lines about where it was.
        const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        QString text = primary ? QString::fromUtf8(primary)
                       : r     ? QString::fromUtf8(PQresultErrorMessage(r))
                               : QString();
        if (text.trimmed().isEmpty() && m_conn) text = QString::fromUtf8(PQerrorMessage(m_conn));
        QString code = state ? QString::fromLatin1(state) : QString();
        // No answer at all: the connection the statement belonged to is gone.
        if (code.isEmpty() && (!r || !m_conn || PQstatus(m_conn) != CONNECTION_OK))
            code = QStringLiteral("08006");
        return postgresErrorText(code, text.section(u'\n', 0, 0), m_where);
    }

    PGconn* conn() const { return m_conn; }
    // Counts the connections made: a statement of an earlier one is not run on a later.
    quint64 connection() const { return m_connections; }
    quint64 generation() const { return m_generation; }
    QByteArray newName(const char* prefix) { return prefix + QByteArray::number(++m_statements); }
    void forget(const QByteArray& statement) { m_stale.push_back(statement); }

  private:
    static constexpr int kBatchRuns = 1000;

    void keepFailure(const PGresult* r) noexcept {
        if (!m_failure.isEmpty()) return;
        try {
            m_failure = failureText(r);
        } catch (...) {
            m_failure = QStringLiteral("Ошибка базы данных.");
        }
    }

    // The tables a new database lacks, made once even when two programs start at once.
    // Only missing ones are created: an estimator's role may lack the right to create.
    void createTables() {
        static const QRegularExpression name(QStringLiteral("if not exists (\\w+)"));
        QStringList missing;
        QStringList speedUps;
        for (const QString& sql : schemaStatements(DatabaseDriver::Postgres)) {
            const QString table = name.match(sql).captured(1);
            if (!table.isEmpty() && tableExists(table)) continue;
            // An index on a table that is already there only makes lists faster: a role
            // that may not create it still works, until the owner's program adds it.
            const bool speedUp = sql.startsWith(QLatin1String("create index")) &&
                                 tableExists(sql.section(QLatin1String(" on "), 1, 1)
                                                 .section(u' ', 0, 0));
            (speedUp ? speedUps : missing) << sql;
        }
        if (!missing.isEmpty()) createInOneUnit(missing);
        for (const QString& sql : speedUps) {
            try {
                createInOneUnit({sql});
            } catch (const AppError&) {
            }
        }
    }

    void createInOneUnit(const QStringList& statements) {
        run("begin");
        try {
            run("select pg_advisory_xact_lock(1280072013, 0)");
            for (const QString& sql : statements) run(sql.toUtf8().constData());
            run("commit");
        } catch (...) {
            PQclear(PQexec(m_conn, "rollback"));
            throw;
        }
    }

    // Statements no longer used are dropped once the transaction allows it.
    void dropStale() {
        if (!m_conn || PQtransactionStatus(m_conn) != PQTRANS_IDLE) return;
        for (const QByteArray& statement : std::exchange(m_stale, {}))
            PQclear(PQexec(m_conn, "deallocate " + statement));
    }

    Database& m_owner;
    QString m_conninfo;
    QString m_where;
    PGconn* m_conn = nullptr;
    PGconn* m_listener = nullptr;
    static constexpr qint64 kWaitShownMs = 1000;
    static constexpr qint64 kGiveUpMs = 5000;
    QString m_stopped;     // why the command waited for was cancelled
    bool m_gaveUp = false;  // the server stood still and its connection was closed
    QElapsedTimer m_listenerTried;
    bool m_listenedBefore = false;
    quint64 m_generation = 0;
    quint64 m_connections = 0;
    quint64 m_statements = 0;
    std::vector<QByteArray> m_stale;
    bool m_pipeline = false;  // in pipeline mode, answers may be due
    int m_queued = 0;         // runs queued since the answers were last read
    QString m_failure;        // the first failed queued run, until the rollback
};

namespace {

class PostgresStatement : public BackendStatement {
  public:
    PostgresStatement(PostgresBackend& backend, const QString& sql)
        : m_backend(backend),
          m_conn(backend.conn()),
          m_connection(backend.connection()),
          m_name(backend.newName("zs")) {
        m_backend.drain();
        const QByteArray text = postgresText(sql);
        Result prepared = m_backend.call([&](PGconn* c) {
            return PQsendPrepare(c, m_name.constData(), text.constData(), 0, nullptr);
        });
        if (!succeeded(prepared.get())) m_backend.fail(prepared.get());
        Result described = m_backend.call(
            [&](PGconn* c) { return PQsendDescribePrepared(c, m_name.constData()); });
        if (!succeeded(described.get())) m_backend.fail(described.get());
        const int n = PQnparams(described.get());
        for (int i = 0; i < n; ++i) m_parameters.types.push_back(PQparamtype(described.get(), i));
        m_parameters.resize(n);
    }
    ~PostgresStatement() override {
        if (current()) m_backend.forget(m_name);
    }

    void bindText(int index, QByteArrayView utf8) override { m_parameters.set(index, utf8); }
    void bindInt(int index, qint64 value) override {
        m_parameters.set(index, QByteArray::number(value));
    }

    void setBatched(bool batched) override { m_batched = batched; }
    void flush() override { m_backend.drain(); }

    void run() override {
        if (!current()) m_backend.fail(nullptr);
        const auto pointers = m_parameters.pointers();
        if (m_batched) {
            m_backend.queue(m_name, pointers);
            return;
        }
        m_backend.drain();
        Result r = m_backend.call([&](PGconn* c) {
            return PQsendQueryPrepared(c, m_name.constData(), int(pointers.size()),
                                       pointers.data(), nullptr, nullptr, 0);
        });
        if (!succeeded(r.get())) m_backend.fail(r.get());
        m_changed = QByteArray(PQcmdTuples(r.get())).toLongLong();
    }
    qint64 changedRows() const override { return m_changed; }

  private:
    bool current() const {
        return m_backend.conn() == m_conn && m_backend.connection() == m_connection;
    }

    PostgresBackend& m_backend;
    PGconn* m_conn;
    quint64 m_connection;
    QByteArray m_name;
    Parameters m_parameters;
    bool m_batched = false;
    qint64 m_changed = 0;
};

// A query read through "declare ... cursor" and "fetch forward n", inside the transaction.
class PostgresCursor : public RowCursor {
  public:
    PostgresCursor(PostgresBackend& backend, const QString& sql, const QStringList& texts)
        : m_backend(backend),
          m_conn(backend.conn()),
          m_connection(backend.connection()),
          m_generation(backend.generation()),
          m_name(backend.newName("zc")),
          m_rows(wrap(nullptr)) {
        m_backend.drain();
        QByteArray text = postgresText(sql);
        Result described = wrap(nullptr);
        {
            Result prepared = m_backend.call(
                [&](PGconn* c) { return PQsendPrepare(c, "", text.constData(), 0, nullptr); });
            if (!succeeded(prepared.get())) m_backend.fail(prepared.get());
            described = m_backend.call([](PGconn* c) { return PQsendDescribePrepared(c, ""); });
            if (!succeeded(described.get())) m_backend.fail(described.get());
        }
        int ids = 0;
        for (int c = 0; c < PQnfields(described.get()); ++c) {
            m_columns << QString::fromUtf8(PQfname(described.get(), c));
            if (m_columns.back() == QLatin1String("_id")) ++ids;
        }
        Parameters p;
        for (int i = 0; i < PQnparams(described.get()); ++i)
            p.types.push_back(PQparamtype(described.get(), i));
        p.resize(int(p.types.size()));
        for (int i = 0; i < texts.size(); ++i) p.set(i + 1, texts[i].toUtf8());
        // SQLite reads a table in key order, and the windows count on it (the newest row
        // last, the same order after a change). PostgreSQL's order is its own unless asked.
        static const QRegularExpression ordered(QStringLiteral("\\border\\s+by\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
        if (ids == 1 && !ordered.match(sql).hasMatch())
            text = "select * from (" + text + ") as q order by _id";
        const auto pointers = p.pointers();
        const QByteArray declare = "declare " + m_name + " no scroll cursor for " + text;
        Result declared = m_backend.call([&](PGconn* c) {
            return PQsendQueryParams(c, declare.constData(), int(pointers.size()),
                                     p.types.data(), pointers.data(), nullptr, nullptr, 0);
        });
        if (!succeeded(declared.get())) m_backend.fail(declared.get());
        m_open = true;
    }
    ~PostgresCursor() override { close(); }

    const QStringList& columns() const override { return m_columns; }

    bool next(int wanted) override {
        if (m_rows && m_row + 1 < PQntuples(m_rows.get())) {
            ++m_row;
            return true;
        }
        if (!m_open) return false;
        const int chunk = std::clamp(wanted, 100, 20000);
        m_backend.drain();
        const QByteArray fetch = "fetch forward " + QByteArray::number(chunk) + " from " + m_name;
        if (m_backend.conn() != m_conn) m_backend.fail(nullptr);
        m_rows = m_backend.call([&](PGconn* c) { return PQsendQuery(c, fetch.constData()); });
        if (!succeeded(m_rows.get())) {
            m_open = false;
            const PGresult* failed = m_rows.get();
            m_backend.fail(failed);
        }
        m_row = 0;
        if (PQntuples(m_rows.get()) < chunk) close();
        return PQntuples(m_rows.get()) > 0;
    }

    QByteArrayView cell(int column) const override {
        if (!m_rows || PQgetisnull(m_rows.get(), m_row, column)) return {};
        return QByteArrayView(PQgetvalue(m_rows.get(), m_row, column),
                              PQgetlength(m_rows.get(), m_row, column));
    }

  private:
    void close() {
        if (!m_open) return;
        m_open = false;
        // A cursor ends with its transaction; within it, it is closed to free the server.
        if (m_backend.conn() == m_conn) m_backend.settle();
        if (m_backend.conn() == m_conn && m_backend.connection() == m_connection &&
            m_backend.generation() == m_generation &&
            PQtransactionStatus(m_conn) == PQTRANS_INTRANS)
            PQclear(PQexec(m_conn, "close " + m_name));
    }

    PostgresBackend& m_backend;
    PGconn* m_conn;
    quint64 m_connection;
    quint64 m_generation;
    QByteArray m_name;
    QStringList m_columns;
    Result m_rows;
    int m_row = -1;
    bool m_open = false;
};

}  // namespace

std::unique_ptr<BackendStatement> PostgresBackend::prepare(const QString& sql) {
    return std::make_unique<PostgresStatement>(*this, sql);
}

std::unique_ptr<RowCursor> PostgresBackend::query(const QString& sql, const QStringList& texts) {
    return std::make_unique<PostgresCursor>(*this, sql, texts);
}

std::unique_ptr<Backend> makePostgresBackend(Database& owner, const QString& conninfo) {
    return std::make_unique<PostgresBackend>(owner, conninfo);
}

}  // namespace store
