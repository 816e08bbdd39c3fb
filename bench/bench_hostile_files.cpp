// Hostile files, small on disk and once costly to read, opened at growing scales
// (written by tests/data/sources/make_hostile.py): each open runs in a process of its
// own, which reports its time and its peak memory. Targets: the time grows with the file
// no faster than linearly (the largest scale takes at most 1.5 × its share of the
// smallest's time, beyond a fixed cost), and no open peaks above three times the limit
// on cell text (1 GB), whatever the file holds. One CSV line of about 500 MB shows the
// largest file a delimited text may be.
#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "sources/sheet_cells.h"
#include "sources/table_source.h"

namespace {

constexpr int kScales[] = {1, 4, 16};
const char* const kFiles[] = {"styles_many.xlsx", "escapes.xlsx", "deep.xlsx",   "deep.ods",
                              "blanks.ods",       "wide.ods",     "one_line.csv"};

struct Measure {
    double seconds = 0;
    double peakMb = 0;
    QString outcome;
};

// The child: open the file, print "seconds peak_kb outcome".
int openOne(const QString& path) {
    QElapsedTimer t;
    t.start();
    QString outcome;
    try {
        const auto table = sources::openTable(path);
        outcome = QStringLiteral("прочитан, записей %1").arg(table->recordCount());
    } catch (const sources::Error& e) {
        outcome = e.message().section(QStringLiteral("»: "), 1);
    }
    const double seconds = t.nsecsElapsed() / 1e9;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %ld %s\n", seconds, usage.ru_maxrss, outcome.toUtf8().constData());
    return 0;
}

Measure measure(const QString& path) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--open", path});
    p.waitForFinished(-1);
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    Measure m;
    m.seconds = out.section(u' ', 0, 0).toDouble();
    m.peakMb = out.section(u' ', 1, 1).toDouble() / 1024;
    m.outcome = out.section(u' ', 2);
    if (p.exitCode() != 0) m.outcome = QStringLiteral("процесс упал: ") + p.readAllStandardError();
    return m;
}

bool make(const QString& folder, int scale, const QString& kind) {
    QProcess p;
    p.start("/usr/bin/python3",
            {QStringLiteral(ZELMO_BENCH_DIR "/../tests/data/sources/make_hostile.py"), folder,
             QString::number(scale), kind});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"--open") return openOne(args[2]);

    QTemporaryDir dir;
    bool allMet = true;
    const double limitMb = double(sources::kMaxTextBytes) / (1 << 20);
    std::printf("%-18s %6s %10s %9s %10s  %s\n", "файл", "масштаб", "размер, КБ", "время, с",
                "пик, МБ", "итог");
    for (const char* name : kFiles) {
        std::vector<std::pair<qint64, Measure>> rows;
        for (const int scale : kScales) {
            const QString folder = dir.filePath(QString::number(scale));
            if (!QFileInfo::exists(folder + "/" + name) && !make(folder, scale, "hostile")) {
                std::fprintf(stderr, "make_hostile.py failed\n");
                return 1;
            }
            const QString path = folder + "/" + name;
            const Measure m = measure(path);
            rows.push_back({QFileInfo(path).size(), m});
            std::printf("%-18s %6d %10lld %9.3f %10.1f  %s\n", name, scale,
                        QFileInfo(path).size() / 1024, m.seconds, m.peakMb,
                        m.outcome.toUtf8().constData());
            if (m.peakMb > 3 * limitMb) allMet = false;
        }
        // Linear: the time per byte of the largest file within 1.5 times that of the
        // smallest, a fixed 50 ms (start-up of the reading) aside.
        const auto& [smallSize, small] = rows.front();
        const auto& [largeSize, large] = rows.back();
        const double allowed = 0.05 + 1.5 * small.seconds * double(largeSize) / double(smallSize);
        if (large.seconds > allowed) {
            std::printf("  %s: %.3f с при допустимых %.3f с — рост быстрее линейного\n", name,
                        large.seconds, allowed);
            allMet = false;
        }
    }
    // The largest delimited text taken: one line of about 500 MB.
    const QString big = dir.filePath("big");
    if (make(big, 250, "hostile")) {
        const QString path = big + "/one_line.csv";
        const Measure m = measure(path);
        std::printf("%-18s %6d %10lld %9.3f %10.1f  %s\n", "one_line.csv", 250,
                    QFileInfo(path).size() / 1024, m.seconds, m.peakMb,
                    m.outcome.toUtf8().constData());
        if (m.peakMb > 3 * limitMb) allMet = false;
    }
    std::printf("%s\n", allMet ? "Цели достигнуты." : "ЦЕЛИ НЕ ДОСТИГНУТЫ.");
    return allMet ? 0 : 1;
}
