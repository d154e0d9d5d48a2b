"""For each workbook named, prints F<TAB>file, then its cells whose number format is General
or text, one a line: S<TAB>sheet, then C<TAB>row<TAB>column<TAB>kind<TAB>value with kind s
(text), i (whole number), f (other number) or b (boolean); tabs, line ends and backslashes
escaped. A workbook that cannot be read within a few seconds is left out."""
import re
import signal
import sys

import openpyxl


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def dump(path):
    lines = ["F\t" + path]
    wb = openpyxl.load_workbook(path, data_only=True)
    for ws in wb.worksheets:
        lines.append("S\t" + escape(ws.title))
        for row in ws.iter_rows():
            for cell in row:
                value = cell.value
                if value is None or cell.number_format not in ("General", "@"):
                    continue
                if isinstance(value, bool):
                    kind, text = "b", "TRUE" if value else "FALSE"
                elif isinstance(value, int) or (isinstance(value, float) and value.is_integer() and abs(value) < 1e15):
                    kind, text = "i", str(int(value))
                elif isinstance(value, float):
                    kind, text = "f", repr(value)
                elif isinstance(value, str):
                    # openpyxl leaves the _xHHHH_ character escapes of the file in place.
                    kind, text = "s", re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), value)
                else:
                    continue
                lines.append(f"C\t{cell.row}\t{cell.column}\t{kind}\t{escape(text)}")
    return lines


def too_slow(signum, frame):
    raise TimeoutError()


signal.signal(signal.SIGALRM, too_slow)
for path in sys.argv[1:]:
    signal.alarm(3)
    try:
        lines = dump(path)
    except Exception:
        continue
    finally:
        signal.alarm(0)
    print("\n".join(lines))
