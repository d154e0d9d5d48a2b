// XLSReaderTestUtil.h — a loaded workbook for reader tests (model manager, error manager and
// container), record builders for synthetic BIFF8 workbooks, and a dump of the model's cells
// in the form the xlrd oracle script compares, with the script's runner.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "UBIFF5.h"
#include "UFormat.h"
#include "UFormatSettings.h"
#include "UXLSCellMMU.h"
#include "UXLSClassFactory.h"
#include "UXLSErrorManager.h"
#include "UXc12DataWorksheet.h"
#include "UXc12Manager.h"
#include "XLSTestUtil.h"

namespace xlsread {

using xlstest::Record;

struct Book {
    TXLSClassFactoryImpl factory;
    TXLSErrorManager errors;
    std::unique_ptr<TXc12Manager> manager;
    std::unique_ptr<TBIFF5> biff;

    Book() {
        manager = std::make_unique<TXc12Manager>(&factory, &errors, TFormatSettings::UsEnglish());
        factory.SetManager(manager.get());
        manager->CreateMembers();
        biff = std::make_unique<TBIFF5>(manager.get());
    }
    void LoadFile(const std::string& path) {
        manager->Clear();
        biff->SetFilename(path);
        biff->LoadFromFile();
    }
    void LoadBytes(const std::vector<uint8_t>& bytes) {
        manager->Clear();
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        biff->LoadFromStream(&in);
    }
    TXLSCellMMU& Cells(int sheet) { return manager->Worksheets().GetItems(sheet)->Cells(); }
    // "n:<%.17g>", "s:<text>", "b:0/1", "e:<text>", "blank" or "none".
    std::string Cell(int sheet, int col, int row) {
        TXLSCellMMU& cells = Cells(sheet);
        TXLSCellLocator loc;
        if (!cells.LocateCell(col, row, loc)) return "none";
        return Describe(cells, loc);
    }
    static std::string Describe(TXLSCellMMU& cells, const TXLSCellLocator& loc) {
        switch (cells.GetCellType(loc)) {
            case xctBlank: return "blank";
            case xctFloat: return Format("n:%.17g", cells.GetFloat(loc));
            case xctFloatFormula: return Format("n:%.17g", cells.GetFormulaFloat(loc));
            case xctString: return "s:" + cells.GetString(loc);
            case xctStringFormula: return "s:" + cells.GetFormulaString(loc);
            case xctBoolean: return Format("b:%d", int(cells.GetBoolean(loc)));
            case xctBooleanFormula: return Format("b:%d", int(cells.GetFormulaBoolean(loc)));
            case xctError: return std::string("e:") + CellErrorTexts[cells.GetError(loc)];
            case xctErrorFormula: return std::string("e:") + CellErrorTexts[cells.GetFormulaError(loc)];
            default: return "none";
        }
    }
};

inline std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// Writes the worksheets and their non-blank cells for the oracle script.
inline void DumpCells(Book& book, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return;
    TXc12DataWorksheets& sheets = book.manager->Worksheets();
    for (int s = 0; s < sheets.Count(); ++s) {
        std::fprintf(f, "S\t%d\t%s\n", s, Escape(sheets.GetItems(s)->Name()).c_str());
        TXLSCellMMU& cells = sheets.GetItems(s)->Cells();
        cells.BeginIterate(0);
        if (cells.IterRow() < 0) continue;
        do {
            while (cells.IterateNextCell()) {
                const std::string d = Book::Describe(cells, cells.IterCell());
                if (d == "blank" || d == "none") continue;
                std::fprintf(f, "C\t%d\t%d\t%d\t%c\t%s\n", s, cells.IterRow(), cells.IterCol(), d[0],
                             Escape(d.substr(2)).c_str());
            }
        } while (cells.IterateNextRow());
    }
    std::fclose(f);
}

// Exit code of RunXlrdOracle when python3-xlrd is missing.
constexpr int kOracleMissing = 3;

// Runs xls_cells_oracle.py over pairs of workbook and DumpCells file; returns its exit code (0
// when the cells agree; differences are printed). With `xlrdRefuses` (file name -> words of
// xlrd's message) every workbook xlrd cannot read must be listed there, and only those.
inline int RunXlrdOracle(const std::vector<std::pair<std::string, std::string>>& pairs,
                         const std::map<std::string, std::string>* xlrdRefuses = nullptr) {
    if (pairs.empty()) return 0;
    if (std::system("test -x /usr/bin/python3") != 0) return kOracleMissing;
    std::string command = std::string("/usr/bin/python3 '") + QUILLMOOR_TEST_SOURCE_DIR + "/xls_cells_oracle.py'";
    if (xlrdRefuses) {
        command += " --strict";
        for (const auto& [name, words] : *xlrdRefuses) command += " '--xlrd-refuses=" + name + ":" + words + "'";
    }
    for (const auto& [book, dump] : pairs) command += " '" + book + "' '" + dump + "'";
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// ---- record builders (BIFF8) ----

inline void Put16(std::vector<uint8_t>& d, uint16_t v) { d.push_back(uint8_t(v)), d.push_back(uint8_t(v >> 8)); }
inline void Put32(std::vector<uint8_t>& d, uint32_t v) { Put16(d, uint16_t(v)), Put16(d, uint16_t(v >> 16)); }
inline void PutDouble(std::vector<uint8_t>& d, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    Put32(d, uint32_t(bits)), Put32(d, uint32_t(bits >> 32));
}

inline Record Bof(uint16_t type) {
    Record r{0x0809, {}};
    Put16(r.data, 0x0600), Put16(r.data, type), Put16(r.data, 0x0DBB), Put16(r.data, 0x07CC);
    Put32(r.data, 0), Put32(r.data, 0x06);
    return r;
}
inline Record Eof() { return {0x000A, {}}; }
inline Record BoundSheet(const std::string& name, uint8_t type = 0, uint8_t visibility = 0) {
    Record r{0x0085, {}};
    Put32(r.data, 0);
    r.data.push_back(visibility), r.data.push_back(type);
    r.data.push_back(uint8_t(name.size())), r.data.push_back(0);
    r.data.insert(r.data.end(), name.begin(), name.end());
    return r;
}
inline std::vector<uint8_t> CellHead(int col, int row, int xf) {
    std::vector<uint8_t> d;
    Put16(d, uint16_t(row)), Put16(d, uint16_t(col)), Put16(d, uint16_t(xf));
    return d;
}
inline Record Number(int col, int row, double v) {
    Record r{0x0203, CellHead(col, row, 0)};
    PutDouble(r.data, v);
    return r;
}
inline Record Label(int col, int row, const std::string& text) {
    Record r{0x0204, CellHead(col, row, 0)};
    Put16(r.data, uint16_t(text.size()));
    r.data.push_back(0);
    r.data.insert(r.data.end(), text.begin(), text.end());
    return r;
}
inline Record Raw(uint16_t id, std::vector<uint8_t> data) { return {id, std::move(data)}; }

// A workbook stream of a globals substream with one BOUNDSHEET per sheet and the sheets'
// records, each sheet wrapped in BOF and EOF.
inline std::vector<uint8_t> Workbook(const std::vector<Record>& globals, const std::vector<std::string>& names,
                                     const std::vector<std::vector<Record>>& sheets) {
    std::vector<Record> all{Bof(0x0005)};
    all.insert(all.end(), globals.begin(), globals.end());
    for (const auto& n : names) all.push_back(BoundSheet(n));
    all.push_back(Eof());
    for (const auto& s : sheets) {
        all.push_back(Bof(0x0010));
        all.insert(all.end(), s.begin(), s.end());
        all.push_back(Eof());
    }
    return xlstest::JoinRecords(all);
}

}  // namespace xlsread
