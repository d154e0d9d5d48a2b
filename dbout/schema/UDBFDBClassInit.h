// UDBFDBClassInit.h — records the DBF classes with the class registry, so that the factories
// find them by name: helper, table creator, date parser and writer. Safe to call more than once.
#pragma once

void RegisterDBFClasses();
