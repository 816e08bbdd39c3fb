#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QUrl>

// The day's rouble rates of the euro and the US dollar from the central bank's daily
// service. Plain code: the kit-assembly window shows what it returns in its two rate
// labels, and line sums read the labels back (costing.h).

// What the window shows, and the only text it shows, when a fetch fails for any reason.
inline const QString kRatesFetchFailed = QStringLiteral("Ошибка получения курсов Центробанка");

// Rate texts as the service sent them (a decimal comma), not trimmed. An empty text means
// the answer held no entry for that currency.
struct Rates {
    QString euro;
    QString dollar;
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
// currency's rate); so does one with no value after its code. A value that is found but is
// not a positive number (the service has been seen to answer zeros) throws AppError: the
// whole fetch has failed and the labels keep the last good rates.
Rates parseRates(const QString& answer);

// One GET of ratesRequestUrl with the Accept and User-Agent headers that the service
// expects, no proxy, then decodeRatesAnswer and parseRates. Synchronous for the caller: it
// waits in a local event loop that excludes user input (clicks and keys wait in the queue
// until it returns), so the window repaints but starts no other action meanwhile; the
// caller should still show a busy cursor. Throws AppError on any failure: no connection,
// an HTTP error status, a redirect to a less safe scheme, no complete answer within
// timeoutMs (counted for the whole fetch), an answer without valid rates.
// Needs a QCoreApplication.
Rates fetchRates(const RatesConfig& config, QDate date);

// The rates command of the window: with fetching switched off it sends nothing and gives
// "0" for both rates; otherwise fetchRates. On AppError the window leaves its labels as they
// were and shows kRatesFetchFailed.
Rates ratesCommand(bool fetchEnabled, const RatesConfig& config, QDate date);
