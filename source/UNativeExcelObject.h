// UNativeExcelObject.h — the workbook object over the program's own workbook component: the
// file is loaded into memory on open and cells are served from the model, numbers as their
// number format shows them. Opening the file it holds again, unchanged, keeps the model.
// With StreamLargeSheets an .xlsx worksheet is read on open only up to HeadRows rows; its row
// count is then unknown (-1), and its later rows are read on a thread of their own while the
// caller reads the rows before them (TSheetRowStream), in ascending order.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "UExcelObject.h"
#include "UFormatSettings.h"

class TCorvasse5;
class TSharedStringsHandOver;
class TSheetRowStream;
class TShownColumns;
class TXc12LoadedStrings;
struct TXLSLoadWarnings;

class TNativeExcelObject : public TExcelObject {
public:
    // `fs` gives the texts of numbers and dates (the locale's in the program).
    explicit TNativeExcelObject(const TFormatSettings& fs = TFormatSettings::FromLocale());
    ~TNativeExcelObject() override;
    TCorvasse5& Workbook() { return *workbook_; }

    // Throws "Can not read file \"file\" as Excel file: " + the reason. A file this object has
    // read, with the same size and modification time, is not read again: one conversion opens
    // its workbook several times (the session's load, the item's preparation, the run). The
    // warnings of a read are logged at level warn on "cmdline" (the run log) and "Global", and
    // so is, for each sheet that has them, how many formulas held no result.
    void OpenFile() override;
    // Reads the file again whole when a sheet was read in part.
    void ReadWhole() override;
    // How many times a file was read into the model.
    int ReadCount() const { return readCount_; }
    // Whether opens read large .xlsx sheets only in part, as above (off unless set: the window's
    // views count rows), and how many rows of each sheet they read.
    static void SetStreamLargeSheets(bool on) { streamLargeSheets_ = on; }
    static bool StreamLargeSheets() { return streamLargeSheets_; }
    static void SetHeadRows(int rows) { headRows_ = rows; }
    static int HeadRows() { return headRows_; }
    // A sheet of the current file read only in part on open.
    bool IsSheetCut(int index) const;
    // Whether row `row` (1-based) of the current sheet exists; for a sheet read in part it
    // waits for the row, and throws when the file can not be read that far.
    bool HasRow(int row) override;
    void SettleRowCount() override;
    // A sheet of no rows.
    bool IsEmptySheet(int index) override;
    void LoadSheetNames() override;
    // The last used row + 1, rows above the first used one included.
    int GetSheetRowCount(int index) override;
    TStringList GetSheetFirstRow(int index) override;
    void SetCurrentSheet(int index) override;
    void BeginRead() override {}
    void EndRead() override {}
    TXLSVariant GetCellValue(int row, int col) override;
    std::string GetCellText(int row, int col) override;
    std::string GetCellDisplayText(int row, int col) override;
    // The stored value of the workbook's cell beside its display text.
    void GetCell(int row, int col, TCellValue& cell) override;

private:
    // The workbook sheet named by SheetNames[index]; null when there is none.
    TXLSWorksheet* SheetOf(int index) const;
    TXLSWorksheet* Current();

    // The file the model holds, as it was when read.
    struct TFileStamp {
        std::string Path;
        std::uintmax_t Size = 0;
        std::filesystem::file_time_type Time;
        bool operator==(const TFileStamp&) const = default;
    };
    static std::optional<TFileStamp> StampOf(const std::string& path);

    // A row (1-based) of the current sheet that comes from the stream, and its cell at `col`
    // (a cell of no type when it holds none).
    bool IsStreamedRow(int row) const;
    const TXLSStoredCell& StreamedCell(int row, int col);
    // The columns of model sheet `model` whose numbers the run shows, for its streams to show
    // them on their own thread; a new set when the sheet is not the one asked for last.
    const std::shared_ptr<TShownColumns>& ShownColumnsOf(int model);
    // Marks `col` (1-based) of the current sheet, when it is read in part, as one whose
    // numbers are shown, once `v` is a number shown with its text.
    void NoteShown(int col, const TXLSCellValue& v);
    // Drops what the last read left: the model's stamp, text sources, the stream, the cuts.
    void ForgetRead();
    // Makes the next read stop each sheet after the head rows, and starts the first
    // worksheet's stream beside it.
    void PrepareHeadRead();
    // The model index of SheetNames[index]; -1 when there is none.
    int ModelIndexOf(int index) const;
    // The stream of the current sheet at `row` (0-based), started or restarted as needed; false
    // when the sheet ends before the row.
    bool StreamTo(int row);
    // The warnings of a load that read every row.
    void ReportWholeLoad(const TXLSLoadWarnings& warnings, const std::vector<int>& formulasWithoutResult);

    class TSheetTexts;
    class TStreamTexts;
    // The text source of the streamed rows of a sheet, made on first use; forgotten when a
    // file is read.
    const TCellTextSource* StreamTextSource(TXLSWorksheet* sheet);
    // The text source of a sheet's cells, made on first use; forgotten when a file is read.
    const TCellTextSource* TextSource(TXLSWorksheet* sheet);

    std::unique_ptr<TCorvasse5> workbook_;
    std::vector<std::pair<TXLSWorksheet*, std::unique_ptr<TSheetTexts>>> textSources_;
    TXLSWorksheet* current_ = nullptr;
    int currentIndex_ = -1;
    // The current sheet's model index, and its last row read on open when read in part (-1
    // for a sheet read whole).
    int currentModel_ = -1;
    int currentCut_ = -1;
    // The columns of the current sheet's rows read on open, and the streamed row checked
    // against them last.
    int currentWidth_ = 0;
    int checkedRow_ = -1;
    // The last row of those read on open that holds a value (-1 for none).
    int currentHeadLast_ = -1;
    std::optional<TFileStamp> loaded_;
    int readCount_ = 0;
    // Per model sheet index, the last row read on open of a sheet read in part.
    std::map<int, int> cut_;
    std::unique_ptr<TSheetRowStream> stream_;
    // The shared strings of the read on open when streams may share them, and while that read
    // goes on, the hand-over to the stream started beside it.
    std::shared_ptr<const TXc12LoadedStrings> sharedStrings_;
    std::shared_ptr<TSharedStringsHandOver> headStrings_;
    int streamSheet_ = -1;
    bool streamReported_ = false;
    std::shared_ptr<TShownColumns> shownColumns_;
    int shownSheet_ = -1;
    // The next read takes every row (ReadWhole).
    bool readWhole_ = false;
    std::vector<std::pair<TXLSWorksheet*, std::unique_ptr<TStreamTexts>>> streamTextSources_;
    static inline bool streamLargeSheets_ = false;
    static inline int headRows_ = 8192;
};
