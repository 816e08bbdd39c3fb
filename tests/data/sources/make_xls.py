#!/usr/bin/python3
"""Writes the .xls books the .xls reader's tests read, with python3-xlwt (BIFF8), and
dumps a book as python3-xlrd reads it, for comparison:

    /usr/bin/python3 make_xls.py FOLDER          writes the books below into FOLDER
    /usr/bin/python3 make_xls.py --dump BOOK N   prints sheet N (from 0) of BOOK as xlrd
                                                 reads it: one line a row, cells tab-separated
    /usr/bin/python3 make_xls.py --big FOLDER N  writes big.xls, a price list of N rows by
                                                 5 columns (as make_books.py big writes
                                                 big.xlsx), for the benchmark

Books:
    values.xls      one sheet of every kind of value: numbers (RK and IEEE), texts,
                    booleans, error cells, dates, times and elapsed times by format,
                    a merged range, a negative number in a date format
    date1904.xls    the same dates in a book of the 1904 system
    long_sst.xls    900 shared strings, Latin and Cyrillic, long enough to run over
                    several CONTINUE records (some split inside a string)
    patched_*.xls   copies of values.xls changed in place: the stream renamed BOOK and
                    WORKBOOK, a record turned into FILEPASS (an encrypted book), the
                    stream renamed EncryptedPackage (how an encrypted .xlsx comes)
"""
import datetime
import os
import struct
import sys


def values_book(path, date1904=False):
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8")
    wb.dates_1904 = date1904
    ws = wb.add_sheet("Значения")
    date = xlwt.easyxf(num_format_str="DD.MM.YYYY")
    date_time = xlwt.easyxf(num_format_str="DD.MM.YYYY hh:mm")
    time = xlwt.easyxf(num_format_str="hh:mm:ss")
    elapsed = xlwt.easyxf(num_format_str="[h]:mm:ss")
    ws.write_merge(0, 0, 0, 2, "Заголовок на три колонки")
    ws.write(0, 3, "не под объединением")
    ws.write(1, 0, 1577.6)            # IEEE number
    ws.write(1, 1, 12)                # RK integer
    ws.write(1, 2, -3.25)
    ws.write(1, 3, 0.1)
    ws.write(1, 4, 123456789012)
    ws.write(2, 0, True)
    ws.write(2, 1, False)
    ws.row(2).set_cell_error(2, "#DIV/0!")
    ws.row(2).set_cell_error(3, 0x2A)  # #N/A
    ws.write(3, 0, datetime.date(2024, 2, 29), date)
    ws.write(3, 1, datetime.datetime(2024, 1, 5, 10, 30), date_time)
    ws.write(3, 2, datetime.datetime(2024, 1, 5, 0, 0), date_time)
    ws.write(3, 3, datetime.time(10, 30, 15), time)
    ws.write(3, 4, (255 * 3600 + 10 * 60 + 10) / 86400, elapsed)  # 255:10:10
    ws.write(4, 0, -5, date)
    ws.write(4, 1, "Кабель ВВГнг 3х2,5")
    ws.write(4, 2, "Café")
    ws.write(4, 3, "строка\nс переводом")
    wb.save(path)


def long_sst_book(path):
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Строки")
    for i in range(900):
        text = (f"Позиция {i} " + "ж" * (i % 40)) if i % 2 else (f"Item {i} " + "x" * (i % 50))
        ws.write(i, 0, text)
        ws.write(i, 1, i)
    wb.save(path)


def patched(source, target, changes):
    data = bytearray(open(source, "rb").read())
    for change in changes:
        change(data)
    open(target, "wb").write(bytes(data))


def rename_stream(new):
    def change(data):
        old = "Workbook".encode("utf-16-le")
        at = data.find(old + b"\0\0")
        assert at > 0, "no Workbook entry"
        name = new.encode("utf-16-le") + b"\0\0"
        data[at:at + 64] = name.ljust(64, b"\0")
        data[at + 64:at + 66] = struct.pack("<H", len(name))
    return change


def filepass(data):
    # xlwt writes WRITEACCESS (0x005C) near the top of the globals; as FILEPASS it says
    # the rest is encrypted, as an encrypted book's globals do.
    at = data.find(b"\x5c\x00\x70\x00")
    assert at > 0, "no WRITEACCESS"
    data[at:at + 2] = b"\x2f\x00"


def big_book(path, rows):
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Прайс")
    for c, title in enumerate(["Наименование", "Артикул", "Цена", "Ед.", "Кол-во"]):
        ws.write(0, c, title)
    kinds = ["Кабель ВВГнг-LS", "Провод ПуГВ", "Автоматический выключатель",
             "Щит распределительный ЩРН", "Розетка двойная", "Светильник"]
    for i in range(rows):
        r = ws.row(i + 1)
        r.write(0, f"{kinds[i % 6]} {i % 97}х{i % 7 + 1} поз. {i}")
        r.write(1, f"A-{i}")
        r.write(2, round(10 + i * 0.37, 2))
        r.write(3, "шт")
        r.write(4, i % 50)
        if i % 1000 == 0:
            ws.flush_row_data()
    wb.save(path)


def dump(path, index):
    import xlrd
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(index)
    for r in range(sheet.nrows):
        cells = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_NUMBER:
                v = cell.value
                text = repr(int(v)) if v == int(v) and abs(v) < 1e15 else repr(v)
            elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                text = "TRUE" if cell.value else "FALSE"
            elif cell.ctype == xlrd.XL_CELL_ERROR:
                text = xlrd.error_text_from_code.get(cell.value, "?")
            elif cell.ctype == xlrd.XL_CELL_DATE:
                text = repr(cell.value)
            else:
                text = str(cell.value)
            cells.append(text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t"))
        print("\t".join(cells))


def main():
    if sys.argv[1] == "--dump":
        dump(sys.argv[2], int(sys.argv[3]))
        return
    if sys.argv[1] == "--big":
        big_book(os.path.join(sys.argv[2], "big.xls"), int(sys.argv[3]))
        return
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    values = os.path.join(folder, "values.xls")
    values_book(values)
    values_book(os.path.join(folder, "date1904.xls"), date1904=True)
    long_sst_book(os.path.join(folder, "long_sst.xls"))
    for name, changes in [("patched_book.xls", [rename_stream("BOOK")]),
                          ("patched_workbook.xls", [rename_stream("WORKBOOK")]),
                          ("patched_filepass.xls", [filepass]),
                          ("patched_encrypted_xlsx.xls", [rename_stream("EncryptedPackage")])]:
        patched(values, os.path.join(folder, name), changes)


main()
