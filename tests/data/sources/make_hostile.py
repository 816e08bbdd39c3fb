#!/usr/bin/env python3
"""Small files that once cost minutes or gigabytes to read, and books of the faults others'
writers make, written by hand with Python's zipfile so that every byte is the one meant.

Usage: make_hostile.py FOLDER [SCALE] [KIND ...]
SCALE (default 1) multiplies the repeated parts of the hostile files: the tests use 1
(files of a few kilobytes that still show the fault), the benchmark larger ones to see
that time grows with the file and memory stays bounded. Without KIND, every kind.
"""
import os
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def write_zip(path, parts, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, "w", method) as z:
        for name, data in parts:
            if isinstance(data, str):
                data = data.encode("utf-8")
            z.writestr(name, data)


def xlsx(path, sheet, shared=None, styles=None, workbook_pr="", extra=None, encode=None,
         rels_strings=True):
    """A one-sheet book «Лист1» from the sheetData text; shared: the <sst> body."""
    types = (DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
             '</Types>')
    root_rels = (DECL + f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" '
                 f'Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    workbook = (DECL + f'<workbook xmlns="{MAIN}" xmlns:r="{REL}" '
                'xmlns:x15="http://schemas.microsoft.com/office/spreadsheetml/2010/11/main">'
                f'{workbook_pr}<sheets><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets>'
                f'{extra or ""}</workbook>')
    rels = [f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>']
    parts = []
    if styles is not None:
        rels.append(f'<Relationship Id="rId2" Type="{REL}/styles" Target="styles.xml"/>')
        parts.append(("xl/styles.xml", DECL + f'<styleSheet xmlns="{MAIN}">{styles}</styleSheet>'))
    if shared is not None or not rels_strings:
        rels.append(f'<Relationship Id="rId3" Type="{REL}/sharedStrings" '
                    'Target="sharedStrings.xml"/>')
    if shared is not None:
        parts.append(("xl/sharedStrings.xml", DECL + f'<sst xmlns="{MAIN}" {shared}</sst>'))
    book_rels = DECL + f'<Relationships xmlns="{PKG}">{"".join(rels)}</Relationships>'
    parts = [("[Content_Types].xml", types), ("_rels/.rels", root_rels),
             ("xl/workbook.xml", workbook), ("xl/_rels/workbook.xml.rels", book_rels),
             ("xl/worksheets/sheet1.xml",
              DECL + f'<worksheet xmlns="{MAIN}"><sheetData>{sheet}</sheetData></worksheet>')] + parts
    if encode:
        parts = [(name, encode(data)) for name, data in parts]
    write_zip(path, parts)


ODS_HEAD = ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content '
            'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">'
            '<office:body><office:spreadsheet><table:table table:name="Лист1">')
ODS_TAIL = '</table:table></office:spreadsheet></office:body></office:document-content>'


def ods(path, rows):
    write_zip(path, [("mimetype", "application/vnd.oasis.opendocument.spreadsheet"),
                     ("content.xml", ODS_HEAD + rows + ODS_TAIL)])


def inline(ref, text):
    return f'<c r="{ref}" t="inlineStr"><is><t>{text}</t></is></c>'


def hostile(folder, scale):
    n = 20000 * scale
    # Every style looked up among every custom format: quadratic before formats were
    # kept by id. The last style is a date.
    formats = "".join(f'<numFmt numFmtId="{200 + i}" formatCode="0.{"0" * (i % 5)}"/>'
                      for i in range(n))
    formats += f'<numFmt numFmtId="{200 + n}" formatCode="dd.mm.yyyy"/>'
    styles = "".join(f'<xf numFmtId="{200 + i}"/>' for i in range(n))
    styles += f'<xf numFmtId="{200 + n}"/>'
    xlsx(os.path.join(folder, "styles_many.xlsx"),
         f'<row r="1"><c r="A1" s="{n}"><v>45296</v></c></row>',
         styles=f'<numFmts count="{n + 1}">{formats}</numFmts>'
                f'<cellXfs count="{n + 1}">{styles}</cellXfs>')
    # One shared string of a million escapes (12 KB packed): quadratic when replaced in place.
    xlsx(os.path.join(folder, "escapes.xlsx"), '<row r="1"><c r="A1" t="s"><v>0</v></c></row>',
         shared='count="1" uniqueCount="1"><si><t>' + "_x0041_" * (50000 * scale) + "</t></si>")
    # Elements nested past any sheet's need, in a sheet and in an OpenDocument cell.
    depth = 300 * scale
    xlsx(os.path.join(folder, "deep.xlsx"),
         '<row r="1"><c r="A1" t="inlineStr"><is>' + "<r>" * depth + "</r>" * depth + "</is></c></row>")
    ods(os.path.join(folder, "deep.ods"),
        '<table:table-row><table:table-cell office:value-type="string"><text:p>' +
        "<text:span>" * depth + "x" + "</text:span>" * depth + "</text:p></table:table-cell></table:table-row>")
    # Blanks written as <text:s text:c="1000"/>: 20 bytes of the file for 1000 of the cell.
    ods(os.path.join(folder, "blanks.ods"),
        '<table:table-row><table:table-cell office:value-type="string"><text:p>a' +
        '<text:s text:c="1000"/>' * (40000 * scale) + "b</text:p></table:table-cell></table:table-row>")
    # Empty cells a billion columns wide each, then a value: past int's range when added up.
    ods(os.path.join(folder, "wide.ods"),
        "<table:table-row>" + '<table:table-cell table:number-columns-repeated="1000000000"/>' *
        (2100 * scale) + '<table:table-cell office:value-type="float" office:value="1"/>'
        "</table:table-row>")
    # One line of text with no line break: 2 MB for the tests, more for the benchmark.
    with open(os.path.join(folder, "one_line.csv"), "wb") as f:
        f.write(("Кабель " * (150000 * scale)).encode("utf-8"))


def faults(folder):
    """Books other programs read that were refused or misread."""
    cell = inline("A1", "Кабель") + '<c r="B1"><v>1577.6</v></c>'
    bom = lambda data: b"\xef\xbb\xbf" + (data.encode("utf-8") if isinstance(data, str) else data)
    xlsx(os.path.join(folder, "bom.xlsx"), f'<row r="1">{cell}</row>', encode=bom)

    def utf16(data):
        if isinstance(data, bytes):
            data = data.decode("utf-8")
        return data.replace('encoding="UTF-8"', 'encoding="UTF-16"').encode("utf-16")
    xlsx(os.path.join(folder, "utf16.xlsx"), f'<row r="1">{cell}</row>', encode=utf16)
    # Excel 2013's extension element of the same local name after the real one.
    xlsx(os.path.join(folder, "date1904_ext.xlsx"),
         '<row r="1"><c r="A1" s="1"><v>43834</v></c></row>',
         styles='<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs>',
         workbook_pr='<workbookPr date1904="1"/>',
         extra='<extLst><ext uri="{140A7B1A-0DF2-4C22-9F49-B6A9F21B1B5C}">'
               '<x15:workbookPr chartTrackingRefBase="1"/></ext></extLst>')
    xlsx(os.path.join(folder, "line_ends.xlsx"),
         '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>'
         '<c r="C1" t="inlineStr"><is><t>e\rf</t></is></c></row>',
         shared='count="2" uniqueCount="2"><si><t>a\r\nb</t></si><si><t>c_x000D_\r\nd</t></si>')
    xlsx(os.path.join(folder, "elapsed.xlsx"),
         '<row r="1"><c r="A1" s="1"><v>10.632060185185185</v></c><c r="B1" s="1"><v>1</v></c>'
         '<c r="C1" s="2"><v>1.5</v></c><c r="D1" t="d"><v>2024-01-05T10:30:15Z</v></c>'
         '<c r="E1"><v>1.23456789E+22</v></c></row>',
         styles='<numFmts count="1"><numFmt numFmtId="164" formatCode="[h]:mm:ss"/></numFmts>'
                '<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="46"/></cellXfs>')
    xlsx(os.path.join(folder, "wrong_count.xlsx"),
         '<row r="1"><c r="A1" t="s"><v>1</v></c></row>',
         shared='count="99" uniqueCount="99"><si><t>первая</t></si><si><t>вторая</t></si>')
    xlsx(os.path.join(folder, "strings_absent.xlsx"),
         '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>12</v></c></row>',
         rels_strings=False)
    # Two parts of one name: an archive no writer makes on purpose.
    xlsx(os.path.join(folder, "twice.xlsx"), f'<row r="1">{cell}</row>')
    with zipfile.ZipFile(os.path.join(folder, "twice.xlsx"), "a") as z:
        import warnings
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            z.writestr("xl/worksheets/sheet1.xml", DECL + f'<worksheet xmlns="{MAIN}"/>')
    ods(os.path.join(folder, "durations.ods"),
        '<table:table-row>'
        '<table:table-cell office:value-type="time" office:time-value="PT296296H17M36S"/>'
        '<table:table-cell office:value-type="time" office:time-value="PT10H30M00S"/>'
        '<table:table-cell office:value-type="time" office:time-value="P1DT2H0M0S"/>'
        '<table:table-cell office:value-type="time" office:time-value="-PT1H30M0S"/>'
        '</table:table-row>')


def encodings(folder):
    rows = "Наименование;Цена\r\nКабель ВВГнг 3х2,5;1577,6\r\nАвтомат ИЭК;12,5\r\n"
    for name, codec in (("utf16le_nobom.csv", "utf-16-le"), ("utf16be_nobom.csv", "utf-16-be")):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(rows.encode(codec))
    # UTF-8 but for two stray bytes, in records 2 and 4.
    text = ("Наименование;Цена\r\nКабель\xff ВВГнг;1577,6\r\nАвтомат ИЭК;12,5\r\n"
            "Щит\xfe распределительный;300\r\n")
    data = b"".join(bytes([ord(c)]) if c in "\xff\xfe" else c.encode("utf-8") for c in text)
    with open(os.path.join(folder, "utf8_two_bad.csv"), "wb") as f:
        f.write(data)


def main():
    folder = sys.argv[1]
    scale = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    kinds = sys.argv[3:] or ["hostile", "faults", "encodings"]
    os.makedirs(folder, exist_ok=True)
    for kind in kinds:
        if kind == "hostile":
            hostile(folder, scale)
        elif kind == "faults":
            faults(folder)
        elif kind == "encodings":
            encodings(folder)
        else:
            sys.exit(f"unknown kind {kind}")


if __name__ == "__main__":
    main()
