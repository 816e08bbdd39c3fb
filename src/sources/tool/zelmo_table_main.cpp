// zelmo-table FILE [--sheet N] [--encoding NAME] [--separator C]: prints a price list or
// a design specification (DBF, CSV/TXT, XLSX/XLSM, XLS, ODS) as the import windows show
// it, for support and for checking a file a supplier sent. zelmo-dbf is the same tool
// under its first name. The first line holds the column names, each further line one
// record, its number first; cells are tab-separated UTF-8, with a tab, a line break or a
// backslash inside a value written as \t, \n (\r) and \\. The sheet is counted from 1.
// --encoding takes the names of the windows' list, and "utf-16" (its byte order as the
// text shows it).

#include <QString>
#include <QStringList>
#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "dbf/dbf_table.h"
#include "sources/table_source.h"

namespace {

void escapeInto(std::string& out, const QString& value) {
    for (const char c : value.toUtf8()) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
}

void print(const std::string& text, std::FILE* stream) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

int usage() {
    print(
        "Использование: zelmo-table ФАЙЛ [--sheet НОМЕР] [--encoding КОДИРОВКА] "
        "[--separator РАЗДЕЛИТЕЛЬ]\nКодировки: " +
            sources::encodingNames().join(QStringLiteral(", ")).toStdString() +
            "\nРазделители: ; , tab\n",
        stderr);
    return 2;
}

// Prints every record; a cell that cannot be read (a damaged memo block) is marked and
// reported on stderr, and the rest of the table still follows. Returns the cells marked.
int printTable(const sources::TableSource& table) {
    std::string line = "№";
    const int columns = table.columnCount();
    for (int column = 0; column < columns; ++column) {
        line += '\t';
        escapeInto(line, table.columnName(column));
    }
    line += '\n';
    print(line, stdout);
    int unreadable = 0;
    for (int record = 1; record <= table.recordCount(); ++record) {
        line = std::to_string(record);
        for (int column = 0; column < columns; ++column) {
            line += '\t';
            try {
                escapeInto(line, table.text(record, column));
            } catch (const sources::Error& e) {
                ++unreadable;
                escapeInto(line, dbf::unreadableMark());
                print("zelmo-table: запись " + std::to_string(record) + ", столбец " +
                          std::to_string(column + 1) + ": " + e.what() + "\n",
                      stderr);
            }
        }
        line += '\n';
        print(line, stdout);
    }
    return unreadable;
}

// The value of an option given as "--name VALUE" or "--name=VALUE" at args[i].
std::optional<QString> option(const QStringList& args, qsizetype& i, QLatin1String name) {
    if (args[i] == name && i + 1 < args.size()) return args[++i];
    if (args[i].startsWith(name + QLatin1Char('='))) return args[i].section(QLatin1Char('='), 1);
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QString file;
    sources::OpenOptions options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (const auto encoding = option(args, i, QLatin1String("--encoding"))) {
            options.encoding = *encoding;
        } else if (const auto sheet = option(args, i, QLatin1String("--sheet"))) {
            bool ok = false;
            options.sheetIndex = sheet->toInt(&ok) - 1;
            if (!ok || options.sheetIndex < 0) return usage();
        } else if (const auto separator = option(args, i, QLatin1String("--separator"))) {
            options.separator = *separator == QLatin1String("tab") ? QChar('\t')
                                : separator->size() == 1           ? separator->at(0)
                                                                   : QChar();
            if (options.separator.isNull()) return usage();
        } else if (file.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
            file = args[i];
        } else {
            return usage();
        }
    }
    if (file.isEmpty()) return usage();
    try {
        const auto table = sources::openTable(file, options);
        const int unreadable = printTable(*table);
        std::string info = "zelmo-table: ";
        if (!table->encoding().isEmpty()) {
            const QString how = table->encodingDetected() ? QStringLiteral("определена по тексту")
                                                          : QStringLiteral("указана");
            info +=
                "кодировка " + table->encoding().toStdString() + " (" + how.toStdString() + "), ";
        }
        if (!table->sheetNames().isEmpty()) {
            info += "лист " + std::to_string(table->sheetIndex() + 1) + " «" +
                    table->sheetNames().value(table->sheetIndex()).toStdString() + "» из " +
                    std::to_string(table->sheetNames().size()) + ", ";
        }
        print(info + "записей: " + std::to_string(table->recordCount()) +
                  (unreadable ? ", не прочитано ячеек: " + std::to_string(unreadable) : "") + "\n",
              stderr);
        if (!table->warning().isEmpty())
            print("zelmo-table: " + table->warning().toStdString() + "\n", stderr);
    } catch (const sources::Error& e) {
        print(std::string("zelmo-table: ") + e.what() + "\n", stderr);
        return 1;
    } catch (const std::bad_alloc&) {
        print("zelmo-table: не хватило памяти для этой таблицы\n", stderr);
        return 1;
    }
    return 0;
}
