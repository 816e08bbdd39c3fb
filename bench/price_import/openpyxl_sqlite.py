#!/usr/bin/python3
"""The Python way to load a price list from a workbook, for the benchmark to compare
with: openpyxl reads the sheet in read-only mode, sqlite3's executemany inserts the
rows in one transaction.

    /usr/bin/python3 openpyxl_sqlite.py FILE.xlsx DATABASE.db

Columns: 1 name, 2 article, 3 price; the first row holds the titles. The table exists
already. Prints the seconds taken by the read and the insert (the interpreter's start
and the imports are not counted).
"""
import sqlite3
import sys
import time

import openpyxl


def rows(path):
    # The same rules as the program's load: name trimmed (empty names skipped), the price
    # with a decimal comma, the article as read; group 1, supplier 1, roubles.
    book = openpyxl.load_workbook(path, read_only=True)
    sheet = book.worksheets[0]
    for name, article, price, *_ in sheet.iter_rows(min_row=2, values_only=True):
        name = str(name).strip() if name is not None else ""
        if name:
            yield (name, str(price).replace(".", ","), 1, 1, str(article), "RUB")
    book.close()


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
