// UObject.h — the root of the program's class tree: objects that the class registry creates
// by name and that CheckedCast converts carry their class name at run time.
#pragma once
#include <string>
#include <typeinfo>

// The readable name of a C++ type as the program spells class names: no namespace
// qualifiers ("TExcelSourceOptions").
std::string ClassNameOf(const std::type_info& type);

template <class T>
std::string TypeName() {
    return ClassNameOf(typeid(T));
}

class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    // The name of the object's actual class.
    std::string ClassName() const { return ClassNameOf(typeid(*this)); }
};
