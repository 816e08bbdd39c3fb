// zelmo-dbf FILE [--encoding NAME]: prints a DBF table as the import windows show it,
// for support and for checking a file a supplier sent. The first line holds the field
// names, each further line one record, its number first; cells are tab-separated
// UTF-8, with a tab, a line break or a backslash inside a value written as \t, \n
// (\r) and \\.

#include <QString>
#include <QStringList>
#include <cstdio>
#include <new>
#include <string>

#include "dbf/dbf_table.h"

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
    print("Использование: zelmo-dbf ФАЙЛ [--encoding КОДИРОВКА]\nКодировки: " +
              dbf::encodingNames().join(QStringLiteral(", ")).toStdString() + "\n",
          stderr);
    return 2;
}

// Prints every record; a cell that cannot be read (a damaged memo block) is marked and
// reported on stderr, and the rest of the table still follows. Returns the cells marked.
int printTable(const dbf::Table& table) {
    std::string line = "№";
    for (const dbf::Field& field : table.fields()) {
        line += '\t';
        escapeInto(line, field.name);
    }
    line += '\n';
    print(line, stdout);
    const auto columns = int(table.fields().size());
    int unreadable = 0;
    for (int record = 1; record <= table.recordCount(); ++record) {
        line = std::to_string(record);
        for (int column = 0; column < columns; ++column) {
            line += '\t';
            try {
                escapeInto(line, table.text(record, column));
            } catch (const dbf::Error& e) {
                ++unreadable;
                escapeInto(line, dbf::unreadableMark());
                print("zelmo-dbf: запись " + std::to_string(record) + ", столбец " +
                          std::to_string(column + 1) + ": " + e.what() + "\n",
                      stderr);
            }
        }
        line += '\n';
        print(line, stdout);
    }
    return unreadable;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QString file;
    QString encoding;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--encoding") && i + 1 < args.size()) {
            encoding = args[++i];
        } else if (args[i].startsWith(QLatin1String("--encoding="))) {
            encoding = args[i].section(QLatin1Char('='), 1);
        } else if (file.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
            file = args[i];
        } else {
            return usage();
        }
    }
    if (file.isEmpty()) return usage();
    try {
        const dbf::Table table = dbf::Table::open(file, encoding);
        const int unreadable = printTable(table);
        const QString source = table.encodingDetected() ? QStringLiteral("определена по тексту")
                                                        : QStringLiteral("указана");
        print("zelmo-dbf: кодировка " + table.encoding().toStdString() + " (" +
                  source.toStdString() + "), записей: " + std::to_string(table.recordCount()) +
                  (unreadable ? ", не прочитано ячеек: " + std::to_string(unreadable) : "") + "\n",
              stderr);
    } catch (const dbf::Error& e) {
        print(std::string("zelmo-dbf: ") + e.what() + "\n", stderr);
        return 1;
    } catch (const std::bad_alloc&) {
        print("zelmo-dbf: не хватило памяти для этой таблицы\n", stderr);
        return 1;
    }
    return 0;
}
