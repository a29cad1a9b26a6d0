"""Checks the XML parts of an Office package against the element sequences
of the Office Open XML schemas (ECMA-376, transitional) that the writers
use, and a few rules the schemas put on values: every child of an element
listed below must be one the sequence names, in the sequence's order;
attributes typed as integers hold integers; a worksheet's rows and each
row's cells come in ascending order. Prints one line per fault; exit 1
when there is any."""
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {
    "w": "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
    "x": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
    "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
    "p": "http://schemas.openxmlformats.org/presentationml/2006/main",
    "xdr": "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing",
}

# A sequence is a list of steps; a step is a name or a set of names (a
# choice, which may repeat).
FILL = {"noFill", "solidFill", "gradFill", "blipFill", "pattFill", "grpFill"}
EFFECT = {"effectLst", "effectDag"}
SHAPES = {"sp", "grpSp", "graphicFrame", "cxnSp", "pic", "contentPart"}
SHAPE_PROPERTIES = ["xfrm", {"custGeom", "prstGeom"}, FILL, "ln", EFFECT, "scene3d", "sp3d", "extLst"]
BLIP_FILL = ["blip", "srcRect", {"tile", "stretch"}]
CHARACTER_PROPERTIES = ["ln", FILL, EFFECT, "highlight", {"uLnTx", "uLn"}, {"uFillTx", "uFill"}, "latin", "ea",
                        "cs", "sym", "hlinkClick", "hlinkMouseOver", "rtl", "extLst"]
RUN_PROPERTIES = ["rStyle", "rFonts", "b", "bCs", "i", "iCs", "caps", "smallCaps", "strike", "dstrike", "outline",
                  "shadow", "emboss", "imprint", "noProof", "snapToGrid", "vanish", "webHidden", "color", "spacing",
                  "w", "kern", "position", "sz", "szCs", "highlight", "u", "effect", "bdr", "shd", "fitText",
                  "vertAlign", "rtl", "cs", "em", "lang", "eastAsianLayout", "specVanish", "oMath"]
RUN_CONTENT = {"t", "br", "tab", "pict", "drawing", "delText", "instrText", "sym", "cr", "lastRenderedPageBreak"}
BLOCK = {"p", "tbl", "sdt", "bookmarkStart", "bookmarkEnd"}

SEQUENCES = {
    # WordprocessingML
    "w:document": ["background", "body"],
    "w:body": [BLOCK, "sectPr"],
    "w:p": ["pPr", RUN_CONTENT | {"r", "hyperlink", "bookmarkStart", "bookmarkEnd", "fldSimple"}],
    "w:r": ["rPr", RUN_CONTENT],
    "w:pPr": ["pStyle", "keepNext", "keepLines", "pageBreakBefore", "framePr", "widowControl", "numPr",
              "suppressLineNumbers", "pBdr", "shd", "tabs", "suppressAutoHyphens", "kinsoku", "wordWrap",
              "overflowPunct", "topLinePunct", "autoSpaceDE", "autoSpaceDN", "bidi", "adjustRightInd", "snapToGrid",
              "spacing", "ind", "contextualSpacing", "mirrorIndents", "suppressOverlap", "jc", "textDirection",
              "textAlignment", "textboxTightWrap", "outlineLvl", "divId", "cnfStyle", "rPr", "sectPr", "pPrChange"],
    "w:rPr": ["ins", "del", "moveFrom", "moveTo"] + RUN_PROPERTIES + ["rPrChange"],
    "w:tbl": [{"bookmarkStart", "bookmarkEnd"}, "tblPr", "tblGrid", {"tr", "sdt"}],
    "w:tblPr": ["tblStyle", "tblpPr", "tblOverlap", "bidiVisual", "tblStyleRowBandSize", "tblStyleColBandSize",
                "tblW", "jc", "tblCellSpacing", "tblInd", "tblBorders", "shd", "tblLayout", "tblCellMar", "tblLook",
                "tblCaption", "tblDescription", "tblPrChange"],
    "w:tblGrid": ["gridCol", "tblGridChange"],
    "w:tr": ["tblPrEx", "trPr", {"tc", "sdt"}],
    "w:tc": ["tcPr", BLOCK],
    "w:tcPr": ["cnfStyle", "tcW", "gridSpan", "hMerge", "vMerge", "tcBorders", "shd", "noWrap", "tcMar",
               "textDirection", "tcFitText", "vAlign", "hideMark", "headers", "cellIns", "cellDel", "cellMerge",
               "tcPrChange"],
    "w:tcBorders": ["top", {"left", "start"}, "bottom", {"right", "end"}, "insideH", "insideV", "tl2br", "tr2bl"],
    "w:tcMar": ["top", {"left", "start"}, "bottom", {"right", "end"}],
    "w:tblCellMar": ["top", {"left", "start"}, "bottom", {"right", "end"}],
    "w:sectPr": [{"headerReference", "footerReference"}, "footnotePr", "endnotePr", "type", "pgSz", "pgMar",
                 "paperSrc", "pgBorders", "lnNumType", "pgNumType", "cols", "formProt", "vAlign", "noEndnote",
                 "titlePg", "textDirection", "bidi", "rtlGutter", "docGrid", "printerSettings", "sectPrChange"],
    "w:cols": ["col"],
    # SpreadsheetML
    "x:workbook": ["fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets",
                   "functionGroups", "externalReferences", "definedNames", "calcPr", "oleSize", "customWorkbookViews",
                   "pivotCaches", "smartTagPr", "smartTagTypes", "webPublishing", "fileRecoveryPr",
                   "webPublishObjects", "extLst"],
    "x:sheets": ["sheet"],
    "x:worksheet": ["sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr",
                    "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate",
                    "customSheetViews", "mergeCells", "phoneticPr", "conditionalFormatting", "dataValidations",
                    "hyperlinks", "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks",
                    "colBreaks", "customProperties", "cellWatches", "ignoredErrors", "smartTags", "drawing",
                    "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls",
                    "webPublishItems", "tableParts", "extLst"],
    "x:cols": ["col"],
    "x:sheetData": ["row"],
    "x:row": ["c", "extLst"],
    "x:c": ["f", "v", "is", "extLst"],
    "x:mergeCells": ["mergeCell"],
    "x:styleSheet": ["numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs", "cellStyles", "dxfs",
                     "tableStyles", "colors", "extLst"],
    "x:numFmts": ["numFmt"],
    "x:fonts": ["font"],
    "x:fills": ["fill"],
    "x:fill": [{"patternFill", "gradientFill"}],
    "x:patternFill": ["fgColor", "bgColor"],
    "x:borders": ["border"],
    "x:border": [{"left", "start"}, {"right", "end"}, "top", "bottom", "diagonal", "vertical", "horizontal"],
    "x:cellStyleXfs": ["xf"],
    "x:cellXfs": ["xf"],
    "x:xf": ["alignment", "protection", "extLst"],
    "x:cellStyles": ["cellStyle"],
    "x:sst": ["si", "extLst"],
    "x:si": ["t", "r", "rPh", "phoneticPr"],
    "x:r": ["rPr", "t"],
    "xdr:wsDr": [{"twoCellAnchor", "oneCellAnchor", "absoluteAnchor"}],
    "xdr:twoCellAnchor": ["from", "to", SHAPES, "clientData"],
    "xdr:from": ["col", "colOff", "row", "rowOff"],
    "xdr:to": ["col", "colOff", "row", "rowOff"],
    "xdr:pic": ["nvPicPr", "blipFill", "spPr", "style"],
    "xdr:nvPicPr": ["cNvPr", "cNvPicPr"],
    "xdr:blipFill": BLIP_FILL,
    "xdr:spPr": SHAPE_PROPERTIES,
    # DrawingML
    "a:xfrm": ["off", "ext", "chOff", "chExt"],
    "a:prstGeom": ["avLst"],
    "a:graphic": ["graphicData"],
    "a:ln": [FILL, {"prstDash", "custDash"}, {"round", "bevel", "miter"}, "headEnd", "tailEnd", "extLst"],
    "a:bodyPr": ["prstTxWarp", {"noAutofit", "normAutofit", "spAutoFit"}, "scene3d", "sp3d", "flatTx", "extLst"],
    "a:p": ["pPr", {"r", "br", "fld"}, "endParaRPr"],
    "a:pPr": ["lnSpc", "spcBef", "spcAft", {"buClrTx", "buClr"}, {"buSzTx", "buSzPct", "buSzPts"},
              {"buFontTx", "buFont"}, {"buNone", "buAutoNum", "buChar", "buBlip"}, "tabLst", "defRPr", "extLst"],
    "a:lnSpc": [{"spcPct", "spcPts"}],
    "a:r": ["rPr", "t"],
    "a:rPr": CHARACTER_PROPERTIES,
    "a:endParaRPr": CHARACTER_PROPERTIES,
    "a:tbl": ["tblPr", "tblGrid", "tr"],
    "a:tblGrid": ["gridCol"],
    "a:tr": ["tc", "extLst"],
    "a:tc": ["txBody", "tcPr", "extLst"],
    "a:txBody": ["bodyPr", "lstStyle", "p"],
    "a:blip": [{"alphaBiLevel", "alphaCeiling", "alphaFloor", "alphaInv", "alphaMod", "alphaModFix", "alphaRepl",
                "biLevel", "blur", "clrChange", "clrRepl", "duotone", "fillOverlay", "grayscl", "hsl", "lum",
                "tint"}, "extLst"],
    "a:theme": ["themeElements", "objectDefaults", "extraClrSchemeLst", "custClrLst", "extLst"],
    "a:themeElements": ["clrScheme", "fontScheme", "fmtScheme", "extLst"],
    "a:clrScheme": ["dk1", "lt1", "dk2", "lt2", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6",
                    "hlink", "folHlink", "extLst"],
    "a:fontScheme": ["majorFont", "minorFont", "extLst"],
    "a:majorFont": ["latin", "ea", "cs", "font", "extLst"],
    "a:minorFont": ["latin", "ea", "cs", "font", "extLst"],
    "a:fmtScheme": ["fillStyleLst", "lnStyleLst", "effectStyleLst", "bgFillStyleLst"],
    # PresentationML
    "p:presentation": ["sldMasterIdLst", "notesMasterIdLst", "handoutMasterIdLst", "sldIdLst", "sldSz", "notesSz",
                       "smartTags", "embeddedFontLst", "custShowLst", "photoAlbum", "custDataLst", "kinsoku",
                       "defaultTextStyle", "modifyVerifier", "extLst"],
    "p:sld": ["cSld", "clrMapOvr", "transition", "timing", "extLst"],
    "p:sldMaster": ["cSld", "clrMap", "sldLayoutIdLst", "transition", "timing", "hf", "txStyles", "extLst"],
    "p:sldLayout": ["cSld", "clrMapOvr", "transition", "timing", "hf", "extLst"],
    "p:cSld": ["bg", "spTree", "custDataLst", "controls", "extLst"],
    "p:bg": [{"bgPr", "bgRef"}],
    "p:bgPr": [FILL, EFFECT, "extLst"],
    "p:spTree": ["nvGrpSpPr", "grpSpPr", SHAPES, "extLst"],
    "p:grpSp": ["nvGrpSpPr", "grpSpPr", SHAPES, "extLst"],
    "p:nvGrpSpPr": ["cNvPr", "cNvGrpSpPr", "nvPr"],
    "p:grpSpPr": ["xfrm", FILL, EFFECT, "scene3d", "extLst"],
    "p:sp": ["nvSpPr", "spPr", "style", "txBody", "extLst"],
    "p:nvSpPr": ["cNvPr", "cNvSpPr", "nvPr"],
    "p:spPr": SHAPE_PROPERTIES,
    "p:txBody": ["bodyPr", "lstStyle", "p"],
    "p:pic": ["nvPicPr", "blipFill", "spPr", "style", "extLst"],
    "p:nvPicPr": ["cNvPr", "cNvPicPr", "nvPr"],
    "p:blipFill": BLIP_FILL,
    "p:graphicFrame": ["nvGraphicFramePr", "xfrm", "graphic", "extLst"],
    "p:nvGraphicFramePr": ["cNvPr", "cNvGraphicFramePr", "nvPr"],
    "p:sldIdLst": ["sldId"],
    "p:sldMasterIdLst": ["sldMasterId"],
    "p:sldLayoutIdLst": ["sldLayoutId"],
}

# Attributes the schemas type as integers, by element.
INTEGERS = {
    "w:sz": ["w:val"], "w:szCs": ["w:val"], "w:spacing": ["w:val", "w:line", "w:before", "w:after"],
    "w:ind": ["w:left", "w:right", "w:firstLine", "w:hanging"], "w:tcW": ["w:w"], "w:tblW": ["w:w"],
    "w:gridCol": ["w:w"], "w:trHeight": ["w:val"], "w:gridSpan": ["w:val"], "w:pgSz": ["w:w", "w:h", "w:code"],
    "w:pgMar": ["w:left", "w:top", "w:right", "w:bottom", "w:header", "w:footer", "w:gutter"],
    "w:cols": ["w:num", "w:space"], "w:col": ["w:w", "w:space"], "w:tblpPr": ["w:tblpX", "w:tblpY"],
    "w:docGrid": ["w:linePitch"], "w:left": ["w:w", "w:sz"], "w:right": ["w:w", "w:sz"],
    "a:rPr": ["sz", "kern", "spc"], "a:endParaRPr": ["sz"], "a:spcPts": ["val"], "a:off": ["x", "y"],
    "a:ext": ["cx", "cy"], "a:chOff": ["x", "y"], "a:chExt": ["cx", "cy"], "a:ln": ["w"], "a:gridCol": ["w"],
    "a:tr": ["h"], "a:bodyPr": ["lIns", "tIns", "rIns", "bIns"],
    "p:sldSz": ["cx", "cy"], "p:notesSz": ["cx", "cy"], "p:cNvPr": ["id"], "p:sldId": ["id"],
    "x:row": ["r"], "x:sheet": ["sheetId"], "x:xf": ["numFmtId", "fontId", "fillId", "borderId", "xfId"],
    "x:col": ["min", "max"], "x:pageSetup": ["paperSize"], "x:alignment": ["textRotation"],
}

PREFIX = {uri: prefix for prefix, uri in NS.items()}


def short(tag):
    if not tag.startswith("{"):
        return tag
    uri, local = tag[1:].split("}", 1)
    return PREFIX.get(uri, "?") + ":" + local


def local(tag):
    return tag.split("}", 1)[-1]


def attribute(element, name):
    if ":" in name:
        prefix, local_name = name.split(":", 1)
        return element.get("{%s}%s" % (NS[prefix], local_name))
    return element.get(name)


def column_number(ref):
    letters = re.match(r"[A-Z]+", ref).group(0)
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - ord("A") + 1
    return n


def check_part(name, root, faults):
    for element in root.iter():
        key = short(element.tag)
        sequence = SEQUENCES.get(key)
        if sequence is not None:
            position = 0
            for child in element:
                if not isinstance(child.tag, str):
                    continue
                child_name = local(child.tag)
                at = next((i for i in range(position, len(sequence))
                           if child_name == sequence[i] or (isinstance(sequence[i], set) and child_name in sequence[i])),
                          None)
                if at is None:
                    order = [s if isinstance(s, str) else "|".join(sorted(s)) for s in sequence]
                    faults.append("%s: <%s> in <%s> is out of order or unknown (sequence %s)" %
                                  (name, child_name, key, ", ".join(order)))
                    break
                position = at
        for attr in INTEGERS.get(key, []):
            value = attribute(element, attr)
            if value is not None and not re.fullmatch(r"-?\d+", value):
                faults.append("%s: %s of <%s> is %r, not an integer" % (name, attr, key, value))
        if key == "x:sheetData":
            last_row = 0
            for row in element:
                number = int(row.get("r"))
                if number <= last_row:
                    faults.append("%s: row %d after row %d" % (name, number, last_row))
                last_row = number
                last_column = 0
                for cell in row:
                    column = column_number(cell.get("r"))
                    if column <= last_column:
                        faults.append("%s: cell %s of row %d out of column order" % (name, cell.get("r"), number))
                    last_column = column


def main():
    faults = []
    with zipfile.ZipFile(sys.argv[1]) as package:
        for name in package.namelist():
            if name.endswith(".xml") or name.endswith(".rels"):
                check_part(name, ET.fromstring(package.read(name)), faults)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
