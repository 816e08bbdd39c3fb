#!/usr/bin/python3
"""Writes the DBF fixtures of the project window's tests into this folder.

Run with Debian's interpreter (python3-dbf):  /usr/bin/python3 make_fixtures.py

composition_cp866.dbf: a dBase III table of design documentation lines, cp866, with
the values that matter to the composition import: a blank name, apostrophes,
blanks and a tab at both ends, a quantity with decimals and a record marked as deleted
(not shown, not counted).
"""
import os

import dbf

HERE = os.path.dirname(os.path.abspath(__file__))

ROWS = [
    ('Щит распределительный', 'ЩРн-12', 'шт', 'ИЭК', 2),
    ('   ', 'М-1', 'шт', 'Безымянный', 1),
    ("Кабель 'ВВГнг' 3х2,5", "ВВГ'нг", "м'", "О'Нил", 150.5),
    ('Автомат ВА47-29', ' C16 ', 'шт ', 'IEK  ', 12),
    ('Удалённая строка', 'X', 'шт', 'нет', 9),
    ('Последняя', '', '', '', 0),
]


def main():
    path = os.path.join(HERE, 'composition_cp866.dbf')
    table = dbf.Table(path, 'NAME C(40); MODEL C(20); UNIT C(6); MAKER C(20); QTY N(8,2)',
                      dbf_type='db3', codepage='cp866')
    table.open(mode=dbf.READ_WRITE)
    for row in ROWS:
        table.append(row)
    dbf.delete(table[4])
    table.close()
    # python3-dbf drops leading blanks of character values; put a tab and a blank
    # before the fourth name by hand, as some exporting programs leave them.
    with open(path, 'r+b') as f:
        header = f.read(12)
        header_length = int.from_bytes(header[8:10], 'little')
        record_length = int.from_bytes(header[10:12], 'little')
        f.seek(header_length + 3 * record_length + 1)
        f.write('\t Автомат ВА47-29'.encode('cp866').ljust(40, b' '))


if __name__ == '__main__':
    main()
