// Fuzz target of the number-format interpreter: format texts come from workbook files.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "UException.h"
#include "UXLSMask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const double values[] = {0.0, -0.0, 1.0, -1.5, 0.3333333, 12345.678, 43831.75, -43831.75, 1e300, -1e-300,
                                    std::numeric_limits<double>::infinity(), std::nan("")};
    TFormatSettings fs = TFormatSettings::UsEnglish();
    for (bool comma : {false, true}) {
        fs.DecimalSeparator = comma ? ',' : '.';
        TExcelMask mask(fs);
        try {
            mask.Parse(text);
        } catch (const Exception&) {
            continue;
        }
        for (double v : values) {
            mask.SetDate1904(v < 0);
            try {
                (void)mask.Format(v);
            } catch (const Exception&) {
            }
        }
    }
    return 0;
}
