#!/usr/bin/env python3
"""Writes the preset paper source files of both models (QMV73ad.txt,
QMV74ad.txt) and the initial user files (QMV73ed.txt, QMV74ed.txt) in the
form the paper size tool writes them. The derived values follow the tool's
own geometry rules (millimetre mode). Run it after changing the paper set:
    python3 make-presets.py OUTPUT_FOLDER
"""
import sys

HEAD = 832
NOTICE = "Copyright (C) Halvard Industries, Ltd. All rights reserved."

MODELS = {
    "QMV73": {"device": "Halvard Tessel-730", "model": "0x92", "series": "0x65"},
    "QMV74": {"device": "Halvard Tessel-740", "model": "0x93", "series": "0x65"},
}


def r(x, n):
    """Divides by 10**n, rounding half away from zero."""
    d = 10 ** n
    q, rem = divmod(abs(x), d)
    if 2 * rem >= d:
        q += 1
    return q if x >= 0 else -q


def tdiv(a, b):
    """Integer division truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def dots(thousandths_mm):
    return r(tdiv(thousandths_mm * 2030, 254), 3)


def res_of_tenths(tenths):
    return r(tdiv(tenths * 2030, 254), 1)


def inch_text(thousandths_mm):
    mm = float("%.1f" % (thousandths_mm / 1000.0))
    hundredths = int(mm * 10 * 100 / 254 + 0.5 + 1e-9)
    return "%d.%02d\"" % (hundredths // 100, hundredths % 100)


def paper(code, name_mm, name_inch, kind, w, l=0, gap=0, mx=1500, my=1500, mark=(0, 0), split=0,
          single=0, rotated=False, overrides=None):
    """w, l, gap, mx, my in thousandths of a millimetre; kind 74, 75 or 76."""
    p = {}
    p["szPaperName_mm"] = name_mm
    p["szPaperName_inch"] = name_inch
    across_w, along_l = (l, w) if rotated else (w, l)
    p["szPaperWidthString_inch"] = inch_text(w)
    p["szPaperLengthString_inch"] = inch_text(l)
    p["nType"] = "0x%x" % kind
    p["nPaperSize"] = code
    p["nPaperWidth"] = r(w, 2)
    p["nImageAreaWidth"] = r(w - 2 * mx, 2)
    p["nPaperWidthRes"] = res_of_tenths(p["nPaperWidth"])
    p["nImageAreaWidthRes"] = res_of_tenths(p["nImageAreaWidth"])
    if kind == 74:
        for k in ("nPaperLength", "nImageAreaLength", "nPaperLengthRes", "nImageAreaLengthRes"):
            p[k] = 0
    else:
        p["nPaperLength"] = r(l, 2)
        p["nImageAreaLength"] = r(l - 2 * my, 2)
        p["nPaperLengthRes"] = res_of_tenths(p["nPaperLength"])
        p["nImageAreaLengthRes"] = res_of_tenths(p["nImageAreaLength"])
    p["nPhysicalOffsetX"] = dots(mx)
    p["nPhysicalOffsetY"] = dots(my)
    across_printable = p["nImageAreaLengthRes"] if rotated else p["nImageAreaWidthRes"]
    printable = dots((l if rotated else w) - 2 * (my if rotated else mx))
    p["wPinOffsetLeft"] = (HEAD - printable) // 2
    p["wPinOffsetRight"] = HEAD - p["wPinOffsetLeft"] - across_printable
    p["nMaxFeed"], p["nMaxLength"], p["nMinLength"] = (1500, 30000, 254) if kind == 74 else (0, 0, 0)
    p["wSplit"] = split
    for k in ("nClipInfoLeft", "nClipInfoRight", "nClipInfoTop", "nClipInfoBottom", "nVirtualOffsetX",
              "nVirtualOffsetY"):
        p[k] = 0
    p["nCompatiblePaperSizes"] = str(single)
    p["dwPaperAbility01"] = "0x%08x" % (1 if kind == 74 else 0)
    p["dwPaperAbility02"] = "0x%08x" % (2 if rotated else 0)
    p["byReserved001"] = "0"
    p["byEnergyRank"] = 5
    gap_dots = dots(gap) if gap < 700001 else r(tdiv(gap * 203, 254), 2)
    p["lblPitchDot"] = gap_dots + p["nPaperLengthRes"] if kind == 75 else 0
    p["markNoChkValu"] = p["nPhysicalOffsetX"] + 175 if kind == 75 else 0
    p["nSensorID"] = {74: 0, 75: 1, 76: 2}[kind]
    p["byRollWidMm"] = (across_w + 500) // 1000
    p["byHeadDivide"] = "0x0a" if across_w > 66000 else "0x06"
    for k in ("nDieStartPlus", "nDieStartRevPlus", "wDieStartFwdPlus", "nAfterFeedPlus"):
        p[k] = 0
    p["wTmfMediaID"] = code
    for k in ("PresetBlkPos1_1", "PresetBlkPos2_1", "PresetBlkPos2_2", "PresetBlkPos3_1", "PresetBlkPos3_2",
              "PresetBlkPos3_3"):
        p[k] = 0
    p["szSizeMM"] = name_mm[:15]
    p["szSizeIN"] = " "
    p["MediaAtrInfo"] = 0
    y = p["nPhysicalOffsetY"]
    if kind == 76:
        md, mw = dots(mark[0]), dots(mark[1])
        items = [y & 255, y >> 8, md & 255, (md >> 8) & 255, mw & 255, mw >> 8, 2]
    else:
        items = [y & 255, y >> 8, 0, 0, 0, 0, 1 if kind == 75 else 0]
    p["reserved_12_"] = ",".join(str(i) for i in items + [0] * 5)
    p.update(overrides or {})
    return p


KEYS = ["szPaperName_mm", "szPaperName_inch", "szPaperWidthString_inch", "szPaperLengthString_inch", "nType",
        "nPaperSize", "nPaperWidth", "nImageAreaWidth", "nPaperWidthRes", "nImageAreaWidthRes", "nPaperLength",
        "nImageAreaLength", "nPaperLengthRes", "nImageAreaLengthRes", "nPhysicalOffsetX", "nPhysicalOffsetY",
        "wPinOffsetLeft", "wPinOffsetRight", "nMaxFeed", "nMaxLength", "nMinLength", "wSplit", "nClipInfoLeft",
        "nClipInfoRight", "nClipInfoTop", "nClipInfoBottom", "nVirtualOffsetX", "nVirtualOffsetY",
        "nCompatiblePaperSizes", "dwPaperAbility01", "dwPaperAbility02", "byReserved001", "byEnergyRank",
        "lblPitchDot", "markNoChkValu", "nSensorID", "byRollWidMm", "byHeadDivide", "nDieStartPlus",
        "nDieStartRevPlus", "wDieStartFwdPlus", "nAfterFeedPlus", "wTmfMediaID", "PresetBlkPos1_1",
        "PresetBlkPos2_1", "PresetBlkPos2_2", "PresetBlkPos3_1", "PresetBlkPos3_2", "PresetBlkPos3_3",
        "szSizeMM", "szSizeIN", "MediaAtrInfo", "reserved_12_"]


def papers():
    out = []
    # Continuous tapes: 3 mm feed margin, 1.5 mm side margins (1 mm on the narrowest).
    for code, mm in ((350, 12), (351, 29), (352, 38), (353, 50), (354, 62), (355, 80), (356, 102)):
        w = 101600 if mm == 102 else mm * 1000
        out.append(paper(code, "%dmm" % mm, "%.2f\"" % (w / 25400.0), 74, w, mx=1000 if mm == 12 else 1500,
                         my=3000))
    # Die-cut labels with a 3 mm gap.
    for code, (w, l, nm, ni) in ((360, (29000, 90000, "29mm x 90mm", "1.14\" x 3.54\"")),
                                 (361, (38000, 90000, "38mm x 90mm", "1.50\" x 3.54\"")),
                                 (362, (50000, 30000, "50mm x 30mm", "1.97\" x 1.18\"")),
                                 (363, (62000, 29000, "62mm x 29mm", "2.44\" x 1.14\"")),
                                 (364, (62000, 100000, "62mm x 100mm", "2.44\" x 3.94\"")),
                                 (365, (101600, 50800, "102mm x 51mm", "4\" x 2\"")),
                                 (366, (101600, 152400, "102mm x 152mm", "4\" x 6\""))):
        out.append(paper(code, nm, ni, 75, w, l, gap=3000))
    # Two 50 mm x 30 mm labels side by side: twice the printable width of paper 362.
    single = out[-5]
    out.append(paper(367, "2 x 50mm x 30mm", "2 x 1.97\" x 1.18\"", 75, 100000, 30000, gap=3000, mx=3000,
                     split=1, single=362,
                     overrides={"nImageAreaWidthRes": 2 * single["nImageAreaWidthRes"],
                                "wPinOffsetLeft": (HEAD - 2 * single["nImageAreaWidthRes"]) // 2,
                                "wPinOffsetRight": HEAD - (HEAD - 2 * single["nImageAreaWidthRes"]) // 2
                                - 2 * single["nImageAreaWidthRes"]}))
    # A 4" x 6" label that lies rotated: the width runs along the feed.
    out.append(paper(368, "152mm x 102mm rotated", "6\" x 4\" rotated", 75, 152400, 101600, gap=3000,
                     rotated=True))
    # Continuous media with black marks every label: mark 2 mm wide, 35.75 mm from the leading edge.
    out.append(paper(369, "102mm x 152mm marks", "4\" x 6\" marks", 76, 101600, 152400, mark=(35750, 2000)))
    return out


def source_text(prefix, model, output_name, paper_list):
    nl = "\r\n"
    stars = ";" + "*" * 54
    lines = [stars, ";", ";\t%s QLD Source File" % model["device"], ";", ";\t" + NOTICE, ";", stars, ""]
    text = nl.join(lines) + nl
    text += "[Version]" + nl + "FormatVersion=1.00" + nl + "ModelVersion=1.2" + nl
    text += "OutputFileName=" + output_name + nl + "0" + nl + nl
    model_keys = [("bySeriesCode", model["series"]), ("byModelCode", model["model"]),
                  ("dmDeviceName", model["device"]), ("dwHeadPinNum", "832"), ("dwDeviceAbility01", "0x00000001"),
                  ("dwDeviceAbility02", "0x00000000"), ("wMinCopies", "1"), ("wMaxCopies", "999"),
                  ("wMinCutEveryNum", "1"), ("wMaxCutEveryNum", "99"), ("nDefaultPaperSize", "366"),
                  ("nDefaultPaperLength", "1524"), ("nDefaultPaperLengthRes", "1218"), ("wResolutionNum", "1"),
                  ("wResolutions", "203,203")]
    text += "[Model]" + nl + "".join("%s=%s%s" % (k, v, nl) for k, v in model_keys) + "0" + nl + nl
    for n, p in enumerate(paper_list):
        text += "[Paper%02d]" % n + nl
        text += "".join("%s=%s%s" % (k, p[k], nl) for k in KEYS)
        text += "0" + nl + nl
    return text


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    for prefix, model in MODELS.items():
        with open("%s/%sad.txt" % (out, prefix), "w", newline="") as f:
            f.write(source_text(prefix, model, prefix + "ad.qld", papers()))
        with open("%s/%sed.txt" % (out, prefix), "w", newline="") as f:
            f.write(source_text(prefix, model, prefix + "ed.qld", []))


if __name__ == "__main__":
    main()
