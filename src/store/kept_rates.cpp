/*
 * Stores and looks up fetched exchange rates in the table trates. Writing goes through Database's
 * exec and prepare. Reading uses the raw sqlite3 handle through the local Query class, after
 * readable confirms that a database file and the table exist. A fetch is identified by its fdate,
 * fdate_req and ffetched texts. ratesInForce is one process-wide object, and ratesInForceLine
 * formats it.
 */
#include "store/kept_rates.h"

#include <sqlite3.h>
#include <QFile>
#include <QStringList>

#include "store/app_error.h"
#include "store/database.h"

namespace {

const QString kDay = QStringLiteral("yyyy-MM-dd");
const QString kMoment = QStringLiteral("yyyy-MM-dd HH:mm:ss");

const char* const kCreate =
    "create table if not exists trates (_id integer primary key autoincrement, "
    "fdate varchar(10), fdate_req varchar(10), fcode varchar(3), fnominal varchar(10), "
    "fvalue varchar(50), ffetched varchar(19))";

// One statement with rows, its texts bound in order.
class Query {
  public:
    // Texts bind to parameters from 1 upward. SQLITE_TRANSIENT makes SQLite copy the bytes, which
    // is needed because utf8 is destroyed after each loop pass.
    Query(sqlite3* db, const char* sql, const QStringList& texts = {}) : m_db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) fail();
        for (int i = 0; i < texts.size(); ++i) {
            const QByteArray utf8 = texts[i].toUtf8();
            sqlite3_bind_text(m_stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
    }
    ~Query() { sqlite3_finalize(m_stmt); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Returns true for each row and false at SQLITE_DONE; any other code throws the connection's
    // error.
    bool next() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail();
        return false;
    }
    QString text(int column) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column));
    }

  private:
    [[noreturn]] void fail() { throw AppError(sqliteError(m_db)); }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// The connection, or nothing when there is nothing to read: a database file that does not
// exist yet is not created just to learn that it keeps no rates.
sqlite3* readable(Database& db) {
    // The file's existence is checked only when there is no connection.
    if (!db.isConnected() && !QFile::exists(db.fileName())) return nullptr;
    sqlite3* handle = db.handle();
    Query table(handle, "select 1 from sqlite_master where type='table' and name='trates'");
    return table.next() ? handle : nullptr;
}

// The kept rates of the fetch that wrote the first row of the query, if any.
std::optional<KeptRates> fetchOf(sqlite3* handle, const char* sql, const QStringList& texts) {
    Query first(handle, sql, texts);
    if (!first.next()) return std::nullopt;
    // Dates are parsed with the same formats they were written with. The second query binds the
    // first row's raw texts, not the parsed values, so that ffetched matches exactly as text.
    KeptRates kept{QDate::fromString(first.text(0), kDay),
                   QDate::fromString(first.text(1), kDay),
                   QDateTime::fromString(first.text(2), kMoment),
                   {}};
    Query rows(handle,
               "select fcode, fnominal, fvalue from trates where fdate=? and fdate_req=? and "
               "ffetched=? order by _id",
               {first.text(0), first.text(1), first.text(2)});
    while (rows.next()) kept.rates.push_back({rows.text(0), rows.text(1), rows.text(2)});
    return kept;
}

}  // namespace

QString KeptRates::value(const QString& code) const {
    for (const KeptRate& rate : rates)
        if (rate.code == code) return rate.value;
    return {};
}

bool isKept(Database& db, const KeptRates& rates) {
    sqlite3* handle = readable(db);
    if (!handle) return false;
    // Each rate needs a row with the same two dates and the same values. ffetched is not compared,
    // so an earlier fetch counts. An empty rates list gives true.
    for (const KeptRate& rate : rates.rates) {
        Query same(handle,
                   "select 1 from trates where fdate=? and fdate_req=? and fcode=? and "
                   "fnominal=? and fvalue=?",
                   {rates.date.toString(kDay), rates.asked.toString(kDay), rate.code, rate.nominal,
                    rate.value});
        if (!same.next()) return false;
    }
    return true;
}

void keepRates(Database& db, const KeptRates& rates) {
    // The table is created before the insert is prepared, because SQLite cannot prepare a
    // statement that names a missing table.
    db.exec(QString::fromLatin1(kCreate));
    Statement insert = db.prepare(
        "insert into trates (fdate, fdate_req, fcode, fnominal, fvalue, ffetched) "
        "values (?, ?, ?, ?, ?, ?)");
    for (const KeptRate& rate : rates.rates)
        insert
            .bindAll({rates.date.toString(kDay), rates.asked.toString(kDay), rate.code,
                      rate.nominal, rate.value, rates.fetched.toString(kMoment)})
            .run();
}

std::optional<KeptRates> keptRatesFor(Database& db, QDate day) {
    sqlite3* handle = readable(db);
    if (!handle) return std::nullopt;
    const QString text = day.toString(kDay);
    // A row matches when either date equals day. The latest ffetched, then the highest _id,
    // chooses which fetch is returned.
    return fetchOf(handle,
                   "select fdate, fdate_req, ffetched from trates where fdate_req=? or fdate=? "
                   "order by ffetched desc, _id desc limit 1",
                   {text, text});
}

std::optional<KeptRates> lastKeptRates(Database& db, QDate day) {
    sqlite3* handle = readable(db);
    if (!handle) return std::nullopt;
    // yyyy-MM-dd texts compare in date order, so fdate<=? works as a date comparison.
    return fetchOf(handle,
                   "select fdate, fdate_req, ffetched from trates where fdate<=? "
                   "order by fdate desc, ffetched desc, _id desc limit 1",
                   {day.toString(kDay)});
}

RatesInForce& ratesInForce() {
    static RatesInForce inForce;
    return inForce;
}

QString ratesInForceLine() {
    const RatesInForce& r = ratesInForce();
    // An invalid date means no rates are shown. A blank currency value prints as a no-data phrase.
    if (!r.date.isValid()) return {};
    const auto shown = [](const QString& value) {
        return value.trimmed().isEmpty() ? QStringLiteral("нет данных") : value.trimmed();
    };
    QString line = QStringLiteral("Курсы ЦБ РФ на %1").arg(r.date.toString("dd.MM.yyyy"));
    if (!r.note.isEmpty()) line += QStringLiteral(" (%1)").arg(r.note);
    return line + QStringLiteral(": EUR %1, USD %2").arg(shown(r.euro), shown(r.dollar));
}
