// UFormat.h — printf-style formatting into a std::string.
#pragma once
#include <cstdarg>
#include <string>

// Formats like printf; "%s" takes a const char* (use .c_str() for std::string).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);
