// propose_table — the table a new conversion of a workbook sheet is offered, as the program
// works it out: the sheet's column names and first rows are read through the workbook source,
// each column's field type is detected from those rows, mapped to a DBF column type and
// adjusted to the table format, and the DBF table creator writes the CREATE TABLE text.
// bench/dbf_vs_ogr2ogr.sh runs it so that its second road converts into the proposed table.
// Usage: propose_table BOOK SHEET FORMAT TABLE SQLFILE
//   writes the statement to SQLFILE and prints the table's field names, one per line.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "UDBFDBClassInit.h"
#include "UDBFDBHelper.h"
#include "UDBFTableCreator.h"
#include "UDBObjectFactory.h"
#include "UDataFieldTypeMap.h"
#include "UExcelSourceOptions.h"
#include "URttiUtil.h"
#include "UTableInfo.h"

namespace {

// name=type entries of the sheet's columns, the types detected from its first rows.
TStringList DetectedFieldTypes(const std::string& book, const std::string& sheet) {
    TExcelSourceOptions source;
    source.SetSourceFile(book);
    source.SetSheet(sheet);
    source.Header = true;
    source.Refresh();
    source.RefreshTableStruct();
    source.TableStruct().ReadSourceSampleForFieldTypes(source.SampleRows);
    return source.GetSourceFieldTypes();
}

// The detected types as DBF column types of `format`.
TStringList ProposedColumns(const TStringList& sourceTypes, const std::string& format) {
    TDataFieldTypeMap map;
    map.SetDBType("DBF");
    TStringList columns;
    for (int i = 0; i < sourceTypes.Count(); ++i)
        columns.SetValue(sourceTypes.Names(i), map.GetType(sourceTypes.ValueFromIndex(i)));
    TDBFDBHelper helper;
    helper.SetFormat(format);
    helper.AdjustFieldTypes(columns);
    return columns;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: propose_table BOOK SHEET FORMAT TABLE SQLFILE\n");
        return 2;
    }
    try {
        RegisterDBFClasses();
        const TStringList columns = ProposedColumns(DetectedFieldTypes(argv[1], argv[2]), argv[3]);
        TDBTableInfo info;
        info.TableName = argv[4];
        for (int i = 0; i < columns.Count(); ++i) {
            info.Columns.Add(columns.Names(i));
            info.Types.Add(columns[i]);
        }
        auto creator = CheckedCast<TDBFTableCreator>(TDBObjectFactory::CreateTableCreator("DBF"));
        creator->SetFormat(argv[3]);
        creator->SetTableInfo(&info);
        creator->Build();
        std::ofstream(argv[5], std::ios::binary) << creator->GetSql();
        for (const auto& name : creator->FinalColumnNames().Items()) std::printf("%s\n", name.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "propose_table: %s\n", e.what());
        return 1;
    }
}
