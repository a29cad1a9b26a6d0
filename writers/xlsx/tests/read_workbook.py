# Prints what openpyxl reads from a workbook: every sheet's name, its
# non-empty cells as "REF=repr(value)", the ruled sides of every cell that
# has one as "REF border LTRB" (the sides present), and its merged ranges.
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    print("sheet", sheet.title)
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is not None:
                print("%s=%r" % (cell.coordinate, cell.value))
            b = cell.border
            sides = "".join(l for l, side in zip("LTRB", (b.left, b.top, b.right, b.bottom)) if side.style)
            if sides:
                print("%s border %s" % (cell.coordinate, sides))
    for merged in sorted(str(r) for r in sheet.merged_cells.ranges):
        print("merge", merged)
