// UQueryDataModel.h — the rows of an open query as a read-only table model for the result
// grids. Rows are read from the record set a block at a time (50 unless told): the view asks
// for the next block as it scrolls near the end. Row and column numbers count from 0; the
// header of row r shows the record number r + 1. The grids never write: an edit would look
// saved without reaching the table.
#pragma once
#include <QAbstractTableModel>
#include <memory>
#include <string>
#include <vector>

#include "UDrvRecordSet.h"

class TQueryDataModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Takes over `rows` (open, standing on its first row) and reads its first block.
    explicit TQueryDataModel(std::unique_ptr<TDrvRecordSet> rows, int blockRows = 50, QObject* parent = nullptr);
    ~TQueryDataModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    // Reads the next block. A failing read is reported through the window's guard and ends
    // the reading; the rows read so far stay.
    void fetchMore(const QModelIndex& parent) override;

    // Reads every row that is left.
    void FetchAll();
    bool AtEnd() const { return atEnd_; }
    const TFieldDesc& Field(int column) const { return fields_[size_t(column)]; }
    const TDacValue& Value(int row, int column) const { return rows_[size_t(row)][size_t(column)]; }
    // The value as text: nothing for Null, bytes in hexadecimal, everything else its own text.
    std::string ValueText(int row, int column) const;
    bool IsMemo(int column) const;
    bool IsBinary(int column) const;

    // How many models still read from `connection` (their record sets are open on it).
    static int OpenReaders(const TDrvConnection* connection);

private:
    // Ends the reading: the record set is closed and the model no longer counts as a reader.
    void FinishReading();
    // The next rows (a block at most); at the end the record set is closed. Throws what the
    // database raises, and reads no further afterwards.
    std::vector<TRecord> ReadBlock();

    std::unique_ptr<TDrvRecordSet> source_;
    std::vector<TFieldDesc> fields_;
    std::vector<TRecord> rows_;
    const TDrvConnection* connection_;
    int blockRows_;
    bool atEnd_ = false;
    bool reading_ = false;  // counted among the connection's readers
};
