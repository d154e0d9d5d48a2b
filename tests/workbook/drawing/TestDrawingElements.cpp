// Element classes of sheet drawing parts: anchors, objects, properties, geometry, text, the
// namespaces they are matched by and what is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UXPGDocXLSXDrawing.h"

using namespace dml;

namespace {

constexpr const char* kXdr = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
constexpr const char* kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A drawing document without a picture store that records every report.
struct TDoc {
    TXPGDocXLSXDrawing doc{nullptr};
    std::vector<std::string> warnings;
    TDoc() {
        doc.OnWarning = [this](const std::string& m) { warnings.push_back(m); };
    }
    TCT_Drawing& Load(const std::string& body) {
        doc.LoadFromBytes(std::string("<xdr:wsDr xmlns:xdr=\"") + kXdr + "\" xmlns:a=\"" + kA + "\" xmlns:r=\"" + kR +
                          "\">" + body + "</xdr:wsDr>");
        EXPECT_TRUE(doc.Complete());
        return *doc.GetWsDr();
    }
    TEG_Anchor& Anchors(const std::string& body) { return *Load(body).Anchor; }
};

const std::string kFrom = "<xdr:from><xdr:col>1</xdr:col><xdr:colOff>2</xdr:colOff><xdr:row>3</xdr:row>"
                          "<xdr:rowOff>4</xdr:rowOff></xdr:from>";
const std::string kTo = "<xdr:to><xdr:col>5</xdr:col><xdr:colOff>6</xdr:colOff><xdr:row>7</xdr:row>"
                        "<xdr:rowOff>8</xdr:rowOff></xdr:to>";

// One two-cell anchor holding `object`.
std::string TwoCell(const std::string& object, const std::string& attrs = "") {
    return "<xdr:twoCellAnchor" + attrs + ">" + kFrom + kTo + object + "<xdr:clientData/></xdr:twoCellAnchor>";
}

// A shape whose xdr:spPr holds `spPr` and whose text body holds `txBody`.
std::string Shape(const std::string& spPr, const std::string& txBody = "") {
    return "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"S\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>" + spPr +
           "</xdr:spPr>" + (txBody.empty() ? "" : "<xdr:txBody>" + txBody + "</xdr:txBody>") + "</xdr:sp>";
}

TCT_ShapeProperties& SpPr(TDoc& d, const std::string& spPr) {
    return *d.Anchors(TwoCell(Shape(spPr))).twoCellAnchor[0].ObjectChoices->sp->spPr;
}

TCT_TextBody& TxBody(TDoc& d, const std::string& txBody) {
    return *d.Anchors(TwoCell(Shape("", txBody))).twoCellAnchor[0].ObjectChoices->sp->txBody;
}

}  // namespace

TEST(DrawingElements, AnchorsKeepTheirKindsMarkersAndObjects) {
    TDoc d;
    TEG_Anchor& a = d.Anchors(
        TwoCell(Shape("")) +
        "<xdr:oneCellAnchor>" + kFrom + "<xdr:ext cx=\"100\" cy=\"200\"/>" + Shape("") + "<xdr:clientData/></xdr:oneCellAnchor>" +
        TwoCell("<xdr:pic/>", " editAs=\"oneCell\"") +
        "<xdr:absoluteAnchor><xdr:pos x=\"10\" y=\"20\"/><xdr:ext cx=\"1\" cy=\"2\"/><xdr:cxnSp/><xdr:clientData/>"
        "</xdr:absoluteAnchor>");
    ASSERT_EQ(a.twoCellAnchor.Count(), 2);
    ASSERT_EQ(a.oneCellAnchor.Count(), 1);
    ASSERT_EQ(a.absoluteAnchor.Count(), 1);
    TCT_TwoCellAnchor& first = a.twoCellAnchor[0];
    EXPECT_EQ(first.editAs, 0);  // twoCell when absent
    EXPECT_EQ(first.from->col, 1);
    EXPECT_EQ(first.from->colOff, 2);
    EXPECT_EQ(first.from->row, 3);
    EXPECT_EQ(first.from->rowOff, 4);
    // xdr:to and xdr:sp have one byte sum: the marker is filled, no shape is made of it
    EXPECT_EQ(first.to->col, 5);
    EXPECT_EQ(first.to->rowOff, 8);
    ASSERT_TRUE(first.ObjectChoices->sp);
    EXPECT_FALSE(first.ObjectChoices->pic);
    EXPECT_EQ(a.twoCellAnchor[1].editAs, 1);
    EXPECT_TRUE(a.twoCellAnchor[1].ObjectChoices->pic->Available());
    TCT_OneCellAnchor& one = a.oneCellAnchor[0];
    EXPECT_EQ(one.from->row, 3);
    EXPECT_EQ(one.ext->cx, 100);
    EXPECT_EQ(one.ext->cy, 200);
    TCT_AbsoluteAnchor& abs = a.absoluteAnchor[0];
    EXPECT_EQ(abs.pos->y, 20);
    EXPECT_TRUE(abs.ObjectChoices->cxnSp);
    EXPECT_TRUE(abs.clientData->fLocksWithSheet);
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
}

TEST(DrawingElements, MarkersAndAttributesConvertByKind) {
    TDoc d;
    TEG_Anchor& a = d.Anchors(
        "<xdr:twoCellAnchor foo=\"1\" editAs=\"absolute\"><xdr:from><xdr:col>x</xdr:col><xdr:row>3</xdr:row></xdr:from>"
        "<xdr:clientData fLocksWithSheet=\"0\" fPrintsWithSheet=\"maybe\"/></xdr:twoCellAnchor>");
    TCT_TwoCellAnchor& t = a.twoCellAnchor[0];
    EXPECT_EQ(t.editAs, 2);         // read after a foreign attribute too
    EXPECT_EQ(t.from->col, 0);      // not an integer
    EXPECT_EQ(t.from->row, 3);
    EXPECT_EQ(t.from->rowOff, kXPGUnset);
    EXPECT_EQ(t.to->col, kXPGUnset);  // never met
    EXPECT_FALSE(t.to->Available());
    EXPECT_FALSE(t.clientData->fLocksWithSheet);
    EXPECT_TRUE(t.clientData->fPrintsWithSheet);  // only false, 0 and f turn it off
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0], "Row 0: Unknown Attribute \"foo\"");
}

TEST(DrawingElements, TwoObjectsOfOneKindFillOneMember) {
    TDoc d;
    TEG_Anchor& a = d.Anchors(TwoCell("<xdr:sp macro=\"m1\"/><xdr:sp textlink=\"A1\"/>"));
    TCT_Shape& sp = *a.twoCellAnchor[0].ObjectChoices->sp;
    EXPECT_EQ(sp.macro, "m1");
    EXPECT_EQ(sp.textlink, "A1");
    EXPECT_TRUE(sp.fLocksText);
}

TEST(DrawingElements, GroupsKeepOneListPerKind) {
    TDoc d;
    TEG_Anchor& a = d.Anchors(TwoCell(
        "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"1\" name=\"G\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
        "<xdr:grpSpPr><a:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/><a:chOff x=\"5\" y=\"6\"/>"
        "<a:chExt cx=\"7\" cy=\"8\"/></a:xfrm></xdr:grpSpPr>"
        "<xdr:sp/><xdr:pic/><xdr:sp/><xdr:cxnSp/><xdr:grpSp><xdr:sp/></xdr:grpSp></xdr:grpSp>"));
    TCT_GroupShape& g = *a.twoCellAnchor[0].ObjectChoices->grpSp;
    EXPECT_EQ(g.nvGrpSpPr->cNvPr->name, "G");
    EXPECT_EQ(g.grpSpPr->xfrm->chExt->cy, 8);
    EXPECT_EQ(g.sp.Count(), 2);
    EXPECT_EQ(g.pic.Count(), 1);
    EXPECT_EQ(g.cxnSp.Count(), 1);  // grpSp and cxnSp share a byte sum
    ASSERT_EQ(g.grpSp.Count(), 1);
    EXPECT_EQ(g.grpSp[0].sp.Count(), 1);
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
}

TEST(DrawingElements, NonVisualPropertiesAndLocks) {
    TDoc d;
    TEG_Anchor& a = d.Anchors(TwoCell(
        "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"7\" name=\"P\" descr=\"d\" hidden=\"1\" title=\"T\">"
        "<a:hlinkClick r:id=\"rId9\" foo=\"x\"/></xdr:cNvPr>"
        "<xdr:cNvPicPr preferRelativeResize=\"yes\"><a:picLocks noChangeAspect=\"1\" noCrop=\"true\"/>"
        "</xdr:cNvPicPr></xdr:nvPicPr></xdr:pic>") +
        TwoCell("<xdr:cxnSp><xdr:nvCxnSpPr><xdr:cNvPr id=\"8\" name=\"C\"/><xdr:cNvCxnSpPr>"
                "<a:stCxn id=\"2\" idx=\"3\"/><a:endCxn id=\"4\" idx=\"0\"/></xdr:cNvCxnSpPr></xdr:nvCxnSpPr></xdr:cxnSp>") +
        TwoCell("<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"9\" name=\"B\"/><xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr></xdr:sp>"));
    TCT_NonVisualDrawingProps& p = *a.twoCellAnchor[0].ObjectChoices->pic->nvPicPr->cNvPr;
    EXPECT_EQ(p.id, 7);
    EXPECT_EQ(p.descr, "d");
    EXPECT_EQ(p.title, "T");
    EXPECT_TRUE(p.hidden);
    EXPECT_EQ(p.hlinkClick->r_id, "rId9");  // a hyperlink passes over attributes it does not know
    TCT_NonVisualPictureProperties& pic = *a.twoCellAnchor[0].ObjectChoices->pic->nvPicPr->cNvPicPr;
    EXPECT_TRUE(pic.preferRelativeResize);
    EXPECT_TRUE(pic.picLocks->noChangeAspect);
    EXPECT_TRUE(pic.picLocks->noCrop);
    EXPECT_FALSE(pic.picLocks->noMove);
    TCT_NonVisualConnectorProperties& c = *a.twoCellAnchor[1].ObjectChoices->cxnSp->nvCxnSpPr->cNvCxnSpPr;
    EXPECT_EQ(c.stCxn->idx, 3);
    EXPECT_EQ(c.endCxn->id, 4);
    EXPECT_TRUE(a.twoCellAnchor[2].ObjectChoices->sp->nvSpPr->cNvSpPr->txBox);
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
}

TEST(DrawingElements, GraphicFramesKeepTheChartRelationshipAndPassOverOtherGraphics) {
    TDoc d;
    TEG_Anchor& a = d.Anchors(
        TwoCell("<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart 1\"/>"
                "<xdr:cNvGraphicFramePr><a:graphicFrameLocks noGrp=\"1\"/></xdr:cNvGraphicFramePr></xdr:nvGraphicFramePr>"
                "<xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic>"
                "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
                "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rId3\"/>"
                "</a:graphicData></a:graphic></xdr:graphicFrame>") +
        TwoCell("<xdr:graphicFrame><a:graphic><a:graphicData uri=\"urn:diagram\">"
                "<dgm:relIds xmlns:dgm=\"urn:d\" r:dm=\"rId1\" r:lo=\"rId2\"><dgm:x/></dgm:relIds>"
                "</a:graphicData></a:graphic></xdr:graphicFrame>"));
    TCT_GraphicalObjectData& chart = *a.twoCellAnchor[0].ObjectChoices->graphicFrame->graphic->graphicData;
    ASSERT_TRUE(chart.chart);
    EXPECT_EQ(chart.chart->r_id, "rId3");
    EXPECT_TRUE(a.twoCellAnchor[0].ObjectChoices->graphicFrame->nvGraphicFramePr->cNvGraphicFramePr
                    ->graphicFrameLocks->noGrp);
    TCT_GraphicalObjectData& diagram = *a.twoCellAnchor[1].ObjectChoices->graphicFrame->graphic->graphicData;
    EXPECT_EQ(diagram.uri, "urn:diagram");
    EXPECT_FALSE(diagram.chart);
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
}

TEST(DrawingElements, ColoursKeepTheirTransformsInOrder) {
    TDoc d;
    TCT_ShapeProperties& sp = SpPr(d,
        "<a:solidFill><a:srgbClr val=\"FF0000\"><a:lumMod val=\"75000\"/><a:lumOff val=\"25000\"/>"
        "<a:comp/><a:alpha x=\"5\"/></a:srgbClr></a:solidFill>"
        "<a:ln><a:solidFill><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:solidFill></a:ln>");
    TCT_SRgbColor& c = *sp.FillProperties->solidFill->ColorChoice->srgbClr;
    EXPECT_EQ(c.val, 0xFF0000);
    const TStringXpgList& t = c.ColorTransform->Items;
    ASSERT_EQ(t.GetCount(), 3);  // comp has no value and leaves no entry
    EXPECT_EQ(t.GetItems(0), "lumMod=75000");
    EXPECT_EQ(t.GetItems(1), "lumOff=25000");
    EXPECT_EQ(t.GetItems(2), "alpha=5");  // the first attribute, whatever its name
    TCT_SystemColor& s = *sp.ln->LineFillProperties->solidFill->ColorChoice->sysClr;
    EXPECT_EQ(s.val, 8);
    EXPECT_EQ(s.lastClr, 0);
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
}

TEST(DrawingElements, ExtensionListsKeepTheirContent) {
    TDoc d;
    TEG_Anchor& a = d.Anchors(TwoCell(
        "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"3\" name=\"P\"><a:extLst>"
        "<a:ext uri=\"U1\"><a16:creationId xmlns:a16=\"urn:a16\" id=\"{4FD8}\"/></a:ext>"
        "<a:ext uri=\"U2\"><x:y xmlns:x=\"urn:x\" v=\"1\"><x:z w=\"2\"/></x:y></a:ext>"
        "</a:extLst></xdr:cNvPr></xdr:nvPicPr></xdr:pic>"));
    TCT_OfficeArtExtension& e = *a.twoCellAnchor[0].ObjectChoices->pic->nvPicPr->cNvPr->extLst->ext;
    EXPECT_EQ(e.uri, "U2");  // every a:ext fills one object: the last uri, all the content
    ASSERT_EQ(e.Items.Count(), 2);
    EXPECT_EQ(e.Items[0].QName, "a16:creationId");
    ASSERT_EQ(e.Items[0].Attributes.size(), 1u);
    EXPECT_EQ(e.Items[0].Attributes[0].second, "{4FD8}");
    EXPECT_EQ(e.Items[1].QName, "x:y");
    ASSERT_EQ(e.Items[1].Attributes.size(), 2u);  // the grandchild's attribute joins its parent's
    EXPECT_EQ(e.Items[1].Attributes[1].first, "w");
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
}

TEST(DrawingElements, FillsBlipAndEffects) {
    TDoc d;
    TCT_ShapeProperties& sp = SpPr(d,
        "<a:xfrm rot=\"5400000\" flipH=\"1\"><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/></a:xfrm>"
        "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 1\"/></a:avLst></a:prstGeom>"
        "<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"accent1\"/></a:gs>"
        "<a:gs pos=\"50000\"/><a:gs pos=\"100000\"/></a:gsLst><a:lin ang=\"5400000\" scaled=\"0\"/></a:gradFill>"
        "<a:blipFill><a:blip r:embed=\"rId2\" cstate=\"print\"><a:lum bright=\"1\"/><a:lum contrast=\"2\"/></a:blip>"
        "<a:tile sx=\"5\" sy=\"6\" algn=\"ctr\"/></a:blipFill>"
        "<a:ln w=\"12700\" cap=\"rnd\" cmpd=\"dbl\"><a:custDash><a:ds d=\"1\" sp=\"2\"/><a:ds d=\"3\" sp=\"4\"/>"
        "<a:ds d=\"5\" sp=\"6\"/></a:custDash><a:tailEnd type=\"triangle\" w=\"lg\"/></a:ln>"
        "<a:effectLst><a:outerShdw/></a:effectLst>");
    EXPECT_EQ(sp.xfrm->rot, 5400000);
    EXPECT_TRUE(sp.xfrm->flipH);
    EXPECT_EQ(sp.Geometry->prstGeom->prst, 25);
    EXPECT_EQ(sp.Geometry->prstGeom->avLst->gd[0].fmla, "val 1");
    TCT_GradientFillProperties& g = *sp.FillProperties->gradFill;
    EXPECT_EQ(g.rotWithShape, 1);
    ASSERT_EQ(g.gsLst->gs.Count(), 3);
    EXPECT_EQ(g.gsLst->gs[1].pos, 50000);
    EXPECT_EQ(g.gsLst->gs[0].ColorChoice->schemeClr->val, 4);
    EXPECT_EQ(g.ShadeProperties->lin->scaled, 0);
    TCT_Blip& b = *sp.FillProperties->blipFill->blip;
    EXPECT_EQ(b.r_embed, "rId2");
    EXPECT_EQ(b.cstate, 2);
    EXPECT_EQ(b.Image, nullptr);  // no picture store
    EXPECT_EQ(b.lum->bright, 1);  // a repeated effect fills one object
    EXPECT_EQ(b.lum->contrast, 2);
    TCT_TileInfoProperties& tile = *sp.FillProperties->blipFill->FillModeProperties->tile;
    EXPECT_EQ(tile.sx, 5);
    EXPECT_EQ(tile.sy, 6);
    EXPECT_EQ(tile.tx, kXPGUnset);
    EXPECT_EQ(tile.algn, 4);
    EXPECT_EQ(sp.ln->w, 12700);
    EXPECT_EQ(sp.ln->cap, 0);
    EXPECT_EQ(sp.ln->cmpd, 1);
    EXPECT_EQ(sp.ln->algn, 255);
    ASSERT_EQ(sp.ln->LineDashProperties->custDash->ds.Count(), 3);
    EXPECT_EQ(sp.ln->LineDashProperties->custDash->ds[2].sp, 6);
    EXPECT_EQ(sp.ln->tailEnd->type, 1);
    EXPECT_EQ(sp.ln->tailEnd->w, 2);
    EXPECT_EQ(sp.ln->tailEnd->len, 255);
    TCT_OuterShadowEffect& sh = *sp.EffectProperties->effectLst->outerShdw;
    EXPECT_EQ(sh.sx, 100000);
    EXPECT_EQ(sh.algn, 7);  // b
    EXPECT_TRUE(sh.rotWithShape);
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
}

TEST(DrawingElements, EffectContainersKeepOneListPerKind) {
    TDoc d;
    TCT_ShapeProperties& sp = SpPr(d,
        "<a:effectDag type=\"tree\"><a:blur rad=\"1\" grow=\"no\"/><a:glow/><a:blur rad=\"2\"/>"
        "<a:xfrm sy=\"60\" tx=\"20\"/><a:cont><a:duotone><a:prstClr val=\"black\"/><a:srgbClr val=\"FFFFFF\"/>"
        "</a:duotone></a:cont></a:effectDag>");
    TCT_EffectContainer& c = *sp.EffectProperties->effectDag;
    EXPECT_EQ(c.type, 1);
    TEG_Effect& e = *c.Effect;
    ASSERT_EQ(e.blur.Count(), 2);
    EXPECT_EQ(e.blur[1].rad, 2);
    EXPECT_TRUE(e.blur[0].grow);  // only false, 0 and f turn it off
    EXPECT_EQ(e.glow.Count(), 1);
    EXPECT_EQ(e.xfrm[0].sy, 60);
    EXPECT_EQ(e.xfrm[0].tx, 20);
    TEG_ColorChoice& duo = *e.cont[0].Effect->duotone[0].ColorChoice;
    EXPECT_EQ(duo.prstClr->val, 7);
    EXPECT_EQ(duo.srgbClr->val, 0xFFFFFF);
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
}

TEST(DrawingElements, CustomGeometryKeepsPathCommandsInOrder) {
    TDoc d;
    TCT_ShapeProperties& sp = SpPr(d,
        "<a:custGeom><a:ahLst><a:ahPolar gdRefAng=\"a\"><a:pos x=\"1\" y=\"2\"/></a:ahPolar><a:ahXY gdRefX=\"g\"/>"
        "</a:ahLst><a:rect l=\"l\" t=\"0\" r=\"r\" b=\"b\"/><a:pathLst><a:path w=\"100\" fill=\"none\" stroke=\"0\">"
        "<a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"w\" y=\"0\"/></a:lnTo>"
        "<a:arcTo wR=\"1000\" stAng=\"adj\" swAng=\"5400000\"/><a:cubicBezTo><a:pt x=\"1\" y=\"1\"/>"
        "<a:pt x=\"2\" y=\"2\"/><a:pt x=\"3\" y=\"3\"/><a:pt x=\"4\" y=\"4\"/></a:cubicBezTo><a:close/>"
        "</a:path></a:pathLst></a:custGeom>");
    TCT_CustomGeometry2D& g = *sp.Geometry->custGeom;
    EXPECT_EQ(g.ahLst->ahPolar.Count(), 1);
    EXPECT_EQ(g.ahLst->ahXY.Count(), 1);
    EXPECT_EQ(g.ahLst->ahPolar[0].pos->y.Number, 2);
    EXPECT_EQ(g.rect->l.Kind, 1);
    EXPECT_EQ(g.rect->t.Kind, 0);
    TCT_Path2D& p = g.pathLst->path[0];
    EXPECT_EQ(p.w, 100);
    EXPECT_EQ(p.h, 0);
    EXPECT_EQ(p.fill, 0);
    EXPECT_FALSE(p.stroke);
    EXPECT_TRUE(p.extrusionOk);
    ASSERT_EQ(p.Commands.Count(), 5);
    EXPECT_TRUE(p.Commands[0].moveTo);
    EXPECT_EQ(p.Commands[1].lnTo->pt->x.Guide, "w");
    TCT_Path2DArcTo& arc = *p.Commands[2].arcTo;
    EXPECT_EQ(arc.wR.Kind, 0);
    EXPECT_EQ(arc.wR.Number, 1000);
    EXPECT_EQ(arc.stAng.Kind, 1);
    EXPECT_EQ(arc.stAng.Guide, "adj");
    EXPECT_EQ(arc.hR.Kind, -1);
    EXPECT_EQ(p.Commands[3].cubicBezTo->pt.Count(), 4);
    EXPECT_TRUE(p.Commands[4].close);
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
}

TEST(DrawingElements, SceneAndShape3D) {
    TDoc d;
    TCT_ShapeProperties& sp = SpPr(d,
        "<a:scene3d><a:camera prst=\"orthographicFront\"><a:rot lat=\"1\" lon=\"2\" rev=\"3\"/></a:camera>"
        "<a:lightRig rig=\"threePt\" dir=\"t\"/></a:scene3d><a:sp3d prstMaterial=\"plastic\"><a:bevelT/></a:sp3d>");
    EXPECT_EQ(sp.scene3d->camera->prst, 18);
    EXPECT_EQ(sp.scene3d->camera->zoom, 100000);
    EXPECT_EQ(sp.scene3d->camera->rot->rev, 3);
    EXPECT_EQ(sp.scene3d->lightRig->rig, 12);
    EXPECT_EQ(sp.scene3d->lightRig->dir, 1);
    EXPECT_EQ(sp.sp3d->prstMaterial, 5);
    EXPECT_EQ(sp.sp3d->bevelT->w, 76200);
    EXPECT_EQ(sp.sp3d->bevelT->prst, 1);
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
}

TEST(DrawingElements, TextBodiesKeepParagraphsRunsAndFieldsInOrder) {
    TDoc d;
    TCT_TextBody& t = TxBody(d,
        "<a:bodyPr anchor=\"dist\" vert=\"vert270\" wrap=\"square\" rtlCol=\"0\"><a:normAutofit/><a:flatTx z=\"5\"/>"
        "<a:sp3d/></a:bodyPr><a:lstStyle><a:lvl2pPr algn=\"dist\"/></a:lstStyle>"
        "<a:p><a:pPr algn=\"ctr\" lvl=\"1\"><a:spcBef><a:spcPts val=\"600\"/></a:spcBef><a:buFont typeface=\"Symbol\"/>"
        "<a:buChar char=\"o\"/><a:tabLst><a:tab pos=\"1\"/><a:tab pos=\"2\" algn=\"dec\"/><a:tab pos=\"3\"/>"
        "</a:tabLst></a:pPr><a:r><a:rPr b=\"1\" sz=\"1100\" lang=\"en-US\" dirty=\"maybe\" err=\"maybe\" u=\"sng\">"
        "<a:latin typeface=\"Calibri\" panose=\"020F0502020204030204\"/><a:ea typeface=\"X\" panose=\"1A\"/></a:rPr>"
        "<a:t>a &amp; b</a:t></a:r><a:br/><a:r><a:t xml:space=\"preserve\"> c </a:t></a:r>"
        "<a:endParaRPr lang=\"de-DE\"/></a:p>"
        "<a:p><a:fld id=\"{F}\" type=\"slidenum\"><a:t>1</a:t></a:fld><a:pPr/></a:p>");
    TCT_TextBodyProperties& bp = *t.bodyPr;
    EXPECT_EQ(bp.anchor, 4);
    EXPECT_EQ(bp.vert, 2);
    EXPECT_EQ(bp.wrap, 1);
    EXPECT_EQ(bp.rtlCol, 0);
    EXPECT_EQ(bp.anchorCtr, 2);
    EXPECT_EQ(bp.TextAutofit->normAutofit->fontScale, 100000);
    EXPECT_EQ(bp.Text3D->flatTx->z, 5);
    EXPECT_TRUE(bp.Text3D->sp3d);
    EXPECT_EQ(t.lstStyle->lvl2pPr->algn, 5);
    EXPECT_FALSE(t.lstStyle->lvl1pPr);
    ASSERT_EQ(t.p.Count(), 2);
    TCT_TextParagraph& p0 = t.p[0];
    EXPECT_EQ(p0.pPr->algn, 1);
    EXPECT_EQ(p0.pPr->lvl, 1);
    EXPECT_EQ(p0.pPr->spcBef->spcPts->val, 600);
    EXPECT_EQ(p0.pPr->TextBulletTypeface->buFont->typeface, "Symbol");
    EXPECT_EQ(p0.pPr->TextBullet->buChar->char_, "o");
    ASSERT_EQ(p0.pPr->tabLst->tab.Count(), 3);
    EXPECT_EQ(p0.pPr->tabLst->tab[1].algn, 3);
    EXPECT_EQ(p0.pPr->tabLst->tab[0].algn, 255);
    ASSERT_EQ(p0.Runs.Count(), 3);
    TCT_RegularTextRun& r0 = *p0.Runs[0].r;
    EXPECT_EQ(r0.t, "a & b");
    EXPECT_EQ(r0.rPr->b, 1);
    EXPECT_EQ(r0.rPr->i, 2);
    EXPECT_EQ(r0.rPr->sz, 1100);
    EXPECT_EQ(r0.rPr->lang, "en-US");
    EXPECT_TRUE(r0.rPr->dirty);
    EXPECT_FALSE(r0.rPr->err);
    EXPECT_EQ(r0.rPr->u, 2);
    EXPECT_EQ(r0.rPr->latin->panose, 0);  // ten PANOSE bytes do not fit
    EXPECT_EQ(r0.rPr->ea->panose, 26);
    EXPECT_TRUE(p0.Runs[1].br);
    EXPECT_EQ(p0.Runs[2].r->t, " c ");
    EXPECT_EQ(p0.endParaRPr->lang, "de-DE");
    TCT_TextField& f = *t.p[1].Runs[0].fld;
    EXPECT_EQ(f.id, "{F}");
    EXPECT_EQ(f.type, "slidenum");
    EXPECT_EQ(f.t, "1");
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
}

TEST(DrawingElements, AlternateContentReadsItsFallback) {
    TDoc d;
    TEG_Anchor& a = d.Anchors(
        "<xdr:twoCellAnchor>" + kFrom + kTo +
        "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
        "<mc:Choice xmlns:a14=\"urn:a14\" Requires=\"a14\"><xdr:sp><xdr:spPr><a14:x/></xdr:spPr></xdr:sp></mc:Choice>"
        "<mc:Fallback><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"4\" name=\"F\"/></xdr:nvPicPr></xdr:pic></mc:Fallback>"
        "</mc:AlternateContent><xdr:clientData/></xdr:twoCellAnchor>"
        "<xdr:oneCellAnchor><ns:AlternateContent xmlns:ns=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
        "<ns:Choice xmlns:q=\"urn:q\" Requires=\"q\"><xdr:sp/></ns:Choice></ns:AlternateContent></xdr:oneCellAnchor>");
    TEG_ObjectChoices& o = *a.twoCellAnchor[0].ObjectChoices;
    EXPECT_FALSE(o.sp);
    ASSERT_TRUE(o.pic);
    EXPECT_EQ(o.pic->nvPicPr->cNvPr->name, "F");
    EXPECT_FALSE(a.oneCellAnchor[0].ObjectChoices->sp);  // a block without fallback leaves nothing
    EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
}

// Names are matched by namespace: openpyxl writes the drawing namespace as the default one,
// others bind other prefixes; a name of a namespace the drawing does not know is reported.
TEST(DrawingElements, NamesAreMatchedByNamespaceNotPrefix) {
    const struct {
        const char* part;
        int anchors;
        size_t warnings;
    } cases[] = {
        {"<wsDr xmlns=\"%X\"><oneCellAnchor><from><col>2</col></from><pic><blipFill>"
         "<a:blip xmlns:a=\"%A\" xmlns:r=\"%R\" r:embed=\"rId1\"/></blipFill></pic></oneCellAnchor></wsDr>", 1, 0},
        {"<d:wsDr xmlns:d=\"%X\" xmlns:m=\"%A\"><d:oneCellAnchor><d:from><d:col>2</d:col></d:from><d:pic><d:blipFill>"
         "<m:blip/></d:blipFill></d:pic></d:oneCellAnchor></d:wsDr>", 1, 0},
        {"<xdr:wsDr xmlns:xdr=\"urn:other\"><xdr:oneCellAnchor/></xdr:wsDr>", 0, 2},
    };
    for (const auto& c : cases) {
        std::string xml = c.part;
        for (const auto& [key, uri] : {std::pair<std::string, std::string>{"%X", kXdr}, {"%A", kA}, {"%R", kR}})
            for (size_t at; (at = xml.find(key)) != std::string::npos;) xml.replace(at, 2, uri);
        SCOPED_TRACE(xml);
        TDoc d;
        d.doc.LoadFromBytes(xml);
        TEG_Anchor& a = *d.doc.GetWsDr()->Anchor;
        ASSERT_EQ(a.oneCellAnchor.Count(), c.anchors);
        if (c.anchors) {
            EXPECT_EQ(a.oneCellAnchor[0].from->col, 2);
            EXPECT_TRUE(a.oneCellAnchor[0].ObjectChoices->pic->blipFill->blip->Available());
        }
        EXPECT_EQ(d.warnings.size(), c.warnings);
    }
}

// What a drawing does not know is reported and passed over; a value outside its enumeration
// is reported and leaves the attribute at its default; nothing raises.
TEST(DrawingElements, UnknownNamesAndBadValuesAreReportedNotFatal) {
    TDoc d;
    TCT_ShapeProperties& sp = SpPr(d,
        "<a:prstGeom prst=\"notAShape\"/><a:gizmo/><a:solidFill><a:prstClr val=\"darkBlue\"/></a:solidFill>"
        "<a:ln w=\"12.5\"><a:tailEnd type=\"huge\"/></a:ln>");
    EXPECT_EQ(sp.Geometry->prstGeom->prst, 255);
    EXPECT_EQ(sp.FillProperties->solidFill->ColorChoice->prstClr->val, 255);
    EXPECT_EQ(sp.ln->w, 0);
    EXPECT_EQ(sp.ln->tailEnd->type, 255);
    const std::vector<std::string> want = {
        "Row 0: Invalid value \"notAShape\" of attribute \"prst\"", "Row 0: Unknown Element \"a:gizmo\"",
        "Row 0: Invalid value \"darkBlue\" of attribute \"val\"", "Row 0: Invalid value \"huge\" of attribute \"type\""};
    EXPECT_EQ(d.warnings, want);
}

TEST(DrawingElements, EmptyAndForeignPartsHoldNoAnchors) {
    TDoc d;
    d.Load("");
    EXPECT_TRUE(d.doc.GetWsDr()->Available());
    EXPECT_EQ(d.doc.GetWsDr()->Anchor->twoCellAnchor.Count(), 0);
    TDoc other;
    other.doc.LoadFromBytes("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>");
    EXPECT_FALSE(other.doc.GetWsDr()->Available());
    EXPECT_EQ(other.warnings.size(), 1u);
}
