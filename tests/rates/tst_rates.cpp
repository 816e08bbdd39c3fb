/*
 * Tests the exchange-rate code: building the request address, reading the ini settings, decoding
 * and parsing the XML answer, fetching it over HTTP, and the obtainRates flow that keeps rates in
 * a database. RatesServer listens on the loopback interface, answers each path with fixed bytes
 * and records every request head it parses. Fetch tests set routes, call fetchRates or
 * obtainRates, then inspect seen() or the thrown AppError message. Database tests use
 * RatesDatabase, which connects a Database through TestDatabaseTarget in a temporary directory and
 * reads kept rows back after a commit. Each data-driven slot pairs a _data method that adds named
 * columns and rows with a test method that fetches them by the same names.
 */
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "assembly/rates.h"
#include "store/app_error.h"
#include "store/database.h"
#include "support/test_backend.h"

namespace {

// kAccept and kUserAgent are the exact header values that request() and fetch() expect fetchRates
// to send, so any change to the request headers must match them byte for byte.
const QByteArray kAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
const QByteArray kUserAgent =
    "Mozilla/5.0 (Windows NT 5.1) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/47.0.2526.111 YaBrowser/16.2.0.3539 Yowser/2.5 Safari/537.36";
// The path the server routes by default; url() and configFor() build addresses from it, and the
// redirect tests answer on a second path.
const QString kPath = QStringLiteral("/scripts/XML_daily.asp");

// Finds the file in the data folder next to the test source through QFINDTESTDATA; a missing or
// unreadable fixture aborts the whole run with qFatal rather than failing one test.
QByteArray fixture(const QString& name) {
    QFile file(QFINDTESTDATA(QStringLiteral("data/") + name));
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Builds a complete HTTP/1.1 response whose Content-Length is the body size, so an empty body
// gives 0. extraHeaders must end in CRLF themselves because they are spliced in just before
// Connection: close.
QByteArray httpResponse(int status, const QByteArray& reason, const QByteArray& body,
                        const QByteArray& extraHeaders = {}) {
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n" +
           "Content-Type: application/xml; charset=windows-1251\r\n" +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders +
           "Connection: close\r\n\r\n" + body;
}

// One request head as the server parsed it; any body is not kept.
struct SeenRequest {
    QByteArray method;
    QByteArray target;
    QHash<QByteArray, QByteArray> headers;  // names in small letters
};

// A small HTTP/1.1 server on 127.0.0.1: each path answers with fixed bytes, or never
// answers at all (the connection stays open and silent).
class RatesServer : public QTcpServer {
  public:
    // The signal is connected before listen so no connection is missed; listen without a port lets
    // the system pick a free one, read back through serverPort().
    RatesServer() {
        connect(this, &QTcpServer::newConnection, this, &RatesServer::accept);
        if (!listen(QHostAddress::LocalHost)) qFatal("cannot listen on 127.0.0.1");
    }

    // Routes are keyed by path without the query, and a later call for the same path replaces the
    // earlier response, which lets a test change the answer between fetches.
    void answer(const QString& path, const QByteArray& response) { m_routes[path] = response; }
    // An empty response marks a route that never answers: read() returns without writing, so the
    // client sees an open, silent connection until its own time-out.
    void silence(const QString& path) { m_routes[path] = QByteArray(); }
    QString url(const QString& path = kPath) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
    // Requests in the order their heads completed, redirect follow-ups included; tests count them
    // to prove how many requests were sent.
    const QList<SeenRequest>& seen() const { return m_seen; }

  private:
    // Drains every pending connection because one newConnection signal can cover several. Each
    // socket deletes itself once the peer disconnects, and read() runs on every readyRead because
    // a head can arrive in pieces.
    void accept() {
        while (QTcpSocket* socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Accumulates bytes per socket until the blank line that ends the head appears, returning to
    // wait for more until then. The route is chosen by the part of the target before '?', so a
    // target of kPath plus a date_req query matches kPath; an unknown path gets a 404 page.
    void read(QTcpSocket* socket) {
        // operator[] creates an empty buffer the first time a socket sends data.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const SeenRequest request = parse(buffer.left(end));
        // The buffer is dropped before answering so that further bytes on a silenced socket start
        // a fresh head instead of re-parsing this one.
        m_buffers.remove(socket);
        m_seen << request;
        const QString path = QString::fromLatin1(request.target).section(u'?', 0, 0);
        const QByteArray response =
            m_routes.value(path, httpResponse(404, "Not Found", "no such page"));
        // A silenced route writes nothing and keeps the socket open; no 404 goes out either,
        // because value() found the empty entry for the path.
        if (response.isEmpty()) return;
        socket->write(response);
        // Closing after the write matches the Connection: close header; disconnectFromHost waits
        // for pending bytes to be written before closing.
        socket->disconnectFromHost();
    }

    // Splits on LF only, so each line keeps a trailing CR that trimmed() removes. The request line
    // is split on spaces, and value() gives empty arrays when parts are missing. Lines without a
    // colon, or starting with one, are skipped; names are lower-cased so lookups such as
    // "user-agent" work whatever case the client sends, and a repeated header keeps its last
    // value.
    static SeenRequest parse(const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        SeenRequest request{requestLine.value(0), requestLine.value(1), {}};
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers[lines[i].left(colon).trimmed().toLower()] =
                    lines[i].mid(colon + 1).trimmed();
        }
        return request;
    }

    QHash<QString, QByteArray> m_routes;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<SeenRequest> m_seen;
};

// The default 5000 ms leaves room for local answers; neverAnswers passes 300 to keep its wait
// short.
RatesConfig configFor(const RatesServer& server, int timeoutMs = 5000) {
    return {server.url(), timeoutMs};
}

// The day asked in most fetch tests; the Date attributes and date_req queries written in the tests
// match it.
const QDate kFirstOfFebruary(2026, 2, 1);

}  // namespace

class TestRates : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void requestUrl_data();
    void requestUrl();
    void settings_data();
    void settings();
    void decodesWindows1251();
    void parse_data();
    void parse();
    void parseDateAndNominal();
    void parseRejects_data();
    void parseRejects();
    void request();
    void fetch_data();
    void fetch();
    void fetchFails_data();
    void fetchFails();
    void neverAnswers();
    void refused();
    void switchedOff();
    void nominalDividesTheRate();
    void answerDatedAfterTheDayAskedIsRefused();
    void tenfoldChangeIsAsked();
    void oldAnswerIsSaid();
};

// Rows check the date_req query: single-digit day and month are zero-padded, and a date_req
// already in the configured address is replaced rather than appended a second time.
void TestRates::requestUrl_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default service")
        << defaultRatesConfig().url << QDate(2026, 3, 5)
        << "https://www.cbr.ru/scripts/XML_daily.asp?date_req=05.03.2026";
    QTest::newRow("first of a month")
        << "http://127.0.0.1:8080/scripts/XML_daily.asp" << kFirstOfFebruary
        << "http://127.0.0.1:8080/scripts/XML_daily.asp"
           "?date_req=01.02.2026";
    QTest::newRow("date in the setting replaced")
        << "http://host/scripts/XML_daily.asp?date_req=31.12.1999" << QDate(2026, 12, 31)
        << "http://host/scripts/XML_daily.asp?date_req=31.12.2026";
}

void TestRates::requestUrl() {
    QFETCH(QString, url);
    QFETCH(QDate, date);
    QFETCH(QString, expected);
    // Only the resulting address is compared; the time-out in the config plays no part in this
    // check.
    QCOMPARE(ratesRequestUrl({url, 1000}, date).toString(), expected);
}

// Rows cover the rates section of the ini file. A missing file or section falls back to the
// default address and 8000 ms; section and key names match in any case and a comma inside the url
// survives. An empty url, a non-numeric time-out, zero or a negative value each fall back to their
// default.
void TestRates::settings_data() {
    QTest::addColumn<QByteArray>("ini");  // empty: no file at all
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("timeoutMs");
    const QString defaultUrl = QStringLiteral("https://www.cbr.ru/scripts/XML_daily.asp");
    QTest::newRow("no file") << QByteArray() << defaultUrl << 8000;
    QTest::newRow("only the forms section")
        << QByteArray("[forms]\nkurs=1\nform1_top=200\n") << defaultUrl << 8000;
    QTest::newRow("own section") << QByteArray(
                                        "[forms]\nkurs=1\n\n[rates]\n"
                                        "url=http://rates.local/XML_daily.asp\n"
                                        "timeout_ms=1500\n")
                                 << "http://rates.local/XML_daily.asp" << 1500;
    QTest::newRow("names in any case, comma in the url")
        << QByteArray("[RATES]\nURL = http://rates.local/daily?a=1,2\nTimeout_ms = 700\n")
        << "http://rates.local/daily?a=1,2" << 700;
    QTest::newRow("empty url, bad time-out")
        << QByteArray("[rates]\nurl=\ntimeout_ms=abc\n") << defaultUrl << 8000;
    QTest::newRow("time-out zero") << QByteArray("[rates]\ntimeout_ms=0\n") << defaultUrl << 8000;
    QTest::newRow("time-out negative")
        << QByteArray("[rates]\ntimeout_ms=-5\n") << defaultUrl << 8000;
}

void TestRates::settings() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, url);
    QFETCH(int, timeoutMs);
    // A file is written only for non-empty ini data, so the no-file row reads a path that does not
    // exist inside a fresh temporary directory.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelmo.ini"));
    if (!ini.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The QFile closes at the end of this block, flushing the bytes before readRatesConfig
        // opens the path.
        file.write(ini);
    }
    const RatesConfig config = readRatesConfig(path);
    QCOMPARE(config.url, url);
    QCOMPARE(config.timeoutMs, timeoutMs);
}

// Decoding is checked against fixtures covering every byte of the code page and a daily answer,
// against an answer declaring UTF-8, against undeclared high bytes, and against an unknown
// declared encoding, which must throw AppError.
void TestRates::decodesWindows1251() {
    // Every byte of the code page, against Python's codec.
    QCOMPARE(decodeRatesAnswer(fixture(QStringLiteral("cp1251_high.xml"))),
             QString::fromUtf8(fixture(QStringLiteral("cp1251_high.utf8"))));
    const QString daily = decodeRatesAnswer(fixture(QStringLiteral("daily.xml")));
    QVERIFY(daily.contains(QStringLiteral("<Name>Доллар США</Name>")));
    QVERIFY(daily.contains(QStringLiteral("<Name>Японских иен</Name>")));
    QCOMPARE(decodeRatesAnswer("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Name>Евро</Name>"),
             QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Name>Евро</Name>"));
    QCOMPARE(decodeRatesAnswer("<Name>\xd0\x95</Name>"), QStringLiteral("<Name>Е</Name>"));
    QVERIFY_THROWS_EXCEPTION(
        AppError, decodeRatesAnswer("<?xml version=\"1.0\" encoding=\"no-such-code\"?><a/>"));
}

namespace {
// Builds one Valute entry with Nominal 1 and the same text as Value and VunitRate; the value goes
// in verbatim, so rows can pass spaces, points or signs to the parser.
QString valute(const QString& code, const QString& value) {
    return QStringLiteral(
               "<Valute><NumCode>%1</NumCode><Nominal>1</Nominal><Value>%2</Value>"
               "<VunitRate>%2</VunitRate></Valute>")
        .arg(code, value);
}
// Wraps entries in a ValCurs root whose Date matches kFirstOfFebruary, giving parse tests the date
// that parseRates requires.
QString valCurs(const QString& entries) {
    return QStringLiteral("<ValCurs Date=\"01.02.2026\">") + entries + "</ValCurs>";
}
}  // namespace

// Results must not depend on entry order, and values come back as the text sent, surrounding
// spaces and leading zero included.
void TestRates::parse_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("euro");
    QTest::addColumn<QString>("dollar");
    QTest::newRow("euro then dollar")
        << valCurs(valute("978", "91,9583") + valute("840", "79,1234")) << "91,9583"
        << "79,1234";
    QTest::newRow("dollar then euro")
        << valCurs(valute("840", "79,1234") + valute("978", "91,9583")) << "91,9583"
        << "79,1234";
    QTest::newRow("value shown as sent")
        << valCurs(valute("978", " 91,9583 ") + valute("840", "079,12")) << " 91,9583 "
        << "079,12";
    // Without its code the euro would otherwise get the first value of the answer.
    QTest::newRow("euro code missing")
        << valCurs(valute("036", "52,1234") + "<Valute><Value>91,9583</Value></Valute>" +
                   valute("840", "79,1234"))
        << ""
        << "79,1234";
    // A 978 code whose entry holds no Value gives an empty euro instead of taking a later entry's
    // value, while the dollar is still found.
    QTest::newRow("code without a value after it")
        << valCurs(valute("840", "79,1234") +
                   "<Valute><NumCode>978</NumCode><Name>Евро</Name></Valute>")
        << ""
        << "79,1234";
}

void TestRates::parse() {
    QFETCH(QString, answer);
    QFETCH(QString, euro);
    QFETCH(QString, dollar);
    const Rates rates = parseRates(answer);
    QCOMPARE(rates.euro, euro);
    QCOMPARE(rates.dollar, dollar);
}

// The date comes from the ValCurs Date attribute in day.month.year form; the nominals come back as
// text, not numbers.
void TestRates::parseDateAndNominal() {
    const Rates rates = parseRates(
        "<ValCurs Date=\"16.12.2026\" name=\"Foreign Currency Market\">"
        "<Valute><NumCode>840</NumCode><Nominal>1</Nominal><Value>79,1234</Value></Valute>"
        "<Valute><NumCode>978</NumCode><Nominal>10</Nominal><Value>919,583</Value></Valute>"
        "</ValCurs>");
    QCOMPARE(rates.date, QDate(2026, 12, 16));
    QCOMPARE(rates.dollarNominal, QString("1"));
    QCOMPARE(rates.euroNominal, QString("10"));
    // An entry without its own nominal does not borrow the next entry's.
    const Rates bare =
        parseRates(valCurs("<Valute><NumCode>978</NumCode><Value>91,9583</Value></Valute>" +
                           valute("840", "79,1234")));
    QCOMPARE(bare.euroNominal, QString());
    QCOMPARE(bare.dollarNominal, QString("1"));
}

// Every row must make parseRates throw AppError: no ValCurs root, a missing or impossible date,
// zero or negative rates, a point instead of the decimal comma, non-numbers, rates out of range, a
// non-numeric nominal and a broken Value tag.
void TestRates::parseRejects_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("error page") << "<html><body>Ошибка в параметрах</body></html>";
    QTest::newRow("empty answer") << "";
    QTest::newRow("rates without a date") << "<ValCurs name=\"Foreign Currency Market\">" +
                                                 valute("978", "91,9583") +
                                                 valute("840", "79,1234") + "</ValCurs>";
    QTest::newRow("date not a date")
        << "<ValCurs Date=\"32.13.2026\">" + valute("978", "91,9583") + "</ValCurs>";
    QTest::newRow("zero euro") << valCurs(valute("978", "0,0000") + valute("840", "79,1234"));
    QTest::newRow("zero dollar") << valCurs(valute("978", "91,9583") + valute("840", "0"));
    QTest::newRow("negative") << valCurs(valute("978", "-91,9583") + valute("840", "79,1234"));
    QTest::newRow("point") << valCurs(valute("978", "91.9583") + valute("840", "79,1234"));
    QTest::newRow("not a number") << valCurs(valute("978", "н/д") + valute("840", "79,1234"));
    // No opening tag anywhere after the code: the text up to the closing tag is no rate.
    QTest::newRow("rate of 900 000 000 000 000")
        << valCurs(valute("978", "91,9583") + valute("840", "900000000000000"));
    QTest::newRow("rate of 0,0001") << valCurs(valute("978", "0,0001") + valute("840", "79,1234"));
    // 0,01 over a nominal of 100 is 0,0001 per unit, the same as the row above, so the range is
    // checked on the per-unit rate.
    QTest::newRow("rate of 0,0001 per one of a nominal of 100") << valCurs(
        "<Valute><NumCode>840</NumCode><Nominal>100</Nominal><Value>0,01</Value>"
        "</Valute>");
    QTest::newRow("nominal not a number") << valCurs(
        "<Valute><NumCode>840</NumCode><Nominal>сто</Nominal><Value>79,1234</Value>"
        "</Valute>");
    // The euro entry has a closing Value tag without an opening one, and the dollar entry has no
    // Value at all.
    QTest::newRow("value tag broken")
        << valCurs("<Valute><NumCode>978</NumCode><Name>Евро</Name>91,9583</Value></Valute>" +
                   QStringLiteral("<Valute><NumCode>840</NumCode></Valute>"));
}

void TestRates::parseRejects() {
    QFETCH(QString, answer);
    QVERIFY_THROWS_EXCEPTION(AppError, parseRates(answer));
}

// Expects exactly one GET with the date in the query, the fixed Accept and User-Agent values, and
// no Authorization header.
void TestRates::request() {
    RatesServer server;
    server.answer(kPath, httpResponse(200, "OK", fixture(QStringLiteral("daily.xml"))));
    // The returned rates are not checked here; this test is about what went over the wire.
    fetchRates(configFor(server), kFirstOfFebruary);
    QCOMPARE(server.seen().size(), 1);
    const SeenRequest& seen = server.seen().first();
    QCOMPARE(seen.method, QByteArray("GET"));
    QCOMPARE(seen.target, QByteArray("/scripts/XML_daily.asp?date_req=01.02.2026"));
    QCOMPARE(seen.headers.value("accept"), kAccept);
    QCOMPARE(seen.headers.value("user-agent"), kUserAgent);
    QVERIFY(!seen.headers.contains("authorization"));
}

void TestRates::fetch_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("euro");
    QTest::addColumn<QString>("dollar");
    QTest::newRow("dollar before euro, as the service sends") << "daily.xml" << 200 << "91,9583"
                                                              << "79,1234";
    QTest::newRow("euro before dollar") << "daily_euro_first.xml" << 200 << "91,9583"
                                        << "79,1234";
    QTest::newRow("euro entry without its code") << "daily_euro_without_code.xml" << 200 << ""
                                                 << "79,1234";
    // The status column only chooses the server setup in fetch(); 302 makes the first answer a
    // redirect.
    QTest::newRow("redirect followed") << "daily.xml" << 302 << "91,9583"
                                       << "79,1234";
}

void TestRates::fetch() {
    QFETCH(QString, file);
    QFETCH(int, status);
    QFETCH(QString, euro);
    QFETCH(QString, dollar);
    RatesServer server;
    // The body is always served with status 200; for the 302 row kPath redirects to /moved/, and
    // that path then gives the answer.
    const QByteArray answer = httpResponse(200, "OK", fixture(file));
    if (status == 302) {
        server.answer(kPath,
                      httpResponse(302, "Found", "",
                                   "Location: /moved/XML_daily.asp?date_req=01.02.2026\r\n"));
        server.answer(QStringLiteral("/moved/XML_daily.asp"), answer);
    } else {
        server.answer(kPath, answer);
    }
    const Rates rates = fetchRates(configFor(server), kFirstOfFebruary);
    QCOMPARE(rates.euro, euro);
    QCOMPARE(rates.dollar, dollar);
    // last() is the request that got the rates, so after a redirect this checks that the follow-up
    // carried the same User-Agent.
    QCOMPARE(server.seen().last().headers.value("user-agent"), kUserAgent);
}

// Each failure says why, in words that tell a wrong address from an outage.
void TestRates::fetchFails_data() {
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QString>("reason");
    // A 500 carrying a valid body is still a failure, so the status is judged before the content.
    QTest::newRow("server error") << httpResponse(500, "Internal Server Error",
                                                  fixture(QStringLiteral("daily.xml")))
                                  << "ответила кодом HTTP 500";
    QTest::newRow("not found") << httpResponse(404, "Not Found", "") << "ответила кодом HTTP 404";
    QTest::newRow("zero rates") << httpResponse(200, "OK",
                                                fixture(QStringLiteral("daily_zeros.xml")))
                                << "не является положительным числом";
    QTest::newRow("error page") << httpResponse(200, "OK",
                                                fixture(QStringLiteral("error_page.html")))
                                << "Ответ службы курсов не читается";
    // Location points back to kPath with another query, and read() routes by path only, so every
    // follow-up gets the same 302 until the client stops following.
    QTest::newRow("redirect loop")
        << httpResponse(302, "Found", "", "Location: /scripts/XML_daily.asp?again=1\r\n")
        << "слишком много раз";
    QTest::newRow("redirect to another scheme")
        << httpResponse(302, "Found", "", "Location: ftp://127.0.0.1/XML_daily.asp\r\n")
        << "отклонена";
    // Content-Length announces 300 MiB (314572800 = 300 × 1048576) while only 1000 bytes follow,
    // so the size has to be refused from the header alone.
    QTest::newRow("answer too large announced")
        << ("HTTP/1.1 200 OK\r\nContent-Length: 314572800\r\nConnection: close\r\n\r\n" +
            QByteArray(1000, 'x'))
        << "больше 4 МБ";
    // With no length header and a body one byte over kMaxRatesAnswerBytes, the limit has to be
    // counted as data arrives, and the closing connection ends the body.
    QTest::newRow("answer a byte too large, unannounced")
        << ("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" +
            QByteArray(kMaxRatesAnswerBytes + 1, 'x'))
        << "больше 4 МБ";
}

// QFAIL is reached only if fetchRates returns; otherwise the AppError message must contain the
// row's phrase, and what() is printed on a mismatch.
void TestRates::fetchFails() {
    QFETCH(QByteArray, response);
    QFETCH(QString, reason);
    RatesServer server;
    server.answer(kPath, response);
    try {
        fetchRates(configFor(server), kFirstOfFebruary);
        QFAIL("no error");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(reason), e.what());
    }
}

// With a 300 ms time-out the message must name that duration, and the single request seen shows
// the request was made once, with no retry.
void TestRates::neverAnswers() {
    RatesServer server;
    server.silence(kPath);
    try {
        fetchRates(configFor(server, 300), kFirstOfFebruary);
        QFAIL("no error");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("300 мс")), e.what());
    }
    QCOMPARE(server.seen().size(), 1);
}

void TestRates::refused() {
    quint16 port = 0;
    {
        // Destroying the server closes its listening socket, so the port was just bound and is now
        // shut, and a connection to it is expected to be refused.
        RatesServer closed;  // a port that was free a moment ago and is closed now
        port = closed.serverPort();
    }
    const RatesConfig config{QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(kPath), 5000};
    try {
        fetchRates(config, kFirstOfFebruary);
        QFAIL("no error");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("отверг соединение")), e.what());
    }
    // A file: address must throw AppError as well instead of being read.
    QVERIFY_THROWS_EXCEPTION(
        AppError, fetchRates({QStringLiteral("file:///etc/passwd"), 5000}, kFirstOfFebruary));
}

// Switched off, nothing is sent: with nothing kept both rates are "0" as before.
void TestRates::switchedOff() {
    RatesServer server;
    server.answer(kPath, httpResponse(200, "OK", fixture(QStringLiteral("daily.xml"))));
    QTemporaryDir dir;
    TestDatabaseTarget target(dir.path());
    Database db;
    target.connect(db);
    // Switched off with no previous rates, the outcome still carries shown rates, both "0" with an
    // invalid date, and no failure text.
    const RatesOutcome off = obtainRates(db, false, configFor(server), kFirstOfFebruary, false, {});
    QVERIFY(off.shown);
    QCOMPARE(off.shown->euro, QStringLiteral("0"));
    QCOMPARE(off.shown->dollar, QStringLiteral("0"));
    QVERIFY(!off.shown->date.isValid());
    QVERIFY(off.failure.isEmpty());
    // The short wait gives any stray connection time to reach the server before the check that
    // none was made.
    QTest::qWait(50);
    QVERIFY(server.seen().isEmpty());
    QVERIFY(!server.hasPendingConnections());
    // Looking for kept rates creates neither a database file nor the table.
    if (target.isPostgres())
        QCOMPARE(target.query(tableCountSql("trates")), QStringList{"0"});
    else
        QVERIFY(!QFile::exists(db.fileName()));

    // Switched on, one request is made and the rates are written to the kept store, dated as in
    // the answer.
    const RatesOutcome on = obtainRates(db, true, configFor(server), kFirstOfFebruary, false, {});
    QCOMPARE(on.shown->euro, QStringLiteral("91,9583"));
    QCOMPARE(on.shown->date, kFirstOfFebruary);
    QVERIFY(on.wroteKept);
    QCOMPARE(server.seen().size(), 1);

    // Off again three days later with the previous shown rates passed in, no request goes out, the
    // rates are marked kept, and keptRatesNote says they are not today's.
    const RatesOutcome kept =
        obtainRates(db, false, configFor(server), kFirstOfFebruary.addDays(3), false, on.shown);
    QCOMPARE(kept.shown->euro, QStringLiteral("91,9583"));
    QVERIFY(kept.shown->kept);
    QCOMPARE(keptRatesNote(*kept.shown, kFirstOfFebruary.addDays(3)),
             QStringLiteral("сохранённый курс, не сегодняшний"));
    QCOMPARE(server.seen().size(), 1);
}

namespace {
// Builds a windows-1251-declared answer with a dollar entry of the given nominal and value plus a
// fixed euro entry. Callers pass only ASCII, so toLatin1 keeps every character as a single byte.
QByteArray answerOn(const QString& date, const QString& dollarNominal, const QString& dollar) {
    const QString text =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?><ValCurs Date=\"%1\">"
            "<Valute><NumCode>840</NumCode><Nominal>%2</Nominal><Value>%3</Value>"
            "</Valute>%4</ValCurs>")
            .arg(date, dollarNominal, dollar, valute("978", "91,9583"));
    return httpResponse(200, "OK", text.toLatin1());
}

// Member order matters: dir is built before target, which takes its path. kept() commits pending
// changes first, then returns each row of trates as date, code, nominal and value joined by
// spaces, in insertion order.
struct RatesDatabase {
    QTemporaryDir dir;
    TestDatabaseTarget target{dir.path()};
    Database db;
    RatesDatabase() { target.connect(db); }
    QStringList kept() {
        db.commit();
        return target.query(
            "select fdate || ' ' || fcode || ' ' || fnominal || ' ' || fvalue "
            "from trates order by _id");
    }
};
}  // namespace

// The service quotes some currencies per 10 or 100 units: the rate shown, which line sums
// use, is per one unit; the kept row keeps value and nominal as sent.
void TestRates::nominalDividesTheRate() {
    RatesServer server;
    server.answer(kPath, answerOn("01.02.2026", "100", "7912,34"));
    RatesDatabase r;
    const RatesOutcome fetched =
        obtainRates(r.db, true, configFor(server), kFirstOfFebruary, false, {});
    QVERIFY2(fetched.failure.isEmpty(), qPrintable(fetched.failure));
    // 7912,34 over a nominal of 100 is 79,1234 per unit, the value shown and used in line sums.
    QCOMPARE(fetched.shown->dollar, QStringLiteral("79,1234"));
    QCOMPARE(fetched.shown->euro, QStringLiteral("91,9583"));
    // One row per currency, euro first, each with its nominal and value as sent.
    QCOMPARE(r.kept(), QStringList({"2026-02-01 EUR 1 91,9583", "2026-02-01 USD 100 7912,34"}));
    // Read back from the kept rates, divided the same way.
    const RatesOutcome kept =
        obtainRates(r.db, false, configFor(server), kFirstOfFebruary.addDays(1), false, {});
    QCOMPARE(kept.shown->dollar, QStringLiteral("79,1234"));
}

// fetchRates refuses an answer dated after the day asked and names both dates. Through obtainRates
// the same case becomes failure text, nothing is written, and whatever is shown is not dated after
// the day asked.
void TestRates::answerDatedAfterTheDayAskedIsRefused() {
    RatesServer server;
    server.answer(kPath, answerOn("01.01.2099", "1", "79,1234"));
    try {
        fetchRates(configFor(server), kFirstOfFebruary);
        QFAIL("accepted");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("дан на 01.01.2099, позже запрошенного "
                                                     "01.02.2026")),
                 e.what());
    }
    RatesDatabase r;
    const RatesOutcome outcome =
        obtainRates(r.db, true, configFor(server), kFirstOfFebruary, false, {});
    QVERIFY(outcome.failure.contains(QStringLiteral("позже запрошенного")));
    QVERIFY(!outcome.wroteKept);
    QVERIFY(!outcome.shown || !outcome.shown->date.isValid() ||
            outcome.shown->date <= kFirstOfFebruary);
}

// A rate ten times the last kept one is put to the user; declined, nothing is kept.
void TestRates::tenfoldChangeIsAsked() {
    RatesServer server;
    server.answer(kPath, answerOn("01.02.2026", "1", "79,1234"));
    RatesDatabase r;
    // The first fetch stores the baseline dollar rate of 79,1234.
    QVERIFY(obtainRates(r.db, true, configFor(server), kFirstOfFebruary, false, {}).wroteKept);
    const QDate next = kFirstOfFebruary.addDays(1);
    // 800,5 over 79,1234 is about 10.1, above tenfold, so the callback is asked exactly once.
    server.answer(kPath, answerOn("02.02.2026", "1", "800,5"));
    QStringList asked;
    const RatesOutcome declined =
        obtainRates(r.db, true, configFor(server), next, false, {}, [&](const QString& question) {
            asked << question;
            return false;
        });
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].contains(QStringLiteral("Курс доллара в ответе службы на 02.02.2026 — "
                                              "800,5 руб.")),
             qPrintable(asked[0]));
    QVERIFY2(asked[0].contains(QStringLiteral("на 01.02.2026 (79,1234 руб.) больше чем в 10 раз")),
             qPrintable(asked[0]));
    // Declining leaves failure text and shows the kept rate; kept() still holds only the two rows
    // from the first fetch.
    QVERIFY(declined.failure.contains(QStringLiteral("не приняты")));
    QCOMPARE(declined.shown->dollar, QStringLiteral("79,1234"));  // the kept rate stands in
    QCOMPARE(r.kept().size(), 2);
    // Accepting writes the two new rows, making four.
    const RatesOutcome accepted = obtainRates(r.db, true, configFor(server), next, false, {},
                                              [](const QString&) { return true; });
    QVERIFY(accepted.failure.isEmpty());
    QCOMPARE(accepted.shown->dollar, QStringLiteral("800,5"));
    QCOMPARE(r.kept().size(), 4);
    // Nine times the last kept rate is not asked about.
    server.answer(kPath, answerOn("03.02.2026", "1", "7000"));
    asked.clear();
    obtainRates(r.db, true, configFor(server), next.addDays(1), false, {},
                [&](const QString& question) {
                    asked << question;
                    return false;
                });
    QCOMPARE(asked, QStringList());
}

// The loop runs both answers against the same database: an answer three days older than the day
// asked gets no note, while one twelve days older gets a note naming both dates.
void TestRates::oldAnswerIsSaid() {
    RatesServer server;
    RatesDatabase r;
    const QDate asked(2026, 1, 12);
    for (const auto& [date, note] :
         {std::pair{QString("09.01.2026"), QString()},
          std::pair{QString("31.12.2025"),
                    QStringLiteral("служба дала курс на 31.12.2025, а не на 12.01.2026")}}) {
        server.answer(kPath, answerOn(date, "1", "79,1234"));
        const RatesOutcome outcome = obtainRates(r.db, true, configFor(server), asked, false, {});
        QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure));
        QCOMPARE(keptRatesNote(*outcome.shown, asked), note);
    }
}

// Runs the tests without a GUI application object; the moc include supplies the meta-object code
// for TestRates, which is declared in this file.
QTEST_GUILESS_MAIN(TestRates)
#include "tst_rates.moc"
