#include "UQueryDataModel.h"

#include <charconv>
#include <map>

#include "UGuard.h"
#include "UStringHelpers.h"

namespace {

// A cell shows at most this many characters; the text viewer shows the whole value.
constexpr int kCellChars = 256;
// A binary cell shows the hexadecimal text of its first bytes.
constexpr size_t kCellBytes = 32;

std::map<const TDrvConnection*, int>& Readers() {
    static std::map<const TDrvConnection*, int> readers;
    return readers;
}

bool IsNumeric(TDacDataType t) {
    const auto c = uint16_t(t);
    return c >= uint16_t(TDacDataType::Int8) && c <= uint16_t(TDacDataType::FMTBCD);
}

}  // namespace

TQueryDataModel::TQueryDataModel(std::unique_ptr<TDrvRecordSet> rows, int blockRows, QObject* parent)
    : QAbstractTableModel(parent),
      source_(std::move(rows)),
      connection_(source_->Connection()),
      blockRows_(blockRows > 0 ? blockRows : 1) {
    fields_ = source_->Fields();
    ++Readers()[connection_];
    reading_ = true;
    try {
        rows_ = ReadBlock();
    } catch (...) {
        FinishReading();
        throw;
    }
}

TQueryDataModel::~TQueryDataModel() { FinishReading(); }

int TQueryDataModel::OpenReaders(const TDrvConnection* connection) {
    const auto found = Readers().find(connection);
    return found == Readers().end() ? 0 : found->second;
}

void TQueryDataModel::FinishReading() {
    atEnd_ = true;
    if (!reading_) return;
    reading_ = false;
    source_->Close();
    if (--Readers()[connection_] <= 0) Readers().erase(connection_);
}

std::vector<TRecord> TQueryDataModel::ReadBlock() {
    std::vector<TRecord> block;
    try {
        for (int i = 0; i < blockRows_ && !source_->Eof(); ++i) {
            block.push_back(source_->Row());
            source_->Next();
        }
    } catch (...) {
        FinishReading();
        throw;
    }
    // The cursor is let go at once, so that a finished grid does not hold the table open.
    if (source_->Eof()) FinishReading();
    return block;
}

int TQueryDataModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int TQueryDataModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(fields_.size()); }

bool TQueryDataModel::IsMemo(int column) const {
    const TDacDataType t = Field(column).DataType;
    return t == TDacDataType::Memo || t == TDacDataType::WideMemo;
}

bool TQueryDataModel::IsBinary(int column) const {
    const TDacDataType t = Field(column).DataType;
    return t == TDacDataType::Blob || t == TDacDataType::Bytes || t == TDacDataType::VarBytes ||
           t == TDacDataType::ExtVarBytes;
}

std::string TQueryDataModel::ValueText(int row, int column) const {
    const TDacValue& value = Value(row, column);
    if (value.IsNull()) return std::string();
    if (IsBinary(column) || value.Kind() == TDacValueKind::Bytes || value.Kind() == TDacValueKind::Blob)
        return BytesToHex(value.Text());
    const int scale = Field(column).Scale;
    if ((value.Kind() == TDacValueKind::Float || value.Kind() == TDacValueKind::Currency) && scale > 0 && scale <= 18) {
        // A number keeps its field's decimals (12.50, not 12.5), with "." whatever the locale.
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value.AsFloat(), std::chars_format::fixed, scale);
        if (end.ec == std::errc()) return std::string(buffer, end.ptr);
    }
    return value.AsString();
}

QVariant TQueryDataModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return QVariant();
    const int row = index.row(), column = index.column();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (IsNumeric(Field(column).DataType) ? Qt::AlignRight : Qt::AlignLeft));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return QVariant();
    const TDacValue& value = Value(row, column);
    if (value.IsNull()) return QVariant();
    if (IsBinary(column) || value.Kind() == TDacValueKind::Bytes || value.Kind() == TDacValueKind::Blob) {
        const std::string& bytes = value.Text();
        const std::string shown = BytesToHex(std::string_view(bytes).substr(0, kCellBytes));
        return QString::fromStdString(bytes.size() > kCellBytes ? shown + "…" : shown);
    }
    QString text = QString::fromStdString(ValueText(row, column));
    if (role == Qt::ToolTipRole) return IsMemo(column) ? QVariant(text.left(1000)) : QVariant();
    // A memo's lines are shown on one line; the text viewer shows them as they are.
    text.replace("\r\n", " ").replace('\n', ' ').replace('\r', ' ');
    return text.size() > kCellChars ? text.left(kCellChars) + "…" : text;
}

QVariant TQueryDataModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= columnCount()) return QVariant();
    return QString::fromStdString(Field(section).Name);
}

Qt::ItemFlags TQueryDataModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool TQueryDataModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !atEnd_; }

void TQueryDataModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    const int before = rowCount();
    std::vector<TRecord> block;
    Guarded([&] { block = ReadBlock(); });
    if (block.empty()) return;
    beginInsertRows(QModelIndex(), before, before + int(block.size()) - 1);
    for (auto& row : block) rows_.push_back(std::move(row));
    endInsertRows();
}

void TQueryDataModel::FetchAll() {
    while (canFetchMore(QModelIndex())) fetchMore(QModelIndex());
}
