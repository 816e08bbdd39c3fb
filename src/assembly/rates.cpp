#include "assembly/rates.h"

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

#include "codepages/code_pages.h"
#include "store/app_error.h"
#include "store/ini_file.h"
#include "store/textnum.h"

namespace {

const QString kDefaultUrl = QStringLiteral("https://www.cbr.ru/scripts/XML_daily.asp");
constexpr int kDefaultTimeoutMs = 8000;
constexpr int kMaxRedirects = 5;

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

void requirePositive(const QString& rate, const QString& currencyName) {
    if (rate.isEmpty()) return;
    const std::optional<qint64> value = textnum::readFixed(rate);
    if (!value || *value <= 0)
        throw AppError(QStringLiteral("Курс %1 в ответе службы «%2» не является положительным "
                                      "числом")
                           .arg(currencyName, rate));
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

// Waits for the reply without taking user input, aborting it when the whole fetch has
// taken timeoutMs. Returns whether the time ran out.
bool waitFor(QNetworkReply& reply, int timeoutMs) {
    if (reply.isFinished()) return false;
    QEventLoop loop;
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &reply, [&] {
        timedOut = true;
        reply.abort();
    });
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return timedOut;
}

QByteArray checkedBody(QNetworkReply& reply, bool timedOut, int timeoutMs) {
    if (timedOut || reply.error() == QNetworkReply::OperationCanceledError ||
        reply.error() == QNetworkReply::TimeoutError)
        throw AppError(QStringLiteral("Служба курсов не ответила за %1 мс").arg(timeoutMs));
    if (reply.error() != QNetworkReply::NoError)
        throw AppError(QStringLiteral("Служба курсов недоступна: %1").arg(reply.errorString()));
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        throw AppError(QStringLiteral("Служба курсов ответила кодом %1").arg(status));
    return reply.readAll();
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
    Rates rates{rateAfter(answer, kEuroCode), rateAfter(answer, kDollarCode)};
    requirePositive(rates.euro, QStringLiteral("евро"));
    requirePositive(rates.dollar, QStringLiteral("доллара"));
    return rates;
}

Rates fetchRates(const RatesConfig& config, QDate date) {
    const QUrl url = checkedUrl(config, date);
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    const std::unique_ptr<QNetworkReply> reply(manager.get(ratesRequest(url, config.timeoutMs)));
    const bool timedOut = waitFor(*reply, config.timeoutMs);
    return parseRates(decodeRatesAnswer(checkedBody(*reply, timedOut, config.timeoutMs)));
}

Rates ratesCommand(bool fetchEnabled, const RatesConfig& config, QDate date) {
    if (!fetchEnabled) return {QStringLiteral("0"), QStringLiteral("0")};
    return fetchRates(config, date);
}
