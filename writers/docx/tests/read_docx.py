"""Reads a word-processing package with python-docx and prints, one a line,
every paragraph text of the body and its text boxes, every table with its
cells, every picture with its part, and the last section's page size."""
import sys

import docx
from docx.oxml.ns import qn
from docx.table import Table

VML = "{urn:schemas-microsoft-com:vml}"

document = docx.Document(sys.argv[1])
body = document.element.body
for p in body.iter(qn("w:p")):
    text = "".join(t.text or "" for t in p.iter(qn("w:t")) if t.getparent().getparent() is p)
    if text:
        print("text", text)
for tbl in body.iter(qn("w:tbl")):
    table = Table(tbl, document)
    print("table", len(table.rows), len(table.columns), "|".join(",".join(c.text for c in r.cells) for r in table.rows))
images = {r.rId: r.target_part for r in document.part.rels.values() if r.reltype.endswith("/image")}
for data in body.iter(VML + "imagedata"):
    part = images[data.get(qn("r:id"))]
    print("picture", part.partname, part.content_type, len(part.blob))
section = document.sections[-1]
print("page", section.page_width.twips, section.page_height.twips)
