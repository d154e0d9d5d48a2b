// Tests of encrypted workbooks: classification of FILEPASS records, password verification,
// the block key schedule kept in step with the stream position, and the FILEPASS handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "XLSTestUtil.h"

using xlstest::Record;
