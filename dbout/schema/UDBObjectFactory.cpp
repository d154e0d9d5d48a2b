#include "UDBObjectFactory.h"

#include "UDBKindNames.h"
#include "URttiUtil.h"
#include "UTableCreator.h"

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const std::string& type) {
    return CreateObjectAs<TDBHelper>(MakeDBClassName(type, "DBHelper"));
}

std::unique_ptr<TTableCreator> TDBObjectFactory::CreateTableCreator(const std::string& type) {
    auto creator = CreateObjectAs<TTableCreator>(MakeDBClassName(type, "TableCreator"));
    creator->AfterConstruction();
    return creator;
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::CreateDateFormatParser(const std::string& type) {
    std::unique_ptr<TObject> object = TRttiUtil::CreateObject(MakeDBClassName(type, "DateFormatParser"));
    auto* parser = dynamic_cast<TDateFormatParser*>(object.get());
    if (!parser)
        throw Exception("Cast Error: TObject to TDateFormatParser, Real type: " + object->ClassName());
    object.release();
    std::unique_ptr<TDateFormatParser> result(parser);
    result->AfterConstruction();
    return result;
}
