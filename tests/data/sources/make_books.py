#!/usr/bin/python3
"""Writes the workbooks and text files the table-source tests read, with independent
writers, into a folder given on the command line:

    /usr/bin/python3 make_books.py FOLDER [KIND...]

KIND is one of: openpyxl, writeonly, isodates, xlsxwriter, date1904, hostile, csv, big,
hostile_ods (needs FOLDER/lo.ods); without one, all but big and hostile_ods. LibreOffice conversions are made by the tests themselves.

Every book holds the same price list on its first sheet "Прайс" (what the tests compare
cell by cell) and a second sheet "Склад":

    row 1  A1:C1 merged, "Прайс-лист ООО «Ромашка»" (B1 covered)
    row 2  Наименование | Цена | Кол-во | Дата | Сумма
    row 3  Кабель ВВГнг 3х2,5 | 1577.6 | 12 | 05.01.2024 | =B3*C3
    row 4  (empty)
    row 5  Автомат "ИЭК" ВА47-29; 16А | 0.1 | 1000000 | 29.02.2024 | =B5*C5
    row 6  Строка с переводом\\nстроки | -3.25 | 0 | 31.12.1999 | =B6*C6
    row 8  (only column E) итого
"""
import csv
import datetime
import io
import os
import sys
import zipfile

ROWS = [
    ("Кабель ВВГнг 3х2,5", 1577.6, 12, datetime.date(2024, 1, 5)),
    None,
    ('Автомат "ИЭК" ВА47-29; 16А', 0.1, 1000000, datetime.date(2024, 2, 29)),
    ("Строка с переводом\nстроки", -3.25, 0, datetime.date(1999, 12, 31)),
]
TITLE = "Прайс-лист ООО «Ромашка»"
HEADER = ("Наименование", "Цена", "Кол-во", "Дата", "Сумма")


def as_datetime(d):
    return datetime.datetime(d.year, d.month, d.day)


def openpyxl_book(path, write_only=False, iso_dates=False):
    import openpyxl
    wb = openpyxl.Workbook(write_only=write_only)
    if iso_dates:
        wb.iso_dates = True
    if write_only:
        ws = wb.create_sheet("Прайс")
    else:
        ws = wb.active
        ws.title = "Прайс"
    rows = [[TITLE], list(HEADER)]
    for i, row in enumerate(ROWS, start=3):
        if row is None:
            rows.append([])
            continue
        name, price, qty, day = row
        rows.append([name, price, qty, as_datetime(day), f"=B{i}*C{i}"])
    rows.append([])
    rows.append([None, None, None, None, "итого"])
    for r in rows:
        ws.append(r)
    if not write_only:
        ws.merge_cells("A1:C1")
        for r in range(3, 7):
            ws.cell(row=r, column=4).number_format = "DD.MM.YYYY"
    second = wb.create_sheet("Склад")
    second.append(["Склад", 1])
    wb.save(path)


def xlsxwriter_book(path, date1904=False):
    import xlsxwriter
    wb = xlsxwriter.Workbook(path, {"date_1904": date1904})
    ws = wb.add_worksheet("Прайс")
    dates = wb.add_format({"num_format": "dd.mm.yyyy"})
    ws.merge_range("A1:C1", TITLE)
    ws.write_row(0 + 1, 0, HEADER)
    for i, row in enumerate(ROWS, start=3):
        if row is None:
            continue
        name, price, qty, day = row
        ws.write_string(i - 1, 0, name)
        ws.write_number(i - 1, 1, price)
        ws.write_number(i - 1, 2, qty)
        ws.write_datetime(i - 1, 3, as_datetime(day), dates)
        ws.write_formula(i - 1, 4, f"=B{i}*C{i}", None, price * qty)
    ws.write_string(7, 4, "итого")
    second = wb.add_worksheet("Склад")
    second.write_row(0, 0, ["Склад", 1])
    wb.close()


def rezip(source, target, replace):
    """A copy of the archive source with some parts replaced (name -> bytes or None)."""
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = replace.get(item.filename, zin.read(item.filename))
            if data is not None:
                zout.writestr(item.filename, data)


SHEET_HEAD = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
              '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">')


def hostile(folder):
    good = os.path.join(folder, "openpyxl.xlsx")
    if not os.path.exists(good):
        openpyxl_book(good)
    sheet = "xl/worksheets/sheet1.xml"
    with open(good, "rb") as f:
        data = f.read()
    with open(os.path.join(folder, "truncated.xlsx"), "wb") as f:
        f.write(data[: len(data) * 2 // 3])
    with open(os.path.join(folder, "not_a_zip.xlsx"), "wb") as f:
        f.write(b"PK\x03\x04 this is not really an archive" * 10)
    rezip(good, os.path.join(folder, "dtd.xlsx"), {sheet: (
        '<?xml version="1.0"?>\n<!DOCTYPE lolz [<!ENTITY lol "lol">'
        '<!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">]>'
        '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
        '<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&lol2;</t></is></c></row>'
        '</sheetData></worksheet>').encode()})
    rezip(good, os.path.join(folder, "far_cell.xlsx"), {sheet: (
        SHEET_HEAD + '<sheetData><row r="1"><c r="XFE1"><v>1</v></c></row></sheetData>'
        '</worksheet>').encode()})
    rezip(good, os.path.join(folder, "far_row.xlsx"), {sheet: (
        SHEET_HEAD + '<sheetData><row r="2000000"><c r="A2000000"><v>1</v></c></row>'
        '</sheetData></worksheet>').encode()})
    # A dimension that claims the whole sheet and one real cell far down: nothing is
    # allocated from the claim, and the empty rows before the cell are kept.
    rezip(good, os.path.join(folder, "sparse.xlsx"), {sheet: (
        SHEET_HEAD + '<dimension ref="A1:XFD1048576"/><sheetData>'
        '<row r="100000"><c r="C100000" t="inlineStr"><is><t>последняя</t></is></c></row>'
        '</sheetData></worksheet>').encode()})
    rezip(good, os.path.join(folder, "malformed.xlsx"), {sheet: (
        SHEET_HEAD + '<sheetData><row r="1"><c r="A1"><v>1</v></row>').encode()})
    rezip(good, os.path.join(folder, "no_sheet_part.xlsx"), {sheet: None})
    # A cell naming string 2 of a two-string table, one past its end.
    strings = os.path.join(folder, "xlsxwriter.xlsx")
    if not os.path.exists(strings):
        xlsxwriter_book(strings)
    rezip(strings, os.path.join(folder, "string_past_end.xlsx"), {
        "xl/sharedStrings.xml": (
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" '
            'uniqueCount="2"><si><t>первая</t></si><si><t>вторая</t></si></sst>').encode(),
        sheet: (SHEET_HEAD + '<sheetData><row r="1"><c r="A1" t="s"><v>1</v></c>'
                '<c r="B1" t="s"><v>2</v></c><c r="C1" t="s"><v>0</v></c></row></sheetData>'
                '</worksheet>').encode()})
    # A part that unpacks to more than a gigabyte from a megabyte or two.
    bomb = os.path.join(folder, "bomb.xlsx")
    with zipfile.ZipFile(good) as zin, zipfile.ZipFile(bomb, "w", zipfile.ZIP_DEFLATED,
                                                       compresslevel=1) as zout:
        for item in zin.infolist():
            if item.filename != sheet:
                zout.writestr(item.filename, zin.read(item.filename))
        with zout.open(sheet, "w", force_zip64=True) as part:
            part.write(SHEET_HEAD.encode() + b"<sheetData>")
            chunk = b" " * (1 << 20)
            for _ in range(1100):
                part.write(chunk)
            part.write(b"</sheetData></worksheet>")


def hostile_ods(folder):
    """Damaged copies of FOLDER/lo.ods, the LibreOffice book the tests convert first."""
    good = os.path.join(folder, "lo.ods")
    with open(good, "rb") as f:
        data = f.read()
    with open(os.path.join(folder, "truncated.ods"), "wb") as f:
        f.write(data[: len(data) // 2])
    rezip(good, os.path.join(folder, "dtd.ods"), {"content.xml": (
        '<?xml version="1.0"?>\n<!DOCTYPE d [<!ENTITY e "x">]>'
        '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0">'
        '&e;</office:document-content>').encode()})


CSV_ROWS = [
    ["Наименование", "Цена", "Артикул"],
    ["Кабель ВВГнг 3х2,5", "1577,6", "A-1"],
    [],
    ['Автомат "ИЭК"; 16А', "12,50", "B;2"],
    ["Строка с переводом\nстроки", "-3", ""],
]


def csv_files(folder):
    """One file per encoding and separator: csv_<encoding>_<name of separator>.csv"""
    for encoding in ("utf-8", "utf-8-sig", "cp1251", "cp866", "utf-16"):
        for name, delimiter in (("semicolon", ";"), ("comma", ","), ("tab", "\t")):
            text = io.StringIO()
            writer = csv.writer(text, delimiter=delimiter, lineterminator="\r\n")
            writer.writerows(CSV_ROWS)
            path = os.path.join(folder, f"csv_{encoding}_{name}.csv")
            with open(path, "wb") as f:
                f.write(text.getvalue().encode(encoding))


def big(folder, rows=100000):
    """A 100,000 x 5 price list, written as a supplier's system would (write-only)."""
    import openpyxl
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Прайс")
    ws.append(["Наименование", "Артикул", "Цена", "Ед.", "Кол-во"])
    kinds = ["Кабель ВВГнг-LS", "Провод ПуГВ", "Автоматический выключатель",
             "Щит распределительный ЩРН", "Розетка двойная", "Светильник"]
    for i in range(rows):
        ws.append([f"{kinds[i % 6]} {i % 97}х{i % 7 + 1} поз. {i}", f"A-{i}",
                   round(10 + i * 0.37, 2), "шт", i % 50])
    wb.save(os.path.join(folder, "big.xlsx"))


def main():
    folder = sys.argv[1]
    kinds = sys.argv[2:] or ["openpyxl", "writeonly", "isodates", "xlsxwriter", "date1904",
                             "hostile", "csv"]
    os.makedirs(folder, exist_ok=True)
    for kind in kinds:
        if kind == "openpyxl":
            openpyxl_book(os.path.join(folder, "openpyxl.xlsx"))
        elif kind == "writeonly":
            openpyxl_book(os.path.join(folder, "writeonly.xlsx"), write_only=True)
        elif kind == "isodates":
            openpyxl_book(os.path.join(folder, "isodates.xlsx"), iso_dates=True)
        elif kind == "xlsxwriter":
            xlsxwriter_book(os.path.join(folder, "xlsxwriter.xlsx"))
        elif kind == "date1904":
            xlsxwriter_book(os.path.join(folder, "date1904.xlsx"), date1904=True)
        elif kind == "hostile":
            hostile(folder)
        elif kind == "csv":
            csv_files(folder)
        elif kind == "hostile_ods":
            hostile_ods(folder)
        elif kind == "big":
            big(folder)
        else:
            sys.exit(f"unknown kind {kind}")


main()
