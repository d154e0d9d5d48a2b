#include "UBadFileCreator.h"

#include <fcntl.h>
#include <unistd.h>

#include "UFileHelpers.h"
#include "UFileUtils.h"
#include "UIterativeConverter.h"
#include "ULog.h"
#include "USpecialFolders.h"
#include "UTxtWriter.h"

namespace {

// True when the file can be written: an existing one is opened for appending (its content
// stays), a new one is created and removed again.
bool CanCreateWithoutTruncating(const std::string& path) {
    if (FileExists(path)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(path.c_str());
    return true;
}

void LogDebug(const std::string& text) {
    TLog::GlobalLogger().Debug(text);
}

}  // namespace

TBadFileCreator::TBadFileCreator() {
    NewWriter();
}

TBadFileCreator::~TBadFileCreator() = default;

void TBadFileCreator::NewWriter() {
    auto writer = std::make_unique<TTxtWriter>();
    writer->SetEncoding("UTF-8 + BOM");
    writer->SetDelimiter(",");
    writer->SetQuote('"');
    writer_ = std::move(writer);
}

void TBadFileCreator::SetReader(TDataReader* reader) {
    Close();
    reader_ = reader;
    NewWriter();
    fileName_ = reader->GetBadFileName();
    writer_->SetWriteHeader(reader->GetHasHeader());
    columnCount_ = reader->GetFieldCount();
    TStringList names;
    for (int i = 0; i < columnCount_; ++i) names.Add(reader->GetFieldName(i));
    writer_->SetFieldNames(names);
    writer_->SetSourceFieldNames(names);
    createdInItem_ = false;
    hasContent_ = false;
}

void TBadFileCreator::CheckFileName() {
    ForceDirectoriesOf(ExtractFileDir(fileName_));
    if (CanCreateWithoutTruncating(fileName_)) return;
    const std::string folder = DocumentsFolder() + "/Quillmoor";
    ForceDirectories(folder);
    fileName_ = folder + "/" + ExtractFileName(fileName_);
}

void TBadFileCreator::Open() {
    if (isOpen_) return;
    try {
        if (!createdInItem_) {
            hasContent_ = false;
            CheckFileName();
            writer_->SetFileName(fileName_);
            writer_->BeforeWork();
            createdInItem_ = true;
        } else {
            writer_->OpenFile(true);
        }
        isOpen_ = true;
    } catch (const std::exception& e) {
        LogDebug("Create bad file error: " + ExceptionMessage(e));
    }
}

void TBadFileCreator::WriteRecord() {
    if (!reader_) return;
    Open();
    if (!isOpen_) return;
    try {
        writer_->NewRecord();
        for (int i = 0; i < columnCount_; ++i) writer_->SetValue(i, reader_->GetValue(i));
        writer_->Write();
        hasContent_ = true;
    } catch (const std::exception& e) {
        LogDebug("Write bad file error: " + ExceptionMessage(e));
    }
}

void TBadFileCreator::WriteValues(const std::vector<std::string>& values) {
    if (!reader_) return;
    Open();
    if (!isOpen_) return;
    try {
        writer_->NewRecord();
        for (size_t i = 0; i < values.size() && int(i) < columnCount_; ++i) writer_->SetValue(int(i), values[i]);
        writer_->Write();
        hasContent_ = true;
    } catch (const std::exception& e) {
        LogDebug("Write bad file error: " + ExceptionMessage(e));
    }
}

void TBadFileCreator::AppendText(const std::string& text) {
    if (!reader_) return;
    Open();
    if (!isOpen_) return;
    try {
        writer_->WriteText(text + "\r\n");
        hasContent_ = true;
    } catch (const std::exception& e) {
        LogDebug("Write bad file error: " + ExceptionMessage(e));
    }
}

void TBadFileCreator::Close() {
    if (!isOpen_) return;
    isOpen_ = false;
    try {
        writer_->AfterWork();
    } catch (const std::exception& e) {
        LogDebug("Close bad file error: " + ExceptionMessage(e));
    }
}

void TBadFileCreator::DeleteIfEmpty() {
    if (!hasContent_ && createdInItem_ && !fileName_.empty()) DeleteFile(fileName_);
}

void TBadFileCreator::Finish() {
    Close();
    DeleteIfEmpty();
}

void TBadFileCreator::ResetContent() {
    Close();
    hasContent_ = false;
    createdInItem_ = false;
}
