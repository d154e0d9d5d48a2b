# Generated element classes: each table NAME.xpg here becomes U<unit>.h/.cpp in the build
# tree through gen/xpggen.py, compiled into workbook_xlsx with the runtime beside the tables.
# Included by workbook/xlsx/CMakeLists.txt after the library is defined.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(XPG_SCHEMA_DIR ${CMAKE_CURRENT_SOURCE_DIR}/schema)
set(XPG_GEN_DIR ${CMAKE_CURRENT_BINARY_DIR}/xpg)
set(XPG_GENERATOR ${CMAKE_CURRENT_SOURCE_DIR}/gen/xpggen.py)
file(GLOB XPG_TABLES CONFIGURE_DEPENDS ${XPG_SCHEMA_DIR}/*.xpg)

# Top-level tables (NAME.xpg) and the unit each one writes; included files are dependencies.
set(XPG_UNITS sml:XPGSml xlink:XPGXLink docpropsapp:XPGDocPropsApp)

foreach(entry IN LISTS XPG_UNITS)
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 table)
    list(GET parts 1 unit)
    add_custom_command(
        OUTPUT ${XPG_GEN_DIR}/U${unit}.h ${XPG_GEN_DIR}/U${unit}.cpp
        COMMAND Python3::Interpreter ${XPG_GENERATOR} ${XPG_SCHEMA_DIR}/${table}.xpg ${XPG_GEN_DIR}
        DEPENDS ${XPG_GENERATOR} ${XPG_TABLES}
        COMMENT "Generating element classes from ${table}.xpg"
        VERBATIM)
    target_sources(workbook_xlsx PRIVATE ${XPG_GEN_DIR}/U${unit}.h ${XPG_GEN_DIR}/U${unit}.cpp)
endforeach()

target_sources(workbook_xlsx PRIVATE
    schema/UXPGBase.cpp
    schema/UXPGReader.cpp
    schema/UXPGDocXLSX.cpp
    schema/UXPGDocXLink.cpp
    schema/UXPGDocDocPropsApp.cpp)
target_include_directories(workbook_xlsx PUBLIC ${XPG_SCHEMA_DIR} ${XPG_GEN_DIR})
