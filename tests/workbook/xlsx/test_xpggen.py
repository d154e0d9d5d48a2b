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
            ("class CT_A\n  group CT_B\nclass CT_B\n", "CT_B is not an element group"),
            ("class CT_A\n  elem b EG_B\nclass EG_B group\n", "EG_B is an element group"),
            ("class EG_B group\n  attr v int\n", "group EG_B has attributes"),
            ("class CT_A\n  attr v text unset\n", "only an integer can be unset"),
            ("class CT_A any\n  elem a CT_A\n", "keeps any element and has children"),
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

    def test_groups_pairs_and_drawing_kinds(self):
        rc, err, files = run(HEAD + """lazy
badenum default
localfields
class CT_P
  attr x adj
  attr b tribool
  attr n int unset
  attr u enum ST_UnderlineValues absent
class EG_G group
  elem r:p CT_P
  pairs Items r:tint r:alpha
class CT_O open
  attr uri text
class CT_E any quiet
  attr uri text
class CT_W
  ref Image TXc12GraphicImage
  elem r:q CT_P eager
  elem r:p CT_P event=doc:OnP
  text r:col int unset
  group EG_G
  grouplist Runs EG_G
""")
        self.assertEqual(rc, 0, err)
        h, cpp = files["UXPGT.h"], files["UXPGT.cpp"]
        self.assertIn("class TXc12GraphicImage;", h)
        self.assertIn("TXc12GraphicImage* Image = nullptr;", h)
        self.assertIn("TXPGAdjValue x;", h)
        self.assertIn("uint8_t b = 2;", h)
        self.assertIn("int32_t n = kXPGUnset;", h)
        self.assertIn("int32_t col = kXPGUnset;", h)  # local name, unset default
        self.assertIn("std::unique_ptr<TEG_G> G;", h)
        self.assertIn("TEG_GXpgList Runs;", h)
        self.assertIn("TStringXpgList Items;", h)
        self.assertIn("TXPGList<TXPGAnyElement> Items;", h)
        self.assertIn("q(std::make_unique<TCT_P>(doc))", cpp)  # eager
        self.assertNotIn("p(std::make_unique<TCT_P>(doc))", cpp)  # lazy by default
        self.assertIn("XPGStrToAdj(at_.Value, x);", cpp)
        self.assertIn("u = 255;", cpp)  # a bad value keeps the default
        self.assertIn('Items.Add("tint=" + rd_.Attr(0).Value);', cpp)
        self.assertIn("if (TXPGBase* g_ = G->HandleElement(rd_))", cpp)
        self.assertIn("Runs.RemoveLast();", cpp)
        self.assertIn("d_->OnP(*p);", cpp)
        self.assertIn("    return nullptr;\n}", cpp)  # a group answers null for names it does not know
        body = cpp[cpp.index("TXPGBase* TCT_O::HandleElement"):]
        self.assertIn("rd_.SkipContent();", body[:body.index("}")])  # open: skipped, unreported
        attrs = cpp[cpp.index("void TCT_E::HandleAttributes"):]
        self.assertNotIn("UnknownAttribute", attrs[:attrs.index("\n}\n")])  # quiet

    def test_split_units_write_one_file_per_table(self):
        rc, err, files = run(HEAD + "split\ninclude more-parts.xpg\nclass CT_A\n  elem b CT_B\n",
                             {"more-parts.xpg": "class CT_B\n  attr u enum ST_UnderlineValues none\n"})
        self.assertEqual(rc, 0, err)
        self.assertIn("TCT_A::TCT_A", files["UXPGT.cpp"])
        self.assertNotIn("TCT_B::TCT_B", files["UXPGT.cpp"])
        part = files["UXPGT_more_parts.cpp"]
        self.assertIn("TCT_B::TCT_B", part)
        self.assertIn("LookupXPGEnum_UnderlineValues", part)  # the part has the lookups it uses

    def test_pending_classes_are_left_out_and_includes_read(self):
        rc, err, files = run(HEAD + "pending CT_Later\ninclude more.xpg\nclass CT_A\n  elem later CT_Later\n  elem b CT_B\n",
                             {"more.xpg": "class CT_B\n  attr v int\n"})
        self.assertEqual(rc, 0, err)
        self.assertNotIn("later", files["UXPGT.h"])
        self.assertIn("class TCT_B final", files["UXPGT.h"])

    def test_classes_of_another_unit_doubles_and_booleans_true_by_default(self):
        rc, err, files = run(HEAD + """namespace cht
uses drw UXPGOther.h CT_Body CT_Props
class CT_A
  attr d real nan
  attr b triboolprop
  elem body CT_Body
  list props CT_Props
""")
        self.assertEqual(rc, 0, err)
        h, cpp = files["UXPGT.h"], files["UXPGT.cpp"]
        self.assertIn("namespace drw {\nclass TCT_Body;\nclass TCT_Props;\n}  // namespace drw", h)
        self.assertIn("std::unique_ptr<drw::TCT_Body> body;", h)
        self.assertIn("TXPGList<drw::TCT_Props> props;", h)
        self.assertIn("double d = std::numeric_limits<double>::quiet_NaN();", h)
        self.assertIn("uint8_t b = 2;", h)
        self.assertIn('#include "UXPGOther.h"', cpp)
        self.assertIn("if (!std::isnan(d))", cpp)
        self.assertIn("b = uint8_t(XPGStrToBoolProp(at_.Value) ? 1 : 0);", cpp)
        self.assertNotIn("TCT_Body::TCT_Body", cpp)
        rc, err, _ = run(HEAD + "uses drw UXPGOther.h CT_A\nclass CT_A\n  attr v int\n")
        self.assertNotEqual(rc, 0)
        self.assertIn("both used and defined", err)


class ChartTableTest(unittest.TestCase):
    def test_enumerations_and_nothing_pending(self):
        sys.path.insert(0, os.path.dirname(GENERATOR))
        import xpggen
        schema = os.path.join(os.path.dirname(GENERATOR), "..", "..", "drawing", "schema")
        unit = xpggen.parse_table(os.path.join(schema, "chart.xpg"))
        xpggen.check_unit(unit)
        values = {e.st: e.values for e in unit.enums}
        self.assertEqual(len(values), 31)
        self.assertEqual(values["ST_MarkerStyle"].index("x"), 10)  # the first edition's eleven ...
        self.assertEqual(values["ST_MarkerStyle"][-1], "auto")       # ... then the later one
        self.assertEqual(values["ST_LegendPos"], ["b", "tr", "l", "r", "t"])
        self.assertEqual(values["ST_Shape"].index("cylinder"), 3)
        self.assertEqual(values["ST_ColorSchemeIndex"].index("folHlink"), 11)
        self.assertEqual(len(unit.classes), 148)  # with the root holder
        # No table of the drawing library leaves a class pending.
        for name in os.listdir(schema):
            with open(os.path.join(schema, name)) as f:
                self.assertNotIn("\npending", "\n" + f.read(), name)
        self.assertEqual(unit.skipped, [])


class DrawingTableTest(unittest.TestCase):
    def test_enumerations_are_those_of_the_standard(self):
        sys.path.insert(0, os.path.dirname(GENERATOR))
        import xpggen
        table = os.path.join(os.path.dirname(GENERATOR), "..", "..", "drawing", "schema", "drawing.xpg")
        unit = xpggen.parse_table(table)
        xpggen.check_unit(unit)
        counts = {e.st: len(e.values) for e in unit.enums}
        want = {"ST_SchemeColorVal": 17, "ST_SystemColorVal": 30, "ST_PresetColorVal": 140,
                "ST_ShapeType": 187, "ST_TextShapeType": 41, "ST_PresetCameraType": 62,
                "ST_LightRigType": 27, "ST_PresetPatternVal": 54, "ST_PresetShadowVal": 20,
                "ST_TextAutonumberScheme": 41, "ST_TextUnderlineType": 18, "ST_BevelPresetType": 12,
                "ST_PresetMaterialType": 15, "ST_PresetLineDashVal": 11, "ST_BlackWhiteMode": 11}
        for st, n in want.items():
            self.assertEqual(counts[st], n, st)
        shape = [e for e in unit.enums if e.st == "ST_ShapeType"][0]
        self.assertEqual(shape.values.index("rect"), 4)
        self.assertEqual(shape.values.index("roundRect"), 25)
        self.assertEqual(shape.values[-3:], ["chartX", "chartStar", "chartPlus"])
        camera = [e for e in unit.enums if e.st == "ST_PresetCameraType"][0]
        self.assertEqual(camera.values.index("orthographicFront"), 18)
        self.assertEqual(unit.skipped, [])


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
