#!/usr/bin/env python3
"""Checks of the element-class generator: what it writes for a small table, and the table
faults it refuses. Run by CTest: test_xpggen.py GENERATOR"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # the generator is imported from the source tree

GENERATOR = None

HEAD = """unit XPGT
doc TDocT UDocT.h
ns - urn:main
ns r urn:rel
enum ST_UnderlineValues stuv single double none
"""


def run(table, extra=None):
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "t.xpg"), "w") as f:
            f.write(table)
        for name, text in (extra or {}).items():
            with open(os.path.join(d, name), "w") as f:
                f.write(text)
        p = subprocess.run([sys.executable, GENERATOR, os.path.join(d, "t.xpg"), os.path.join(d, "out")],
                           capture_output=True, text=True)
        files = {}
        if p.returncode == 0:
            for name in os.listdir(os.path.join(d, "out")):
                with open(os.path.join(d, "out", name)) as f:
                    files[name] = f.read()
        return p.returncode, p.stderr, files


class GeneratorTest(unittest.TestCase):
    def test_writes_classes_lists_and_dispatch(self):
        rc, err, files = run(HEAD + """class CT_U
  attr val enum ST_UnderlineValues none
class CT_F
  attr r:id text #377
  attr auto bool true
  elem u CT_U #117 clear set:val=single
  list uu CT_U
""")
        self.assertEqual(rc, 0, err)
        h, cpp = files["UXPGT.h"], files["UXPGT.cpp"]
        self.assertIn("class TCT_F final : public TXPGBase", h)
        self.assertIn("using TCT_UXpgList = TXPGList<TCT_U>;", h)
        self.assertIn("std::string r_id;", h)
        self.assertIn("bool auto_ = true;", h)
        self.assertIn("uint8_t val = 2;", h)
        self.assertIn('if (at_.Is("r", "id"))', cpp)
        self.assertIn("case 117:", cpp)
        self.assertIn("x_->val = 0;", cpp)
        self.assertIn('{"urn:rel", "r"}', cpp)

    def test_names_with_one_byte_sum_share_a_case(self):
        rc, err, files = run(HEAD + """class CT_A
  attr ab text
  attr ba text
""")
        self.assertEqual(rc, 0, err)
        cpp = files["UXPGT.cpp"]
        self.assertEqual(cpp.count("case 195:"), 1)
        self.assertIn('at_.Is("", "ab")', cpp)
        self.assertIn('at_.Is("", "ba")', cpp)

    def test_refuses_faulty_tables(self):
        cases = [
            ("class CT_A\n  attr b bool #99\n", "hash of b is 98, table says 99"),
            ("enum ST_FontScheme stx none\n", "prefix of ST_FontScheme is stfs"),
            ("class CT_A\n  elem x CT_Missing\n", "unknown class CT_Missing"),
            ("class CT_A\n  attr x text\n  list x CT_A\n", "field x twice"),
            ("class CT_A\n  attr x number\n", "unknown attribute kind"),
            ("class CT_A\n  attr u enum ST_UnderlineValues wavy\n", "'wavy' is no value"),
            ("class CT_A opaque\n  elem a CT_A\n", "opaque class CT_A has children"),
            ("class CT_A\n  textlist a int\n", "no value list of kind 'int'"),
        ]
        for table, message in cases:
            with self.subTest(message):
                rc, err, _ = run(HEAD + table)
                self.assertEqual(rc, 1)
                self.assertIn(message, err)

    def test_namespace_wraps_the_classes(self):
        rc, err, files = run(HEAD + "namespace drw\nclass CT_Color\n  attr val int\n")
        self.assertEqual(rc, 0, err)
        self.assertIn("namespace drw {", files["UXPGT.h"])
        self.assertIn("}  // namespace drw", files["UXPGT.h"])
        self.assertIn("namespace drw {", files["UXPGT.cpp"])

    def test_typed_texts_lazy_members_and_opaque_classes(self):
        rc, err, files = run(HEAD + """class CT_X opaque
  attr uri text
class CT_V
  elem v CT_V lazy
  text i int
  text big int64
  text d date
  text s
  textlist n real
  textlist t
""")
        self.assertEqual(rc, 0, err)
        h, cpp = files["UXPGT.h"], files["UXPGT.cpp"]
        self.assertIn("std::unique_ptr<TCT_V> v;  // <v>, null until it is met", h)
        self.assertIn("int32_t i = 0;", h)
        self.assertIn("int64_t big = 0;", h)
        self.assertIn("TDateTime d = 0;", h)
        self.assertIn("TExtendedXpgList n;", h)
        self.assertIn("TStringXpgList t;", h)
        self.assertIn("big = XPGStrToInt64(rd_.Content());", cpp)
        self.assertIn("n.Add(XPGStrToReal(rd_.Content()));", cpp)
        self.assertIn("v = std::make_unique<TCT_V>(FDoc);", cpp)
        self.assertNotIn("v(std::make_unique<TCT_V>(doc))", cpp)  # not made with its owner
        self.assertIn("rd_.SkipContent();", cpp)

    def test_pending_classes_are_left_out_and_includes_read(self):
        rc, err, files = run(HEAD + "pending CT_Later\ninclude more.xpg\nclass CT_A\n  elem later CT_Later\n  elem b CT_B\n",
                             {"more.xpg": "class CT_B\n  attr v int\n"})
        self.assertEqual(rc, 0, err)
        self.assertNotIn("later", files["UXPGT.h"])
        self.assertIn("class TCT_B final", files["UXPGT.h"])


class SpreadsheetTableTest(unittest.TestCase):
    def test_enumeration_table_is_complete(self):
        sys.path.insert(0, os.path.dirname(GENERATOR))
        import xpggen
        unit = xpggen.parse_table(os.path.join(os.path.dirname(GENERATOR), "..", "schema", "sml.xpg"))
        xpggen.check_unit(unit)
        self.assertEqual(len(unit.enums), 53)
        self.assertEqual(sum(len(e.values) for e in unit.enums), 414)
        # Every class the roots name has its table: nothing is left pending.
        self.assertEqual(unit.skipped, [])
        cell_type = [e for e in unit.enums if e.st == "ST_CellType"][0]
        self.assertEqual(cell_type.values, ["b", "n", "d", "e", "s", "str", "inlineStr"])


if __name__ == "__main__":
    GENERATOR = sys.argv.pop(1)
    unittest.main()
