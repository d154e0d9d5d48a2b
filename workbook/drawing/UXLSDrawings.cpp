#include "UXLSDrawings.h"

#include <algorithm>
#include <string_view>

#include "UBIFF5.h"
#include "UByteOrder.h"
#include "UCodePage.h"
#include "UFormulaHandler.h"
#include "UEscherDrawing.h"
#include "UEscherWriter.h"
#include "UException.h"
#include "UFormat.h"
#include "UStreams.h"
#include "UXLSCharts.h"
#include "UXLSErrorManager.h"
#include "UXc12DataComments.h"
#include "UXc12DataWorksheet.h"
#include "UXc12Graphics.h"
#include "UXc12Manager.h"
#include "UUnicode.h"
#include "UXc12DataStyleSheet.h"

namespace {

void Warn(TXc12Manager& model, const std::string& text) {
    if (TXLSErrorManager* errors = model.Errors()) errors->Warning(text, XLSWARN_PART_LEFT_OUT);
}

// The drawing group's data, its CONTINUE records joined.
std::vector<uint8_t> GroupBytes(TBaseRecordStorage& globals) {
    std::vector<uint8_t> bytes;
    bool inGroup = false;
    for (int i = 0; i < globals.Count(); ++i) {
        const TRecordData* r = globals.GetItems(i);
        if (!r) continue;
        inGroup = r->RecId == ridMsoDrawingGroup || (inGroup && r->RecId == ridContinue);
        if (inGroup) bytes.insert(bytes.end(), r->Data.begin(), r->Data.end());
    }
    return bytes;
}

const char* PictureExtension(uint8_t blipType) {
    switch (blipType) {
        case mbtEMF: return "emf";
        case mbtWMF: return "wmf";
        case mbtJPEG: return "jpg";
        case mbtPNG: return "png";
        case mbtDIB: return "bmp";
        default: return nullptr;
    }
}

// TXO formatting runs: the first character of the run, then its font (a BIFF font index, which
// skips 4: the model keeps file font k at k + 1), then 4 reserved bytes. The run that closes the
// text starts at its end.
void AddFontRuns(TXc12Comment& comment, const TShapeText& note, TXc12Manager& model) {
    TXc12Fonts& fonts = model.StyleSheet().Fonts();
    const size_t length = Utf8ToUtf16(note.text).size();
    for (size_t at = 0; at + 8 <= note.runs.size(); at += 8) {
        const int first = GetU16LE(note.runs.data() + at);
        const int font = GetU16LE(note.runs.data() + at + 2) + 1;
        if (size_t(first) >= length) break;
        comment.AddFontRun() = {first, font < fonts.Count() ? fonts.Items(font) : fonts.GetDefaultFont()};
    }
    model.StyleSheet().XFEditor().AddRefFontRuns(comment.FontRuns);
}

void AddComment(TXc12Comments& comments, const TDrwNote& note, TXc12Manager& model) {
    TXc12Comment* c = comments.Add();
    c->SetCol(note.CellCol());
    c->SetRow(note.CellRow());
    c->Text = note.Text();
    c->MakeDefaultShape(note.AlwaysVisible());
    if (!note.Author().empty()) c->SetAuthor(comments.Authors().Add(note.Author()));
    AddFontRuns(*c, *note.Shape().text, model);
}

void TransferSheet(const TDrawingObjects& objects, int sheet, TEscherGroup& group, TXc12Manager& model) {
    TXc12DataWorksheet* ws = sheet < model.Worksheets().Count() ? model.Worksheets().GetItems(sheet) : nullptr;
    if (ws)
        for (const auto& note : objects.Notes())
            if (note->CellCol() >= 0) AddComment(ws->Comments(), *note, model);
    int pictureNumber = 0;
    for (const auto& picture : objects.Pictures()) {
        const int32_t blip = picture->PictureId();
        if (blip <= 0 || blip > group.Count()) continue;
        const TMSOPicture& stored = group.Items(blip - 1);
        ++pictureNumber;
        const char* ext = PictureExtension(stored.BlipType());
        if (!ext) {
            Warn(model, Format("picture %d of sheet %d: a %s picture has no place in the picture store", pictureNumber,
                               sheet + 1, MSOBlipTypeNames[stored.BlipType() & 7]));
            continue;
        }
        const std::vector<uint8_t> image = stored.FileImage();
        TMemoryStream stream{std::string(image.begin(), image.end())};
        model.GraphicManager().Images().AddPicture(stream, Format("Pict%d_%d.%s", sheet + 1, pictureNumber, ext));
    }
}

// 8-bit text of a BIFF5 workbook in its code page; without one, or where the page does not
// convert, each byte is the character of that number.
std::string OldText(std::string_view bytes, int codePage) {
    if (codePage != 0 && codePage != 28591) {
        try {
            return CodePageToUtf8(bytes, codePage);
        } catch (const Exception&) {
        }
    }
    std::u16string units;
    for (char c : bytes) units.push_back(char16_t(uint8_t(c)));
    return Utf16ToUtf8(units);
}

// A BIFF5 note carries its text itself: row, column, the text's whole length, then up to 2,048
// 8-bit characters; a longer text goes on in NOTE records whose row is 0xFFFF, each with the
// length of its own piece.
void TransferOldNotes(TBaseRecordStorage& storage, TXc12Comments& comments, int codePage) {
    for (int i = 0; i < storage.Count(); ++i) {
        const TRecordData* r = storage.GetItems(i);
        if (!r || r->RecId != ridNote) continue;
        TEscherCursor in(r->Data.data(), r->Data.size(), "NOTE");
        const int row = in.U16();
        const int col = in.U16();
        if (row == 0xFFFF) continue;  // a piece whose note went before
        const size_t total = in.U16();
        std::string bytes;
        const size_t first = std::min(total, in.Remaining());
        bytes.append(reinterpret_cast<const char*>(in.Bytes(first)), first);
        for (int k = i + 1; bytes.size() < total && k < storage.Count(); ++k) {
            const TRecordData* next = storage.GetItems(k);
            if (!next || next->RecId != ridNote) break;
            TEscherCursor piece(next->Data.data(), next->Data.size(), "NOTE");
            if (piece.U16() != 0xFFFF) break;
            piece.U16();
            const size_t n = std::min<size_t>({piece.U16(), piece.Remaining(), total - bytes.size()});
            bytes.append(reinterpret_cast<const char*>(piece.Bytes(n)), n);
        }
        TXc12Comment* c = comments.Add();
        c->SetCol(col);
        c->SetRow(row);
        c->Text = OldText(bytes, codePage);
        c->MakeDefaultShape(false);
    }
}

void TransferAllOldNotes(TBIFF5& biff, TXc12Manager& model) {
    for (int sheet = 0; sheet < biff.Sheets().Count() && sheet < model.Worksheets().Count(); ++sheet) {
        try {
            TransferOldNotes(biff.GetSheet(sheet)->Storage(), model.Worksheets().GetItems(sheet)->Comments(),
                             biff.Formulas().CodePage);
        } catch (const Exception& e) {
            Warn(model, Format("notes of sheet %d: ", sheet + 1) + e.what());
        }
    }
}

}  // namespace

// The sheet's own BOF and EOF enclose its records; a BOF after a drawing record opens an
// embedded chart, whose records up to its EOF all belong to the drawing.
std::vector<TDrawingRecord> SheetDrawingRecords(TBaseRecordStorage& storage) {
    std::vector<TDrawingRecord> out;
    int depth = 0;
    for (int i = 0; i < storage.Count(); ++i) {
        const TRecordData* r = storage.GetItems(i);
        if (!r || (r->RecId == ridBof && out.empty())) continue;
        if (r->RecId == ridBof) ++depth;
        if (depth > 0 || IsDrawingRecord(r->RecId)) out.push_back({r->RecId, &r->Data});
        if (r->RecId == ridEof && depth > 0) --depth;
    }
    return out;
}

std::unique_ptr<TXLSDrawingSet> TransferXLSDrawings(TBIFF5& biff, TXc12Manager& model) {
    // Drawings as read here came with BIFF8; BIFF5 notes come with their texts, older files
    // keep none.
    if (biff.Version() < xvExcel97) {
        if (biff.Version() >= xvExcel50) TransferAllOldNotes(biff, model);
        return nullptr;
    }
    auto set = std::make_unique<TXLSDrawingSet>();
    TEscherGroup& group = set->group_;
    const std::vector<uint8_t> groupBytes = GroupBytes(biff.Globals());
    if (!groupBytes.empty()) {
        try {
            group.Load(groupBytes.data(), groupBytes.size());
        } catch (const Exception& e) {
            Warn(model, std::string("drawing group: ") + e.what());
        }
    }
    std::vector<int> ids;
    group.GetPictureIds(ids);
    set->sheets_.resize(size_t(biff.Sheets().Count()));
    for (int sheet = 0; sheet < biff.Sheets().Count(); ++sheet) {
        const std::vector<TDrawingRecord> records = SheetDrawingRecords(biff.GetSheet(sheet)->Storage());
        if (records.empty()) continue;
        auto drawing = std::make_unique<TEscherDrawing>(&group);
        try {
            drawing->Load(records);
            drawing->RemapBlipIds(ids);
        } catch (const Exception& e) {
            Warn(model, Format("drawing of sheet %d: ", sheet + 1) + e.what());
            continue;
        }
        std::vector<std::string> chartWarnings;
        AttachEmbeddedCharts(*drawing, &model.StyleSheet().Fonts(), &group, chartWarnings);
        for (const std::string& w : chartWarnings) Warn(model, Format("sheet %d: ", sheet + 1) + w);
        auto objects = std::make_unique<TDrawingObjects>(*drawing, &group, &biff.Formulas());
        TransferSheet(*objects, sheet, group, model);
        // A chart whose views do not build keeps its records and is left out of the list.
        auto charts = std::make_unique<TDrwCharts>(*drawing, &model.StyleSheet().Fonts(), &biff.Formulas(), &group);
        for (const std::string& w : charts->AddShapesOfDrawing()) Warn(model, Format("sheet %d: ", sheet + 1) + w);
        set->sheets_[size_t(sheet)] = {std::move(drawing), std::move(objects), std::move(charts)};
    }
    // Charts never reach the model either; a chart sheet that does not read is reported.
    set->charts_ = ReadXLSCharts(biff, &group, &model.StyleSheet().Fonts());
    for (const std::string& w : set->charts_->Warnings) Warn(model, w);
    return set;
}

TXLSDrawingRecords WriteXLSDrawings(TXLSDrawingSet& set) {
    TXLSDrawingRecords out;
    out.globals = WriteDrawingGroupRecords(set.Group());
    out.sheets.resize(size_t(set.SheetCount()));
    for (int sheet = 0; sheet < set.SheetCount(); ++sheet) {
        TEscherDrawing* drawing = set.Drawing(sheet);
        if (drawing && drawing->ShapeCount() > 0) out.sheets[size_t(sheet)] = WriteDrawingRecords(*drawing);
    }
    return out;
}
