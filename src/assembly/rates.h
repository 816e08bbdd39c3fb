#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class Database;

// The day's rouble rates of the euro and the US dollar from the central bank's daily
// service. Plain code: the kit-assembly window shows what it returns in its two rate
// labels, and line sums read the labels back (costing.h).

// The first line of the box the window shows when a fetch fails; the second says why.
inline const QString kRatesFetchFailed = QStringLiteral("Ошибка получения курсов Центробанка");

// The largest answer taken: the service's is about 15 KB.
inline constexpr qint64 kMaxRatesAnswerBytes = 4 * 1024 * 1024;

// Rate texts as the service sent them (a decimal comma), not trimmed. An empty text means
// the answer held no entry for that currency.
struct Rates {
    QString euro;
    QString dollar;
    QDate date;  // the date the answer gives its rates for (ValCurs Date)
    QString euroNominal;
    QString dollarNominal;
};

// Where the service is and how long a fetch may take before it counts as failed, from the
// section [rates] of the settings file:
//   url=https://www.cbr.ru/scripts/XML_daily.asp
//   timeout_ms=8000
// The bank redirects plain HTTP to HTTPS; redirects are followed unless they lead from
// HTTPS to plain HTTP.
struct RatesConfig {
    QString url;
    int timeoutMs;
};

RatesConfig defaultRatesConfig();
// Missing file, section or keys, an empty url and a time-out that is not a positive whole
// number all give the defaults.
RatesConfig readRatesConfig(const QString& iniPath);

// The service address with the query date_req=DD.MM.YYYY (leading zeros kept).
QUrl ratesRequestUrl(const RatesConfig& config, QDate date);

// The answer body as text, decoded by the encoding its XML declaration names (the service
// sends windows-1251); UTF-8 when it names none. Throws AppError for an encoding it cannot
// decode.
QString decodeRatesAnswer(const QByteArray& body);

// Finds the two rates in the answer: for each currency, the text between the first
// "<Value>" and the first "</Value>" that follow the currency's "<NumCode>978</NumCode>"
// (euro) or "<NumCode>840</NumCode>" (dollar), searched in the answer up to 22 characters
// before its end. A currency whose NumCode is absent gets an empty text (never another
// currency's rate); so does one with no value after its code. Its nominal is the first
// <Nominal> of its entry. The date is the ValCurs element's Date="DD.MM.YYYY".
// Throws AppError, the whole fetch having failed, for an answer that is not the service's
// rates: no date, neither rate (an error page), a rate that is found but is not a
// positive number (the service has been seen to answer zeros), a nominal that is not a
// positive whole number, or a rate per unit outside 0,01 … 100 000 roubles.
Rates parseRates(const QString& answer);

// One GET of ratesRequestUrl with the Accept and User-Agent headers that the service
// expects, no proxy, then decodeRatesAnswer and parseRates. Synchronous for the caller: it
// waits in a local event loop that excludes user input (clicks and keys wait in the queue
// until it returns), so the window repaints but starts no other action meanwhile; the
// caller should still show a busy cursor. The answer is read as it arrives, at most
// kMaxRatesAnswerBytes of it; the transfer is aborted, and its connection closed, the
// moment the answer grows past that or the time runs out, so nothing goes on downloading
// after a failure. Throws AppError whose message says why, for the user: no connection,
// an HTTP error status, a refused redirect (to a less safe scheme, or too many), no complete
// answer within timeoutMs (counted for the whole fetch), an answer too large, an answer
// without valid rates, an answer dated after `date`. Needs a QCoreApplication.
Rates fetchRates(const RatesConfig& config, QDate date);

// What the window's rate box shows.
struct ShownRates {
    // Per one unit of the currency.
    QString euro;
    QString dollar;
    QDate date;         // the rates' own date; invalid when there are none ("0" when off)
    QDate asked;        // the date they were wanted for
    bool kept = false;  // read from the kept rates, not fetched now
    bool exact = true;  // the rates in force on the date asked for, not an earlier day's
};

// The mark beside the rates: for rates fetched now, empty unless the answer is dated more
// than four days before the day asked for (then it says so); "сохранённый курс" for kept
// rates of the day asked for; otherwise that they are not that day's ("…, не сегодняшний"
// when today was asked for).
QString keptRatesNote(const ShownRates& shown, QDate today);

// The rates command for a day, with the rates the window shows now (if any).
//  - Fetching switched off: nothing is sent; the kept rates of the day, or the last kept
//    before it, or "0" for both when nothing is kept.
//  - keptFirst (a day chosen in the past): the kept rates of that day when there are some,
//    without fetching.
//  - Otherwise one fetch; its rates are kept in the database (committed as one unit) and
//    shown, each divided by its nominal (the service quotes some currencies per 10 or 100
//    units; the kept rows keep value and nominal as sent). A rate that differs from the
//    last kept one (dated on or before the answer) more than tenfold is put to confirm;
//    declined (or with no confirm), the fetch counts as failed and nothing is kept. When it fails,
//    failure holds the reason and the window shows the box; the labels keep rates fetched for that
//    day a moment ago, or else take the day's kept rates or the last kept before it, marked; with
//    nothing kept they keep what they show, marked as not the day's (hyphens stay hyphens).
struct RatesOutcome {
    std::optional<ShownRates> shown;  // nothing: the labels stay as they are
    QString failure;                  // why the fetch failed; empty when it did not
    QString keepFailure;              // why the kept rates could not be read or written
    bool wroteKept = false;           // the database was committed: lists need reading again
};
RatesOutcome obtainRates(Database& db, bool fetchEnabled, const RatesConfig& config, QDate day,
                         bool keptFirst, const std::optional<ShownRates>& current,
                         const std::function<bool(const QString& question)>& confirm = {});
