// UXLSFormulaEncoder.h — turns the tokenizer's token list into compiled formula tokens in
// reverse Polish order (see UXLSPtgs.h for the format), resolving sheets, external links,
// defined names, functions and tables through the workbook's IFormulaNameResolver.
// One encoder per formula; it checks that the tokens it makes form one complete expression.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TXLSErrorManager;
class TXLSTokenList;
class IFormulaNameResolver;

class TXLSFormulaEncoder {
public:
    // Both are borrowed; `names` may be null (then no sheet, name, link or table exists).
    TXLSFormulaEncoder(TXLSErrorManager& errors, const IFormulaNameResolver* names);

    // Compiles `tokens` into `ptgs` and returns their length; 0 (and `ptgs` empty) when the
    // formula does not compile: an error was reported (the error manager throws EXLSError
    // unless it collects errors), a token of kind 0 or 5 was met, or the result would not be
    // one complete expression. `sheetIndex` selects sheet-local names (-1: global only);
    // `col` and `row` are the cell being compiled (-1 for none), used by table items without
    // a table name.
    int Encode(const TXLSTokenList& tokens, std::vector<uint8_t>& ptgs, int col = -1, int row = -1,
               int sheetIndex = -1);

private:
    struct TOp {
        size_t Off = 0;       // token in the work buffer
        uint8_t Id = 0;
        int Spaces = 0;       // spaces written in front of the operator's text
        int Args = 0;         // functions: separators seen; arrays: values in the current row
        int RowCols = -1;     // arrays: values per row of the first row
        int Rows = 1;
    };

    size_t NewToken(uint8_t id, size_t size);
    uint8_t* At(size_t off) { return buf_.data() + off; }
    void Emit(size_t off);
    void EmitSpaces();
    void EmitOperand(size_t off);
    void PushOperator(uint8_t id, uint8_t data = 0);
    void PushOpener(size_t off);
    void PopTo(bool includeOpener);
    void EmitOp(const TOp& op);
    bool InnerIs(uint8_t a, uint8_t b = 0, uint8_t c = 0, uint8_t d = 0) const;
    int Precedence(uint8_t id) const;
    void Fail(int code, const std::string& text = std::string());
    void Fail(const std::string& message);

    void HandleListSep(bool semicolon);
    void HandleClose();
    void HandleArrayClose();
    void HandleNumber(double value);
    void HandleString(const std::string& text);
    void HandleName(const std::string& name);
    void HandleFunction(const std::string& name);
    void HandleReference();
    void HandleTable();
    int NextKind(int from) const;

    TXLSErrorManager& errors_;
    const IFormulaNameResolver* names_;
    const TXLSTokenList* tokens_ = nullptr;
    int index_ = 0;
    uint8_t prevKind_ = 0;      // kind of the previous token that was not whitespace
    std::vector<uint8_t> buf_;  // all tokens of the formula
    std::vector<TOp> ops_;      // operator stack
    std::vector<size_t> out_;   // tokens in output order
    std::vector<uint8_t> vals_; // operand stack as the tokens would build it: 1 reference, 0 value
    int pendingSpaces_ = 0;
    bool negateNext_ = false;
    bool failed_ = false;
    int col_ = -1, row_ = -1, sheetIndex_ = -1;
};
