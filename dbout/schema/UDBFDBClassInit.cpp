#include "UDBFDBClassInit.h"

#include "UDBFDBDictionary.h"
#include "UDBFDBHelper.h"
#include "UDBFDateFormatParser.h"
#include "UDBFTableCreator.h"
#include "UDBFWriter.h"
#include "UDBObjectFactory.h"
#include "URttiUtil.h"
#include "UTableStruct.h"

void RegisterDBFClasses() {
    TRttiUtil::RegisterClass<TDBFTableCreator>();
    TRttiUtil::RegisterClass<TDBFDBHelper>();
    TRttiUtil::RegisterClass<TDBFDBDictionary>();
    TRttiUtil::RegisterClass<TDBFDateFormatParser>();
    TRttiUtil::RegisterClass<TDBFWriter>();
    // A table structure of a database type gets that kind's date parser.
    TTableStruct::SetDateParserMaker([](const std::string& type, const TFormatSettings&) {
        return TDBConvertObjectFactory::CreateDateFormatParser(type);
    });
}
