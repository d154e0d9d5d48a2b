"""The text a spreadsheet cell shows: its value under its number format code, worked out here from
the rules of the format codes alone (sections and conditions, colours, quoted and escaped
literals, padding "_x" as one blank, fill "*x" left out, digit placeholders 0 # ?, grouping and
scaling commas, per cent, exponents, date and time codes with elapsed hours, AM/PM), so that it
can check the texts a conversion writes. A text cell arrives as it is stored: the text section of a
format is left out. Where the look is not settled by the
rules it takes a fixed choice: "General" as fifteen significant digits (a column's width decides
it in a spreadsheet), and a number that falls to the unconditional second section of a
conditional format without its sign (as LibreOffice Calc shows it). The locale decides the separators, and the codes of
the built-in formats that follow the locale (the short date of format 14 and its kin, the long
time of format 20, the currency of formats 5 to 8 and 41 to 44).

Exposes SETTINGS (by name: "us", "de") and shown(kind, value, code, builtin, datemode, s), where
kind is "n" (number), "d" (a number under a date format), "s" (text), "b" (boolean) or "e"
(an error's text)."""
import datetime
import decimal
import re

SETTINGS = {
    # The C locale: United States English.
    "us": {"decimal": ".", "thousands": ",", "date": "/", "time": ":",
           "short_date": "m/d/yyyy", "long_time": "h:mm:ss AM/PM",
           "currency": ('"$"#,##0_);("$"#,##0)', '"$"#,##0_);[Red]("$"#,##0)',
                        '"$"#,##0.00_);("$"#,##0.00)', '"$"#,##0.00_);[Red]("$"#,##0.00)'),
           "accounting": ('_(* #,##0_);_(* (#,##0);_(* "-"_);_(@_)',
                          '_("$"* #,##0_);_("$"* (#,##0);_("$"* "-"_);_(@_)',
                          '_(* #,##0.00_);_(* (#,##0.00);_(* "-"??_);_(@_)',
                          '_("$"* #,##0.00_);_("$"* (#,##0.00);_("$"* "-"??_);_(@_)')},
    # glibc's de_DE: a day-first short date (currency and accounting formats: the workbook's own
    # codes).
    "de": {"decimal": ",", "thousands": ".", "date": ".", "time": ":",
           "short_date": "dd.mm.yyyy", "long_time": "hh:mm:ss"},
}

MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September",
          "October", "November", "December"]
DAYS = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"]


def locale_code(builtin, s):
    """The code of a built-in format that follows the locale, else None."""
    if builtin == 14 or 27 <= builtin <= 31 or builtin == 36 or 50 <= builtin <= 58:
        return s["short_date"]
    if builtin == 20 or 32 <= builtin <= 35:
        return s["long_time"]
    if builtin == 22:
        return s["short_date"] + " " + s["long_time"]
    if 5 <= builtin <= 8 and "currency" in s:
        return s["currency"][builtin - 5]
    if 41 <= builtin <= 44 and "accounting" in s:
        return s["accounting"][builtin - 41]
    return None


def split_sections(code):
    sections, part, i = [], "", 0
    while i < len(code):
        c = code[i]
        if c == '"':
            end = code.find('"', i + 1)
            end = len(code) if end < 0 else end
            part += code[i:end + 1]
            i = end + 1
            continue
        if c in "\\_*" and i + 1 < len(code):
            part += code[i:i + 2]
            i += 2
            continue
        if c == "[":
            end = code.find("]", i)
            end = len(code) - 1 if end < 0 else end
            part += code[i:end + 1]
            i = end + 1
            continue
        if c == ";":
            sections.append(part)
            part = ""
        else:
            part += c
        i += 1
    sections.append(part)
    return sections


CONDITION = re.compile(r"\[(<=|>=|<>|<|>|=)(-?[0-9.]+)\]")


def condition_of(section):
    m = CONDITION.search(section)
    return (m.group(1), float(m.group(2))) if m else None


def holds(cond, value):
    op, limit = cond
    return {"<": value < limit, ">": value > limit, "=": value == limit, "<=": value <= limit,
            ">=": value >= limit, "<>": value != limit}[op]


def choose_section(sections, value):
    """(section, whether a minus is shown in front) for a number."""
    numeric = list(sections[:3])
    if len(sections) == 4 or (len(sections) == 3 and "@" in sections[2]) or (len(sections) == 2 and "@" in sections[1]):
        numeric = [x for x in sections if "@" not in x] or [sections[0]]
    conds = [condition_of(x) for x in numeric]
    if any(conds):
        if conds[0] and holds(conds[0], value):
            return numeric[0], False
        if len(numeric) > 1 and conds[1] and holds(conds[1], value):
            return numeric[1], False
        if len(numeric) > 2:
            return numeric[2], False
        if len(numeric) == 2 and not conds[1]:
            return numeric[1], False  # the second section shows what the first does not, unsigned
        return numeric[0], value < 0
    if len(numeric) == 1 or value > 0:
        return numeric[0], value < 0
    if value < 0:
        return numeric[1], False
    return (numeric[2] if len(numeric) > 2 else numeric[0]), False


def tokens(section):
    """The section as (kind, text): lit, digit (0 # ?), dot, comma, pct, exp (E+ E-), at, date."""
    out, i = [], 0
    low = section.lower()
    while i < len(section):
        c = section[i]
        if c == '"':
            end = section.find('"', i + 1)
            end = len(section) if end < 0 else end
            out.append(("lit", section[i + 1:end]))
            i = end + 1
        elif c == "\\" and i + 1 < len(section):
            out.append(("lit", section[i + 1]))
            i += 2
        elif c == "_" and i + 1 < len(section):
            out.append(("lit", " "))
            i += 2
        elif c == "*" and i + 1 < len(section):
            i += 2
        elif c == "[":
            end = section.find("]", i)
            inner = section[i + 1:end]
            if re.fullmatch(r"h+|m+|s+", inner.lower()):
                out.append(("date", "[" + inner.lower() + "]"))
            elif inner.startswith("$"):
                out.append(("lit", inner[1:].split("-")[0]))
            i = end + 1
        elif low.startswith("am/pm", i):
            out.append(("date", "am/pm"))
            i += 5
        elif low.startswith("a/p", i):
            out.append(("date", "a/p"))
            i += 3
        elif low.startswith("general", i):
            out.append(("general", ""))
            i += 7
        elif c in "0#?":
            out.append(("digit", c))
            i += 1
        elif c == ".":
            out.append(("dot", c))
            i += 1
        elif c == ",":
            out.append(("comma", c))
            i += 1
        elif c == "%":
            out.append(("pct", c))
            i += 1
        elif c in "Ee" and i + 1 < len(section) and section[i + 1] in "+-":
            out.append(("exp", section[i + 1]))
            i += 2
        elif c == "@":
            out.append(("at", c))
            i += 1
        elif c.lower() in "ymdhs":
            j = i
            while j < len(section) and section[j].lower() == c.lower():
                j += 1
            out.append(("date", section[i:j].lower()))
            i = j
        elif c == "/" or c == ":":
            out.append(("sep", c))
            i += 1
        else:
            out.append(("lit", c))
            i += 1
    return out


def is_date_section(toks):
    return any(k == "date" for k, _ in toks)


def general(value, s):
    """A number without a format: fifteen significant digits, fixed, or scientific (a bare
    exponent: "1E-5", "1E15") below 0.0001 and from 1E15 on."""
    text = "%.15g" % value
    if "e" in text:
        mantissa, exponent = text.split("e")
        text = mantissa + "E" + str(int(exponent))
    return text.replace(".", s["decimal"])


def rounded(value, places):
    step = decimal.Decimal(1).scaleb(-places)
    return decimal.Decimal(repr(value)).quantize(step, decimal.ROUND_HALF_UP)


def fill_integer(placeholders, digits):
    """The integer digits set into the placeholders from the right; extra digits go in front."""
    out = []
    d = list(digits)
    for p in reversed(placeholders):
        if d:
            out.append(d.pop())
        elif p == "0":
            out.append("0")
        elif p == "?":
            out.append(" ")
    return "".join(d) + "".join(reversed(out))


def number_text(value, toks, s, minus):
    """A number under a section without date codes."""
    if any(k == "general" for k, _ in toks):
        text = general(abs(value) if not minus and value < 0 else value, s)
        return "".join(text if k == "general" else t for k, t in toks if k in ("general", "lit"))
    digits = [i for i, (k, _) in enumerate(toks) if k == "digit"]
    if not digits:
        return ("-" if minus else "") + "".join(t for k, t in toks if k == "lit")
    first, last = digits[0], digits[-1]
    dot = next((i for i, (k, _) in enumerate(toks) if k == "dot" and i <= last + 1), None)
    exp = next((i for i, (k, _) in enumerate(toks) if k == "exp"), None)
    int_end = dot if dot is not None else (exp if exp is not None else last + 1)
    int_places = [t for k, t in toks[:int_end] if k == "digit"]
    frac_end = exp if exp is not None else len(toks)
    frac_places = [t for k, t in toks[dot + 1:frac_end] if k == "digit"] if dot is not None else []
    grouping = any(k == "comma" for k, _ in toks[first:int_end])
    scale = 0
    j = int_end if dot is None else max(i for i in digits if i < frac_end) + 1
    while j < len(toks) and toks[j][0] == "comma":
        scale += 1
        j += 1
    a = abs(value) * 100 ** sum(1 for k, _ in toks if k == "pct") / 1000 ** scale
    exponent_text = ""
    if exp is not None:
        exponent = 0
        if a != 0:
            m = ("%.*E" % (len(frac_places), a)).split("E")
            exponent = int(m[1])
            step = max(len(int_places), 1)
            exponent -= exponent % step if step > 1 else 0
        a = a / 10 ** exponent
        exp_places = [t for k, t in toks[exp + 1:] if k == "digit"]
        sign = "-" if exponent < 0 else ("+" if toks[exp][1] == "+" else "")
        exponent_text = sign + str(abs(exponent)).rjust(len(exp_places), "0")
    fixed = rounded(a, len(frac_places))
    whole, _, frac = ("%f" % fixed if len(frac_places) else str(fixed.to_integral_value())).partition(".")
    frac = (str(fixed).partition(".")[2] + "0" * len(frac_places))[:len(frac_places)]
    whole = whole.lstrip("0")
    shown_zero = not whole and not frac.strip("0") and exp is None
    if grouping and whole:
        whole = "{:,}".format(int(whole)).replace(",", "\x00")
    int_text = fill_integer(int_places, whole)
    frac_chars = list(frac)
    for i in range(len(frac_places) - 1, -1, -1):
        if frac_chars[i] != "0" or frac_places[i] == "0":
            break
        frac_chars[i] = "" if frac_places[i] == "#" else " "
    frac_text = "".join(frac_chars)
    out, placed_int, placed_frac = [], False, False
    for i, (k, t) in enumerate(toks):
        if k == "digit":
            if i < int_end and not placed_int:
                out.append(int_text.replace("\x00", s["thousands"]))
                placed_int = True
            elif dot is not None and dot < i < frac_end and not placed_frac:
                out.append(frac_text)
                placed_frac = True
            elif exp is not None and i > exp and exponent_text:
                out.append(exponent_text)
                exponent_text = ""
        elif k == "dot" and i == dot:
            if not placed_int:  # no integer placeholder (".0"): the integer digits stand in front
                out.append(int_text.replace("\x00", s["thousands"]))
                placed_int = True
            out.append(s["decimal"])
        elif k == "exp":
            out.append("E")
        elif k == "pct":
            out.append("%")
        elif k in ("lit", "sep"):
            out.append(t)
        elif k == "comma" and not first <= i < int_end and not (int_end <= i < j):
            out.append(s["thousands"])
    text = "".join(out)
    return ("-" if minus and not shown_zero else "") + text


def date_text(value, toks, s, datemode):
    seconds_places = 0
    for i, (k, t) in enumerate(toks):
        if k == "date" and t.startswith("s") and i + 1 < len(toks) and toks[i + 1][0] == "dot":
            seconds_places = sum(1 for kk, _ in toks[i + 2:i + 5] if kk == "digit")
    total = rounded(value * 86400, seconds_places)
    whole_seconds = int(total)
    fraction = total - whole_seconds
    day, second = divmod(whole_seconds, 86400)
    if datemode == 1:
        moment_day = datetime.date(1904, 1, 1) + datetime.timedelta(days=day)
    elif day == 60:
        moment_day = None  # 1900-02-29
    elif day == 0:
        moment_day = datetime.date(1899, 12, 31)
    else:
        moment_day = datetime.date(1899, 12, 30) + datetime.timedelta(days=day) if day > 60 else \
            datetime.date(1899, 12, 31) + datetime.timedelta(days=day)
    y, mo, d = (1900, 2, 29) if moment_day is None else (moment_day.year, moment_day.month, moment_day.day)
    weekday = (day + 5) % 7 if datemode == 0 else (day + 4) % 7  # serial 1 (1900-01-01) counts as a Sunday
    hour, rest = divmod(second, 3600)
    minute, sec = divmod(rest, 60)
    twelve = any(t in ("am/pm", "a/p") for k, t in toks if k == "date")
    date_tokens = [(i, t) for i, (k, t) in enumerate(toks) if k == "date"]

    def is_minute(i, t):
        before = [tt for ii, tt in date_tokens if ii < i]
        after = [tt for ii, tt in date_tokens if ii > i]
        return bool((before and before[-1].lstrip("[").startswith("h")) or (after and after[0].lstrip("[").startswith("s")))

    out = []
    for i, (k, t) in enumerate(toks):
        if k == "date":
            if t in ("am/pm", "a/p"):
                out.append(("AM" if hour < 12 else "PM") if t == "am/pm" else ("A" if hour < 12 else "P"))
            elif t.startswith("["):
                unit = t[1]
                n = {"h": whole_seconds // 3600, "m": whole_seconds // 60, "s": whole_seconds}[unit]
                out.append(str(n).rjust(len(t) - 2, "0"))
            elif t[0] == "y":
                out.append(str(y)[-2:] if len(t) <= 2 else str(y))
            elif t[0] == "d":
                out.append([str(d), "%02d" % d, DAYS[weekday][:3], DAYS[weekday]][min(len(t), 4) - 1])
            elif t[0] == "h":
                h = hour % 12 or 12 if twelve else hour
                out.append(str(h) if len(t) == 1 else "%02d" % h)
            elif t[0] == "s":
                out.append(str(sec) if len(t) == 1 else "%02d" % sec)
            elif t[0] == "m" and len(t) <= 2 and is_minute(i, t):
                out.append(str(minute) if len(t) == 1 else "%02d" % minute)
            elif t[0] == "m":
                name = MONTHS[mo - 1]
                out.append([str(mo), "%02d" % mo, name[:3], name, name[0]][min(len(t), 5) - 1])
        elif k == "sep":
            out.append(s["date"] if t == "/" else s["time"])
        elif k == "dot":
            out.append(s["decimal"])  # a point of the code is the locale's decimal separator
        elif k == "digit" and seconds_places:
            out.append(str(fraction).partition(".")[2].ljust(seconds_places, "0")[:1])
            fraction = decimal.Decimal("0." + str(fraction).partition(".")[2][1:] or "0")
        elif k in ("lit", "comma", "pct"):
            out.append(t)
    return "".join(out)


def shown(kind, value, code, builtin, datemode, s):
    """The text of one cell; None where the value cannot be shown (a negative date)."""
    if kind == "s":
        # A text arrives as the cell holds it: the text section of a format only decorates it on
        # screen, and an empty one would hide the value altogether.
        return value
    if kind == "b":
        return "TRUE" if value else "FALSE"
    if kind == "e":
        return value
    code = locale_code(builtin, s) or code
    section, minus = choose_section(split_sections(code), value)
    toks = tokens(section)
    if is_date_section(toks):
        if value < 0:
            return None
        return date_text(value, toks, s, datemode)
    return number_text(value, toks, s, minus)
