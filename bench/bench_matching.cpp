// Automatic matching of kit lines with price-list items: quality on a labelled set, speed
// on a million items.
//
//   bench_matching --set DIR [--out FILE]   quality on the set in DIR
//   bench_matching --speed [--items N] [--lines N]
//   bench_matching                          both, on the set kept with the benchmarks
//   bench_matching --set DIR --explain LINE the candidates of one line and their scores
//   bench_matching --set DIR --learn FILE   remembers the pairs of FILE first (below)
//
// A set is three UTF-8 files with ';' between fields (a field may be in double quotes,
// "" standing for a quote inside it), each with a header row:
//   prices.csv  id;name;article;price;currency
//   lines.csv   line;name;model;unit;quantity
//   truth.csv   line;id            every acceptable item, ids joined by '|' (any is
//                                  right); an empty id: the list holds no right item
// The quality run ends with the line
//   precision=P% filled=F% top5=T% top1=O%
// P: of the lines filled automatically, the share filled with the right item; F: the
// share of all lines filled; T: of the lines that have a right item, the share filled
// with a right one or offered one among the five; O: of those lines, the share whose first
// candidate (the fill, or the first offered) is right. --out FILE writes for every line
//   line;id;top5   the item filled automatically (empty when none), then up to five
//                  offered ids joined by '|'.
// --learn FILE takes pairs line;id (a line of the set, an item it was filled with; of ids
// joined by '|' the first) as the kit window's remembered pairs: a line of the same text
// (name and model in the one form) is filled with the remembered item, found again by its
// article, or by its name where it has none, as the program finds it after a price refresh
// (the set names no supplier). Learn from some lines and judge others to measure the gain.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <limits>
#include <ctime>
#include <random>
#include <thread>

#include "assembly/match_attributes.h"
#include "assembly/match_memory.h"
#include "assembly/matching.h"

namespace {

using Table = std::vector<QStringList>;

// Rows of a ';'-separated file, header included; quotes as in RFC 4180.
Table readCsv(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    Table rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"' && field.isEmpty()) {
            quoted = any = true;
        } else if (c == u';') {
            row << field;
            field.clear();
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            if (any || !field.isEmpty()) row << field;
            if (!row.isEmpty()) rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty()) row << field;
    if (!row.isEmpty()) rows.push_back(row);
    return rows;
}

int column(const Table& t, const QString& name, const QString& file) {
    const int c = t.empty() ? -1 : int(t[0].indexOf(name));
    if (c < 0) {
        std::fprintf(stderr, "%s: no column %s\n", qPrintable(file), qPrintable(name));
        std::exit(2);
    }
    return c;
}

struct Line {
    QString id, name, model;
};

// Matches every line on as many threads as the machine has (at most four).
std::vector<matching::Verdict> matchAll(const matching::PriceIndex& index,
                                        const std::vector<Line>& lines) {
    std::vector<matching::Verdict> verdicts(lines.size());
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (size_t i = t; i < lines.size(); i += threads)
                verdicts[i] = index.match(lines[i].name, lines[i].model);
        });
    for (auto& th : pool) th.join();
    return verdicts;
}

// CPU time of the whole process, for telling the work from the waiting on a shared machine.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double percent(long part, long whole) { return whole > 0 ? 100.0 * double(part) / whole : 0; }

// Fills the lines whose text was learnt with the remembered item, offered first; returns
// the ids of the lines learnt from.
QSet<QString> applyMemory(const QString& learnPath, const Table& prices, int pId, int pName, int pArticle,
                 const matching::PriceIndex& index, const std::vector<Line>& lines,
                 std::vector<matching::Verdict>& verdicts) {
    const Table pairs = readCsv(learnPath);
    const int lLine = column(pairs, "line", learnPath);
    const int lId = column(pairs, "id", learnPath);
    QHash<QString, const QStringList*> itemById;
    for (size_t r = 1; r < prices.size(); ++r) itemById.insert(prices[r].value(pId).trimmed(), &prices[r]);
    QHash<QString, const Line*> lineById;
    for (const Line& l : lines) lineById.insert(l.id, &l);
    std::map<QString, memory::ItemRef> learnt;
    QSet<QString> learntLines;
    for (size_t r = 1; r < pairs.size(); ++r) {
        const QString id = pairs[r].value(lId).section(u'|', 0, 0).trimmed();
        const Line* l = lineById.value(pairs[r].value(lLine).trimmed());
        const QStringList* item = itemById.value(id);
        if (!l || !item) continue;
        learntLines.insert(l->id);
        learnt[memory::lineKey(l->name, l->model)] = {{}, item->value(pArticle), item->value(pName)};
    }
    std::vector<memory::Wanted> wanted;
    std::vector<size_t> lineOf;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto it = learnt.find(memory::lineKey(lines[i].name, lines[i].model));
        if (it == learnt.end()) continue;
        wanted.push_back({{}, it->second.article, it->second.name});
        lineOf.push_back(i);
    }
    const std::vector<std::optional<int>> found = memory::findItems(index, {}, wanted);
    long filled = 0;
    for (size_t w = 0; w < found.size(); ++w) {
        if (!found[w]) continue;
        matching::Verdict& v = verdicts[lineOf[w]];
        auto& offered = v.offered;
        const auto at = std::find_if(offered.begin(), offered.end(),
                                     [&](const matching::Candidate& c) { return c.item == *found[w]; });
        matching::Candidate first = at != offered.end() ? *at : matching::Candidate{};
        first.item = *found[w];
        if (at != offered.end()) offered.erase(at);
        offered.insert(offered.begin(), first);
        v.fill = *found[w];
        ++filled;
    }
    std::printf("learnt %zu line texts from %s; lines of a learnt text %zu, filled from memory %ld\n",
                learnt.size(), qPrintable(learnPath), wanted.size(), filled);
    return learntLines;
}

int quality(const QString& dir, const QString& outPath, const QString& explain = {},
            const QString& dumpPath = {}, const QString& learnPath = {}) {
    const Table prices = readCsv(dir + "/prices.csv");
    const Table lineRows = readCsv(dir + "/lines.csv");
    const Table truthRows = readCsv(dir + "/truth.csv");
    const int pId = column(prices, "id", "prices.csv");
    const int pName = column(prices, "name", "prices.csv");
    const int pArticle = column(prices, "article", "prices.csv");
    const int pPrice = column(prices, "price", "prices.csv");
    const int pCurrency = column(prices, "currency", "prices.csv");
    const int lId = column(lineRows, "line", "lines.csv");
    const int lName = column(lineRows, "name", "lines.csv");
    const int lModel = column(lineRows, "model", "lines.csv");
    const int tLine = column(truthRows, "line", "truth.csv");
    const int tId = column(truthRows, "id", "truth.csv");

    QElapsedTimer timer;
    timer.start();
    matching::PriceIndex index;
    QStringList ids;
    for (size_t r = 1; r < prices.size(); ++r) {
        const QStringList& row = prices[r];
        ids << row.value(pId).trimmed();
        // Prices in roubles at fixed rates: the set's answers do not depend on them.
        bool ok = false;
        double price = row.value(pPrice).trimmed().replace(u',', u'.').toDouble(&ok);
        const QString currency = row.value(pCurrency).trimmed().toUpper();
        price *= currency == "USD" ? 80.0 : currency == "EUR" ? 90.0 : 1.0;
        index.add(row.value(pName).toUtf8(), row.value(pArticle).toUtf8(),
                  ok ? price : std::numeric_limits<double>::quiet_NaN());
    }
    index.build();
    std::vector<Line> lines;
    for (size_t r = 1; r < lineRows.size(); ++r)
        lines.push_back({lineRows[r].value(lId).trimmed(), lineRows[r].value(lName),
                         lineRows[r].value(lModel)});
    QHash<QString, QString> truth;
    for (size_t r = 1; r < truthRows.size(); ++r)
        truth.insert(truthRows[r].value(tLine).trimmed(), truthRows[r].value(tId).trimmed());
    std::vector<matching::Verdict> verdicts = matchAll(index, lines);
    const std::vector<matching::Verdict> unlearnt = verdicts;
    const QSet<QString> learnt =
        learnPath.isEmpty()
            ? QSet<QString>()
            : applyMemory(learnPath, prices, pId, pName, pArticle, index, lines, verdicts);
    // --dump FILE: every judged candidate of every line with what the verdict weighs, for
    // trying rules of judgement outside the program.
    if (const QString dump = dumpPath; !dump.isEmpty()) {
        QFile f(dump);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTextStream o(&f);
            o << "line;rank;id;right;score;kind;matched;clashes;open;missing;cover;coveritem;price\n";
            for (const Line& l : lines) {
                const QStringList want = truth.value(l.id).split(u'|', Qt::SkipEmptyParts);
                int rank = 0;
                for (const matching::Candidate& c : index.candidates(l.name, l.model, matching::kJudged))
                    o << l.id << ';' << rank++ << ';' << ids[c.item] << ';'
                      << int(want.contains(ids[c.item])) << ';' << c.score << ';' << int(c.kind) << ';'
                      << c.matched << ';' << c.clashes << ';' << c.open << ';' << c.missing << ';'
                      << c.cover << ';' << c.coverItem << ';' << c.price << '\n';
            }
        }
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    // --explain LINE: why that line got what it got.
    for (const Line& l : lines) {
        if (l.id != explain) continue;
        std::printf("%s | %s\n  %s | %s\n", qPrintable(l.name), qPrintable(l.model),
                    qPrintable(matching::normalized(l.name)),
                    qPrintable(matching::normalized(l.model)));
        const QStringList want = truth.value(l.id).split(u'|', Qt::SkipEmptyParts);
        for (const matching::AttrValue& v : index.lineAttributes(l.name, l.model).values)
            std::printf("  [%s: %s]", qPrintable(matching::attrName(v.key)),
                        qPrintable(matching::describe(v)));
        std::printf("\n");
        const matching::Attributes lineAttrs = index.lineAttributes(l.name, l.model);
        for (const matching::Candidate& c : index.candidates(l.name, l.model, 12)) {
            // The attributes that clash, and those the item leaves unsaid, by name.
            const matching::AttrFit fit =
                matching::compareAttributes(lineAttrs, index.itemAttributes(c.item));
            QStringList why;
            for (matching::Attr k : fit.clashingKeys) why << "≠" + matching::attrName(k);
            for (matching::Attr k : fit.openKeys) why << "?" + matching::attrName(k);
            std::printf("  %s%5.1f k%d m%d c%d o%d/%d %.2f/%.2f %8.2f %s: %s [%s] %s\n",
                        want.contains(ids[c.item]) ? "+" : " ", c.score, int(c.kind), c.matched,
                        c.clashes, c.open, c.missing, c.cover, c.coverItem, c.price, qPrintable(ids[c.item]),
                        qPrintable(index.name(c.item)), qPrintable(index.article(c.item)),
                        qPrintable(why.join(' ')));
        }
    }

    QFile out(outPath);
    QTextStream outText(&out);
    if (!outPath.isEmpty()) {
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(outPath));
            return 2;
        }
        outText << "line;id;top5\n";
    }
    struct Figures {
        long lines = 0, filled = 0, right = 0, withItem = 0, found = 0, wrongOnEmpty = 0,
             firstRight = 0;
        void print() const {
            std::printf("precision=%.1f%% filled=%.1f%% top5=%.1f%% top1=%.1f%%\n",
                        filled ? percent(right, filled) : 100.0, percent(filled, lines),
                        percent(found, withItem), percent(firstRight, withItem));
        }
    } all, heldOut, heldOutBefore;  // heldOut: the lines not learnt from, with memory and not
    for (size_t i = 0; i < lines.size(); ++i) {
        // Every acceptable item, ids joined by '|': any of them is right.
        const QStringList want =
            truth.value(lines[i].id).split(u'|', Qt::SkipEmptyParts);
        auto isRight = [&](const QString& id) { return want.contains(id.trimmed()); };
        for (Figures* f : {&all, &heldOut, &heldOutBefore}) {
            if (f != &all && learnt.contains(lines[i].id)) continue;
            const matching::Verdict& v = f == &heldOutBefore ? unlearnt[i] : verdicts[i];
            const QString got = v.fill ? ids[*v.fill] : QString();
            QStringList offered;
            for (const matching::Candidate& c : v.offered)
                if (offered.size() < matching::kOffered) offered << ids[c.item];
            ++f->lines;
            if (v.fill) {
                ++f->filled;
                if (isRight(got)) ++f->right;
                if (want.isEmpty()) ++f->wrongOnEmpty;
            }
            if (!want.isEmpty()) {
                ++f->withItem;
                if ((v.fill && isRight(got)) ||
                    std::any_of(offered.begin(), offered.end(), isRight))
                    ++f->found;
                const QString first = v.fill ? got : offered.value(0);
                if (!first.isEmpty() && isRight(first)) ++f->firstRight;
            }
            if (f == &all && !outPath.isEmpty())
                outText << lines[i].id << ';' << got << ';' << offered.join('|') << '\n';
        }
    }
    std::printf("set %s: %zu items, %ld lines (%ld with a right item)\n", qPrintable(dir),
                size_t(ids.size()), all.lines, all.withItem);
    std::printf("filled %ld, of them right %ld, filled where no item is right %ld\n", all.filled,
                all.right, all.wrongOnEmpty);
    std::printf("right item filled or offered: %ld of %ld; first candidate right: %ld; %.0f ms\n",
                all.found, all.withItem, all.firstRight, ms);
    if (!learnPath.isEmpty()) {
        std::printf("lines not learnt from: %ld (%ld with a right item)\n  without memory: ",
                    heldOut.lines, heldOut.withItem);
        heldOutBefore.print();
        std::printf("  with memory:    ");
        heldOut.print();
    }
    all.print();
    return 0;
}

// --- speed: a synthetic price list of a million items written as suppliers write ---

struct Family {
    const char* name;
    std::vector<const char*> series;
    std::vector<const char*> params;
};

const std::vector<Family>& families() {
    static const std::vector<Family> f = {
        {"Кабель",
         {"ВВГнг(А)-LS", "ВВГнг(А)-FRLS", "ВВГ", "АВВГ", "NYM", "КГтп", "ПВС", "ШВВП", "ВБШв",
          "АПвБбШв", "КВВГнг(А)-LS"},
         {"1х1,5", "2х1,5", "3х1,5", "3х2,5", "5х2,5", "3х4", "5х4", "3х6", "5х6", "4х10", "4х16",
          "5х25", "4х35", "4х50", "4х95", "4х120"}},
        {"Выключатель автоматический",
         {"ВА47-29", "ВА47-63", "ВА47-100", "S201", "S203", "iC60N", "BA63", "АВ2000"},
         {"1P 6А C", "1P 10А C", "1P 16А C", "1P 25А C", "1P 32А B", "3P 16А C", "3P 25А C",
          "3P 40А D", "3P 63А C", "2P 20А B"}},
        {"Розетка",
         {"Этюд", "Валена", "Unica", "Glossa", "Atlas", "Quteo", "Прима", "Blanca"},
         {"одноместная с заземлением белая", "двухместная с заземлением белая",
          "одноместная без заземления бежевая", "с крышкой IP44 серая",
          "компьютерная RJ45 кат.5e"}},
        {"Светильник светодиодный",
         {"ДПО", "ДВО", "ССП", "ЖКУ", "Армстронг", "Prom", "Office"},
         {"36Вт 4000К IP40", "18Вт 6500К IP65", "40Вт 4000К 600х600", "100Вт 5000К IP67",
          "12Вт 3000К IP20"}},
        {"Труба",
         {"гофрированная ПВХ", "ПНД гладкая", "стальная ВГП", "полипропиленовая PN20", "медная"},
         {"d16", "d20", "d25", "d32", "Ду15", "Ду20", "Ду25", "Ду32", "20х2,8", "25х3,5"}},
        {"Кран шаровой",
         {"Valtec", "Bugatti", "LD", "Ридан", "Броен"},
         {"Ду15 ВР-ВР", "Ду20 ВР-НР", "Ду25 PN40", "Ду32 фланцевый", "1/2\" бабочка",
          "3/4\" рычаг"}},
        {"Коробка распаячная",
         {"КМ", "ОП", "HEGEL", "Tyco", "DKC"},
         {"100х100х50 IP55", "80х80х50 IP54", "150х110х70 IP55", "d68 для полых стен",
          "75х75х28 IP20"}},
        {"Щит распределительный",
         {"ЩРН", "ЩРВ", "ЩМП", "ЩУРн", "Mistral", "Pragma"},
         {"12 модулей IP31", "24 модуля IP40", "36 модулей IP54", "48 модулей IP31", "400х300х155",
          "600х400х200"}},
    };
    return f;
}

int speed(int itemCount, int lineCount) {
    std::mt19937 rng(20261217);
    auto pick = [&](const auto& v) { return v[rng() % v.size()]; };
    const char* brands[] = {"ИЭК",       "EKF",     "DKC",  "Schneider Electric",
                            "ABB",       "Legrand", "КЭАЗ", "Кольчугино",
                            "Севкабель", "Эра",     "TDM",  "Navigator"};
    // The text is made first, outside the clock: in the program it is the price list's rows.
    std::vector<QByteArray> names, articles;
    names.reserve(size_t(itemCount));
    articles.reserve(size_t(itemCount));
    for (int i = 0; i < itemCount; ++i) {
        const Family& f = pick(families());
        QByteArray name = QByteArray(f.name) + ' ' + pick(f.series) + ' ' + pick(f.params) + ' ' +
                          brands[rng() % std::size(brands)];
        if (rng() % 3 == 0) name += " арт." + QByteArray::number(int(rng() % 100000));
        if (rng() % 4 == 0) name += " (упак. " + QByteArray::number(int(rng() % 50 + 1)) + " шт)";
        names.push_back(name);
        articles.push_back(QByteArray("ZX") + QByteArray::number(int(rng() % 90 + 10)) + '-' +
                           QByteArray::number(i));
    }
    struct Probe {
        QString name, model;
    };
    std::vector<Probe> probes;
    for (int l = 0; l < lineCount; ++l) {
        const int i = int(rng() % unsigned(itemCount));
        const QString name = QString::fromUtf8(names[size_t(i)]);
        switch (l % 3) {
            case 0:
                probes.push_back({name.section(' ', 0, 1), QString::fromUtf8(articles[size_t(i)])});
                break;
            case 1:
                probes.push_back({name.section(' ', 0, 0), name.section(' ', 1, 3)});
                break;
            default:
                probes.push_back({name.section(' ', 0, 4).replace(u'х', u'x'), {}});
        }
    }

    QElapsedTimer timer;
    timer.start();
    double cpu = cpuMs();
    matching::PriceIndex index;
    qsizetype bytes = 0;
    for (const QByteArray& n : names) bytes += n.size() + 12;
    index.reserve(itemCount, bytes);
    for (int i = 0; i < itemCount; ++i) index.add(names[size_t(i)], articles[size_t(i)]);
    index.build();
    const double buildMs = timer.nsecsElapsed() / 1e6;
    const double buildCpu = cpuMs() - cpu;
    std::vector<Line> lines;
    for (const Probe& p : probes) lines.push_back({{}, p.name, p.model});
    timer.restart();
    cpu = cpuMs();
    const auto verdicts = matchAll(index, lines);
    const double matchMs = timer.nsecsElapsed() / 1e6;
    const double matchCpu = cpuMs() - cpu;
    long filled = 0;
    for (const auto& v : verdicts) filled += v.fill.has_value();
    std::printf(
        "speed: %d items indexed in %.0f ms (CPU %.0f ms), %d lines matched in %.0f ms "
        "(CPU %.0f ms, %ld filled)\n",
        itemCount, buildMs, buildCpu, lineCount, matchMs, matchCpu, filled);
    std::printf("speed: total %.0f ms with the index built in the run (target under 2000 ms)\n",
                buildMs + matchMs);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const QString& name) {
        const qsizetype i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
    };
    const QString set = option("--set");
    const QString out = option("--out");
    const int items = option("--items").isEmpty() ? 1'000'000 : option("--items").toInt();
    const int lines = option("--lines").isEmpty() ? 1'000 : option("--lines").toInt();
    if (args.contains("--speed")) return speed(items, lines);
    // --read TEXT: the attributes read from a text.
    if (const QString text = option("--read"); !text.isEmpty()) {
        const matching::Attributes a = matching::readAttributes(matching::folded(text));
        for (const matching::AttrValue& v : a.values)
            std::printf("%s: %s\n", qPrintable(matching::attrName(v.key)),
                        qPrintable(matching::describe(v)));
        return 0;
    }
    if (!set.isEmpty())
        return quality(set, out, option("--explain"), option("--dump"), option("--learn"));
    const int rc = speed(items, lines);
    return rc ? rc : quality(QStringLiteral(ZELMO_BENCH_DIR "/matching/set"), out);
}
