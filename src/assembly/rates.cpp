#include "assembly/rates.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>
#include <array>
#include <memory>
#include <tuple>

#include "codepages/code_pages.h"
#include "store/app_error.h"
#include "store/database.h"
#include "store/ini_file.h"
#include "store/kept_rates.h"
#include "store/textnum.h"

namespace {

const QString kDefaultUrl = QStringLiteral("https://www.cbr.ru/scripts/XML_daily.asp");
constexpr int kDefaultTimeoutMs = 8000;
constexpr int kMaxRedirects = 5;
// The reply holds at most this much unread; the transfer waits for us rather than piling
// up an answer in memory.
constexpr qint64 kReadChunk = 64 * 1024;

// The service turns away clients it does not know; these are the headers it is known to
// answer.
const QByteArray kAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
const QByteArray kUserAgent =
    "Mozilla/5.0 (Windows NT 5.1) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/47.0.2526.111 YaBrowser/16.2.0.3539 Yowser/2.5 Safari/537.36";

const QString kEuroCode = QStringLiteral("<NumCode>978</NumCode>");
const QString kDollarCode = QStringLiteral("<NumCode>840</NumCode>");

QString declaredEncoding(const QByteArray& body) {
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml[^>]*\bencoding\s*=\s*["']([A-Za-z0-9._:-]+)["'])"));
    const QString head = QString::fromLatin1(body.left(256));
    const QRegularExpressionMatch match = declaration.match(head);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

// Positions count from 1, with 0 for "not found". The search keeps its long-standing bounds
// (the 21 and the 7 below) so that the labels show exactly the texts they always showed.
qsizetype position(const QString& text, const QString& what) { return text.indexOf(what) + 1; }

QString rateAfter(const QString& answer, const QString& code) {
    const qsizetype p = position(answer, code);
    if (p == 0) return {};
    // The entry's text runs from its code to 22 characters before the end of the answer.
    const qsizetype length = answer.size() - p - 21;
    if (length <= 0) return {};
    const QString entry = answer.mid(p - 1, length);
    const qsizetype s = position(entry, QStringLiteral("<Value>"));
    const qsizetype e = position(entry, QStringLiteral("</Value>"));
    const qsizetype valueLength = e - s - 7;
    if (valueLength <= 0) return {};
    return entry.mid(s + 7 - 1, valueLength);
}

// The first <Nominal> of the currency's entry (up to the entry's end), empty without one.
QString nominalAfter(const QString& answer, const QString& code) {
    const qsizetype at = answer.indexOf(code);
    if (at < 0) return {};
    const qsizetype end = answer.indexOf(QStringLiteral("</Valute>"), at);
    const QString entry = answer.mid(at, end < 0 ? -1 : end - at);
    static const QRegularExpression nominal(QStringLiteral(R"(<Nominal>\s*([^<]*?)\s*</Nominal>)"));
    return nominal.match(entry).captured(1);
}

QDate answerDate(const QString& answer) {
    static const QRegularExpression date(
        QStringLiteral(R"(<ValCurs\b[^>]*\bDate\s*=\s*["'](\d{2}\.\d{2}\.\d{4})["'])"));
    return QDate::fromString(date.match(answer).captured(1), QStringLiteral("dd.MM.yyyy"));
}

// A rate per one unit of the currency is sane within these bounds (in roubles); the
// service has never quoted the euro or the dollar outside them, and a rate beyond them is
// a damaged or forged answer, not a market.
constexpr qint64 kLowestRate = 100;                        // 0,01
constexpr qint64 kHighestRate = qint64(100'000) * 10'000;  // 100 000
// A rate that moved more than this many times from the last kept one is asked about.
constexpr qint64 kSuspiciousFactor = 10;
// An answer this many days older than the day asked for is said to be old (weekends and
// a holiday or two pass unremarked).
constexpr qint64 kOldAnswerDays = 4;

// The nominal as a whole number of units: 1 when the answer gives none.
std::optional<qint64> nominalOf(const QString& nominal) {
    const QString text = nominal.trimmed();
    if (text.isEmpty()) return 1;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok && n > 0 && n <= 1'000'000 ? std::optional(n) : std::nullopt;
}

// The rate of one unit: the service quotes some currencies per 10 or 100 units. The text
// stays as sent when the nominal is 1; otherwise the quotient in the program's form.
QString perUnit(const QString& rate, const QString& nominal) {
    if (rate.isEmpty()) return rate;
    const auto n = nominalOf(nominal);
    if (!n || *n == 1) return rate;
    const auto value = textnum::readFixed(rate);
    if (!value) return rate;
    // Rounded to the nearest ten-thousandth, as every rate is read.
    const qint64 quotient = (*value + *n / 2) / *n;
    return textnum::writeFixed(quotient);
}

QString currencyName(const QString& code) {
    return code == u"EUR" ? QStringLiteral("евро") : QStringLiteral("доллара");
}

void requirePositive(const QString& rate, const QString& currencyName) {
    if (rate.isEmpty()) return;
    const std::optional<qint64> value = textnum::readFixed(rate);
    if (!value || *value <= 0)
        throw AppError(QStringLiteral("Курс %1 в ответе службы «%2» не является положительным "
                                      "числом")
                           .arg(currencyName, rate));
}

AppError unreadable(const QString& why) {
    return AppError(QStringLiteral("Ответ службы курсов не читается: %1").arg(why));
}

int positiveOr(const QString& text, int fallback) {
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok && number > 0 ? number : fallback;
}

QUrl checkedUrl(const RatesConfig& config, QDate date) {
    const QUrl url = ratesRequestUrl(config, date);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        throw AppError(QStringLiteral("Неверный адрес службы курсов: «%1»").arg(config.url));
    return url;
}

QNetworkRequest ratesRequest(const QUrl& url, int timeoutMs) {
    QNetworkRequest request(url);
    request.setRawHeader("Accept", kAccept);
    request.setRawHeader("User-Agent", kUserAgent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(timeoutMs);
    return request;
}

enum class Stop { None, TimedOut, TooLarge };

struct Received {
    QByteArray body;
    Stop stop = Stop::None;
};

// Reads the answer as it arrives, without taking user input, until the reply finishes; aborts
// it (which closes its connection) as soon as the answer outgrows kMaxRatesAnswerBytes or the
// whole fetch has taken timeoutMs. The time is also checked as data arrives, since a flood of
// data can hold back the deadline's timer.
Received receive(QNetworkReply& reply, int timeoutMs) {
    Received got;
    QElapsedTimer clock;
    clock.start();
    const auto halt = [&](Stop why) {
        if (got.stop == Stop::None) got.stop = why;
        reply.abort();
    };
    const auto drain = [&] {
        while (got.stop == Stop::None && reply.bytesAvailable() > 0) {
            if (got.body.size() + reply.bytesAvailable() > kMaxRatesAnswerBytes)
                return halt(Stop::TooLarge);
            got.body += reply.read(kReadChunk);
        }
    };
    if (!reply.isFinished()) {
        QObject context;  // the connections below end with this function
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &context, [&] { halt(Stop::TimedOut); });
        QObject::connect(&reply, &QNetworkReply::metaDataChanged, &context, [&] {
            const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > kMaxRatesAnswerBytes)
                halt(Stop::TooLarge);
        });
        QObject::connect(&reply, &QNetworkReply::readyRead, &context, [&] {
            if (clock.elapsed() >= timeoutMs) return halt(Stop::TimedOut);
            drain();
        });
        QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        deadline.start(timeoutMs);
        if (!reply.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    drain();
    return got;
}

QString seconds(int ms) {
    return ms % 1000 == 0 ? QStringLiteral("%1 с").arg(ms / 1000) : QStringLiteral("%1 мс").arg(ms);
}

// Why the transfer failed, in words the user can act on (the network layer's own text, in
// whatever language it comes, follows in brackets where it adds something).
QString transferFailure(const QNetworkReply& reply) {
    const QString host = reply.url().host();
    switch (reply.error()) {
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("Служба курсов недоступна: сервер %1 отверг соединение")
                .arg(host);
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral(
                       "Служба курсов недоступна: сервер %1 не найден (нет сети или "
                       "неверный адрес в настройках)")
                .arg(host);
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral(
                       "Служба курсов недоступна: сервер %1 закрыл соединение, не "
                       "ответив")
                .arg(host);
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral(
                       "Служба курсов недоступна: не удалось установить защищённое "
                       "соединение с %1 (%2)")
                .arg(host, reply.errorString());
        case QNetworkReply::TooManyRedirectsError:
            return QStringLiteral("Служба курсов переадресует запрос слишком много раз");
        case QNetworkReply::InsecureRedirectError:
            return QStringLiteral("Переадресация службы курсов на незащищённый адрес отклонена");
        case QNetworkReply::ProtocolUnknownError:
            return QStringLiteral(
                "Переадресация службы курсов на адрес, который не является "
                "адресом HTTP или HTTPS, отклонена");
        default:
            return QStringLiteral("Служба курсов недоступна: ошибка сети %1 (%2)")
                .arg(int(reply.error()))
                .arg(reply.errorString());
    }
}

void checkTransfer(const QNetworkReply& reply, Stop stop, int timeoutMs) {
    if (stop == Stop::TimedOut || reply.error() == QNetworkReply::TimeoutError ||
        (stop == Stop::None && reply.error() == QNetworkReply::OperationCanceledError))
        throw AppError(QStringLiteral("Служба курсов не ответила за %1").arg(seconds(timeoutMs)));
    if (stop == Stop::TooLarge)
        throw AppError(QStringLiteral("Ответ службы курсов больше %1 МБ: это не ответ службы")
                           .arg(kMaxRatesAnswerBytes / (1024 * 1024)));
    if (reply.error() == QNetworkReply::TooManyRedirectsError ||
        reply.error() == QNetworkReply::InsecureRedirectError)
        throw AppError(transferFailure(reply));
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        if (code >= 300 && code <= 399)
            throw AppError(QStringLiteral("Переадресация службы курсов на «%1» отклонена")
                               .arg(QString::fromLatin1(reply.rawHeader("Location")).left(200)));
        if (code < 200 || code > 299)
            throw AppError(QStringLiteral("Служба курсов ответила кодом HTTP %1").arg(code));
    }
    if (reply.error() != QNetworkReply::NoError) throw AppError(transferFailure(reply));
}

// Kept rates keep the nominal the service sent beside the value.
QString keptPerUnit(const KeptRates& kept, const QString& code) {
    for (const KeptRate& rate : kept.rates)
        if (rate.code == code) return perUnit(rate.value, rate.nominal);
    return {};
}

ShownRates shownKept(const KeptRates& kept, QDate day, bool exact) {
    return {keptPerUnit(kept, QStringLiteral("EUR")),
            keptPerUnit(kept, QStringLiteral("USD")),
            kept.date,
            day,
            true,
            exact};
}

// The day's kept rates, or the last kept before it.
std::optional<ShownRates> keptFor(Database& db, QDate day) {
    if (const auto exact = keptRatesFor(db, day)) return shownKept(*exact, day, true);
    if (const auto last = lastKeptRates(db, day)) return shownKept(*last, day, false);
    return std::nullopt;
}

KeptRates toKeep(const Rates& rates, QDate day) {
    KeptRates kept{rates.date, day, QDateTime::currentDateTime(), {}};
    if (!rates.euro.isEmpty())
        kept.rates.push_back({QStringLiteral("EUR"), rates.euroNominal, rates.euro});
    if (!rates.dollar.isEmpty())
        kept.rates.push_back({QStringLiteral("USD"), rates.dollarNominal, rates.dollar});
    return kept;
}

}  // namespace

RatesConfig defaultRatesConfig() { return {kDefaultUrl, kDefaultTimeoutMs}; }

RatesConfig readRatesConfig(const QString& iniPath) {
    const IniFile ini(iniPath);
    const QString section = QStringLiteral("rates");
    const QString url = ini.read(section, QStringLiteral("url"), QString()).trimmed();
    return {
        url.isEmpty() ? kDefaultUrl : url,
        positiveOr(ini.read(section, QStringLiteral("timeout_ms"), QString()), kDefaultTimeoutMs)};
}

QUrl ratesRequestUrl(const RatesConfig& config, QDate date) {
    QUrl url(config.url.trimmed());
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("date_req"));
    query.addQueryItem(QStringLiteral("date_req"), date.toString(QStringLiteral("dd.MM.yyyy")));
    url.setQuery(query);
    return url;
}

QString decodeRatesAnswer(const QByteArray& body) {
    const QString encoding = declaredEncoding(body);
    if (encoding.isEmpty()) return QString::fromUtf8(body);
    // The service answers in windows-1251, which Qt decodes only when built with ICU;
    // the DBF reader's own tables decode it on any build.
    if (const auto page = dbf::codePageByName(encoding)) return dbf::decode(body, *page);
    QStringDecoder decoder(encoding.toLatin1().constData());
    if (!decoder.isValid())
        throw AppError(
            QStringLiteral("Неизвестная кодировка ответа службы курсов: %1").arg(encoding));
    return decoder.decode(body);
}

Rates parseRates(const QString& answer) {
    Rates rates{rateAfter(answer, kEuroCode), rateAfter(answer, kDollarCode), answerDate(answer),
                nominalAfter(answer, kEuroCode), nominalAfter(answer, kDollarCode)};
    if (rates.euro.isEmpty() && rates.dollar.isEmpty())
        throw unreadable(QStringLiteral("в нём нет курсов евро и доллара"));
    requirePositive(rates.euro, QStringLiteral("евро"));
    requirePositive(rates.dollar, QStringLiteral("доллара"));
    for (const auto& [rate, nominal, name] :
         {std::tuple(rates.euro, rates.euroNominal, QStringLiteral("евро")),
          std::tuple(rates.dollar, rates.dollarNominal, QStringLiteral("доллара"))}) {
        if (rate.isEmpty()) continue;
        if (!nominalOf(nominal))
            throw unreadable(
                QStringLiteral("номинал %1 «%2» не является целым положительным числом")
                    .arg(name, nominal));
        const qint64 value = *textnum::readFixed(perUnit(rate, nominal));
        if (value < kLowestRate || value > kHighestRate) {
            throw AppError(
                QStringLiteral("Курс %1 в ответе службы «%2» за %3 ед. не похож на "
                               "настоящий (ожидается от 0,01 до 100 000 руб.)")
                    .arg(name, rate, nominal.trimmed().isEmpty() ? "1" : nominal.trimmed()));
        }
    }
    if (!rates.date.isValid()) throw unreadable(QStringLiteral("в нём нет даты курсов"));
    return rates;
}

static std::optional<QString> suspiciousRate(const ShownRates& fetched, const KeptRates& last) {
    for (const QString code : {QStringLiteral("EUR"), QStringLiteral("USD")}) {
        const QString now = code == u"EUR" ? fetched.euro : fetched.dollar;
        const auto value = textnum::readFixed(now);
        const auto before = textnum::readFixed(keptPerUnit(last, code));
        if (!value || !before || *value <= 0 || *before <= 0) continue;
        if (*value > *before * kSuspiciousFactor || *value * kSuspiciousFactor < *before) {
            return QStringLiteral(
                       "Курс %1 в ответе службы на %2 — %3 руб. — отличается от "
                       "сохранённого курса на %4 (%5 руб.) больше чем в %6 раз. "
                       "Принять его и сохранить?")
                .arg(currencyName(code), fetched.date.toString(QStringLiteral("dd.MM.yyyy")), now,
                     last.date.toString(QStringLiteral("dd.MM.yyyy")), keptPerUnit(last, code))
                .arg(kSuspiciousFactor);
        }
    }
    return std::nullopt;
}

Rates fetchRates(const RatesConfig& config, QDate date) {
    const QUrl url = checkedUrl(config, date);
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    const std::unique_ptr<QNetworkReply> reply(manager.get(ratesRequest(url, config.timeoutMs)));
    reply->setReadBufferSize(kReadChunk);
    const Received got = receive(*reply, config.timeoutMs);
    checkTransfer(*reply, got.stop, config.timeoutMs);
    const Rates rates = parseRates(decodeRatesAnswer(got.body));
    // No service knows tomorrow's rates today: such an answer is not the service's, and
    // kept it would later stand in front of the right rates.
    if (rates.date > date) {
        throw AppError(QStringLiteral("Ответ службы курсов дан на %1, позже запрошенного %2: "
                                      "курсы не приняты")
                           .arg(rates.date.toString(QStringLiteral("dd.MM.yyyy")),
                                date.toString(QStringLiteral("dd.MM.yyyy"))));
    }
    return rates;
}

QString keptRatesNote(const ShownRates& shown, QDate today) {
    if (!shown.kept) {
        if (!shown.date.isValid() || !shown.asked.isValid() ||
            shown.date.daysTo(shown.asked) <= kOldAnswerDays)
            return {};
        return QStringLiteral("служба дала курс на %1, а не на %2")
            .arg(shown.date.toString(QStringLiteral("dd.MM.yyyy")),
                 shown.asked.toString(QStringLiteral("dd.MM.yyyy")));
    }
    if (shown.exact) return QStringLiteral("сохранённый курс");
    if (shown.asked == today) return QStringLiteral("сохранённый курс, не сегодняшний");
    return QStringLiteral("сохранённый курс, не на %1")
        .arg(shown.asked.toString(QStringLiteral("dd.MM.yyyy")));
}

RatesOutcome obtainRates(Database& db, bool fetchEnabled, const RatesConfig& config, QDate day,
                         bool keptFirst, const std::optional<ShownRates>& current,
                         const std::function<bool(const QString&)>& confirm) {
    RatesOutcome outcome;
    // Kept rates that cannot be read are as good as none; the user is told why.
    const auto readKept = [&](const auto& read) -> std::optional<ShownRates> {
        try {
            return read();
        } catch (const AppError& e) {
            outcome.keepFailure =
                QStringLiteral("Сохранённые курсы прочитать не удалось: %1").arg(e.message());
            return std::nullopt;
        }
    };
    const auto exactKept = [&]() -> std::optional<ShownRates> {
        const auto kept = keptRatesFor(db, day);
        return kept ? std::optional(shownKept(*kept, day, true)) : std::nullopt;
    };

    if (!fetchEnabled) {
        outcome.shown = readKept([&] { return keptFor(db, day); });
        if (!outcome.shown)
            outcome.shown = ShownRates{QStringLiteral("0"), QStringLiteral("0"), {}, day};
        return outcome;
    }
    if (keptFirst) {
        outcome.shown = readKept(exactKept);
        if (outcome.shown) return outcome;
    }
    Rates rates;
    try {
        rates = fetchRates(config, day);
        const ShownRates fetched{perUnit(rates.euro, rates.euroNominal),
                                 perUnit(rates.dollar, rates.dollarNominal), rates.date, day};
        std::optional<KeptRates> last;
        try {
            last = lastKeptRates(db, rates.date);
        } catch (const AppError&) {
            // Kept rates that cannot be read give nothing to compare with; storing the new
            // ones below says what is wrong with the database.
        }
        if (const auto question = last ? suspiciousRate(fetched, *last) : std::nullopt;
            question && !(confirm && confirm(*question))) {
            throw AppError(QStringLiteral("Курсы в ответе службы отличаются от сохранённых "
                                          "больше чем в %1 раз и не приняты")
                               .arg(kSuspiciousFactor));
        }
    } catch (const AppError& e) {
        outcome.failure = e.message();
        // Rates fetched for this day a moment ago stay; anything else gives way to kept ones.
        const bool fetchedForDay =
            current && !current->kept && current->date.isValid() && current->asked == day;
        if (fetchedForDay) return outcome;
        outcome.shown = readKept([&] { return keptFor(db, day); });
        // Nothing kept for the day: what the labels show stays, marked as not the day's.
        if (!outcome.shown && current && current->date.isValid()) {
            outcome.shown = current;
            outcome.shown->asked = day;
            outcome.shown->kept = true;
            outcome.shown->exact = false;
        }
        return outcome;
    }
    outcome.shown = ShownRates{perUnit(rates.euro, rates.euroNominal),
                               perUnit(rates.dollar, rates.dollarNominal), rates.date, day};
    const KeptRates kept = toKeep(rates, day);
    try {
        if (!isKept(db, kept)) {
            db.transact([&] { keepRates(db, kept); });
            outcome.wroteKept = true;
        }
    } catch (const AppError& e) {
        outcome.keepFailure =
            QStringLiteral("Курсы получены, но не сохранены в базе данных: %1").arg(e.message());
    }
    return outcome;
}
