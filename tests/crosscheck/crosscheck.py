#!/usr/bin/python3
"""Independent check of velmaro-cli against the NTC 2008 rules, from the official tables.

Recomputes VR, PVR, TR, the four nearest grid nodes, ag, F0, Tc* and the boxes' texts from the
CSV files of the data folder (grid, catalogue, islands) with the standard library only, and
compares them with `velmaro-cli batch` over every municipality and a grid of typed coordinates.
Also compares WGS84 -> ED50 (EPSG:1133) with cs2cs when it is installed.

Exit status: 0 all equal, 1 mismatches (listed), 77 the data folder or the program is missing.
"""

import argparse
import bisect
import csv
import io
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

SKIP = 77
PI = 3.14159265358979
RADIUS_KM = 6377.0
GRAVITY = 9.80665
PERIODS = [30, 50, 72, 101, 140, 201, 475, 975, 2475]
SHORE_KM = 0.5
SARDINIA = [  # TR: ag [g/10], F0, Tc*
    (0.186, 2.61, 0.273), (0.235, 2.67, 0.296), (0.274, 2.7, 0.303),
    (0.314, 2.73, 0.307), (0.351, 2.78, 0.313), (0.393, 2.82, 0.322),
    (0.5, 2.88, 0.34), (0.603, 2.98, 0.372), (0.747, 3.09, 0.401)]
CU_FACTOR = {"I ": 0.7, "II": 1.0, "III": 1.5, "IV": 2.0}
PVR_TEXT = {"SLO": "81%", "SLD": "63%", "SLV": "10%", "SLC": "5%"}
# A site whose single-precision distance to its nearest node is exactly 100 km.
EXACTLY_100_KM = ("35.6743297", "15.1059219")
LIMIT_STATES = ["SLO", "SLD", "SLV", "SLC"]
# (VN, CU) pairs that give every kind of period: raised to 30, tabulated, bracketed, lowered.
SITUATIONS = [("50", "II"), ("50", "I "), ("50", "IV"), ("100", "I "), ("100", "III"),
              ("100", "IV"), ("10", "III")]


def f32(x):
    """x rounded to single precision."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


# ---------------------------------------------------------------- number texts

def number_from_text(text):
    """Leading blanks skipped, then the longest '-'digits['.'digits] beginning; 0 otherwise."""
    s = text.lstrip(" ")
    i = 1 if s.startswith("-") else 0
    while i < len(s) and s[i] in "0123456789":
        i += 1
    if i < len(s) and s[i] == ".":
        i += 1
        while i < len(s) and s[i] in "0123456789":
            i += 1
    body = s[:i]
    return float(body) if any(c.isdigit() for c in body) else 0.0


def _digits(x, sig):
    """Significant digits (trailing zeros dropped) and decimal exponent of |x|, rounded."""
    mant, exp = ("%.*e" % (sig - 1, abs(x))).split("e")
    digits = mant.replace(".", "").rstrip("0") or "0"
    return digits, int(exp)


def plain_number_text(x, single):
    """Steps 1-3 of the plain number text: 7 (single) or 15 (double) significant digits."""
    if x == 0:
        return "0"
    sig = 7 if single else 15
    digits, exp = _digits(x, sig)
    sign = "-" if x < 0 else ""
    big = 1e7 if single else 1e15
    if abs(x) < 1e-5 or abs(float(digits[0] + "e%d" % exp)) >= big:
        mant = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
        text = "%s%sE%s%02d" % (sign, mant, "-" if exp < 0 else "+", abs(exp))
    elif exp < 0:
        text = sign + "." + "0" * (-exp - 1) + digits
    elif exp + 1 >= len(digits):
        text = sign + digits + "0" * (exp + 1 - len(digits))
    else:
        text = sign + digits[:exp + 1] + "." + digits[exp + 1:]
    if text.startswith("."):
        text = "0" + text
    elif text.startswith("-."):
        text = "-0" + text[1:]
    return text


def short_single_text(x):
    """The short text of a single, with '.' (7 significant digits, no forced leading zero)."""
    text = plain_number_text(x, True)
    if text.startswith("0."):
        text = text[1:]
    elif text.startswith("-0."):
        text = "-" + text[2:]
    return text


def str_fa(x, single):
    if x == 0:
        return "0"
    s = plain_number_text(x, single)
    w, m = (5, 3) if x >= 0 else (6, 4)
    if "E" in s:
        head, tail = s.split("E", 1)
        s = head[:w] + "E" + tail
    else:
        if "." in s:
            k = s.index(".")
            n = k if abs(k) > abs(w) else w
            if n > len(s):
                s = s + "0" * (n - len(s))
            else:
                s = s[:n]
        if len(s) < m:
            s = s + ".0"
    if s.endswith("."):
        s = s[:-1]
    return s


# ---------------------------------------------------------------- design situation

def round_half_even(x):
    return int(round(x))


def design_situation(vn_text, cu_text, ls_text):
    """(VR text, PVR text, TR text, TR or None)."""
    vn = number_from_text(vn_text)
    factor = CU_FACTOR.get(cu_text)
    if factor is None:
        vr = 0
    elif cu_text == "II":
        vr = round_half_even(vn)
    else:
        vr = round_half_even(vn * factor)
    vr = max(vr, 35)
    pvr_text = PVR_TEXT.get(ls_text, "")
    pvr = number_from_text(pvr_text)
    if pvr == 0:
        return str(vr), pvr_text, "", None
    tr = math.floor(0.5 - vr / math.log(1.0 - pvr / 100.0))
    tr = min(max(tr, 30), 2475)
    return str(vr), pvr_text, str(tr), tr


# ---------------------------------------------------------------- interpolation

def log10(x):
    return math.log(x) / math.log(10.0)


def bracket(tr):
    if tr in PERIODS:
        return PERIODS.index(tr), None
    j = bisect.bisect_left(PERIODS, tr)
    return j - 1, j


def period_value(p1, p2, tr, tr1, tr2):
    """The log-log interpolation between two tabulated periods."""
    if p1 == p2:
        return p1
    ratio = f32(p2 / p1)
    return f32(10.0 ** (log10(p1) + log10(ratio) * log10(tr / tr1) / log10(tr2 / tr1)))


def values_at_period(rows, tr):
    """rows: 9 tuples (ag, F0, Tc) as singles, in PERIODS order."""
    i, j = bracket(tr)
    if j is None:
        return rows[i]
    return tuple(period_value(rows[i][k], rows[j][k], tr, PERIODS[i], PERIODS[j])
                 for k in range(3))


# ---------------------------------------------------------------- data

class Grid:
    CELL = 0.25  # degrees

    def __init__(self, path):
        self.code, self.lat, self.lon, self.rows = [], [], [], []
        with open(path, newline="", encoding="utf-8") as f:
            reader = csv.DictReader(f)
            for r in reader:
                self.code.append(int(r["ID"]))
                self.lat.append(f32(float(r["LAT"])))
                self.lon.append(f32(float(r["LON"])))
                self.rows.append([(f32(float(r["ag%d" % t])), f32(float(r["F0%d" % t])),
                                   f32(float(r["Tc%d" % t]))) for t in PERIODS])
        self.lat_rad = [v / 180 * PI for v in self.lat]
        self.lon_rad = [v / 180 * PI for v in self.lon]
        self.cells = {}
        for i, (la, lo) in enumerate(zip(self.lat, self.lon)):
            self.cells.setdefault((math.floor(la / self.CELL), math.floor(lo / self.CELL)),
                                  []).append(i)
        self.lat_range = (min(self.lat), max(self.lat))
        self.lon_range = (min(self.lon), max(self.lon))

    def distance(self, i, site_lat, site_lon, coslat):
        dx = f32(abs(self.lon_rad[i] - site_lon) * (coslat * RADIUS_KM))
        dy = f32(abs(self.lat_rad[i] - site_lat) * RADIUS_KM)
        return f32(math.sqrt(dx * dx + dy * dy))

    def nearest4(self, site_lat, site_lon):
        """[(distance, index)] of the four nearest nodes, lower index first on ties.

        Searches growing squares of cells; a square of half-width h cells around the site's
        cell holds every node closer than (h * CELL) degrees in latitude and longitude, so the
        search stops once the fourth distance is below that bound in km (minus a margin).
        """
        coslat = math.cos(site_lat)
        lat_deg, lon_deg = site_lat * 180 / PI, site_lon * 180 / PI
        if not (math.isfinite(lat_deg) and math.isfinite(lon_deg)):
            return []
        ci, cj = math.floor(lat_deg / self.CELL), math.floor(lon_deg / self.CELL)
        span = max(abs(lat_deg) + 200, abs(lon_deg) + 200) / self.CELL
        found, h, seen = [], 0, set()
        while True:
            for a in range(ci - h, ci + h + 1):
                for b in range(cj - h, cj + h + 1):
                    if (a, b) in seen:
                        continue
                    seen.add((a, b))
                    for i in self.cells.get((a, b), ()):
                        found.append((self.distance(i, site_lat, site_lon, coslat), i))
            found.sort()
            found = found[:4]
            bound_deg = h * self.CELL
            bound_km = bound_deg / 180 * PI * RADIUS_KM * min(1.0, abs(coslat)) - 0.01
            if len(found) == 4 and found[3][0] < bound_km:
                return found
            if h > span or self._covers_all(ci, cj, h):
                if len(found) < 4 or found[3][0] < math.inf:
                    return self._all(site_lat, site_lon, coslat)
            h = h + 1 if h < 8 else h * 2

    def _covers_all(self, ci, cj, h):
        return ((ci - h) * self.CELL <= self.lat_range[0] and (ci + h) * self.CELL >= self.lat_range[1]
                and (cj - h) * self.CELL <= self.lon_range[0]
                and (cj + h) * self.CELL >= self.lon_range[1])

    def _all(self, site_lat, site_lon, coslat):
        found = sorted((self.distance(i, site_lat, site_lon, coslat), i)
                       for i in range(len(self.code)))
        return found[:4]


class Islands:
    def __init__(self, values_path, outlines_path):
        self.groups = {}
        with open(values_path, newline="", encoding="utf-8") as f:
            for r in csv.DictReader(f):
                self.groups.setdefault(r["group"], {})[int(r["TR"])] = (
                    f32(float(r["ag"])), f32(float(r["F0"])), f32(float(r["Tc"])))
        self.groups = {g: [rows[t] for t in PERIODS] for g, rows in self.groups.items()}
        rings = {}
        order = []
        with open(outlines_path, newline="", encoding="utf-8") as f:
            for r in csv.DictReader(f):
                key = (r["group"], r["island"], r["ring"])
                if key not in rings:
                    rings[key] = []
                    order.append(key)
                rings[key].append((float(r["lon"]), float(r["lat"])))
        self.rings = []  # (group, island, points, bbox)
        for key in order:
            pts = rings[key]
            lons = [p[0] for p in pts]
            lats = [p[1] for p in pts]
            self.rings.append((key[0], key[1], pts,
                               (min(lons), max(lons), min(lats), max(lats))))

    @staticmethod
    def _inside(pts, lon, lat):
        inside = False
        for (x1, y1), (x2, y2) in zip(pts, pts[1:]):
            if (y1 > lat) != (y2 > lat):
                x = x1 + (lat - y1) * (x2 - x1) / (y2 - y1)
                if x > lon:
                    inside = not inside
        return inside

    @staticmethod
    def _distance_km(pts, lon, lat):
        kx = math.cos(lat / 180 * PI) * RADIUS_KM * PI / 180
        ky = RADIUS_KM * PI / 180
        best = math.inf
        for (x1, y1), (x2, y2) in zip(pts, pts[1:]):
            ax, ay = (x1 - lon) * kx, (y1 - lat) * ky
            bx, by = (x2 - lon) * kx, (y2 - lat) * ky
            dx, dy = bx - ax, by - ay
            ll = dx * dx + dy * dy
            t = 0.0 if ll == 0 else max(0.0, min(1.0, -(ax * dx + ay * dy) / ll))
            px, py = ax + t * dx, ay + t * dy
            best = min(best, math.hypot(px, py))
        return best

    def island_at(self, lat, lon):
        """(group, island, distance km or 0 inside) or None."""
        if not (math.isfinite(lat) and math.isfinite(lon)):
            return None
        margin_lat = 0.01
        margin_lon = 0.01 / max(0.1, math.cos(lat / 180 * PI))
        near = [r for r in self.rings
                if r[3][0] - margin_lon <= lon <= r[3][1] + margin_lon
                and r[3][2] - margin_lat <= lat <= r[3][3] + margin_lat]
        for group, island, pts, _ in near:
            if self._inside(pts, lon, lat):
                return group, island, 0.0
        best = None
        for group, island, pts, _ in near:
            d = self._distance_km(pts, lon, lat)
            if d <= SHORE_KM and (best is None or d < best[2]):
                best = (group, island, d)
        return best


# ---------------------------------------------------------------- the site computation

def compute(grid, islands, lat_text, lon_text, region, vn, cu, ls, nearest_cache=None):
    """The texts of one site and design situation, keyed as velmaro-cli writes them."""
    out = dict.fromkeys(["VR", "PVR", "TR", "nearest_id", "nearest_lat", "nearest_lon",
                         "distance_km", "ag_ms2", "F0", "Tc", "ag_g", "source", "island",
                         "island_group"], "")
    lat_deg, lon_deg = number_from_text(lat_text), number_from_text(lon_text)
    site_lat, site_lon = f32(lat_deg / 180 * PI), f32(lon_deg / 180 * PI)
    key = (lat_text, lon_text)
    if nearest_cache is not None and key in nearest_cache:
        near, isl = nearest_cache[key]
    else:
        near = grid.nearest4(site_lat, site_lon)
        isl = islands.island_at(lat_deg, lon_deg) if islands else None
        if nearest_cache is not None:
            nearest_cache[key] = (near, isl)
    extra = {"island_distance": isl[2] if isl else None}
    on_island = isl is not None and region != "Sardegna"
    d1 = near[0][0] if near else math.inf
    if d1 < 100 and not on_island:
        i = near[0][1]
        out["nearest_id"] = str(grid.code[i])
        out["nearest_lat"] = short_single_text(grid.lat[i])
        out["nearest_lon"] = short_single_text(grid.lon[i])
        out["distance_km"] = str_fa(d1, True)
    out["VR"], out["PVR"], out["TR"], tr = design_situation(vn, cu, ls)
    if tr is None:
        if on_island:
            out["island"], out["island_group"] = isl[1], isl[0]
        return out, extra
    if region == "Sardegna":
        ag, f0, tc = values_at_period(SARDINIA_SINGLE, tr)
        out["source"] = "region"
    elif on_island:
        ag, f0, tc = values_at_period(islands.groups[isl[0]], tr)
        out["source"] = "island"
        out["island"], out["island_group"] = isl[1], isl[0]
    elif d1 > 100:
        return out, extra
    else:
        coincident = (lon_text == out["nearest_lon"] and lat_text == out["nearest_lat"]) or d1 == 0
        pts = [values_at_period(grid.rows[i], tr) for _, i in (near[:1] if coincident else near)]
        if coincident:
            ag, f0, tc = pts[0]
        else:
            ds = [d for d, _ in near]
            wsum = sum(1.0 / d for d in ds)
            ag, f0, tc = (f32(sum(p[k] / d for p, d in zip(pts, ds)) / wsum) for k in range(3))
        out["source"] = "grid"
        extra["coincident"] = coincident
    out["ag_ms2"] = str_fa(ag / 10 * GRAVITY, False)
    out["F0"] = str_fa(f0, True)
    out["Tc"] = str_fa(tc, True)
    out["ag_g"] = str_fa(f32(ag / 10), True)
    extra.update(ag=ag, f0=f0, tc=tc, d1=d1)
    return out, extra


SARDINIA_SINGLE = [tuple(f32(v) for v in row) for row in SARDINIA]


# ---------------------------------------------------------------- comparison

class Report:
    def __init__(self):
        self.rows = 0
        self.fields = 0
        self.mismatches = []
        self.explained = []
        self.sources = {}  # (kind, source) -> rows

    def add(self, kind, row_desc, key, mine, theirs, why=None):
        (self.explained if why else self.mismatches).append((kind, row_desc, key, mine, theirs, why))


def display_boundary(value, text, single):
    """True when `text` is what the display rule gives for a value within a few single ulps."""
    for k in range(-3, 4):
        v = value * (1 + k * 2.0 ** -23)
        if str_fa(v if not single else f32(v), single) == text:
            return True
    return False


def run_cli(cli, database, header, rows, jobs):
    buf = io.StringIO()
    w = csv.writer(buf, lineterminator="\n")
    w.writerow(header)
    w.writerows(rows)
    cmd = [cli, "batch", "-", "--format", "csv", "--jobs", str(jobs)]
    if database:
        cmd += ["--database", database]
    res = subprocess.run(cmd, input=buf.getvalue().encode("utf-8"), capture_output=True)
    if res.returncode not in (0, 3):
        sys.exit("velmaro-cli failed (%d): %s" % (res.returncode, res.stderr.decode()))
    return list(csv.DictReader(io.StringIO(res.stdout.decode("utf-8"))))


COMPARED = ["VR", "PVR", "TR", "nearest_id", "nearest_lat", "nearest_lon", "distance_km",
            "ag_ms2", "F0", "Tc", "ag_g", "source", "island", "island_group"]


def compare(report, kind, inputs, results, mine_rows):
    if len(results) != len(inputs):
        report.add(kind, "all", "rows", len(inputs), len(results))
        return
    for inp, got, (mine, extra) in zip(inputs, results, mine_rows):
        report.rows += 1
        label = got.get("source") or "none"
        if extra.get("coincident"):
            label += " (coincident)"
        report.sources[(kind, label)] = report.sources.get((kind, label), 0) + 1
        desc = " ".join(str(v) for v in inp)
        if got.get("error"):
            report.add(kind, desc, "error", "", got["error"])
            continue
        for key in COMPARED:
            report.fields += 1
            if got[key] == mine[key]:
                continue
            why = None
            single = key != "ag_ms2"
            value = {"ag_ms2": extra.get("ag", 0) / 10 * GRAVITY, "F0": extra.get("f0"),
                     "Tc": extra.get("tc"), "ag_g": f32(extra.get("ag", 0) / 10),
                     "distance_km": extra.get("d1")}.get(key)
            if value is not None and got[key] and display_boundary(value, got[key], single):
                why = "last digit at a truncation boundary (single-precision rounding order)"
            d = extra.get("island_distance")
            if key in ("source", "island", "island_group", "nearest_id", "nearest_lat",
                       "nearest_lon", "distance_km", "ag_ms2", "F0", "Tc", "ag_g") \
                    and d is not None and abs(d - SHORE_KM) < 0.02:
                why = "site %.4f km from an island's outline, at the 500 m limit" % d
            report.add(kind, desc, key, mine[key], got[key], why)


def municipality_inputs(data):
    rows = []
    with open(os.path.join(data, "comuni.csv"), newline="", encoding="utf-8") as f:
        for r in csv.DictReader(f):
            rows.append((r["Comune"] + " (" + r["Sigla"] + ")", r["Latitudine"],
                         r["Longitudine"], r["RegioneNome"]))
    return rows


def typed_sites(grid, islands, rng, count_grid, count_nodes, count_islands):
    """Typed coordinates: a lattice over Italy and the islands, grid nodes as shown (coincident)
    and with one more zero (not coincident), and points around every island's outline."""
    sites = []
    lats = [35.0 + 0.1 * k for k in range(125)]
    lons = [6.0 + 0.1 * k for k in range(135)]
    lattice = [("%.4f" % (la + rng.uniform(0, 0.1)), "%.4f" % (lo + rng.uniform(0, 0.1)))
               for la in lats for lo in lons]
    sites += rng.sample(lattice, min(count_grid, len(lattice)))
    for i in rng.sample(range(len(grid.code)), count_nodes):
        la, lo = short_single_text(grid.lat[i]), short_single_text(grid.lon[i])
        sites.append((la, lo))
        sites.append((la + ("0" if "." in la else ".0"), lo))
    by_island = {}
    for ring in islands.rings:
        by_island.setdefault(ring[1], []).append(ring)
    for name, rings in by_island.items():
        lo0 = min(r[3][0] for r in rings) - 0.02
        lo1 = max(r[3][1] for r in rings) + 0.02
        la0 = min(r[3][2] for r in rings) - 0.02
        la1 = max(r[3][3] for r in rings) + 0.02
        for _ in range(count_islands):
            sites.append(("%.5f" % rng.uniform(la0, la1), "%.5f" % rng.uniform(lo0, lo1)))
        # points just off a shore vertex, on either side of the 500 m limit
        pts = rings[0][2]
        for _ in range(4):
            lo, la = pts[rng.randrange(len(pts))]
            for off in (0.003, 0.0045, 0.006, 0.008):
                sites.append(("%.5f" % (la + off), "%.5f" % lo))
                sites.append(("%.5f" % (la - off), "%.5f" % lo))
    return sites


def helmert_wgs84_to_ed50(lat, lon):
    """EPSG:1133 backwards: WGS84 geodetic -> cartesian, minus (-87, -98, -121) m, -> International 1924."""
    def to_cart(lat, lon, a, f):
        e2 = f * (2 - f)
        la, lo = math.radians(lat), math.radians(lon)
        n = a / math.sqrt(1 - e2 * math.sin(la) ** 2)
        return (n * math.cos(la) * math.cos(lo), n * math.cos(la) * math.sin(lo),
                n * (1 - e2) * math.sin(la))
    x, y, z = to_cart(lat, lon, 6378137.0, 1 / 298.257223563)
    x, y, z = x + 87.0, y + 98.0, z + 121.0
    a, f = 6378388.0, 1 / 297.0
    e2 = f * (2 - f)
    p = math.hypot(x, y)
    la = math.atan2(z, p * (1 - e2))
    for _ in range(10):
        n = a / math.sqrt(1 - e2 * math.sin(la) ** 2)
        la = math.atan2(z + e2 * n * math.sin(la), p)
    return math.degrees(la), math.degrees(math.atan2(y, x))


def check_datum(report, cli, database):
    """WGS84 -> ED50 of velmaro-cli against PROJ's operation EPSG:1133 run backwards (cct) and
    against the operation's own formula (a three-parameter shift between the ellipsoids)."""
    points = [(42.354, 13.392), (45.4642, 9.19), (41.9028, 12.4964), (38.1157, 13.3615),
              (46.4983, 11.3548), (37.5079, 15.083), (39.2238, 9.1217), (40.8518, 14.2681),
              (44.4949, 11.3426), (36.7, 15.1), (47.0, 12.0), (35.5, 12.6)]
    text = "".join("%r %r 0 0\n" % p for p in points)
    cct = shutil.which("cct")
    expected = None
    if cct:
        res = subprocess.run([cct, "-d", "8", "-I", "EPSG:1133"], input=text.encode(),
                             capture_output=True)
        if res.returncode == 0:
            expected = [tuple(float(v) for v in line.split()[:2])
                        for line in res.stdout.decode().splitlines() if line.strip()]
    if expected is None:
        print("datum: PROJ's cct not usable; compared with the formula only")
    cs2cs = shutil.which("cs2cs")
    if cs2cs and expected:
        # PROJ's own choice between ED50 and WGS84 varies with the place; shown, not compared.
        res = subprocess.run([cs2cs, "-d", "8", "EPSG:4326", "EPSG:4230"],
                             input="".join("%r %r\n" % p for p in points).encode(),
                             capture_output=True)
        chosen = [tuple(float(v) for v in line.split()[:2])
                  for line in res.stdout.decode().splitlines() if line.strip()]
        if len(chosen) == len(points):
            far = max(math.hypot((a[0] - b[0]) * 111.2e3,
                                 (a[1] - b[1]) * 111.2e3 * math.cos(math.radians(a[0])))
                      for a, b in zip(chosen, expected))
            print("datum: cs2cs EPSG:4326 -> EPSG:4230 (PROJ's choice per place) is up to "
                  "%.1f m from EPSG:1133" % far)
    n = 0
    for k, (lat, lon) in enumerate(points):
        cmd = [cli, "--lat", repr(lat), "--lon", repr(lon), "--datum", "WGS84",
               "--limit-state", "SLV", "--format", "csv"]
        if database:
            cmd += ["--database", database]
        got = list(csv.DictReader(io.StringIO(
            subprocess.run(cmd, capture_output=True).stdout.decode())))
        desc = "WGS84 %r %r" % (lat, lon)
        report.rows += 1
        n += 1
        if not got or not got[0]["ed50_lat"]:
            report.add("datum", desc, "output", "", got[0]["note"] if got else "none")
            continue
        want = [("cct", expected[k])] if expected else []
        want.append(("formula", helmert_wgs84_to_ed50(lat, lon)))
        for label, (elat, elon) in want:
            for key, e in (("ed50_lat", elat), ("ed50_lon", elon)):
                report.fields += 1
                if got[0][key] != "%.6f" % e:
                    v = float(got[0][key])
                    why = ("six-decimal rounding of the same value"
                           if abs(v - e) <= 0.5e-6 + 1e-9 else None)
                    report.add("datum", desc, key + " vs " + label, "%.8f" % e, got[0][key], why)
        # the converted site gives what its ED50 coordinates give, typed with more digits
        ed = subprocess.run(
            [cli, "--lat", got[0]["ed50_lat"], "--lon", got[0]["ed50_lon"], "--limit-state",
             "SLV", "--format", "csv"] + (["--database", database] if database else []),
            capture_output=True).stdout.decode()
        ed_rows = list(csv.DictReader(io.StringIO(ed)))
        for key in ("nearest_id", "source", "island"):
            report.fields += 1
            if ed_rows and ed_rows[0][key] != got[0][key]:
                report.add("datum", desc, key + " (vs. typed ED50)", ed_rows[0][key],
                           got[0][key], None)
    return n


def check_wgs84_nodes(report, grid, cli, database, rng, count):
    """A WGS84 site typed as a node's shown coordinates is about 130 m from the node in ED50, so
    it is not the node itself: its values are the four nodes' weighted values at the converted
    site (six decimals here; a last digit that a 1e-6 degree shift changes counts as equal)."""
    for i in rng.sample(range(len(grid.code)), count):
        lat, lon = short_single_text(grid.lat[i]), short_single_text(grid.lon[i])
        cmd = [cli, "--lat", lat, "--lon", lon, "--datum", "WGS84", "--vn", "50", "--cu", "II",
               "--limit-state", "SLV", "--format", "csv"]
        if database:
            cmd += ["--database", database]
        got = list(csv.DictReader(io.StringIO(
            subprocess.run(cmd, capture_output=True).stdout.decode())))
        desc = "WGS84 node %d %s %s" % (grid.code[i], lat, lon)
        report.rows += 1
        if not got or not got[0]["ed50_lat"]:
            report.add("datum", desc, "output", "", got[0]["note"] if got else "none")
            continue
        got = got[0]
        mine, _ = compute(grid, None, got["ed50_lat"], got["ed50_lon"], "", "50", "II", "SLV")
        for key in ("nearest_id", "distance_km", "ag_ms2", "F0", "Tc", "ag_g", "source"):
            report.fields += 1
            if got[key] == mine[key]:
                continue
            shifted = [compute(grid, None, "%.7f" % (float(got["ed50_lat"]) + a),
                               "%.7f" % (float(got["ed50_lon"]) + b), "", "50", "II",
                               "SLV")[0][key]
                       for a in (-1e-6, 0, 1e-6) for b in (-1e-6, 0, 1e-6)]
            why = "six-decimal rounding of the converted site" if got[key] in shifted else None
            report.add("datum", desc, key, mine[key], got[key], why)
    return count


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--data", required=True)
    ap.add_argument("--cli", required=True)
    ap.add_argument("--database", default="", help="database to use instead of building one")
    ap.add_argument("--db-builder", default="", help="velmaro-db, to build the database from --data")
    ap.add_argument("--typed", type=int, default=2500, help="lattice sites to sample")
    ap.add_argument("--nodes", type=int, default=400, help="grid nodes typed as shown")
    ap.add_argument("--per-island", type=int, default=12)
    ap.add_argument("--seed", type=int, default=2008)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--show", type=int, default=40, help="mismatches to list")
    args = ap.parse_args()

    needed = ["grid.csv", "comuni.csv", "islands.csv", "island_outlines.csv", "island_comuni.csv"]
    if not all(os.path.isfile(os.path.join(args.data, n)) for n in needed):
        print("crosscheck: %s has no data files; skipped" % args.data)
        return SKIP
    if not os.access(args.cli, os.X_OK):
        print("crosscheck: %s not found; skipped" % args.cli)
        return SKIP
    if args.database and not os.path.isfile(args.database):
        print("crosscheck: %s not found; skipped" % args.database)
        return SKIP
    if not args.database and args.db_builder:
        # A database of its own, so a stale one beside the program cannot hide a difference.
        work = tempfile.mkdtemp(prefix="velmaro-crosscheck-")
        try:
            args.database = os.path.join(work, "Database.mdb")
            subprocess.run([args.db_builder, "build", "--data", args.data, "--out",
                            args.database], check=True, stdout=subprocess.DEVNULL)
            return check(args, needed)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return check(args, needed)


def check(args, needed):

    grid = Grid(os.path.join(args.data, "grid.csv"))
    islands = Islands(os.path.join(args.data, "islands.csv"),
                      os.path.join(args.data, "island_outlines.csv"))
    report = Report()
    rng = random.Random(args.seed)

    # 1. every municipality, four limit states, several VN/CU pairs
    munis = municipality_inputs(args.data)
    inputs, mine, cache = [], [], {}
    for name, lat, lon, region in munis:
        for vn, cu in SITUATIONS:
            for ls in LIMIT_STATES:
                inputs.append((name, vn, cu, ls))
                mine.append(compute(grid, islands, lat, lon, region, vn, cu, ls, cache))
    # a few sites with a list left empty
    for name, lat, lon, region in munis[::997]:
        for vn, cu, ls in (("", "II", "SLV"), ("50", "", "SLV"), ("50", "II", "")):
            inputs.append((name, vn, cu, ls))
            mine.append(compute(grid, islands, lat, lon, region, vn, cu, ls, cache))
    results = run_cli(args.cli, args.database, ["comune", "vn", "cu", "limit_state"], inputs,
                      args.jobs)
    compare(report, "comune", inputs, results, mine)
    n_muni_rows = len(inputs)

    # 2. typed coordinates
    sites = typed_sites(grid, islands, rng, args.typed, args.nodes, args.per_island)
    # 100 km exactly from node 52085, the southernmost: the node is not shown, values are
    sites.append(EXACTLY_100_KM)
    probe = grid.nearest4(f32(float(EXACTLY_100_KM[0]) / 180 * PI),
                          f32(float(EXACTLY_100_KM[1]) / 180 * PI))
    if not probe or probe[0][0] != 100.0:
        print("note: the 100 km probe is %r km from its nearest node with this grid" %
              (probe[0][0] if probe else None))
    inputs, mine = [], []
    for idx, (lat, lon) in enumerate(sites):
        region = "Sardegna" if idx % 23 == 0 else ""
        vn, cu = SITUATIONS[idx % len(SITUATIONS)]
        for ls in LIMIT_STATES:
            inputs.append((lat, lon, vn, cu, ls, region))
            mine.append(compute(grid, islands, lat, lon, region, vn, cu, ls, cache))
    results = run_cli(args.cli, args.database, ["lat", "lon", "vn", "cu", "limit_state", "region"],
                      inputs, args.jobs)
    compare(report, "typed", inputs, results, mine)
    n_typed_rows = len(inputs)

    # 3. the datum
    n_datum = check_datum(report, args.cli, args.database)
    n_datum += check_wgs84_nodes(report, grid, args.cli, args.database, rng, 16)

    print("crosscheck: %d municipalities (%d rows), %d typed sites (%d rows), %d datum points; "
          "%d rows, %d fields compared" % (len(munis), n_muni_rows, len(sites), n_typed_rows,
                                           n_datum, report.rows, report.fields))
    print("rows by source: " + ", ".join(
        "%s %s %d" % (k, src, n) for (k, src), n in sorted(report.sources.items())))
    if report.explained:
        print("explained differences: %d" % len(report.explained))
        for m in report.explained[:args.show]:
            print("  %s [%s] %s: mine %r, velmaro %r (%s)" % m)
    if report.mismatches:
        print("MISMATCHES: %d" % len(report.mismatches))
        for m in report.mismatches[:args.show]:
            print("  %s [%s] %s: mine %r, velmaro %r" % m[:5])
        return 1
    print("crosscheck: all equal")
    return 0


if __name__ == "__main__":
    sys.exit(main())
