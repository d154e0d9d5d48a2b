#include "UAdoExcelObject.h"

#include "ULog.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UStrUtils.h"

std::string TAdoExcelObject::ConnectionString(const std::string& fileName) {
    const std::string ext = LowerCase(ExtractFileExt(fileName));
    const std::string ace = "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + fileName + ";Extended Properties=\"";
    if (ext == ".xlsx") return ace + "Excel 12.0 Xml;HDR=NO;IMEX=1\"";
    if (ext == ".xlsb") return ace + "Excel 12.0;HDR=NO;IMEX=1\"";
    if (ext == ".xlsm") return ace + "Excel 12.0 Macro;HDR=NO;IMEX=1\"";
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + fileName +
           ";Extended Properties=\"Excel 8.0;HDR=NO;IMEX=1\"";
}

void TAdoExcelObject::OpenFile() {
    TLog::GlobalLogger().Debug("ConnectionString: " + ConnectionString(fileName_));
    throw Exception("ADO is not available on this platform. Excel file: " + fileName_);
}

void TAdoExcelObject::FilterSheetNames() {
    for (int i = SheetNames.Count() - 1; i >= 0; --i) {
        const std::string& name = SheetNames[i];
        const bool endsDollar = !name.empty() && name.back() == '$';
        const bool endsDollarBar = name.size() >= 2 && name.compare(name.size() - 2, 2, "$_") == 0;
        if (!endsDollar && !endsDollarBar) continue;
        const std::string shorter = name.substr(0, name.size() - 1);
        for (int j = 0; j < SheetNames.Count(); ++j) {
            if (j != i && SameText(SheetNames[j], shorter)) {
                SheetNames.Delete(i);
                break;
            }
        }
    }
}

bool TAdoExcelObject::IsEmptySheet(int index) {
    auto rows = [this](int i) {
        auto it = RowCounts.find(SheetNames[i]);
        return it == RowCounts.end() ? 0 : it->second;
    };
    auto texts = [this](int i) {
        auto it = FirstRows.find(SheetNames[i]);
        return it == FirstRows.end() ? 0 : it->second.Count();
    };
    if (index == 0) return rows(0) <= 0;
    return rows(index) <= 2 && texts(0) >= texts(index);
}
