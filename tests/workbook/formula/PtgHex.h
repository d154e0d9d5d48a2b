// PtgHex.h — compiled tokens as hex, one group per token, for readable expectations.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "UFormat.h"
#include "UXLSFormulaHandler.h"

inline std::string PtgHex(const std::vector<uint8_t>& ptgs) {
    std::string s;
    TXLSIteratePtgs it(ptgs.data(), ptgs.size());
    while (it.Next()) {
        if (!s.empty()) s += ' ';
        const uint8_t* cur = it.Current();
        const size_t start = size_t(cur - ptgs.data());
        // The token ends where the next one starts.
        TXLSIteratePtgs after(cur, ptgs.size() - start);
        after.Next();
        const size_t size = after.Next() ? size_t(after.Current() - cur) : ptgs.size() - start;
        for (size_t i = 0; i < size; ++i) s += Format("%02X", cur[i]);
    }
    return s;
}
