#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class Database;
enum class DatabaseDriver;

// Exchange rates the program has fetched, kept in the table trates so that kits can be
// priced when the service cannot be reached, and priced again later at an earlier day's
// rates. One row per currency and fetch:
//   fdate      the date the answer gave its rates for (ValCurs Date), as yyyy-MM-dd
//   fdate_req  the date that was asked for (date_req), as yyyy-MM-dd; later than fdate when
//              the service answered a day without new rates with the last trading day's
//   fcode      "USD" or "EUR";  fnominal, fvalue  as the service sent them
//   ffetched   local time of the fetch, yyyy-MM-dd HH:mm:ss
// The table is created on the first keep, like the others ("create table if not exists");
// files without it simply have nothing kept. Reads never create it.

struct KeptRate {
    QString code;
    QString nominal;
    QString value;
};

struct KeptRates {
    QDate date;   // the rates' own date
    QDate asked;  // the date they were fetched for
    QDateTime fetched;
    std::vector<KeptRate> rates;

    // The kept value of the currency, empty when the answer had none.
    QString value(const QString& code) const;
};

// The statement that creates trates in the engine's words ("if not exists").
QString ratesTableStatement(DatabaseDriver driver);

// Whether the same values for the same two dates are kept already (then there is nothing
// to write, and no reason to commit).
bool isKept(Database& db, const KeptRates& rates);

// Adds the rates in the connection's open transaction; the caller commits.
void keepRates(Database& db, const KeptRates& rates);

// The rates kept for day: fetched for it, or dated it; the latest fetch wins.
std::optional<KeptRates> keptRatesFor(Database& db, QDate day);

// The latest rates dated on or before day.
std::optional<KeptRates> lastKeptRates(Database& db, QDate day);

// The rates the kit-assembly window shows now, which its line sums use. The reports print
// them in their headings so that a printed figure can be traced to its rates.
struct RatesInForce {
    QString euro;
    QString dollar;
    QDate date;    // invalid while the window shows no rates
    QString note;  // the window's mark for kept rates, empty for rates fetched now
};

RatesInForce& ratesInForce();

// "Курсы ЦБ РФ на 16.12.2026: EUR 91,9583, USD 79,1234", with the note in brackets; empty
// while no rates are in force.
QString ratesInForceLine();

// The printed report's variable that answers ratesInForceLine().
inline const QString kRatesInForceVariable = QStringLiteral("kursCB");
