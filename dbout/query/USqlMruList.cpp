#include "USqlMruList.h"

TSqlMruList::TSqlMruList(TRegistryStore* store) : recent_(store) {
    recent_.SetRegistryKey("Software\\Harrowell\\Quillmoor\\SqlFileList");
}

void TSqlMruList::AddFile(const std::string& fileName) { recent_.Add(fileName); }
