#!/usr/bin/python3
"""The Python way to load a price list from an .xls book, for the benchmark to compare
with: xlrd reads the sheet (on demand, as its docs advise for large books), sqlite3's
executemany inserts the rows in one transaction.

    /usr/bin/python3 xlrd_sqlite.py FILE.xls DATABASE.db

Columns: 1 name, 2 article, 3 price; the first row holds the titles. The table exists
already. Prints the seconds taken by the read and the insert (the interpreter's start
and the imports are not counted).
"""
import sqlite3
import sys
import time

import xlrd


def text(value):
    if isinstance(value, float) and value == int(value):
        return str(int(value))
    return str(value)


def rows(path):
    # The same rules as the program's load: name trimmed (empty names skipped), the price
    # with a decimal comma, the article as read; group 1, supplier 1, roubles.
    book = xlrd.open_workbook(path, on_demand=True)
    sheet = book.sheet_by_index(0)
    for r in range(1, sheet.nrows):
        name, article, price = sheet.row_values(r, 0, 3)
        name = str(name).strip()
        if name:
            yield (name, text(price).replace(".", ","), 1, 1, text(article), "RUB")
    book.release_resources()


def main():
    path, database = sys.argv[1], sys.argv[2]
    connection = sqlite3.connect(database)
    start = time.perf_counter()
    with connection:
        connection.executemany(
            'insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) '
            'values (?, ?, ?, ?, ?, ?)', rows(path))
    elapsed = time.perf_counter() - start
    connection.close()
    print(f'{elapsed:.6f}')


main()
