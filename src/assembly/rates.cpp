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

// Bytes 0x80..0xFF of windows-1251. Qt decodes it only when built with ICU, so the one
// encoding the service uses is decoded here on any build.
constexpr std::array<char16_t, 128> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

QString decodeCp1251(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = byte < 0x80 ? QChar(byte) : QChar(kCp1251High[byte - 0x80]);
    }
    return text;
}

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
    if (encoding.isEmpty() || encoding == u"utf-8" || encoding == u"utf8")
        return QString::fromUtf8(body);
    if (encoding == u"windows-1251" || encoding == u"cp1251" || encoding == u"x-cp1251")
        return decodeCp1251(body);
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
