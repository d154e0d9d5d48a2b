#include "UXLSReadXLinks.h"

#include "UException.h"
#include "UFormat.h"
#include "UXLSErrorManager.h"
#include "UXLSReadTables.h"
#include "UXc12DataXLinks.h"
#include "UXpgXmlUtils.h"

namespace {

// Cell types of cached values (this part's own enumeration: no "d") and DDE value types.
enum : uint8_t { ectBool, ectNumber, ectError, ectShared, ectStr, ectInline };
enum : uint8_t { dvtNil, dvtBool, dvtNumber, dvtError, dvtStr };

}  // namespace

TXLSReadXLinks::TXLSReadXLinks(std::function<std::string(const std::string& rId)> target, TXLSErrorManager* errors)
    : target_(std::move(target)), errors_(errors) {}

void TXLSReadXLinks::SetBoolean(const std::string& text, TXc12XCellValue& value, const std::string& where) {
    bool b = false;
    try {
        b = XmlStrToBool(text);
    } catch (const Exception& e) {
        value.SetIsNil(true);
        if (errors_) errors_->Warning(where + ": " + e.what(), XLSWARN_PART_VALUE);
        return;
    }
    value.SetAsBoolean(b);
}

void TXLSReadXLinks::ReadBook(const xlink::TCT_ExternalBook& src, TXc12ExternalLink& dst) {
    TXc12XExternalBook& book = dst.Book;
    book.Target = src.r_id.empty() ? std::string() : target_(src.r_id);
    for (const auto& n : src.sheetNames->sheetName) book.SheetNames.push_back(n->val);
    for (const auto& n : src.definedNames->definedName) {
        TXc12XDefinedName* d = book.DefinedNames.Add();
        d->Name = n->name;
        d->RefersTo = n->refersTo;
        d->SheetId = n->sheetId;
    }
    for (const auto& s : src.sheetDataSet->sheetData) {
        TXc12XSheetData* sd = book.SheetDataSet.Add();
        sd->SheetId = s->sheetId;
        sd->RefreshError = s->refreshError;
        for (const auto& r : s->row) {
            TXc12XRow* row = sd->Add();
            row->Row = r->r - 1;
            for (const auto& c : r->cell) {
                TXc12XCell* cell = row->Add();
                if (!cell->SetRef(c->r) && errors_)
                    errors_->Warning(Format("External cell reference \"%s\" is not valid", c->r.c_str()),
                                     XLSWARN_PART_VALUE);
                cell->VM = c->vm;
                switch (c->t) {
                case ectBool: SetBoolean(c->v, *cell, "External cell " + c->r); break;
                case ectNumber: cell->SetAsFloat(XmlStrToFloat(c->v)); break;
                case ectError: cell->SetAsError(ErrorTextToCellError(c->v)); break;
                case ectStr: cell->SetAsString(c->v); break;
                default: break;  // shared and inline strings carry no cached value here
                }
            }
        }
    }
}

void TXLSReadXLinks::ReadExternalLink(const xlink::TCT_ExternalLink& src, TXc12ExternalLink& dst) {
    if (src.externalBook->Available()) ReadBook(*src.externalBook, dst);
    if (src.ddeLink->Available()) {
        const xlink::TCT_DdeLink& d = *src.ddeLink;
        dst.DdeLink.DdeService = d.ddeService;
        dst.DdeLink.DdeTopic = d.ddeTopic;
        for (const auto& i : d.ddeItems->ddeItem) {
            TXc12DdeItem* item = dst.DdeLink.Add();
            item->Name = i->name;
            item->Ole = i->ole;
            item->Advise = i->advise;
            item->PreferPic = i->preferPic;
            item->Values.Cols = i->values->cols;
            item->Values.Rows = i->values->rows;
            for (const auto& v : i->values->value) {
                TXc12DdeValue* value = item->Values.Add();
                switch (v->t) {
                case dvtNil: value->SetIsNil(true); break;
                case dvtBool: SetBoolean(v->val, *value, "DDE value of " + i->name); break;
                case dvtError: value->SetAsError(ErrorTextToCellError(v->val)); break;
                case dvtStr: value->SetAsString(v->val); break;
                default: value->SetAsFloat(XmlStrToFloat(v->val)); break;
                }
            }
        }
    }
    if (src.oleLink->Available()) {
        const xlink::TCT_OleLink& o = *src.oleLink;
        dst.OleLink.Target = o.r_id.empty() ? std::string() : target_(o.r_id);
        dst.OleLink.ProgId = o.progId;
        for (const auto& i : o.oleItems->oleItem) {
            TXc12OleItem* item = dst.OleLink.Add();
            item->Name = i->name;
            item->Icon = i->icon;
            item->Advise = i->advise;
            item->PreferPic = i->preferPic;
        }
    }
}
